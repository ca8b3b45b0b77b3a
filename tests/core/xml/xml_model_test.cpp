/*
 * Unit tests for the XML document model, driven through its public interfaces: name tables, path
 * selection, typed attribute and text values, free text helpers, and node trees. Most tests parse
 * or build a small document, change it through the node interfaces, and check the result through
 * GetXML, the typed getters, or a reparse of the written text. Several tests hold nodes, lists or
 * weak references past the end of the document that made them, to check ownership and lifetime.
 * The locale test sets the process locale and puts "C" back when it ends, so later tests run under
 * "C".
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "core/base/AsciiText.h"
#include "core/xml/SimpleXml.h"

namespace {

// Parses a whole document from text, so that the tests can build inputs in one line.
Ref<IXmlDocument> ParseText(const WideString& text) {
    return LoadXmlDocumentFromXML(text);
}

// Returns the day count from 1899-12-30 plus the time of day as a fraction, which is the form the
// XML date helpers read and write.
double Date(int y, int m, int d, int hh, int mm, int ss) {
    // Days from 1899-12-30, counted directly for the test's dates.
    auto daysFromCivil = [](int64_t yy, int64_t mo, int64_t dd) {
        // January and February count as the last months of the year before, so a leap day falls at
        // the end of that year and drops out of the month sum.
        yy -= mo <= 2;
        int64_t era = yy / 400;
        int64_t yoe = yy - era * 400;
        // Day of the year counted from March 1; for March 7 the month term is (153 * 0 + 2) / 5 =
        // 0, so doy = 6.
        int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        // The constant shifts the origin to 1899-12-30: for 1899-12-30, era 4, yoe 299 and doy 304
        // sum to 693899, so the result is 0.
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 693899;
    };
    // Seconds become a fraction of a day: for 14:05:09 that is 50709 / 86400, about 0.5869.
    return static_cast<double>(daysFromCivil(y, m, d)) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// Name IDs are stable per exact spelling, some names come predefined, and lookups of the empty
// name or unknown IDs give -1 or "".
TEST(XmlNameTable, InternsNamesCaseSensitively) {
    Ref<IXmlNameTable> names = CreateNameTable(16);
    EXPECT_EQ(names->GetID(u"#text"), 0);
    EXPECT_EQ(names->GetID(u"xml"), 4);
    int32_t a = names->GetID(u"a");
    EXPECT_NE(a, names->GetID(u"A"));
    EXPECT_EQ(names->GetID(u"a"), a);
    EXPECT_EQ(names->GetName(a), u"a");
    EXPECT_EQ(names->GetID(u""), -1);
    EXPECT_EQ(names->GetName(-1), u"");
    EXPECT_EQ(names->GetName(9999), u"");
    // One bucket: every name lands in it and is still found.
    Ref<IXmlNameTable> single = CreateNameTable(1);
    int32_t x = single->GetID(u"x");
    // New names get consecutive IDs, so "y", interned right after "x", gets x + 1.
    EXPECT_EQ(single->GetID(u"y"), x + 1);
    EXPECT_EQ(single->GetID(u"x"), x);
}

// Each case pairs a path for SelectSingleNode on the root with the "id" of the node it must find.
// The cases show that plain names match exactly, steps after a "/" ignore ASCII case, and
// predicate values compare without case.
TEST(XmlSelect, PathTable) {
    Ref<IXmlDocument> doc = ParseText(
        u"<root><item id='1'/><Item id='2'/><a id='A'><item id='a1'/><Item id='a2'/></a>"
        u"<row id='3' v='A'/><row id='4'/><row id=\"'3'\"/></root>");
    Ref<IXmlNode> root = doc->DocumentElement();
    struct Case {
        const char16_t* path;
        const char16_t* id;  // the "id" of the node found; "" for the root,
                             // "#doc" for the document, nullptr for none
    };
    const Case cases[] = {
        {u"item", u"1"},  // a plain name matches exactly
        {u"Item", u"2"},
        {u"ITEM", nullptr},
        {u"A/ITEM", u"a1"},  // steps ignore ASCII case
        {u"a/Item", u"a1"},
        {u"/a/", u"A"},  // leading and trailing "/" are skipped
        {u"a//item", u"a1"},
        {u"./item", nullptr},  // "." is no element name
        {u"row[@id=3]", u"3"},
        {u"row[id=4]", u"4"},       // "@" is optional
        {u"row[@id='3']", u"'3'"},  // quotes are part of the value
        {u"row[@v=a]", u"3"},       // values ignore case
        {u"ROW[@id=3]", nullptr},   // element names in predicates are exact
        {u"row[@missing=x]", nullptr},
        {u"row[@id]", u""},  // no "=": the step changes nothing
        {u"a/../item", u"1"},
        {u"..", u"#doc"},
        {u"../..", nullptr},
        {u"zzz/item", nullptr},
        {u"", u""},
    };
    // SCOPED_TRACE tags each failure with its path, since all cases share the same expectations.
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToString(c.path));
        Ref<IXmlNode> found = root->SelectSingleNode(c.path);
        if (!c.id) {
            EXPECT_FALSE(found);
        } else if (WideString(c.id) == u"#doc") {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->GetNodeType(), NODE_DOCUMENT);
        } else if (WideString(c.id).empty()) {
            // The empty path and a predicate without "=" must give back the very root object, not
            // a copy, so identity is compared.
            EXPECT_TRUE(found == root);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->GetAttr(u"id", u"?"), c.id);
        }
    }

    // "*" must return the same list object that GetChildNodes gives, not a new list.
    EXPECT_TRUE(root->SelectNodes(u"*") == root->GetChildNodes());
    Ref<IXmlNodeList> aChildren = root->SelectNodes(u"a/*");
    ASSERT_TRUE(aChildren);
    EXPECT_EQ(aChildren->GetCount(), 2);
    EXPECT_FALSE(root->SelectNodes(u"a/item"));
    Ref<IXmlNodeList> rows = root->SelectNodes(u"row");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->GetCount(), 3);
    EXPECT_EQ(rows->Get(2)->GetAttr(u"id", u""), u"'3'");
    EXPECT_EQ(rows->Get(0)->GetParentNode(), root);  // a selection keeps the parents
    EXPECT_EQ(root->SelectNodes(u"nothing")->GetCount(), 0);

    // Unlike SelectSingleNode("ITEM"), FindElement by one name ignores case, so the first "item"
    // child (id 1) is found.
    EXPECT_EQ(root->FindElement(u"ITEM")->GetAttr(u"id", u""), u"1");
    // A name with a space is no XML name, so no element is found.
    EXPECT_FALSE(root->FindElement(u"not a name"));
    // The integer 4 matches the attribute text "4", so values compare as text.
    EXPECT_EQ(root->FindElement("row", "id", Variant(4))->GetAttr(u"id", u""), u"4");
    EXPECT_EQ(root->FindElement("row", "v", "a")->GetAttr(u"id", u""), u"3");
    EXPECT_EQ(root->FindElement("row", "v", Variant())->GetAttr(u"id", u""), u"4");
    EXPECT_FALSE(root->FindElement("row", "id", Variant::Null()));
}

// Checks the text VarToXmlStr writes for each variant type, then writes typed attributes and reads
// them back through a reparse.
TEST(XmlValues, TypedTextFormsTable) {
    // Five arbitrary bytes, used for the byte-array form and the round trip through base64.
    const uint8_t bytes[] = {0, 1, 2, 0xFE, 0xFF};
    struct Case {
        Variant value;
        const char16_t* text;
    };
    // The cases pin the number format: 15 significant digits, uppercase "E" with no "+" sign,
    // Currency with four implied decimals (12345 gives 1.2345), "1"/"0" for booleans, base64 for
    // bytes, and "" for the empty variant.
    const Case cases[] = {
        {Variant(0.5), u"0.5"},
        {Variant(-2.25), u"-2.25"},
        {Variant(1.0 / 3.0), u"0.333333333333333"},
        {Variant(1e20), u"1E20"},
        {Variant(1.5e-7), u"1.5E-7"},
        {Variant(0.25f), u"0.25"},
        {Variant(Currency{12345}), u"1.2345"},
        {Variant(TDateTime{Date(2009, 3, 7, 14, 5, 9)}), u"2009-03-07T14-05-09"},
        {Variant(true), u"1"},
        {Variant(false), u"0"},
        {Variant::Null(), u"{{null}}"},
        {Variant(ByteArray(bytes, bytes + 5)), u"AAEC/v8="},
        {Variant(int16_t{-7}), u"-7"},
        {Variant(int32_t{-123456}), u"-123456"},
        {Variant(uint8_t{255}), u"255"},
        {Variant(std::string("a\xE9")), u"a\u00E9"},
        {Variant(), u""},
    };
    // The variant type is printed on failure, because several cases share the same text form.
    for (const Case& c : cases) EXPECT_EQ(VarToXmlStr(c.value), c.text) << c.value.Type();

    // Written as attributes and read back through the typed getters.
    Ref<IXmlDocument> doc = CreateXmlDocument(u"r");
    Ref<IXmlElement> r = doc->DocumentElement();
    r->SetFloatAttr(u"f", 0.5);
    r->SetFloatAttr(u"third", 1.0 / 3.0);
    r->SetDateTimeAttr(u"d", Date(2009, 3, 7, 14, 5, 9));
    r->SetBoolAttr(u"t", true);
    r->SetBoolAttr(u"n", false);
    r->SetIntAttr(u"i", -42);
    r->SetVarAttr(u"c", Variant(Currency{12345}));
    r->SetVarAttr(u"b", Variant(ByteArray(bytes, bytes + 5)));
    // Reparsing the written text turns every attribute into text, so the typed getters must
    // convert from strings.
    Ref<IXmlElement> back = ParseText(doc->GetXML())->DocumentElement();
    EXPECT_EQ(back->GetAttr(u"f", u""), u"0.5");
    EXPECT_EQ(back->GetFloatAttr(u"f", 0), 0.5);
    // Only 15 significant digits are written, so one third comes back within 1e-15, not exactly.
    EXPECT_NEAR(back->GetFloatAttr(u"third", 0), 1.0 / 3.0, 1e-15);
    EXPECT_EQ(back->GetAttr(u"d", u""), u"2009-03-07T14-05-09");
    EXPECT_NEAR(back->GetDateTimeAttr(u"d", 0), Date(2009, 3, 7, 14, 5, 9), 1e-9);
    EXPECT_TRUE(back->GetBoolAttr(u"t", false));
    EXPECT_FALSE(back->GetBoolAttr(u"n", true));
    EXPECT_EQ(back->GetIntAttr(u"i", 0), -42);
    // A Currency attribute is written as "1.2345" and so reads back as that plain float.
    EXPECT_EQ(back->GetFloatAttr(u"c", 0), 1.2345);
    ByteArray decoded = Base64ToBin(WideToString(back->GetAttr(u"b", u"")));
    EXPECT_EQ(decoded, ByteArray(bytes, bytes + 5));
    // Defaults for absent attributes.
    EXPECT_EQ(back->GetFloatAttr(u"none", 2.5), 2.5);
    EXPECT_EQ(back->GetIntAttr(u"none", 7), 7);
    EXPECT_EQ(back->GetAttrType(u"none"), varOleStr);
    EXPECT_EQ(r->GetAttrType(u"t"), varBoolean);
}

// Values read from the text are kept in the document's memory as they were
// read; writing one replaces it. What was written reads back in every form,
// and the values around it stay as they were.
TEST(XmlValues, ReplacedValuesReadInEveryForm) {
    // Attribute a's text is longer than most replacements and shorter than two of them, so values
    // are written both in less and in more space than the parsed text held.
    Ref<IXmlDocument> doc = ParseText(
        u"<r a='a value of some length' b='x' c='2009-03-07T14-05-09'><t>old text</t>"
        u"<u>next</u></r>");
    Ref<IXmlElement> r = doc->DocumentElement();
    struct Case {
        const char16_t* text;
        // NAN marks a text that the number getters must reject; the date field uses NAN the same
        // way.
        double number;  // NAN: no number
        double date;    // NAN: no date
    };
    const Case cases[] = {
        {u"12", 12, NAN},                                          // shorter than before
        {u"-7.25", -7.25, NAN},                                    //
        {u"0,5", 0.5, NAN},                                        // the other separator
        {u"2010-01-02T03-04-05", NAN, Date(2010, 1, 2, 3, 4, 5)},  // longer than before
        {u"a text much longer than any value this element had before", NAN, NAN},
        {u"", NAN, NAN},
    };
    // Every case overwrites the same attribute, so each starts from the value the case before it
    // left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToString(c.text));
        r->SetAttr(u"a", c.text);
        EXPECT_EQ(r->GetAttr(u"a", u"?"), c.text);
        // SetAttr always stores text, even when the text reads as a number or a date.
        EXPECT_EQ(r->GetAttrType(u"a"), varOleStr);
        EXPECT_EQ(r->GetVarAttr(u"a", Variant()), Variant(WideString(c.text)));
        if (std::isnan(c.number)) {
            // The default argument applies only to an absent attribute; present text that is no
            // number throws EVariantError.
            EXPECT_THROW(r->GetFloatAttr(u"a", 0), EVariantError);
        } else {
            EXPECT_EQ(r->GetFloatAttr(u"a", 0), c.number);
        }
        if (std::isnan(c.number)) {
            EXPECT_THROW(r->GetIntAttr(u"a", 0), EVariantError);
        } else {
            // llround rounds half away from zero, so "0,5" must read as integer 1 and "-7.25" as
            // -7.
            EXPECT_EQ(r->GetIntAttr(u"a", 0), std::llround(c.number));  // as variants round
        }
        if (std::isnan(c.date)) {
            EXPECT_THROW(r->GetDateTimeAttr(u"a", 0), EVariantError);
        } else {
            EXPECT_NEAR(r->GetDateTimeAttr(u"a", 0), c.date, 1e-9);
        }
        // The neighbours are untouched.
        EXPECT_EQ(r->GetAttr(u"b", u""), u"x");
        // Attribute c comes after a, so a date still read from it shows that resizing a did not
        // disturb its neighbours.
        EXPECT_NEAR(r->GetDateTimeAttr(u"c", 0), Date(2009, 3, 7, 14, 5, 9), 1e-9);
        // The new value must also survive writing the whole document and parsing it again.
        EXPECT_EQ(ParseText(doc->GetXML())->DocumentElement()->GetAttr(u"a", u"?"), c.text);
    }

    // A typed value and text take each other's place.
    r->SetIntAttr(u"b", 7);
    EXPECT_EQ(r->GetAttrType(u"b"), varInteger);
    EXPECT_EQ(r->GetAttr(u"b", u""), u"7");
    r->SetAttr(u"b", u"eight");
    EXPECT_EQ(r->GetAttrType(u"b"), varOleStr);
    EXPECT_THROW(r->GetIntAttr(u"b", 0), EVariantError);
    r->SetDateTimeAttr(u"b", Date(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(r->GetAttrType(u"b"), varDate);
    // A date attribute's text is exactly the form VarToXmlStr writes for the same date.
    EXPECT_EQ(r->GetAttr(u"b", u""), VarToXmlStr(Variant(TDateTime{Date(2001, 2, 3, 4, 5, 6)})));

    // Texts read from the document, replaced shorter and longer.
    Ref<IXmlNode> text = r->SelectSingleNode(u"t")->GetChildNodes()->Get(0);
    text->SetText(u"new");
    EXPECT_EQ(text->GetText(), u"new");
    EXPECT_EQ(r->SelectSingleNode(u"u")->GetText(), u"next");
    text->SetText(u"a replacement longer than the text read");
    // A typed value replaces the text node's string and changes its data type; the element's child
    // text then reads "31".
    text->SetValue(Variant(int32_t{31}));
    EXPECT_EQ(text->GetDataType(), varInteger);
    EXPECT_EQ(r->GetChildText(u"t", u""), u"31");
    EXPECT_EQ(r->SelectSingleNode(u"u")->GetText(), u"next");
    EXPECT_EQ(doc->GetXML(),
              u"<r a=\"\" b=\"2001-02-03T04-05-06\" c=\"2009-03-07T14-05-09\"><t>31</t>"
              u"<u>next</u></r>");
}

// Float text must use "." when written and accept "." or "," when read, whatever the C locale's
// decimal separator is.
TEST(XmlValues, FloatsIgnoreTheProcessLocale) {
    // Every locale of this list that the system has is tried; "C" always is.
    int tried = 0;
    for (const char* locale : {"C", "de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        // setlocale returns null for a locale the system lacks, and that locale is skipped.
        if (!std::setlocale(LC_ALL, locale)) continue;
        ++tried;
        SCOPED_TRACE(locale);
        EXPECT_EQ(XmlFloatToStr(0.5), "0.5");
        EXPECT_EQ(XmlFloatToStr(-1234.125), "-1234.125");
        EXPECT_EQ(XmlStrToFloat(u"0.5"), 0.5);
        // A comma is read as the decimal separator too, in every locale.
        EXPECT_EQ(XmlStrToFloat(u"0,5"), 0.5);
        // Surrounding spaces and an exponent are accepted.
        EXPECT_EQ(XmlStrToFloat(u" -1E3 "), -1000.0);
        Ref<IXmlDocument> doc = ParseText(u"<r a='0,5'/>");
        EXPECT_EQ(doc->DocumentElement()->GetFloatAttr(u"a", 0), 0.5);
        doc->DocumentElement()->SetFloatAttr(u"b", 0.75);
        // The parsed "0,5" keeps its text as read, while the newly written b uses ".".
        EXPECT_EQ(doc->GetXML(), u"<r a=\"0,5\" b=\"0.75\"/>");
    }
    // The "C" locale is put back so that later tests do not run under a comma locale.
    std::setlocale(LC_ALL, "C");
    // "C" always exists, so at least one pass must have run.
    EXPECT_GE(tried, 1);
    EXPECT_THROW(XmlStrToFloat(u"abc"), EVariantError);
    EXPECT_THROW(XmlStrToFloat(u""), EVariantError);
}

TEST(XmlValues, DateTimeText) {
    // The time part uses "-" between hours, minutes and seconds, not ":".
    EXPECT_EQ(XmlDateTimeToStr(Date(2009, 3, 7, 14, 5, 9)), "2009-03-07T14-05-09");
    EXPECT_EQ(XmlDateTimeToStr(0.0), "1899-12-30T00-00-00");
    // A date alone reads as midnight, an exact value, so plain equality is used.
    EXPECT_EQ(XmlStrToDateTime("2009-03-07"), Date(2009, 3, 7, 0, 0, 0));
    // Missing seconds read as 0.
    EXPECT_NEAR(XmlStrToDateTime("2009-03-07T14-05"), Date(2009, 3, 7, 14, 5, 0), 1e-9);
    // Reading stops at an unexpected separator: the rest is 0.
    EXPECT_EQ(XmlStrToDateTime("2009-03-07 14:05:09"), Date(2009, 3, 7, 0, 0, 0));
    // Month 13, February 29 of the non-leap year 2009, and hour 24 are rejected, as is empty text.
    EXPECT_THROW(XmlStrToDateTime("2009-13-01"), EVariantError);
    EXPECT_THROW(XmlStrToDateTime("2009-02-29"), EVariantError);
    EXPECT_THROW(XmlStrToDateTime("2009-03-07T24-00-00"), EVariantError);
    EXPECT_THROW(XmlStrToDateTime(""), EVariantError);
    // NaN has no date form, so writing it throws.
    EXPECT_THROW(XmlDateTimeToStr(NAN), EVariantError);
}

// Checks hex attributes with zero padding and 32-bit two's complement, and enum attributes matched
// against a list of names.
TEST(XmlValues, HexAndEnumAttributes) {
    Ref<IXmlElement> e = CreateXmlElement(u"e");
    // The digit count is a minimum width: 255 with 4 gives "00FF".
    e->SetHexAttr(u"h", 255, 4);
    EXPECT_EQ(e->GetAttr(u"h", u""), u"00FF");
    // -1 is written as 32 bits in two's complement, more digits than the width of 2 asks for, and
    // reads back as -1.
    e->SetHexAttr(u"neg", -1, 2);
    EXPECT_EQ(e->GetAttr(u"neg", u""), u"FFFFFFFF");
    EXPECT_EQ(e->GetHexAttr(u"neg", 0), -1);
    // Hex digits are read in either case and with leading zeros.
    for (const char16_t* text : {u"ff", u"FF", u"00fF"}) {
        e->SetAttr(u"h", text);
        EXPECT_EQ(e->GetHexAttr(u"h", 0), 255);
    }
    // A "0x" prefix, empty text, a non-hex digit, or more than 32 bits of value all throw.
    for (const char16_t* text : {u"0x1", u"", u"g", u"100000000"}) {
        e->SetAttr(u"h", text);
        EXPECT_THROW(e->GetHexAttr(u"h", 0), EVariantError) << WideToString(text);
    }
    EXPECT_EQ(e->GetHexAttr(u"absent", 9), 9);

    const std::vector<WideString> kinds = {u"png", u"jpeg", u"jpng"};
    e->SetAttr(u"kind", u"JPEG");
    // "JPEG" matches "jpeg" without case and yields its index 1; the similar "jpng" must not
    // match.
    EXPECT_EQ(e->GetEnumAttr(u"kind", kinds, 0), 1);
    EXPECT_EQ(e->NeedEnumAttr(u"kind", kinds), 1);
    // An absent attribute gives the default index.
    EXPECT_EQ(e->GetEnumAttr(u"absent", kinds, 2), 2);
}

// Checks base64 padding and line breaks for writing, and tolerant decoding.
TEST(XmlValues, Base64) {
    const uint8_t bytes[] = {0, 1, 2, 3, 4, 5};
    // One byte gives two characters and "==" padding; two bytes give three and "=".
    EXPECT_EQ(BinToBase64(bytes, 1, 0), "AA==");
    EXPECT_EQ(BinToBase64(bytes, 2, 0), "AAE=");
    EXPECT_EQ(BinToBase64(bytes, 6, 0), "AAECAwQF");
    // The first line holds L - 1 characters, later ones L.
    EXPECT_EQ(BinToBase64(bytes, 6, 4), "AAE\r\nCAwQ\r\nF");
    // When L exceeds the text length, no break is written.
    EXPECT_EQ(BinToBase64(bytes, 6, 9), "AAECAwQF");
    // Line breaks are skipped when decoding.
    EXPECT_EQ(Base64ToBin("AAE\r\nCAwQ\r\nF"), ByteArray(bytes, bytes + 6));
    EXPECT_EQ(Base64ToBin("AA=="), ByteArray(bytes, bytes + 1));
    EXPECT_EQ(Base64ToBin("AAE="), ByteArray(bytes, bytes + 2));
    // Two characters alone decode to nothing.
    EXPECT_EQ(Base64ToBin("AA"), ByteArray());
    EXPECT_EQ(Base64ToBin("A!A!"), ByteArray(3, 0));  // outside the alphabet reads as 0
    // A fifth character after a full group still yields a whole second group of three bytes, all
    // zeros.
    EXPECT_EQ(Base64ToBin("AAECA"), ByteArray({0, 1, 2, 0, 0, 0}));

    Ref<IXmlElement> e = CreateXmlElement(u"data");
    e->AppendText(u"old");
    // The binary text replaces the existing "old" text child.
    e->ReplaceTextByBinaryData(bytes, 6, 0);
    EXPECT_EQ(e->GetXML(), u"<data>AAECAwQF</data>");
    // GetTextAsBinaryData returns one string unit per decoded byte.
    WideString units = e->GetTextAsBinaryData();
    EXPECT_EQ(units, WideString({0, 1, 2, 3, 4, 5}));
}

// Checks escaping, the XML name test, and the recognition of XML text and of the binary marker.
TEST(XmlValues, FreeHelpers) {
    // The apostrophe is left as is; only ", &, < and > are escaped.
    EXPECT_EQ(XmlEscapeText(u"a\"b&c<d>e'f"), u"a&quot;b&amp;c&lt;d&gt;e'f");
    EXPECT_EQ(XmlEscapeText(u"plain"), u"plain");
    for (const char16_t* name : {u"a", u"_x", u"a-b.c:d9", u"Z"}) EXPECT_TRUE(IsXmlName(name));
    // Names must start with an ASCII letter or "_"; digits, "-", "." and ":" may only follow, and
    // non-ASCII letters such as "é" are rejected.
    for (const char16_t* name : {u"", u"1a", u"-a", u".", u"a b", u"a/b", u"\u00E9"}) {
        EXPECT_FALSE(IsXmlName(name)) << WideToString(name);
    }
    EXPECT_TRUE(IsXmlDataString(" \r\n\t<?xml version"));
    EXPECT_TRUE(IsXmlDataString("< binary-xml >..."));
    EXPECT_FALSE(IsXmlDataString("<?xml"));
    EXPECT_FALSE(IsXmlDataString("<root/>"));
    // The binary marker must be complete, including its closing ">".
    EXPECT_TRUE(XmlIsInBinaryFormat("< binary-xml >"));
    EXPECT_FALSE(XmlIsInBinaryFormat("< binary-xml"));
}

// Element text joins the texts of the descendants with single spaces, skips comments, and trims
// CDATA content (" e " becomes "e").
TEST(XmlNodes, TextOfElementsAndCharacterData) {
    Ref<IXmlDocument> doc = ParseText(u"<e>a<f>b</f><!--c-->d<g/><![CDATA[ e ]]></e>");
    EXPECT_EQ(doc->DocumentElement()->GetText(), u"a b d e");
    EXPECT_EQ(doc->GetText(), u"a b d e");

    Ref<IXmlDocument> comments = ParseText(u"<!-- x -->");
    Ref<IXmlNode> comment = comments->GetChildNodes()->Get(0);
    // Comment text is trimmed unless the document preserves whitespace, and the setting takes
    // effect on the next read.
    EXPECT_EQ(comment->GetText(), u"x");
    comments->SetPreserveWhiteSpace(true);
    EXPECT_EQ(comment->GetText(), u" x ");
    EXPECT_EQ(comment->GetNodeName(), u"#comment");

    // SetText replaces the children; the text is escaped when written.
    Ref<IXmlElement> e = doc->DocumentElement();
    e->SetText(u"x < y");
    EXPECT_EQ(e->GetChildNodes()->GetCount(), 1);  // asking for the list makes the text a child
    EXPECT_EQ(e->GetXML(), u"<e>x &lt; y</e>");

    // Text held inline becomes a text child before a new child.
    Ref<IXmlElement> inl = CreateXmlElement(u"p");
    inl->SetText(u"t");
    inl->AppendElement(u"q");
    // The inline text "t" is written before the appended child.
    EXPECT_EQ(inl->GetXML(), u"<p>t<q/></p>");
}

// A value set inline keeps its variant type until a child is added next to it.
TEST(XmlNodes, InlineValuesKeepTheirType) {
    Ref<IXmlElement> e = CreateXmlElement(u"v");
    e->SetValue(Variant(int32_t{5}));
    EXPECT_EQ(e->GetDataType(), varInteger);
    EXPECT_EQ(e->GetValue(), Variant(int32_t{5}));
    EXPECT_EQ(e->GetText(), u"5");
    e->SetValue(Variant(true));
    EXPECT_EQ(e->GetXML(), u"<v>1</v>");
    e->AppendComment(u"c");
    // Appending a comment turns the inline boolean into a text child, so the value becomes the
    // string "1".
    EXPECT_EQ(e->GetDataType(), varOleStr);
    EXPECT_EQ(e->GetValue(), Variant(WideString(u"1")));
    EXPECT_EQ(e->GetXML(), u"<v>1<!--c--></v>");
    // An empty string value leaves no content, so the element is written self-closing.
    e->SetValue(Variant(WideString()));
    EXPECT_EQ(e->GetXML(), u"<v/>");
}

TEST(XmlNodes, CDATAHoldingTheTerminatorParsesBack) {
    Ref<IXmlElement> e = CreateXmlElement(u"s");
    e->AppendCDATA(u"a]]>b");
    // The "]]>" inside the data is split across two sections: the first ends after "a]", and the
    // second starts with "]>b".
    EXPECT_EQ(e->GetXML(), u"<s><![CDATA[a]]]><![CDATA[]>b]]></s>");
    Ref<IXmlElement> back = ParseText(e->GetXML())->DocumentElement();
    ASSERT_EQ(back->GetChildNodes()->GetCount(), 2);
    EXPECT_EQ(back->GetChildNodes()->Get(0)->GetText(), u"a]");
    EXPECT_EQ(back->GetChildNodes()->Get(1)->GetText(), u"]>b");

    // Several terminators, some next to extra "]", check that the split also works for adjacent
    // and repeated cases.
    const WideString tricky = u"]]>x]]]>]]>";
    Ref<IXmlElement> s2 = CreateXmlElement(u"s");
    s2->ReplaceTextByCDATASection(tricky);
    Ref<IXmlNodeList> pieces = ParseText(s2->GetXML())->DocumentElement()->GetChildNodes();
    WideString joined;
    for (int32_t i = 0; i < pieces->GetCount(); ++i) {
        // Every piece must be a CDATA section, and the pieces joined in order must give back the
        // original text.
        ASSERT_TRUE(pieces->Get(i)->AsCDATASection());
        joined += pieces->Get(i)->GetText();
    }
    EXPECT_EQ(joined, tricky);
}

// Checks cloning of elements and documents, and which parent and owner a copy has.
TEST(XmlNodes, DocumentAndClones) {
    Ref<IXmlDocument> doc = ParseText(u"<?xml version='1.0'?><!--c--><root a='1'>t<b/></root>");
    EXPECT_EQ(doc->DocumentElement()->GetNodeName(), u"root");
    // A document created without a root name has no document element.
    EXPECT_FALSE(CreateXmlDocument()->DocumentElement());

    Ref<IXmlNode> root = doc->DocumentElement();
    Ref<IXmlNode> deep = root->CloneNode(true);
    EXPECT_EQ(deep->GetXML(), u"<root a=\"1\">t<b/></root>");
    EXPECT_FALSE(deep->GetParentNode());
    // A shallow copy keeps the attributes but drops the children.
    EXPECT_EQ(root->CloneNode(false)->GetXML(), u"<root a=\"1\"/>");
    // A copied instruction leaves its attributes behind.
    Ref<IXmlNode> docCopy = doc->CloneNode(true);
    EXPECT_EQ(docCopy->GetXML(), u"<?xml?><!--c--><root a=\"1\">t<b/></root>");

    Ref<IXmlNode> decl = doc->GetChildNodes()->Get(0);
    EXPECT_EQ(decl->GetAttrCount(), 1);
    // The declaration has one attribute in place, and its copy has none.
    EXPECT_EQ(decl->CloneNode(true)->GetAttrCount(), 0);

    // A deep copy keeps text held inline.
    Ref<IXmlElement> inl = CreateXmlElement(u"i");
    inl->SetText(u"kept");
    EXPECT_EQ(inl->CloneNode(true)->GetXML(), u"<i>kept</i>");

    EXPECT_EQ(root->GetOwnerDocument(), doc);
    EXPECT_FALSE(deep->GetOwnerDocument());
}

// Checks insertion, removal and replacement in a child list, and moving a node between parents.
TEST(XmlNodes, ChildListOperations) {
    Ref<IXmlDocument> doc = ParseText(u"<r><a/><b/><c/></r>");
    Ref<IXmlNode> r = doc->DocumentElement();
    Ref<IXmlNodeList> list = r->GetChildNodes();
    Ref<IXmlNode> a = list->Get(0), b = list->Get(1), c = list->Get(2);

    Ref<IXmlNode> outsider = CreateXmlElement(u"o");
    Ref<IXmlNode> x = doc->CreateElement(u"x");
    r->InsertBefore(x, outsider);  // a reference that is no child appends
    EXPECT_EQ(r->GetXML(), u"<r><a/><b/><c/><x/></r>");
    r->InsertBefore(x, b);  // moving within the list
    EXPECT_EQ(r->GetXML(), u"<r><a/><x/><b/><c/></r>");
    // RemoveChild returns the index the child had (1), and -1 when the node is not a child.
    EXPECT_EQ(r->RemoveChild(x), 1);
    EXPECT_EQ(r->RemoveChild(x), -1);
    EXPECT_FALSE(x->GetParentNode());
    // The first argument replaces the second: x takes c's place, and c loses its parent.
    r->ReplaceChild(x, c);
    EXPECT_EQ(r->GetXML(), u"<r><a/><b/><x/></r>");
    EXPECT_FALSE(c->GetParentNode());
    r->ReplaceChild(c, outsider);  // not a child: nothing
    EXPECT_EQ(r->GetXML(), u"<r><a/><b/><x/></r>");

    // A node appended to a second parent leaves the first one.
    b->AppendChild(a);
    EXPECT_EQ(r->GetXML(), u"<r><b><a/></b><x/></r>");
    EXPECT_EQ(a->GetParentNode(), b);
    // Never into its own subtree.
    EXPECT_THROW(a->AppendChild(b), Exception);
    EXPECT_THROW(a->AppendChild(a), Exception);
    EXPECT_EQ(r->GetXML(), u"<r><b><a/></b><x/></r>");

    // Removing all children also clears each child's parent link.
    r->RemoveAllChilds();
    EXPECT_EQ(r->GetXML(), u"<r/>");
    EXPECT_FALSE(b->GetParentNode());
}

TEST(XmlNodes, NodesMovedBetweenNameTablesKeepTheirNames) {
    // The two documents use name tables of different sizes, so the IDs of the moved names differ
    // between them.
    Ref<IXmlDocument> source = CreateXmlDocument(u"", u"1.0", u"", CreateNameTable(8));
    source->LoadXML(u"<zeta k1='1'><eta k2='2'/></zeta>");
    Ref<IXmlDocument> target = CreateXmlDocument(u"root", u"1.0", u"", CreateNameTable(64));
    Ref<IXmlNode> moved = source->DocumentElement();
    target->DocumentElement()->AppendChild(moved);
    EXPECT_EQ(target->GetXML(), u"<root><zeta k1=\"1\"><eta k2=\"2\"/></zeta></root>");
    EXPECT_TRUE(moved->GetNameTable() == target->GetNameTable());
    EXPECT_EQ(moved->SelectSingleNode(u"eta")->GetAttr(u"k2", u""), u"2");
    // Moving the document element out leaves the source document empty.
    EXPECT_EQ(source->GetXML(), u"");
}

// A child list held from outside keeps its nodes after the document goes, and those nodes lose
// their parent.
TEST(XmlNodes, ChildListHeldLongerThanItsNode) {
    Ref<IXmlNodeList> list;
    Ref<IXmlNode> child;
    {
        Ref<IXmlDocument> doc = ParseText(u"<r><a/></r>");
        list = doc->DocumentElement()->GetChildNodes();
        child = list->Get(0);
    }
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_FALSE(child->GetParentNode());
    EXPECT_EQ(list->GetXML(), u"<a/>");
}

// A node held from outside outlives its document: without parent, with its
// subtree, attributes and texts, still changeable.
TEST(XmlNodes, NodesKeptAfterTheirDocumentGoes) {
    // The nodes and the selection list are the only references kept once the document's scope
    // ends.
    Ref<IXmlNode> kept, text, selected;
    Ref<IXmlNodeList> selection;
    {
        Ref<IXmlDocument> doc = ParseText(u"<r><a k='v'><b>t</b><c/></a><d n='1'/><e/></r>");
        kept = doc->DocumentElement()->SelectSingleNode(u"a");
        text = kept->SelectSingleNode(u"b")->GetChildNodes()->Get(0);
        selection = doc->DocumentElement()->SelectNodes(u"d");
        // A clone is made inside the scope, to check that it also outlives the document.
        selected = doc->DocumentElement()->SelectSingleNode(u"e")->CloneNode(true);
    }
    // The held subtree loses both its parent and its owner document, but keeps its attributes and
    // children.
    EXPECT_FALSE(kept->GetParentNode());
    EXPECT_FALSE(kept->GetOwnerDocument());
    EXPECT_EQ(kept->GetXML(), u"<a k=\"v\"><b>t</b><c/></a>");
    EXPECT_EQ(text->GetText(), u"t");
    // The text node keeps its own parent "b", which lives on inside the held subtree.
    EXPECT_EQ(text->GetParentNode()->GetNodeName(), u"b");
    ASSERT_EQ(selection->GetCount(), 1);
    EXPECT_EQ(selection->Get(0)->GetXML(), u"<d n=\"1\"/>");
    EXPECT_EQ(selected->GetXML(), u"<e/>");

    // A value longer than the parsed one must still be written after the document's memory is
    // gone.
    kept->SetAttr(u"k", u"a value longer than the one read");
    kept->AppendElement(u"f")->SetIntAttr(u"i", 5);
    kept->RemoveChild(kept->SelectSingleNode(u"c"));
    EXPECT_EQ(kept->GetXML(),
              u"<a k=\"a value longer than the one read\"><b>t</b><f i=\"5\"/></a>");

    // Into another document, which goes in turn.
    Ref<IXmlDocument> other = CreateXmlDocument(u"root");
    other->DocumentElement()->AppendChild(kept);
    other->DocumentElement()->AppendChild(selection->Get(0));
    EXPECT_EQ(other->GetXML(),
              u"<root><a k=\"a value longer than the one read\"><b>t</b><f i=\"5\"/></a>"
              u"<d n=\"1\"/></root>");
    EXPECT_EQ(kept->GetParentNode(), other->DocumentElement());
    // Releasing the second document detaches kept again, while held text and selected nodes keep
    // working.
    other = nullptr;
    EXPECT_FALSE(kept->GetParentNode());
    EXPECT_EQ(text->GetText(), u"t");
    EXPECT_EQ(selection->Get(0)->GetAttr(u"n", u""), u"1");
}

// A weak reference to a node learns that the node went with its document.
TEST(XmlNodes, WeakReferencesSeeNodesGoWithTheirDocument) {
    Weak<IXmlNode> gone, kept;
    Ref<IXmlNode> held;
    {
        Ref<IXmlDocument> doc = ParseText(u"<r><a><b/></a><c/></r>");
        gone = doc->DocumentElement()->SelectSingleNode(u"a/b");
        held = doc->DocumentElement()->SelectSingleNode(u"c");
        kept = held;
        EXPECT_FALSE(gone.Expired());
    }
    // Node b was reachable only through the document, so it goes with the document.
    EXPECT_TRUE(gone.Expired());
    EXPECT_FALSE(gone.Lock());
    ASSERT_FALSE(kept.Expired());
    // Node c is still held by held, so the weak reference locks to a live node.
    EXPECT_EQ(kept.Lock()->GetXML(), u"<c/>");
    held = nullptr;
    EXPECT_TRUE(kept.Expired());
}

// Loading into a document again frees what it held, except what is held
// from outside.
TEST(XmlNodes, ReloadingKeepsNodesHeldFromOutside) {
    // Reloading frees the old tree except for nodes held from outside, and keeps the document's
    // own child list object.
    Ref<IXmlDocument> doc = ParseText(u"<r><a x='1'>text</a><b/></r>");
    Ref<IXmlNode> a = doc->DocumentElement()->SelectSingleNode(u"a");
    Ref<IXmlNodeList> children = doc->GetChildNodes();
    doc->LoadXML(u"<s y='2'><c/></s>");
    EXPECT_EQ(doc->GetXML(), u"<s y=\"2\"><c/></s>");
    EXPECT_EQ(a->GetXML(), u"<a x=\"1\">text</a>");
    // The held node keeps its subtree but loses its parent.
    EXPECT_FALSE(a->GetParentNode());
    // The document's own child list follows its new content.
    ASSERT_EQ(children->GetCount(), 1);
    EXPECT_EQ(children->Get(0)->GetNodeName(), u"s");
    for (int i = 0; i < 3; ++i) {
        // Builds z='0', z='1', then z='2', so each reload must replace the value left by the one
        // before.
        doc->LoadXML(u"<t z='" + WideString(1, static_cast<char16_t>(u'0' + i)) + u"'/>");
        EXPECT_EQ(doc->DocumentElement()->GetAttr(u"z", u""), WideString(1, u'0' + i));
    }
    // Moving the reloaded element into a detached node leaves the document empty.
    a->AppendChild(doc->DocumentElement());
    EXPECT_EQ(a->GetXML(), u"<a x=\"1\">text<t z=\"2\"/></a>");
    EXPECT_EQ(doc->GetXML(), u"");
}

// Checks attribute order, removal and index bounds, the child-text helpers, and path values.
TEST(XmlNodes, AttributesKeepOrderAndChildHelpers) {
    Ref<IXmlElement> e = CreateXmlElement(u"e");
    e->SetAttr(u"b", u"1");
    e->SetAttr(u"a", u"2");
    e->SetIntAttr(u"b", 3);  // in place
    // Each attribute is written with a leading space, in the order in which it was first set.
    EXPECT_EQ(GetAttrsXML(*dynamic_cast<TXmlNode*>(e.get())), u" b=\"3\" a=\"2\"");
    EXPECT_EQ(e->GetAttrName(1), u"a");
    // Index 2 is past the two attributes and throws.
    EXPECT_THROW(e->GetAttrName(2), Exception);
    e->RemoveAttr(u"b");
    EXPECT_EQ(e->GetAttrName(0), u"a");
    EXPECT_FALSE(e->AttrExists(u"b"));
    e->RemoveAllAttrs();
    EXPECT_EQ(e->GetAttrCount(), 0);

    e->SetChildText(u"name", u"first");
    // SetChildText reuses the existing "name" child rather than adding a second one.
    e->SetChildText(u"name", u"second");
    EXPECT_EQ(e->GetChildText(u"name", u"-"), u"second");
    EXPECT_EQ(e->GetChildText(u"other", u"-"), u"-");
    Ref<IXmlNode> ensured = e->EnsureChild(u"list");
    // EnsureChild creates the child only once, and NeedChild finds that same node.
    EXPECT_TRUE(e->EnsureChild(u"list") == ensured);
    EXPECT_TRUE(e->NeedChild(u"list") == ensured);
    EXPECT_EQ(e->GetXML(), u"<e><name>second</name><list/></e>");

    // Path values.
    e->SetPathValue("@x", Variant(int32_t{1}));
    e->SetPathValue("x/y", Variant(int32_t{2}));
    e->SetPathValue("name", Variant(WideString(u"third")));
    EXPECT_EQ(e->GetPathValue("@x"), Variant(int32_t{1}));
    // Missing attributes and children read as an empty string variant.
    EXPECT_EQ(e->GetPathValue("@missing"), Variant(WideString()));
    EXPECT_EQ(e->GetPathValue("name"), Variant(WideString(u"third")));
    EXPECT_EQ(e->GetPathValue("missing"), Variant(WideString()));
    EXPECT_EQ(e->GetXML(), u"<e x=\"1\"><name>third</name><list/><x/y>2</x/y></e>");

    Ref<IXmlNode> node = Ref<IXmlNode>(e.get());
    // The helper appends a child and moves the reference to it.
    AppendElementAndDescend(node, "deeper");
    EXPECT_EQ(node->GetNodeName(), u"deeper");
    node = Ref<IXmlNode>(e.get());
    EXPECT_TRUE(SelectElementAndDescend(node, "/LIST"));
    EXPECT_EQ(node->GetNodeName(), u"list");
    EXPECT_FALSE(SelectElementAndDescend(node, "nothing"));
}

}  // namespace
