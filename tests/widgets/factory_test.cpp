// Widget factories: macros and their case rule, values that cannot break the
// template, the template parsed once without macros, redefined parameters,
// what is stored, and the failures that give no widget.
#include <gtest/gtest.h>

#include "core/base/Utf8.h"
#include "core/storage/XMLStorage.h"
#include "tests/support/LogCapture.h"
#include "tests/widgets/WidgetTestClasses.h"
#include "widgets/WidgetFactories.h"
#include "widgets/WidgetUtils.h"

namespace widgettest {
namespace {

// Builds the factory through Load from an XML description, so attributes such as usemacros and
// redefinedparams are read as stored data rather than set through setters; each call returns a new
// factory.
Ref<TWidgetFactory> Factory(const std::string& xml) {
    Ref<TWidgetFactory> factory = CreateObject<TWidgetFactory>();
    factory->Load(LoadStorageFromXML(xml));
    return factory;
}

// Parses parameters written in the backslash-separated name=value form that every test here uses,
// such as "\n=7".
Ref<IParamCollection> Params(const std::string& text) {
    return ParamCollectionFromString(text);
}

TEST(WidgetFactoryMacros, EveryMacroOfAParameterIsReplacedWithItsExactCase) {
    Ref<TWidgetFactory> factory = CreateObject<TWidgetFactory>();
    // The template has a repeated macro, a macro that matches a parameter only when case is
    // ignored (%Name%), and a macro with no parameter at all (%other%); only exact-case matches
    // may be replaced.
    factory->SetWidgetString("%name%:%score%:%name%:%Name%:%other%");
    // With name=ann and score=12, both %name% become ann and %score% becomes 12, while %Name% and
    // %other% stay as written.
    EXPECT_EQ(factory->ExpandMacros(Params("\\name=ann\\score=12")), "ann:12:ann:%Name%:%other%");
    // A value holding a later parameter's macro is expanded too.
    EXPECT_EQ(factory->ExpandMacros(Params("\\name=%score%\\score=3")), "3:3:3:%Name%:%other%");
    // A null collection is no error: the template comes back exactly as set.
    EXPECT_EQ(factory->ExpandMacros(nullptr), "%name%:%score%:%name%:%Name%:%other%");
}

TEST(WidgetFactoryMacros, ValuesAreEscapedSoTheyCannotBreakOrAddToTheTemplate) {
    // The title goes into an attribute value and the note into the extraparams string, so each
    // case tests one of the two ways a value could close its place and add markup.
    Ref<TWidgetFactory> factory = Factory(R"(
      <widgetfactory name="f" type="WidgetFactory">
        <widgetstring><widget type="test_widget" name="%title%" extraparams="\note=%note%"/></widgetstring>
      </widgetfactory>)");
    struct TCase {
        const char* title;
        const char* note;
    };
    const TCase cases[] = {
        {R"(x" visible="yes)", "plain"},
        {"a<b", "c&d"},
        {"it's", "<widgets><widget type=\"test_widget\"/></widgets>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A fresh collection for each case means values from an earlier case can never reach a
        // later one.
        Ref<IParamCollection> p =
            Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
        p->SetValue("title", Variant(c.title));
        p->SetValue("note", Variant(c.note));
        const Ref<IWidget> widget = factory->CreateWidget(p);
        ASSERT_TRUE(widget);
        // The name must come back character for character, so a value is escaped when it is
        // expanded and restored when the template is parsed.
        EXPECT_EQ(widget->GetName(), c.title);
        EXPECT_FALSE(widget->GetVisible());
        // The note passes through the extraparams string and must still come back as a property
        // holding exactly the given text.
        EXPECT_EQ(widget->GetProperty("note").ToString(), c.note);
    }
}

// The whole document a storage stands on, as text.
std::string DocumentXml(const Ref<IHierStorage>& storage) {
    // Only an XML-backed storage exposes a node; any other storage, or one without a node, gives a
    // fixed marker, so a failed comparison still prints something readable.
    const Ref<IXMLStorageSlave> slave = Query<IXMLStorageSlave>(storage);
    if (!slave || !slave->GetNode()) return "(no document)";
    // The whole owner document is serialised, not only the node, so text around the root element
    // counts in the comparison too.
    return WideToUTF8(slave->GetNode()->GetOwnerDocument()->GetXML());
}

// Builds the macro/value pairs the tests expect the factory to use: each name wrapped in percent
// signs, for example "cell7" under "%name%", and each value escaped as XML text; the order of the
// pairs is kept, and the chained set depends on that order.
TMacroTemplate::TValues MacroValuesOf(
    const std::vector<std::pair<std::string, std::string>>& params) {
    TMacroTemplate::TValues values;
    for (const auto& [name, value] : params) {
        std::string macro(1, '%');
        macro.append(name).append(1, '%');
        values.emplace_back(std::move(macro), EscapeXmlText(value));
    }
    return values;
}

// The parsed macro template against the text path (expand the text, parse
// it): the same document node for node, and the fast form taken exactly
// where it can be trusted.
TEST(WidgetFactoryMacroTemplate, ACopyOfTheParsedTemplateIsWhatParsingTheExpandedTextGives) {
    using TParams = std::vector<std::pair<std::string, std::string>>;
    const TParams plain = {{"name", "cell7"}, {"left", "12.5"}, {"text", "Hello"}};
    // Values full of markup characters and an existing entity, which both paths must escape in the
    // same way.
    const TParams special = {{"name", R"(a<b&c"d'e>f)"}, {"left", "&amp;"}, {"text", "]]> <x/>"}};
    // Each value names a later macro, so the result depends on the order of replacement, and both
    // paths must follow the same order.
    const TParams chained = {{"name", "%left%%text%"}, {"left", "%text%"}, {"text", "end"}};
    // Values made only of whitespace, which a parser may treat differently in attributes and in
    // text.
    const TParams blank = {{"name", ""}, {"left", " \t"}, {"text", "\r\n "}};
    const TParams unicode = {
        {"name", "\xC3\xA9t\xC3\xA9"}, {"left", "\xE2\x9C\x93"}, {"text", "\xF0\x9F\x99\x82"}};
    // Markup characters in the macro names themselves rather than in the values.
    const TParams markupNames = {{"na\"me", "x"}, {"<left", "y"}, {"text&", "z"}};
    const TParams brokenUtf8 = {{"name", "\xFF"}, {"left", "1"}, {"text", "t"}};
    const TParams zero = {{"name", std::string("a\0b", 3)}, {"left", "1"}, {"text", "t"}};
    struct TCase {
        const char* label;
        const char* text;
        bool prepared;  // the template has a fast form
    };
    // Cases marked true have macros only inside attribute values or element text; cases marked
    // false put a macro in a name, a comment, CDATA or before the root, build a percent sign from
    // a reference, or begin with a declaration.
    const TCase cases[] = {
        {"in attributes",
         R"(<widget type="test_widget" name="w_%name%" anchor_left="%left%" extraparams="\note=%text%"/>)",
         true},
        {"in single quotes",
         R"(<widget type='test_widget' name='%name%' extraparams='\note=%text%'/>)", true},
        {"repeated",
         R"(<widget type="test_widget" name="%name%-%name%" extraparams="\note=%name%%left%%name%"/>)",
         true},
        {"in texts",
         "<widget type=\"test_widget\" name=\"t\"><a>%text%</a><b> %name% and %left% "
         "</b>%text%<c/>\n%left%\n</widget>",
         true},
        {"beside references",
         R"(<widget type="test_widget" name="&amp;%name%&#37;name%&lt;" extraparams="&quot;%text%&#x41;"><a>&gt;%left%&#233;</a></widget>)",
         true},
        {"absent", R"(<widget type="test_widget" name="fixed"><a>no macro</a></widget>)", true},
        {"non-ASCII around", "<widget type=\"test_widget\" name=\"\xC3\xA9%name%\xE2\x9C\x93\"/>",
         true},
        {"in an element name", R"(<widget_%name% type="test_widget"/>)", false},
        {"in an attribute name", R"(<widget type="test_widget" %name%="x"/>)", false},
        {"in a comment", R"(<widget type="test_widget" name="c"><!-- %name% --></widget>)", false},
        {"in CDATA", R"(<widget type="test_widget" name="c"><![CDATA[%name%]]></widget>)", false},
        {"a percent from a reference only",
         R"(<widget type="test_widget" name="r"><a>&#37;name&#37;</a></widget>)", false},
        {"before the element", R"(%name%<widget type="test_widget" name="x"/>)", false},
        {"with a declaration", R"(<?xml version="1.0"?><widget type="test_widget" name="%name%"/>)",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::shared_ptr<const TMacroTemplate> parsed = TMacroTemplate::Prepare(c.text);
        EXPECT_EQ(parsed != nullptr, c.prepared);
        for (const TParams* params :
             {&plain, &special, &chained, &blank, &unicode, &markupNames, &brokenUtf8, &zero}) {
            SCOPED_TRACE(params->front().first + "=" + params->front().second);
            const TMacroTemplate::TValues values = MacroValuesOf(*params);
            std::string expanded = c.text;
            // The reference path: plain text replacement, then a full parse.
            ReplaceMacros(expanded, values);
            std::string expected;
            // Text that fails to parse becomes a marker string, so the reference path still runs
            // for every case, including cases with no fast form.
            try {
                expected = DocumentXml(LoadStorageFromXML(expanded));
            } catch (const std::exception&) {
                expected = "(does not parse)";
            }
            if (!parsed) continue;
            const Ref<IHierStorage> fast = parsed->Expand(values);
            // For the three sets marked untrusted, Expand must give null so that the caller goes
            // back to the text path; for every other set it must build exactly the document the
            // reference path builds.
            const bool trusted = params != &markupNames && params != &brokenUtf8 && params != &zero;
            EXPECT_EQ(fast != nullptr, trusted);
            if (fast) {
                EXPECT_EQ(DocumentXml(fast), expected);
            }
        }
    }
}

// Through the factory: every template and parameter set gives the widget the
// expanded text gives, whichever path made it.
TEST(WidgetFactoryMacroTemplate, TheFactoryMakesTheWidgetTheExpandedTextMakes) {
    // The first two templates use macros only in values, while the third has a macro in an
    // attribute name and the fourth has one in a comment; the factory therefore uses both paths,
    // and every outcome must match.
    const char* templates[] = {
        R"(<widget type="test_widget" name="w_%name%" anchor_left="%left%" visible="%visible%" extraparams="\note=%note%"/>)",
        R"(<widget type="group_widget" name="g%name%"><widgets><widget type="test_widget" name="%name%" anchor_left="%left%"/><widget type="test_widget" name="b" extraparams="\note=%note%%note%"/></widgets></widget>)",
        R"(<widget type="test_widget" %attr%="%name%" extraparams="\note=%note%"/>)",
        R"(<widget type="test_widget" name="&amp;%name%"><!-- %note% --></widget>)",
    };
    struct TParamSet {
        const char* name;
        const char* left;
        const char* visible;
        const char* note;
    };
    // The second set tries to inject an attribute, the third uses macros of other parameters and a
    // widget list as values, and the fourth leaves left and visible empty.
    const TParamSet sets[] = {
        {"one", "3", "yes", "plain"},
        {R"(x" visible="yes)", "-7.25", "no", "a<b&c"},
        {"%note%", "%left%", "yes", "<widgets><widget type=\"test_widget\"/></widgets>"},
        {"it's", "", "", "\xC3\xA9"},
    };
    for (const char* text : templates) {
        SCOPED_TRACE(text);
        Ref<TWidgetFactory> factory = CreateObject<TWidgetFactory>();
        factory->SetWidgetString(text);
        for (const TParamSet& set : sets) {
            SCOPED_TRACE(set.name);
            Ref<IParamCollection> p =
                Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
            p->SetValue("name", Variant(set.name));
            p->SetValue("left", Variant(set.left));
            p->SetValue("visible", Variant(set.visible));
            p->SetValue("note", Variant(set.note));
            // attr is always "name", so the third template writes the name through a macro placed
            // in an attribute name.
            p->SetValue("attr", Variant("name"));
            const Ref<IWidget> made = factory->CreateWidget(p);
            // The reference widget is parsed from the factory's own text expansion of the same
            // parameters.
            const Ref<IWidget> parsed = WidgetFromXMLText(factory->ExpandMacros(p));
            ASSERT_TRUE(made);
            ASSERT_TRUE(parsed);
            EXPECT_EQ(made->GetName(), parsed->GetName());
            // Comparing the whole serialised form also covers properties that are not checked one
            // by one.
            EXPECT_EQ(WidgetToXMLText(made), WidgetToXMLText(parsed));
            EXPECT_EQ(made->GetLeft(), parsed->GetLeft());
            EXPECT_EQ(made->GetVisible(), parsed->GetVisible());
            // Neither path may mark a made widget as stored.
            EXPECT_FALSE(Query<IPersistObject2>(made)->IsStored());
        }
    }
}

TEST(WidgetFactoryTemplate, WithoutMacrosTheTemplateIsParsedOnceAndParametersBecomeProperties) {
    // Macros are turned off, and redefinedparams is present; the assertions below only check
    // parameters whose names are the same as the property names.
    Ref<TWidgetFactory> factory = Factory(R"(
      <widgetfactory name="f" type="WidgetFactory" usemacros="no"
                     redefinedparams="\a=score\anything=anchor_left\b=nosuch">
        <widgetstring><widget type="test_widget" name="%n%" extraparams="\score=0"/></widgetstring>
      </widgetfactory>)");
    EXPECT_FALSE(factory->GetUseMacros());
    const Ref<IWidget> first = factory->CreateWidget(Params("\\n=x\\score=5\\anchor_left=12"));
    ASSERT_TRUE(first);
    // With macros off, the %n% in the template stays literal text.
    EXPECT_EQ(first->GetName(), "%n%");  // no macros here
    // The score parameter overrides the value 0 set by extraparams.
    EXPECT_EQ(first->GetProperty("score").ToString(), "5");
    EXPECT_EQ(first->GetLeft(), 12.0);

    // The held template stays in use after the text changes.
    factory->SetWidgetString(R"(<widget type="test_widget" name="changed"/>)");
    // With macros off, the template parsed for the first widget is kept, and later changes to the
    // text are ignored.
    EXPECT_EQ(factory->CreateWidget(nullptr)->GetName(), "%n%");
    const Ref<IWidget> plain = factory->CreateWidget(nullptr);
    // With no parameters nothing is copied, so the extraparams default of 0 remains; the 5 given
    // to the first widget was not written into the held template.
    EXPECT_EQ(plain->GetProperty("score").ToString(), "0");  // no parameters: nothing copied

    // With macros every creation parses the text as it is now.
    Ref<TWidgetFactory> withMacros = Factory(R"(
      <widgetfactory name="g" type="WidgetFactory">
        <widgetstring><widget type="test_widget" name="one"/></widgetstring>
      </widgetfactory>)");
    EXPECT_TRUE(withMacros->GetUseMacros());
    EXPECT_EQ(withMacros->CreateWidget(nullptr)->GetName(), "one");
    withMacros->SetWidgetString(R"(<widget type="test_widget" name="two"/>)");
    // With macros on, every creation reads the text as it is at that moment.
    EXPECT_EQ(withMacros->CreateWidget(nullptr)->GetName(), "two");
}

TEST(WidgetFactoryTemplate, AMadeWidgetIsNotStoredWithItsGroup) {
    Ref<TWidgetFactory> factory = Factory(R"(
      <widgetfactory name="f" type="WidgetFactory">
        <widgetstring><widget type="test_widget" name="made"/></widgetstring>
      </widgetfactory>)");
    const Ref<IWidget> made = factory->CreateWidget(nullptr);
    ASSERT_TRUE(made);
    EXPECT_FALSE(Query<IPersistObject2>(made)->IsStored());
    Ref<IWidget> group = WidgetFromXMLText(R"(
      <widget type="group_widget"><widgets><widget type="test_widget" name="kept"/></widgets></widget>)");
    // The made widget becomes a child of a group that was loaded from data.
    group->GetChildren()->AddWidget(made);
    const std::string saved = WidgetToXMLText(group);
    EXPECT_NE(saved.find("kept"), std::string::npos);
    // The saved group keeps the child loaded from data and leaves out the made one.
    EXPECT_EQ(saved.find("made"), std::string::npos);
}

TEST(WidgetFactoryStorage, UseMacrosIsWrittenOnlyWhenOff) {
    Ref<TWidgetFactory> on = Factory(R"(
      <widgetfactory name="f" type="WidgetFactory"><widgetstring><widget/></widgetstring></widgetfactory>)");
    const std::string text = WidgetToXMLText(on);
    // usemacros is on by default, and the default is not written.
    EXPECT_EQ(text.find("usemacros"), std::string::npos);
    EXPECT_NE(text.find("<widgetstring>"), std::string::npos);
    Ref<TWidgetFactory> off = Factory(R"(
      <widgetfactory name="f" type="WidgetFactory" usemacros="no" redefinedparams="\a=b">
        <widgetstring><widget/></widgetstring></widgetfactory>)");
    const std::string offText = WidgetToXMLText(off);
    EXPECT_NE(offText.find(R"(usemacros="no")"), std::string::npos);
    // Both attributes appear once macros are off.
    EXPECT_NE(offText.find(R"(redefinedparams="\a=b")"), std::string::npos);
    // What was written loads back the same.
    Ref<TWidgetFactory> again = Factory(offText);
    EXPECT_FALSE(again->GetUseMacros());
    // Loading the written text and saving it again gives the same text.
    EXPECT_EQ(WidgetToXMLText(again), offText);
}

TEST(WidgetFactoryFailures, ATemplateThatMakesNoWidgetGivesNullAndALogLine) {
    struct TCase {
        const char* label;
        const char* widgetString;
        const char* logged;
    };
    // The last case names a type that is registered but is not a widget.
    const TCase cases[] = {
        {"empty", "", "empty"},
        {"not XML", "<widget type=", "does not parse"},
        {"unregistered", R"(<widget type="nosuch_widget"/>)", "not registered"},
        {"no widget", R"(<widget type="WidgetFactory"/>)", "is no widget"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const bool macros : {true, false}) {
            // A fresh capture for each pass means a log line from one case cannot satisfy another.
            TLogCapture log;
            Ref<TWidgetFactory> factory =
                Factory(std::string(R"(<widgetfactory name="f" type="WidgetFactory")") +
                        (macros ? "" : R"( usemacros="no")") + "/>");
            factory->SetWidgetString(c.widgetString);
            EXPECT_FALSE(factory->CreateWidget(nullptr));
            // A second call must also give null, so a failure is never followed by a widget when
            // the call is repeated.
            EXPECT_FALSE(factory->CreateWidget(nullptr));
            // The log line must carry the WIDGET tag, the quoted factory name and the reason; if
            // it does not, the first captured line is printed.
            EXPECT_TRUE(log.Has({"WIDGET", "WidgetFactory \"f\"", c.logged}))
                << (log.Lines().empty() ? std::string() : log.Lines().front());
        }
    }
}

TEST(WidgetFactoryCollection, FactoriesAreFoundByNameOrPosition) {
    Ref<TWidgetFactoryCollection> factories = CreateObject<TWidgetFactoryCollection>();
    factories->Load(LoadStorageFromXML(R"(
      <widgetfactories>
        <widgetfactory name="a" type="WidgetFactory"><widgetstring/></widgetfactory>
        <widgetfactory name="b" type="WidgetFactory"><widgetstring/></widgetfactory>
        <widgetfactory name="A" type="WidgetFactory"><widgetstring/></widgetfactory>
      </widgetfactories>)"));
    // The third name differs from "a" only in case and is not added, so two factories remain, and
    // position 0 still answers "a".
    EXPECT_EQ(factories->GetCount(), 2);
    // Lookup by name ignores case: "B" finds "b".
    EXPECT_EQ(factories->GetFactory(Variant("B"))->GetName(), "b");
    EXPECT_EQ(factories->GetFactory(Variant(0))->GetName(), "a");
    // An unknown name gives null.
    EXPECT_FALSE(factories->GetFactory(Variant("c")));
    // Adding null changes nothing.
    factories->AddFactory(nullptr);
    EXPECT_EQ(factories->GetCount(), 2);
}

}  // namespace
}  // namespace widgettest
