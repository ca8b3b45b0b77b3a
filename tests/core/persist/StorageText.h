// A storage node as text, for the persistence tests to compare.
#pragma once

#include <cstdint>
#include <string>

#include "core/storage/PersistenceService.h"

// The node's own values, "name=value;" each, in order.
inline std::string Attributes(const Ref<IHierStorage>& node) {
    std::string text;
    for (int32_t i = 0; i < node->GetValueCount(); ++i) {
        text += node->GetValueName(i) + "=" + node->GetValueAt(i, "").ToString() + ";";
    }
    return text;
}

// The node's document as XML.
inline std::string Xml(const Ref<IHierStorage>& node) {
    std::string text;
    Query<IHierStorageRoot>(node)->SaveToXML(text);
    return text;
}
