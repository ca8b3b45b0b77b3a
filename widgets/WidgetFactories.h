// Widget factories: named templates from which widgets are made at run time
// (a list row, a score line, a flying bonus). A factory's template is the
// storage text of one widget element; creating a widget parses it, creates
// the registered class its "type" names and loads it from the element.
//
// Two ways to pass creation parameters: with macros (the default) every
// "%name%" of a parameter is replaced by the parameter's value before the
// text is parsed; without macros the template is parsed once and the
// parameters named by "redefinedparams" are set as properties of the new
// widget. A macro template whose macros stand only in attribute values and
// texts is parsed once too (TMacroTemplate): each creation copies the tree
// and puts the values in, which gives the very tree the expanded text would.
//
// Failures: CreateWidget answers null and raises nothing for an empty
// template, text that does not parse, a type that is not registered or is no
// widget, or a widget that fails to load; each is logged (module "WIDGET").
// Macro values are escaped for XML, so a value cannot break or add to the
// template's markup.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/persist/EngineGeneralClasses.h"
#include "core/xml/SimpleXml.h"
#include "widgets/GameInterfaces.h"

// A macro template parsed once. Expand copies the parsed tree and replaces
// the macros in the attribute values and texts that hold them, in their
// source form, then decodes those as the parser would: the result equals,
// node for node, the tree of the expanded text. Where that cannot be assured
// there is no fast form and the caller expands and parses the text:
// Prepare answers null for a template with a "%" anywhere but in attribute
// values and texts (names, comments, CDATA, instructions), with a
// declaration, or that is no well-formed UTF-8 or does not parse; Expand
// answers null for a macro name holding one of < > & " ' (it could match
// across markup) or a value that is no well-formed UTF-8 or holds a zero
// byte.
class TMacroTemplate {
public:
    // Each macro ("%name%") with its value escaped for XML, in parameter order.
    using TValues = std::vector<std::pair<std::string, std::string>>;

    static std::shared_ptr<const TMacroTemplate> Prepare(const std::string& text);
    Ref<IHierStorage> Expand(const TValues& values) const;

private:
    struct TSlot {
        std::vector<int32_t> path;  // child indexes from the document to the node
        int32_t attrId = -1;        // the attribute; -1: the node is a text
        std::string source;         // the value as written, macros and references unexpanded
    };

    Ref<IXmlDocument> document_;
    std::vector<TSlot> attrs_;
    std::vector<TSlot> texts_;  // in document order
};

// The text path's replacement: each macro in order replaces every occurrence
// in the text as the earlier ones left it.
void ReplaceMacros(std::string& text, const TMacroTemplate::TValues& values);

// Registered as "WidgetFactory"; element "widgetfactory" with "name", "type",
// "usemacros" (written only when "no"), "redefinedparams" and the template as
// the content of a child "widgetstring".
class TWidgetFactory : public TPersistObject, public virtual IWidgetFactory {
public:
    void Create() override;
    void LoadFrom(const Ref<IHierStorage>& storage) override;
    void SaveTo(const Ref<IHierStorage>& storage) override;
    static const TPropertyTable& Table();
    const TPropertyTable& GetPropertyTable() const override { return Table(); }

    std::string GetWidgetString() override { return widgetString_; }
    // The template parsed already (without macros) stays in use.
    void SetWidgetString(const std::string& text) override;
    // Each parameter in order replaces every "%name%" (exact case) of the text
    // as the earlier ones left it; macros without a parameter stay.
    std::string ExpandMacros(const Ref<IParamCollection>& params) override;
    // The widget is not stored with its owner; the caller adds it to a list.
    Ref<IWidget> CreateWidget(const Ref<IParamCollection>& params) override;

    bool GetUseMacros() const { return useMacros_; }

private:
    // The template node: with macros a copy of the parsed macro template
    // or a fresh parse of the expanded text, the held one without.
    Ref<IHierStorage> TemplateNode(const Ref<IParamCollection>& params);
    // The parameters' macros and escaped values; a value without a text form
    // is logged and left out.
    TMacroTemplate::TValues MacroValues(const Ref<IParamCollection>& params);

    std::string widgetString_;
    bool useMacros_ = true;
    std::string redefinedParams_;
    Ref<IHierStorage> templateNode_;  // parsed on the first creation without macros
    bool templateFailed_ = false;     // that parse failed (logged once)
    std::shared_ptr<const TMacroTemplate> macroTemplate_;  // null: the text path
    bool macroTemplateTried_ = false;
};

// Element "widgetfactories" of "widgetfactory" items, each created from its
// "type". Not registered.
class TWidgetFactoryCollection : public TTypedCollection<IWidgetFactory, IWidgetFactoryCollection,
                                                         TTypedCreationPersistItemCollection> {
public:
    void Create() override;
    Ref<IWidgetFactory> GetFactory(const Variant& key) override { return Find(key); }
    void AddFactory(const Ref<IWidgetFactory>& factory) override { Add(factory); }
};

// The XML text with "&", "<", ">" and both quotes as entities.
std::string EscapeXmlText(std::string_view text);
