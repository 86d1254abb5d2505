/*
 * Writes metadata properties into a packet through its setters and reads them back through the
 * matching getters, often after passing the packet through Serialize and Parse. Each test builds
 * its own packets, while the SDK and its namespace registrations are shared by the whole process.
 * The fixture registers the private namespace once, before the first test, and the tests that
 * write under it depend on that. Properties come in several forms (simple value, alternative text,
 * bag, ordered array, struct), and most tests check how those forms stay apart or replace each
 * other.
 */
#include "platform/dng/dng_xmp_sdk.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include <algorithm>

namespace {

// Property names under this URI carry the prefix orquiltest, which SetUpTestSuite pairs with it.
// The first test also looks for the URI spelled out in serialised text, so a change here has to be
// made there too.
constexpr const char* kOwnNs = "http://ns.orquil-vantor.test/xmp/1.0/";

class DngXmpSdkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // InitializeSDK gets no count, so the pair of null pointers marks the end of the table.
        static const dng_xmp_namespace extra[] = {{kOwnNs, "orquiltest"}, {nullptr, nullptr}};
        dng_xmp_sdk::InitializeSDK(extra);
    }
};

TEST_F(DngXmpSdkTest, ValuesOfEveryFormSurviveSerialiseAndParse)
{
    dng_xmp_sdk packet;
    packet.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:City", "Zürich");
    packet.SetLocalizedText(XMP_NS_DC, "dc:title", "Title");
    // The last argument chooses the kind of array: false writes a bag, true an ordered array. Both
    // must come back with their items in the order written.
    packet.SetArray(XMP_NS_DC, "dc:subject", {"a", "b"}, false);
    packet.SetArray(XMP_NS_DC, "dc:creator", {"first", "second"}, true);
    packet.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Fired", "True");
    packet.SetProperty(kOwnNs, "orquiltest:caption", "own");

    const std::string text = packet.Serialize();
    // Serialize gives the bare XML without the packet wrapper, and the private namespace must
    // appear under its registered prefix, not a generated one.
    EXPECT_EQ(text.find("<?xpacket"), std::string::npos);
    EXPECT_NE(text.find("xmlns:orquiltest=\"http://ns.orquil-vantor.test/xmp/1.0/\""), std::string::npos);

    dng_xmp_sdk back;
    ASSERT_TRUE(back.Parse(text));
    std::string value;
    ASSERT_TRUE(back.GetProperty(XMP_NS_PHOTOSHOP, "photoshop:City", value));
    EXPECT_EQ(value, "Zürich");
    ASSERT_TRUE(back.GetLocalizedText(XMP_NS_DC, "dc:title", value));
    EXPECT_EQ(value, "Title");
    EXPECT_EQ(back.GetArrayItems(XMP_NS_DC, "dc:subject"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(back.GetArrayItems(XMP_NS_DC, "dc:creator"), (std::vector<std::string>{"first", "second"}));
    ASSERT_TRUE(back.GetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Fired", value));
    EXPECT_EQ(value, "True");
    ASSERT_TRUE(back.GetProperty(kOwnNs, "orquiltest:caption", value));
    EXPECT_EQ(value, "own");
}

TEST_F(DngXmpSdkTest, TopLevelPropertiesListEachOnceWithoutTheirParts)
{
    dng_xmp_sdk packet;
    EXPECT_TRUE(packet.TopLevelProperties().empty());
    packet.SetProperty(XMP_NS_PHOTOSHOP, "photoshop:City", "Bergen");
    packet.SetLocalizedText(XMP_NS_DC, "dc:title", "Title");
    packet.SetArray(XMP_NS_DC, "dc:subject", {"a", "b"}, false);
    packet.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Fired", "True");
    // A second field in the same struct: exif:Flash now has two parts but must still be listed
    // once, and neither field may be listed as a property of its own.
    packet.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Mode", "1");
    packet.SetProperty(kOwnNs, "orquiltest:caption", "own");
    auto names = packet.TopLevelProperties();
    // Both lists are sorted before comparing, so the test doesn't depend on the order in which the
    // packet lists its properties. Pairs sort by namespace URI first, then by name.
    std::sort(names.begin(), names.end());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {XMP_NS_DC, "dc:subject"}, {XMP_NS_DC, "dc:title"},       {XMP_NS_EXIF, "exif:Flash"},
        {kOwnNs, "orquiltest:caption"}, {XMP_NS_PHOTOSHOP, "photoshop:City"},
    };
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
}

TEST_F(DngXmpSdkTest, ReadsOfAbsentOrOtherFormsAnswerFalse)
{
    dng_xmp_sdk packet;
    packet.SetLocalizedText(XMP_NS_DC, "dc:title", "Title");
    // A marker value: the six failing reads below share this string, and the comparison after them
    // shows that none of them wrote to it.
    std::string value = "untouched";
    EXPECT_FALSE(packet.GetProperty(XMP_NS_DC, "dc:rights", value));
    EXPECT_FALSE(packet.GetProperty(XMP_NS_DC, "dc:title", value)); // an array has no simple value
    EXPECT_FALSE(packet.GetLocalizedText(XMP_NS_DC, "dc:rights", value));
    EXPECT_FALSE(packet.GetArrayItem(XMP_NS_DC, "dc:subject", 1, value));
    // Items are counted from 1, so index 0 misses even though the title does hold an item.
    EXPECT_FALSE(packet.GetArrayItem(XMP_NS_DC, "dc:title", 0, value));
    EXPECT_FALSE(packet.GetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Fired", value));
    EXPECT_EQ(value, "untouched");
    // This getter has no success flag; an absent array reads as an empty list.
    EXPECT_TRUE(packet.GetArrayItems(XMP_NS_DC, "dc:subject").empty());
}

TEST_F(DngXmpSdkTest, WritesReplaceAValueOfAnotherForm)
{
    dng_xmp_sdk packet;
    // Three names are each written twice in different forms, with no delete in between: simple
    // value to alternative text, bag to struct, and simple value to bag. The second write has to
    // win without an error.
    packet.SetProperty(XMP_NS_DC, "dc:rights", "plain");
    packet.SetLocalizedText(XMP_NS_DC, "dc:rights", "alt");
    packet.SetArray(XMP_NS_EXIF, "exif:Flash", {"1"}, false);
    packet.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Mode", "3");
    packet.SetProperty(XMP_NS_DC, "dc:subject", "x");
    packet.SetArray(XMP_NS_DC, "dc:subject", {"y"}, false);

    std::string value;
    ASSERT_TRUE(packet.GetLocalizedText(XMP_NS_DC, "dc:rights", value));
    EXPECT_EQ(value, "alt");
    ASSERT_TRUE(packet.GetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Mode", value));
    EXPECT_EQ(value, "3");
    // The old "x" must be gone, not kept as a first item beside "y".
    EXPECT_EQ(packet.GetArrayItems(XMP_NS_DC, "dc:subject"), std::vector<std::string>{"y"});
}

// An array written over a property of any form serialises as the same array written afresh.
TEST_F(DngXmpSdkTest, AnArrayWrittenOverAnyFormReadsAsOneWrittenAfresh)
{
    // Entry 0 leaves the property absent; the others leave one form each. The three-item array
    // would show old items left behind by the two-item write, the one-item bag a write that fails
    // to grow.
    const std::function<void(dng_xmp_sdk&)> before[] = {
        [](dng_xmp_sdk&) {},
        [](dng_xmp_sdk& p) { p.SetProperty(XMP_NS_DC, "dc:subject", "plain"); },
        [](dng_xmp_sdk& p) { p.SetLocalizedText(XMP_NS_DC, "dc:subject", "alt"); },
        [](dng_xmp_sdk& p) { p.SetArray(XMP_NS_DC, "dc:subject", {"old", "older", "oldest"}, true); },
        [](dng_xmp_sdk& p) { p.SetArray(XMP_NS_DC, "dc:subject", {"old"}, false); },
        [](dng_xmp_sdk& p) { p.SetStructField(XMP_NS_DC, "dc:subject", XMP_NS_EXIF, "exif:Mode", "3"); },
    };
    for (const bool ordered : {false, true}) {
        dng_xmp_sdk fresh;
        // Written first in both packets, so that the property has the same neighbour and position
        // and the exact text comparison is fair.
        fresh.SetProperty(XMP_NS_DC, "dc:format", "image/jpeg");
        fresh.SetArray(XMP_NS_DC, "dc:subject", {"sea", "boats"}, ordered);
        for (std::size_t i = 0; i < std::size(before); ++i) {
            SCOPED_TRACE(std::to_string(i) + (ordered ? " ordered" : " bag"));
            dng_xmp_sdk packet;
            packet.SetProperty(XMP_NS_DC, "dc:format", "image/jpeg");
            before[i](packet);
            packet.SetArray(XMP_NS_DC, "dc:subject", {"sea", "boats"}, ordered);
            // Comparing the full text also catches leftovers that reading the items would not
            // show, such as a wrong array kind or a qualifier kept from the alternative text.
            EXPECT_EQ(fresh.Serialize(), packet.Serialize());
        }
    }
}

TEST_F(DngXmpSdkTest, ANamespaceIsHeldWhileAnyOfItsPropertiesIs)
{
    dng_xmp_sdk packet;
    // The fixture has registered this namespace, but registration alone doesn't count: a packet
    // holds it once it has a property there.
    EXPECT_FALSE(packet.HoldsNamespace(kOwnNs));
    packet.SetProperty(XMP_NS_DC, "dc:format", "image/jpeg");
    EXPECT_FALSE(packet.HoldsNamespace(kOwnNs));
    EXPECT_TRUE(packet.HoldsNamespace(XMP_NS_DC));
    const std::function<void(dng_xmp_sdk&)> writes[] = {
        [](dng_xmp_sdk& p) { p.SetProperty(kOwnNs, "orquiltest:flag", "1"); },
        [](dng_xmp_sdk& p) { p.SetArray(kOwnNs, "orquiltest:list", {"a"}, false); },
        [](dng_xmp_sdk& p) { p.SetStructField(kOwnNs, "orquiltest:place", kOwnNs, "orquiltest:name", "x"); },
    };
    for (const auto& write : writes) {
        dng_xmp_sdk held;
        // Parsing the serialised packet makes a copy holding just dc:format, so each write is the
        // only reason for the namespace to be held.
        ASSERT_TRUE(held.Parse(packet.Serialize()));
        write(held);
        EXPECT_TRUE(held.HoldsNamespace(kOwnNs));
        dng_xmp_sdk parsed;
        ASSERT_TRUE(parsed.Parse(held.Serialize()));
        EXPECT_TRUE(parsed.HoldsNamespace(kOwnNs));
    }
}

TEST_F(DngXmpSdkTest, EmptyArrayOnlyDeletesAndDeleteOfAbsentIsHarmless)
{
    dng_xmp_sdk packet;
    EXPECT_TRUE(packet.IsEmpty());
    packet.SetArray(XMP_NS_DC, "dc:subject", {"a"}, false);
    EXPECT_FALSE(packet.IsEmpty());
    // Writing an empty list stores no empty array; it removes the property. The delete after it
    // therefore meets an absent property and must not throw.
    packet.SetArray(XMP_NS_DC, "dc:subject", {}, false);
    EXPECT_FALSE(packet.Exists(XMP_NS_DC, "dc:subject"));
    packet.DeleteProperty(XMP_NS_DC, "dc:subject");
    EXPECT_TRUE(packet.IsEmpty());
}

TEST_F(DngXmpSdkTest, AltTextAliasesReachTheirArrayWithoutNesting)
{
    dng_xmp_sdk packet;
    // Both tiff names stand for alternative-text arrays in another namespace. The first is written
    // as tiff and read as dc:description; the second is written and read under its tiff name.
    packet.SetLocalizedText(XMP_NS_TIFF, "tiff:ImageDescription", "Description");
    packet.SetLocalizedText(XMP_NS_TIFF, "tiff:Copyright", "Rights");
    std::string value;
    ASSERT_TRUE(packet.GetLocalizedText(XMP_NS_DC, "dc:description", value));
    EXPECT_EQ(value, "Description");
    ASSERT_TRUE(packet.GetLocalizedText(XMP_NS_TIFF, "tiff:Copyright", value));
    EXPECT_EQ(value, "Rights");
    const std::string text = packet.Serialize();
    std::size_t alternatives = 0;
    // Resuming one character after each match counts every opening tag. Two texts should give two;
    // a higher count would mean an array nested inside another.
    for (std::size_t at = text.find("<rdf:Alt>"); at != std::string::npos; at = text.find("<rdf:Alt>", at + 1))
        ++alternatives;
    EXPECT_EQ(alternatives, 2u) << text;
}

TEST_F(DngXmpSdkTest, IllFormedUtf8IsRepairedNotLost)
{
    dng_xmp_sdk packet;
    // In UTF-8 the byte E9 opens a three-byte sequence, but a space follows, so it is ill-formed.
    // That one byte becomes U+FFFD (EF BF BD) and the characters around it stay.
    packet.SetProperty(XMP_NS_TIFF, "tiff:Make", "Caf\xE9 X");
    std::string value;
    ASSERT_TRUE(packet.GetProperty(XMP_NS_TIFF, "tiff:Make", value));
    EXPECT_EQ(value, "Caf\xEF\xBF\xBD X");
}

TEST_F(DngXmpSdkTest, RefusedWriteThrowsTheDngError)
{
    dng_xmp_sdk packet;
    try {
        packet.SetProperty("http://ns.unregistered.test/", "nothing:here", "v");
        // Reached only if the write was accepted. An exception of another type isn't caught here
        // and fails the test as well.
        FAIL() << "no exception";
    } catch (const dng_exception& error) {
        EXPECT_EQ(error.ErrorCode(), dng_error_xmp);
    }
}

TEST_F(DngXmpSdkTest, ParseTellsXmpFromOtherText)
{
    dng_xmp_sdk source;
    source.SetProperty(XMP_NS_DC, "dc:format", "image/jpeg");
    const std::string xmp = source.Serialize();

    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    // Blank text and an empty packet parse successfully to nothing. The last case cuts out the
    // complete rdf:RDF element, which is refused because its xmpmeta wrapper is missing.
    const Case cases[] = {
        {"xmp", xmp, true},
        {"blank", " \n", true},
        {"empty packet", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", true},
        {"plain text", "hello", false},
        {"other xml", "<a>b</a>", false},
        {"truncated", xmp.substr(0, xmp.size() / 2), false},
        {"rdf without xmpmeta", xmp.substr(xmp.find("<rdf:RDF"), xmp.find("</x:xmpmeta>") - xmp.find("<rdf:RDF")),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dng_xmp_sdk packet;
        // Every Parse must drop what the packet held before, whether it succeeds or fails; a
        // failed one must also leave nothing half read.
        packet.SetProperty(XMP_NS_DC, "dc:source", "before");
        EXPECT_EQ(packet.Parse(c.text), c.parses);
        EXPECT_FALSE(packet.Exists(XMP_NS_DC, "dc:source"));
        if (!c.parses) {
            EXPECT_TRUE(packet.IsEmpty());
        }
    }
}

TEST_F(DngXmpSdkTest, SecondInitialisationDoesNothing)
{
    EXPECT_TRUE(dng_xmp_sdk::IsInitialized());
    // Setup has already initialised the SDK with a table, so this call with none has to leave it
    // initialised.
    dng_xmp_sdk::InitializeSDK(nullptr);
    EXPECT_TRUE(dng_xmp_sdk::IsInitialized());
}

} // namespace
