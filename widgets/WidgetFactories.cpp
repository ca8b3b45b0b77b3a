/*
 * Turns a factory's template text into widgets, with two ways to fill in macros. The text way
 * escapes each parameter value, replaces the macros in the whole text and parses the result. The
 * prepared way works on a template that TMacroTemplate::Prepare accepts: the source is scanned by
 * hand for the attribute values and texts that hold a "%", parsed once, and each found place is
 * checked against the parsed node. Expand then copies that tree and rewrites only those places,
 * decoding them the way the parser does. TWidgetFactory::TemplateNode chooses the prepared copy, a
 * fresh parse, or the node it keeps when macros are off, and CreateWidget builds and loads the
 * widget from the node it gets.
 */
#include "widgets/WidgetFactories.h"

#include <algorithm>
#include <string_view>

#include "core/base/AsciiText.h"
#include "core/base/Log.h"
#include "core/base/ParamStringUtils.h"
#include "core/base/Utf8.h"
#include "core/storage/XMLStorage.h"
#include "widgets/WidgetInternal.h"

// Each of the five markup characters becomes its entity and every other byte is copied as it is,
// so "a<b" gives "a&lt;b". The input size is only a lower bound for the reservation.
std::string EscapeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// The search starts again after the inserted value, so a value never gets scanned for its own
// macro. For "%n%" → "7" in "%n%-%n%", the first match at 0 gives "7-%n%" and the search from 1
// finds 2, which gives "7-7". Later macros do see the earlier replacements.
void ReplaceMacros(std::string& text, const TMacroTemplate::TValues& values) {
    for (const auto& [macro, value] : values) {
        for (size_t at = text.find(macro); at != std::string::npos;
             at = text.find(macro, at + value.size())) {
            text.replace(at, macro.size(), value);
        }
    }
}

// ---------------------------------------------------------------------------
// TMacroTemplate

namespace {

// The cast to unsigned makes every byte above 0x7F non-ASCII, whether char is signed or not.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Non-ASCII text counts as well formed only when UTF8ToWide gives something back; an empty result
// is read as a failed decode.
bool IsWellFormedUtf8(std::string_view text) {
    return IsAscii(text) || !UTF8ToWide(text).empty();
}

// An attribute value or text as written (UTF-8, with references) decoded as
// the parser decodes it, by the parser itself when there is anything to
// decode; false for what the parser would refuse.
bool DecodeSource(std::string_view source, WideString& out) {
    // Pure ASCII without a reference decodes to itself one unit per byte, so it needs no parse.
    if (IsAscii(source) && source.find('&') == std::string_view::npos) {
        out.assign(source.begin(), source.end());  // the usual value: no decoding
        return true;
    }
    // The double quote is used unless the source holds one. The source is refused when it holds
    // both quote kinds or a '<', because it could not then be wrapped as a single attribute value.
    const char quote = source.find('"') == std::string_view::npos ? '"' : '\'';
    if (source.find(quote) != std::string_view::npos || source.find('<') != std::string_view::npos) {
        return false;
    }
    try {
        // Wrapping the source as the one attribute of a small element lets the parser decode the
        // references itself; a parse error comes back as an exception or a null, and both answer
        // false.
        const Ref<IXmlDocument> document =
            ParseXmlText("<a v=" + std::string(1, quote) + std::string(source) + quote + "/>");
        const Ref<IXmlNode> element = document ? document->DocumentElement() : nullptr;
        if (!element) return false;
        const int32_t id = element->GetNameTable()->GetID(u"v");
        if (!element->AttrExists(id)) return false;
        out = element->GetAttr(id, WideString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The parser keeps a text only when a unit of it is above 32.
bool IsBlankText(const WideString& text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 32; });
}

bool IsTagBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Where a template's "%" stand, read from its source: the attribute values
// that hold one (by the ordinal of their element among all elements, in
// document order) and the texts that hold one (in document order). False
// when a "%" stands anywhere else or the text holds markup this reading does
// not follow (declarations, instructions, comments, CDATA, an attribute
// given twice).
struct TSourceAttr {
    int32_t element;
    std::string name;
    std::string source;
};
// Scans the raw text in one pass and never parses it. Texts are the runs between tags, attribute
// values are the quoted runs, and element ordinals count start tags in the order they appear.
bool FindMacroPlaces(std::string_view text, int32_t& elements, std::vector<TSourceAttr>& attrs,
                     std::vector<std::string>& texts) {
    elements = 0;
    size_t i = 0;
    while (i < text.size()) {
        // When no '<' is left, open is the text's end, so the trailing run is still checked for a
        // "%".
        const size_t open = std::min(text.find('<', i), text.size());
        const std::string_view run = text.substr(i, open - i);
        if (run.find('%') != std::string_view::npos) texts.emplace_back(run);
        if (open == text.size()) break;
        i = open + 1;
        if (i == text.size()) return false;
        // '!' covers comments, CDATA and document types, '?' covers instructions and the
        // declaration; none of them is followed here.
        if (text[i] == '!' || text[i] == '?') return false;
        // An end tag is skipped up to its '>'; a "%" inside it refuses the template.
        if (text[i] == '/') {
            const size_t close = text.find('>', i);
            if (close == std::string_view::npos) return false;
            if (text.substr(i, close - i).find('%') != std::string_view::npos) return false;
            i = close + 1;
            continue;
        }
        // The ordinal goes to the element before its attributes are read, so elements[ordinal] in
        // Prepare finds it.
        const int32_t element = elements++;
        while (i < text.size() && !IsTagBlank(text[i]) && text[i] != '/' && text[i] != '>') {
            if (text[i] == '%') return false;
            ++i;
        }
        std::vector<std::string_view> names;
        for (;;) {
            while (i < text.size() && IsTagBlank(text[i])) ++i;
            if (i == text.size()) return false;
            if (text[i] == '>') {
                ++i;
                break;
            }
            if (text[i] == '/') {
                if (text.substr(i, 2) != "/>") return false;
                i += 2;
                break;
            }
            const size_t nameAt = i;
            while (i < text.size() && !IsTagBlank(text[i]) && text[i] != '=') ++i;
            const std::string_view name = text.substr(nameAt, i - nameAt);
            if (name.find('%') != std::string_view::npos) return false;
            // An attribute given twice refuses the template, because the pairing by name in
            // Prepare could not tell the two apart.
            if (std::find(names.begin(), names.end(), name) != names.end()) return false;
            names.push_back(name);
            while (i < text.size() && IsTagBlank(text[i])) ++i;
            if (i == text.size() || text[i] != '=') return false;
            ++i;
            while (i < text.size() && IsTagBlank(text[i])) ++i;
            if (i == text.size() || (text[i] != '"' && text[i] != '\'')) return false;
            // The value runs to the next quote of the same kind, so a '>' or the other quote
            // inside it belongs to the value.
            const size_t close = text.find(text[i], i + 1);
            if (close == std::string_view::npos) return false;
            const std::string_view value = text.substr(i + 1, close - i - 1);
            if (value.find('%') != std::string_view::npos) {
                attrs.push_back({element, std::string(name), std::string(value)});
            }
            i = close + 1;
        }
    }
    return true;
}

struct TPlacedNode {
    Ref<IXmlNode> node;
    std::vector<int32_t> path;
};

// The elements, and the texts holding a "%", of a parsed document in
// document order, with their paths.
void CollectNodes(const Ref<IXmlNode>& document, std::vector<TPlacedNode>& elements,
                  std::vector<TPlacedNode>& texts) {
    // Works with an explicit stack. Children are pushed last to first so they pop in document
    // order, which is the same order as the ordinals and text runs from FindMacroPlaces.
    std::vector<TPlacedNode> stack{{document, {}}};
    while (!stack.empty()) {
        TPlacedNode placed = std::move(stack.back());
        stack.pop_back();
        const int32_t type = placed.node->GetNodeType();
        if (type == NODE_TEXT) {
            // Only texts holding a '%' are kept, just as only source runs holding one were
            // recorded.
            if (placed.node->GetText().find(u'%') != WideString::npos) texts.push_back(placed);
            continue;
        }
        // Other node kinds are not descended into; FindMacroPlaces already refused the markup that
        // makes most of them.
        if (type != NODE_ELEMENT && type != NODE_DOCUMENT) continue;
        if (type == NODE_ELEMENT) elements.push_back(placed);
        const Ref<IXmlNodeList> children = placed.node->GetChildNodes();
        for (int32_t i = children ? children->GetCount() - 1 : -1; i >= 0; --i) {
            std::vector<int32_t> path = placed.path;
            path.push_back(i);
            stack.push_back({children->Get(i), std::move(path)});
        }
    }
}

// Expand follows paths recorded on the parsed document through its deep copy.
Ref<IXmlNode> NodeAt(Ref<IXmlNode> node, const std::vector<int32_t>& path) {
    for (const int32_t index : path) node = node->GetChildNodes()->Get(index);
    return node;
}

}  // namespace

std::shared_ptr<const TMacroTemplate> TMacroTemplate::Prepare(const std::string& text) {
    // What the text path does to the whole text before parsing (a byte-order
    // mark dropped, a zero byte ending it, the binary form, a declared
    // encoding) could be changed by a value: such templates keep that path.
    if (text.empty() || text[0] == '%' || text.find('\0') != std::string::npos ||
        XmlIsInBinaryFormat(text) || text.starts_with("\xEF\xBB\xBF") || !IsWellFormedUtf8(text) ||
        GetXmlDefaultPreserveWhiteSpace()) {
        return nullptr;
    }
    // The parse below is only trusted when the scan has also found every place where a macro
    // stands.
    int32_t elementCount = 0;
    std::vector<TSourceAttr> sourceAttrs;
    std::vector<std::string> sourceTexts;
    if (!FindMacroPlaces(text, elementCount, sourceAttrs, sourceTexts)) return nullptr;
    auto parsed = std::make_shared<TMacroTemplate>();
    try {
        parsed->document_ = ParseXmlText(text);
    } catch (const std::exception&) {
        return nullptr;  // the text path reports it
    }
    // A document without a root element has no widget element to attach.
    if (!parsed->document_ || !parsed->document_->DocumentElement()) return nullptr;

    // The places read from the source must be the parsed nodes, value for value.
    std::vector<TPlacedNode> elements, texts;
    CollectNodes(Ref<IXmlNode>(parsed->document_), elements, texts);
    // A different element count means the scan and the parser disagree about the structure, so the
    // ordinals would point at the wrong elements.
    if (static_cast<int32_t>(elements.size()) != elementCount) return nullptr;
    // Texts are paired by position. Every source run holding '%' has a unit above 32, so the
    // parser keeps it as a text and the two counts can match.
    if (texts.size() != sourceTexts.size()) return nullptr;
    WideString decoded;
    // Each recorded value must decode to exactly what the parser stored, or the template keeps the
    // text path; the slot keeps the raw source for Expand.
    for (const TSourceAttr& attr : sourceAttrs) {
        const Ref<IXmlNode>& element = elements[static_cast<size_t>(attr.element)].node;
        const int32_t id = element->GetNameTable()->GetID(StringToWide(attr.name));
        if (!element->AttrExists(id) || !DecodeSource(attr.source, decoded) ||
            element->GetAttr(id, WideString()) != decoded) {
            return nullptr;
        }
        parsed->attrs_.push_back(
            {elements[static_cast<size_t>(attr.element)].path, id, attr.source});
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        // The same check for texts, pairing the i-th source run with the i-th parsed text holding
        // '%'.
        if (!DecodeSource(sourceTexts[i], decoded) || texts[i].node->GetText() != decoded) {
            return nullptr;
        }
        parsed->texts_.push_back({texts[i].path, -1, sourceTexts[i]});
    }
    return parsed;
}

Ref<IHierStorage> TMacroTemplate::Expand(const TValues& values) const {
    for (const auto& [macro, value] : values) {
        if (macro.find_first_of("<>&\"'") != std::string::npos || !IsWellFormedUtf8(macro) ||
            value.find('\0') != std::string::npos || !IsWellFormedUtf8(value)) {
            return nullptr;
        }
    }
    // The blank-text removal below follows the parser only with whitespace preservation off, and
    // that setting is read again because it may have changed since Prepare.
    if (GetXmlDefaultPreserveWhiteSpace()) return nullptr;
    // A deep copy per call leaves the prepared tree untouched, so one template serves any number
    // of creations.
    const Ref<IXmlNode> copy = document_->CloneNode(true);
    const Ref<IXmlDocument> document = Query<IXmlDocument>(copy);
    if (!document) return nullptr;
    // A macro cannot reach past the value or text it stands in, so each is
    // expanded on its own as the whole text would be.
    std::string expanded;
    WideString decoded;
    for (const TSlot& slot : attrs_) {
        expanded = slot.source;
        ReplaceMacros(expanded, values);
        // A source no macro touched keeps the value the parser already gave it.
        if (expanded == slot.source) continue;
        // A source that no longer decodes makes Expand answer null, and the caller takes the text
        // path.
        if (!DecodeSource(expanded, decoded)) return nullptr;
        NodeAt(copy, slot.path)->SetAttr(slot.attrId, decoded);
    }
    // Backwards, so that a text taken out moves none of those still to come.
    for (auto slot = texts_.rbegin(); slot != texts_.rend(); ++slot) {
        expanded = slot->source;
        ReplaceMacros(expanded, values);
        if (expanded == slot->source) continue;
        if (!DecodeSource(expanded, decoded)) return nullptr;
        const Ref<IXmlNode> text = NodeAt(copy, slot->path);
        if (IsBlankText(decoded)) {
            text->GetParentNode()->RemoveChild(text);  // the parser drops a blank text
        } else {
            text->SetText(decoded);
        }
    }
    Ref<TXMLStorage> storage = MakeRef<TXMLStorage>();
    storage->Attach(Ref<IXmlNode>(document->DocumentElement()), document);
    return storage;
}

// ---------------------------------------------------------------------------
// TWidgetFactory

void TWidgetFactory::Create() {
    TPersistObject::Create();
    SetNodeName("widgetfactory");
}

// "usemacros" defaults to true here, matching the field's initializer.
const TPropertyTable& TWidgetFactory::Table() {
    using F = TWidgetFactory;
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<F>(TPersistObject::Table())
            .Field("usemacros", &F::useMacros_, true)
            .Field("redefinedparams", &F::redefinedParams_)
            .Build();
    // clang-format on
    return table;
}

void TWidgetFactory::LoadFrom(const Ref<IHierStorage>& storage) {
    TPersistObject::LoadFrom(storage);
    // A missing "widgetstring" child leaves the template empty; creating from it is logged and
    // answers null.
    const Variant content = storage ? storage->GetChildContent("widgetstring") : Variant();
    widgetString_ = content.IsUnassigned() ? std::string() : content.ToString();
    // A new template is parsed afresh.
    templateNode_ = nullptr;
    templateFailed_ = false;
    macroTemplate_ = nullptr;
    macroTemplateTried_ = false;
}

void TWidgetFactory::SetWidgetString(const std::string& text) {
    widgetString_ = text;
    // Only the macro template is prepared again; the node kept for creation without macros is not
    // touched here.
    macroTemplate_ = nullptr;
    macroTemplateTried_ = false;
}

void TWidgetFactory::SaveTo(const Ref<IHierStorage>& storage) {
    TPersistObject::SaveTo(storage);
    if (storage) storage->SetChildContent("widgetstring", Variant(widgetString_));
}

TMacroTemplate::TValues TWidgetFactory::MacroValues(const Ref<IParamCollection>& params) {
    TMacroTemplate::TValues values;
    if (!params) return values;
    const int32_t count = params->GetCount();
    // The reservation is clamped at zero so a negative count cannot turn into a huge size.
    values.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        const Ref<IParam> param = params->GetParam(Variant(i));
        if (!param) continue;
        // Appended piece by piece: g++ 12 warns falsely about "%" + name + "%".
        std::string macro(1, '%');
        macro += param->GetName();
        macro += '%';
        std::string value;
        try {
            // The value is escaped before it goes in, so parameter "score" with value "a&b" gives
            // the pair "%score%" → "a&amp;b".
            value = EscapeXmlText(param->GetValue().ToString());
        } catch (const Exception& e) {
            Log("WIDGET", DescribeWidget(*this) + ": the parameter \"" + param->GetName() +
                              "\" has no text form (" + e.Message() + "); its macro stays");
            // Leaving the pair out keeps that "%name%" in the template unreplaced.
            continue;
        }
        values.emplace_back(std::move(macro), std::move(value));
    }
    return values;
}

std::string TWidgetFactory::ExpandMacros(const Ref<IParamCollection>& params) {
    std::string text = widgetString_;
    ReplaceMacros(text, MacroValues(params));
    return text;
}

Ref<IHierStorage> TWidgetFactory::TemplateNode(const Ref<IParamCollection>& params) {
    // Without macros the kept node, or the kept failure, is returned at once, so a bad template is
    // parsed and logged only once.
    if (!useMacros_ && (templateNode_ || templateFailed_)) return templateNode_;
    std::string text = widgetString_;
    if (useMacros_) {
        // Values are built on every call because each creation brings its own parameters.
        const TMacroTemplate::TValues values = MacroValues(params);
        // Preparation runs once per template text; a null result keeps every later creation on the
        // text path.
        if (!macroTemplateTried_) {
            macroTemplateTried_ = true;
            macroTemplate_ = TMacroTemplate::Prepare(widgetString_);
        }
        if (macroTemplate_) {
            // A null from Expand falls through to replacing the macros in the text and parsing it.
            if (Ref<IHierStorage> node = macroTemplate_->Expand(values)) return node;
        }
        ReplaceMacros(text, values);
    }
    Ref<IHierStorage> node;
    // A template of whitespace alone is logged as empty and not parsed.
    if (Trim(text).empty()) {
        Log("WIDGET", DescribeWidget(*this) + ": the template is empty");
    } else {
        try {
            node = LoadStorageFromXML(text);
        } catch (const std::exception& e) {
            Log("WIDGET", DescribeWidget(*this) + ": the template does not parse: " + e.what());
        }
    }
    // Only the parse without macros is kept; with macros the text depends on the parameters.
    if (!useMacros_) {
        templateNode_ = node;
        templateFailed_ = !node;
    }
    return node;
}

Ref<IWidget> TWidgetFactory::CreateWidget(const Ref<IParamCollection>& params) {
    const Ref<IHierStorage> node = TemplateNode(params);
    if (!node) return nullptr;
    Ref<IWidget> widget;
    try {
        const std::string name = ReadString(node, "name", "");
        const std::string type = ReadString(node, "type", "");
        // The class is created from the element's own "type" and "name", and the widget is then
        // loaded from that same element.
        const Ref<INamedObject> object = CreateNamedObject(type, name);
        widget = Query<IWidget>(object);
        if (!widget) {
            Log("WIDGET", DescribeWidget(*this) + ": the type \"" + type + "\" " +
                              (object ? "is no widget" : "is not registered"));
            return nullptr;
        }
        if (const Ref<IPersistObject> persist = Query<IPersistObject>(widget)) persist->Load(node);
    } catch (const Exception& e) {
        Log("WIDGET", DescribeWidget(*this) + ": the widget did not load: " + e.Message());
        return nullptr;
    }
    // Redefined parameters apply only without macros, because with macros the values already went
    // into the text.
    if (!useMacros_ && params && !redefinedParams_.empty()) {
        // The creation parameter each pair's value names becomes the widget's
        // property of that name.
        TTwoArrayOfString pairs;
        SplitParams(redefinedParams_, pairs, '\\', '=');
        for (const auto& pair : pairs) {
            try {
                // A parameter that is absent gives an empty Variant, which is still set; a
                // property the widget refuses is skipped without a log.
                widget->SetProperty(pair[1], params->GetValue(pair[1], Variant()));
            } catch (const Exception&) {
                // The widget is handed out without that value.
            }
        }
    }
    if (const Ref<IPersistObject2> stored = Query<IPersistObject2>(widget)) {
        stored->SetStored(false);
    }
    return widget;
}

// ---------------------------------------------------------------------------
// TWidgetFactoryCollection

void TWidgetFactoryCollection::Create() {
    TTypedCollection::Create();
    SetNodeName("widgetfactories");
    SetItemNodeName("widgetfactory");
}
