/*
 * Exercises the parameter collection, an ordered list of name/value pairs whose names match
 * without regard to case. The collection can be filled from a creation string, parsed by
 * ParamCollectionFromString, copied, and saved to or loaded from hierarchical storage as a
 * "params" element holding "param" children. Each test builds a collection with MakeParams or the
 * parser, drives it through its interface, and compares the result as text through Dump or the
 * storage helpers Xml and Attributes. The single parameter TParam is checked the same way, and so
 * is TParamsPropertyObject, which keeps its properties in such a collection.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/persist/Params.h"
#include "core/storage/XMLStorage.h"
#include "tests/core/persist/StorageText.h"

namespace {

// "name=value;..." in index order.
std::string Dump(const Ref<IParamCollection>& params) {
    std::string text;
    for (int32_t i = 0; i < params->GetCount(); ++i) {
        // Walks by position rather than by name, so the text shows insertion order and each name
        // as first stored; an integer Variant passed to GetParam selects by index.
        Ref<IParam> param = params->GetParam(Variant(i));
        text += param->GetName() + "=" + param->GetValue().ToString() + ";";
    }
    return text;
}

Ref<IParamCollection> MakeParams(const std::string& creationParams = {}) {
    // Goes through the abstract-object factory, which hands the creation string to the collection;
    // with the empty default the collection starts empty.
    return Query<IParamCollection>(
        CreateAbstractObject(ClassOf<TParamCollection>(), creationParams));
}

TEST(Params, CreationParametersFillTheCollection) {
    // Each pair in a creation string is led by a backslash, and values parsed from text stay
    // strings rather than becoming numbers.
    Ref<IParamCollection> params = MakeParams("\\a=1\\b=2");
    ASSERT_TRUE(params);
    EXPECT_EQ(Dump(params), "a=1;b=2;");
    EXPECT_TRUE(params->GetValue("a", 0).IsString());
    // Storage round trips depend on these names, so the element is "params" and each item is a
    // "param".
    EXPECT_EQ(Query<IPersistObject>(params)->GetNodeName(), "params");
    EXPECT_EQ(dynamic_cast<TParamCollection*>(params.get())->GetItemNodeName(), "param");
}

TEST(Params, ValuesByNameAndPosition) {
    Ref<IParamCollection> params = MakeParams();
    // Names match without regard to case, so "SPEED" later updates the "Speed" entry in place,
    // keeps the first spelling and replaces the integer with a double.
    params->SetValue("Speed", 3);
    params->SetValue("name", "x");
    params->SetValue("SPEED", 4.5);  // same name: updated in place, kept as given
    EXPECT_EQ(Dump(params), "Speed=4.5;name=x;");
    EXPECT_EQ(params->GetValue("speed", 0).Type(), varDouble);
    // For an absent name GetValue returns the supplied default unchanged, an empty Variant
    // included.
    EXPECT_EQ(params->GetValue("absent", "d").ToString(), "d");
    EXPECT_TRUE(params->GetValue("absent", Variant()).IsEmpty());
    EXPECT_EQ(params->GetParam(Variant(1))->GetName(), "name");
    EXPECT_EQ(params->GetParam(Variant("NAME"))->GetValue().ToString(), "x");
    // A position past the end or an unknown name gives a null reference.
    EXPECT_FALSE(params->GetParam(Variant(2)));
    EXPECT_FALSE(params->GetParam(Variant("none")));
    params->SetValue("new", true);
    EXPECT_EQ(params->IndexOf("new"), 2);  // appended at the end

    // A second parameter under a present name is refused; the first stays.
    Ref<TParam> other = CreateObject<TParam>();
    other->SetName("name");
    other->SetValue("y");
    // Add refuses an item whose name is already present and ignores null, so the count stays at
    // three and "name" keeps "x".
    params->Add(other);
    params->Add(nullptr);
    EXPECT_EQ(params->GetCount(), 3);
    EXPECT_EQ(params->GetValue("name", "").ToString(), "x");

    // Delete takes a name Variant matched without regard to case, and the remaining entries keep
    // their relative order.
    params->Delete(Variant("speed"));
    EXPECT_EQ(Dump(params), "name=x;new=True;");
    EXPECT_FALSE(params->Exists("speed"));
    params->Clear();
    EXPECT_EQ(params->GetCount(), 0);
}

TEST(Params, FromStringAndCopy) {
    // The parser returns null when the text yields no pair: empty text, text with no backslash-led
    // pair, and text made only of separators.
    EXPECT_FALSE(ParamCollectionFromString(""));
    EXPECT_FALSE(ParamCollectionFromString("no pairs here"));
    EXPECT_FALSE(ParamCollectionFromString("\\\\\\"));

    // Braces keep the backslashes and equals signs inside them as part of one value, and the space
    // before "spaced" is dropped.
    Ref<IParamCollection> params =
        ParamCollectionFromString("\\a=1\\b={x=2\\y=3}\\A=dup\\c= spaced");
    ASSERT_TRUE(params);
    // The repeated name is refused by the collection: the first value stays.
    EXPECT_EQ(Dump(params), "a=1;b=x=2\\y=3;c=spaced;");

    // The copy is a separate collection with equal entries, so changing it leaves the source
    // alone; copying null gives null.
    Ref<IParamCollection> copy = CopyParamCollection(params);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy == params);
    EXPECT_EQ(Dump(copy), Dump(params));
    copy->SetValue("a", "changed");
    EXPECT_EQ(params->GetValue("a", "").ToString(), "1");  // a copy, not a share
    EXPECT_FALSE(CopyParamCollection(nullptr));
}

TEST(Params, StorageForm) {
    Ref<IParamCollection> params = MakeParams();
    params->SetValue("Score", 120);
    params->SetValue("player", "Ann & \"Bo\"");
    // An empty Variant still produces a "param" element, with an empty value attribute.
    params->SetValue("unset", Variant());
    Ref<IHierStorage> out = Query<IHierStorage>(CreateStorage("root"));
    // An empty child name means the collection's own node name, so "params" is placed under the
    // root; the ampersand and quotes are escaped in the XML text.
    ASSERT_TRUE(SaveChildObject(params, out, ""));
    EXPECT_EQ(Xml(out),
              "<root><params><param name=\"Score\" value=\"120\"/>"
              "<param name=\"player\" value=\"Ann &amp; &quot;Bo&quot;\"/>"
              "<param name=\"unset\" value=\"\"/></params></root>");

    Ref<IParamCollection> back = MakeParams();
    // Reloading from the XML text rather than from the node rereads every value from an attribute,
    // which is why each one comes back as a string.
    ASSERT_TRUE(LoadChildObject(back, LoadStorageFromXML(Xml(out)), "", 0));
    EXPECT_EQ(Dump(back), "Score=120;player=Ann & \"Bo\";unset=;");
    EXPECT_TRUE(back->GetValue("score", 0).IsString());  // values come back as text
}

TEST(Params, LoadingUpdatesRepeatedNamesAndAddsToWhatIsThere) {
    // The element mixes a repeated name in another case, a param without a value, and an element
    // that is not a param.
    Ref<IHierStorage> node = LoadStorageFromXML(
        "<params><param name=\"a\" value=\"1\"/><param name=\"b\"/><param name=\"A\" value=\"2\"/>"
        "<other name=\"x\" value=\"y\"/></params>");
    Ref<IParamCollection> params = MakeParams("\\keep=k\\b=old");
    // Load adds to what the collection holds without clearing it: "keep" stays, "b" becomes empty
    // because its element has no value, "A" updates "a" to 2 instead of being added, and "other"
    // is skipped.
    Query<IPersistObject>(params)->Load(node);
    EXPECT_EQ(Dump(params), "keep=k;b=;a=2;");
}

TEST(Params, SingleParameterStorage) {
    Ref<TParam> param = CreateObject<TParam>();
    // Without a registered class there is no type name, so no "type" attribute is written.
    EXPECT_EQ(param->GetNodeName(), "param");
    EXPECT_EQ(param->GetTypeName(), "");  // not registered: no "type"
    param->SetName("volume");
    param->SetValue(0.5);
    Ref<IHierStorage> node = Query<IHierStorage>(CreateStorage("param"));
    param->Save(node);
    EXPECT_EQ(Xml(node), "<param name=\"volume\" value=\"0.5\"/>");

    Ref<TParam> unnamed = CreateObject<TParam>();
    Ref<IHierStorage> empty = Query<IHierStorage>(CreateStorage("param"));
    // With no name set, the name attribute is left out while the value attribute is still written
    // empty.
    unnamed->Save(empty);
    EXPECT_EQ(Xml(empty), "<param value=\"\"/>");  // the value is always written

    Ref<TParam> back = CreateObject<TParam>();
    back->Load(LoadStorageFromXML("<param name=\"n\" value=\"7\"/>"));
    EXPECT_EQ(back->GetName(), "n");
    EXPECT_EQ(back->Value(), Variant("7"));
    // An element without a value resets the value to an empty string instead of keeping "7".
    back->Load(LoadStorageFromXML("<param name=\"n\"/>"));
    EXPECT_EQ(back->Value(), Variant(""));
}

TEST(Params, PropertyObject) {
    Ref<TParamsPropertyObject> object = CreateObject<TParamsPropertyObject>();
    EXPECT_EQ(object->GetNodeName(), "properties");
    Ref<IParamsPropertyObject> props = object;
    // Properties use the collection's matching without regard to case: an absent one reads as
    // empty, and GetPropertyDef returns its default only in that case.
    props->SetProperty("Color", "red");
    EXPECT_EQ(props->GetProperty("color").ToString(), "red");
    EXPECT_TRUE(props->GetProperty("size").IsEmpty());
    EXPECT_EQ(props->GetPropertyDef("size", 12).ToInt(), 12);
    EXPECT_EQ(props->GetPropertyDef("COLOR", "x").ToString(), "red");
    EXPECT_EQ(props->GetParams()->GetCount(), 1);

    // Loading from an element without "properties" leaves the parameters as
    // they were; a fresh object then answers every default.
    object->Load(LoadStorageFromXML("<properties name=\"p\"/>"));
    EXPECT_EQ(object->GetName(), "p");
    EXPECT_EQ(props->GetParams()->GetCount(), 1);
    Ref<TParamsPropertyObject> fresh = CreateObject<TParamsPropertyObject>();
    fresh->Load(LoadStorageFromXML("<properties name=\"p\"/>"));
    EXPECT_EQ(fresh->GetParams()->GetCount(), 0);
    EXPECT_EQ(fresh->GetPropertyDef("color", "none").ToString(), "none");

    Ref<IHierStorage> out = Query<IHierStorage>(CreateStorage("properties"));
    // The parameters are saved in an inner "properties" element under the object's own node, after
    // the name attribute.
    object->Save(out);
    EXPECT_EQ(Xml(out),
              "<properties name=\"p\"><properties><param name=\"Color\" value=\"red\"/>"
              "</properties></properties>");
}

}  // namespace
