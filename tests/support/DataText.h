// Pieces of the engine's data as text, for the screen tests to build their
// screens from, and parameter collections written out in place.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "core/base/Variant.h"
#include "core/persist/Params.h"

// A widget factory with the widget's text as its template.
inline std::string Factory(const std::string& name, const std::string& widget) {
    return "<widgetfactory name=\"" + name + "\" type=\"WidgetFactory\"><widgetstring>" + widget +
           "</widgetstring></widgetfactory>";
}

// A parameter collection of the pairs, in order.
inline Ref<IParamCollection> Params(std::initializer_list<std::pair<std::string, Variant>> values) {
    const Ref<IParamCollection> params = NewParams();
    for (const auto& [name, value] : values) params->SetValue(name, value);
    return params;
}
