// Parsing a profile file and reading one operation element through its key/value table.

#include "ProfileTestSupport.h"

#include "core/XmlLibrary.h"
#include "tests/support/ModuleRefusals.h"

#include <fstream>

using namespace batchtest;

namespace {

// The tests hold the parsed document in a local variable while they use its nodes, because the
// nodes are plain pointers into it and do not keep it alive.
class ProfileReaderTest : public BatchSettingsTest {};

TEST_F(ProfileReaderTest, ElementsAndAttributesBecomeRecordsInDocumentOrder)
{
    auto document = ParseBytes(Wrap("<Crop Activated=\"true\"><ConstrainCroppingProportion Proportion=\"pal\">"
                                    "<CustomProportion Num=\"3\" Den=\"2\"/></ConstrainCroppingProportion>"
                                    "<!-- a note -->text</Crop>"));
    ASSERT_TRUE(document);
    const ProfileNode* crop = OperationElement(document.get(), "Crop");
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(GetElementPath(crop), u"ZELSystems.Orquil.BatchProcess.Crop");
    EXPECT_EQ(GetElementPath(nullptr), u"");

    // Each key is the full path from the root, with "." between elements and "@" before an
    // attribute. An element's own record has the marker <CXTNull> as its value. The comment and
    // the loose text inside Crop give no record, so three elements and four attributes make seven
    // rows.
    CXTable table;
    AddElementToTable(crop, table, ADD_ELEMENTS_AND_ATTRIBUTES);
    const char16_t* expected[][2] = {
        {u"ZELSystems.Orquil.BatchProcess.Crop", u"<CXTNull>"},
        {u"ZELSystems.Orquil.BatchProcess.Crop@Activated", u"true"},
        {u"ZELSystems.Orquil.BatchProcess.Crop.ConstrainCroppingProportion", u"<CXTNull>"},
        {u"ZELSystems.Orquil.BatchProcess.Crop.ConstrainCroppingProportion@Proportion", u"pal"},
        {u"ZELSystems.Orquil.BatchProcess.Crop.ConstrainCroppingProportion.CustomProportion", u"<CXTNull>"},
        // Attributes come in the order of the parser's attribute map, not of the file.
        {u"ZELSystems.Orquil.BatchProcess.Crop.ConstrainCroppingProportion.CustomProportion@Den", u"2"},
        {u"ZELSystems.Orquil.BatchProcess.Crop.ConstrainCroppingProportion.CustomProportion@Num", u"3"},
    };
    // Must stop the test on a mismatch, since the loop below indexes the expected rows by the
    // table's count.
    ASSERT_EQ(table.GetRecordCount(), static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < table.GetRecordCount(); ++i) {
        // Column 0 is the key and column 1 the value; the record number comes second in GetAt.
        EXPECT_EQ(table.GetAt(0, i)->GetText().ToUtf8(), CString(expected[i][0]).ToUtf8()) << i;
        EXPECT_EQ(table.GetAt(1, i)->GetText().ToUtf8(), CString(expected[i][1]).ToUtf8()) << i;
    }

    CXTable attributesOnly;
    AddElementToTable(crop, attributesOnly, ADD_ATTRIBUTES);
    // The four attributes are Activated, Proportion, Den and Num.
    EXPECT_EQ(attributesOnly.GetRecordCount(), 4);
    // A null element adds nothing and also leaves the earlier records in place.
    AddElementToTable(nullptr, attributesOnly, ADD_ELEMENTS_AND_ATTRIBUTES);
    EXPECT_EQ(attributesOnly.GetRecordCount(), 4);
}

// One row of the table of Crop elements. The name becomes part of the test's name, so it may hold
// only letters and digits, and it must be unique.
struct ReaderCase {
    const char* name;
    std::string elements;
    int32_t proportion;
    int32_t num;
    int32_t activated;
    const char16_t* debugInfo;
};

class CropReaderTableTest : public BatchSettingsTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(CropReaderTableTest, ReadsWhatItCanAndNotesTheRest)
{
    auto document = ParseBytes(Wrap(GetParam().elements));
    ASSERT_TRUE(document);
    BatchProfile profile;
    ReadOperations(document.get(), profile);
    EXPECT_EQ(profile.Crop.Proportion, GetParam().proportion);
    EXPECT_EQ(profile.Crop.Num, GetParam().num);
    EXPECT_EQ(profile.Crop.Activated, GetParam().activated);
    // The whole debug text is compared, so an extra line fails as much as a missing one.
    EXPECT_EQ(profile.Crop.GetDebugInfo(), GetParam().debugInfo);
}

// An unknown name overwrites the field with a fallback, while a number that can't be converted,
// such as 2.5, leaves the field alone; both are noted. Element names, attribute names and values
// match in any case. Two elements with the same path make its attributes ambiguous: Num stays 1,
// neither 3 nor 4, and nothing is noted.
INSTANTIATE_TEST_SUITE_P(
    Elements, CropReaderTableTest,
    ::testing::Values(
        ReaderCase{"UnknownNameStoresTheFallback", "<Crop><ConstrainCroppingProportion Proportion=\"A4\"/></Crop>", 1,
                   1, 0,
                   u"unknown name : ZELSystems.Orquil.BatchProcess.Crop.ConstrainCroppingProportion@Proportion = A4\n"},
        ReaderCase{"UnconvertibleValueKeepsTheField",
                   "<Crop><ConstrainCroppingProportion Proportion=\"PAL\"><CustomProportion Num=\"2.5\"/>"
                   "</ConstrainCroppingProportion></Crop>",
                   11, 1, 0,
                   u"invalid value : ZELSystems.Orquil.BatchProcess.Crop.ConstrainCroppingProportion."
                   u"CustomProportion@Num = 2.5\n"},
        ReaderCase{"AttributeNamesIgnoreCase", "<Crop activated=\"TRUE\"/>", 1, 1, 1, u""},
        ReaderCase{"LowerCasePathIsRead",
                   "<crop activated=\"true\"><constraincroppingproportion proportion=\"4x5\">"
                   "<customproportion num=\"7\"/></constraincroppingproportion></crop>",
                   5, 7, 1, u""},
        ReaderCase{"TwoCustomProportionsMakeBothUnread",
                   "<Crop><ConstrainCroppingProportion><CustomProportion Num=\"3\"/><CustomProportion Num=\"4\"/>"
                   "</ConstrainCroppingProportion></Crop>",
                   1, 1, 0, u""},
        ReaderCase{"EmptyElementKeepsTheDefaults", "<Crop/>", 1, 1, 0, u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileReaderTest, CropOutsideBatchProcessIsNotRead)
{
    auto document = ParseBytes("<ZELSystems><Orquil><Crop Activated=\"true\"/></Orquil></ZELSystems>");
    ASSERT_TRUE(document);
    BatchProfile profile;
    ReadOperations(document.get(), profile);
    // Operations are found by their full path, so a Crop one level too high is passed over without
    // an error.
    EXPECT_EQ(profile.Crop.Activated, 0);
}

TEST_F(ProfileReaderTest, EntitiesArriveResolved)
{
    auto document = ParseBytes(Wrap("<Font facename=\"&lt;A&amp;B&gt;\"/>"));
    ASSERT_TRUE(document);
    auto found = ElementsAt(document.get(), u"ZELSystems.Orquil.BatchProcess.Font");
    ASSERT_EQ(found.size(), 1u);
    CXTable table;
    AddElementToTable(found.front(), table, ADD_ELEMENTS_AND_ATTRIBUTES);
    // The parser has already turned the entities into characters. Undoing the XML escape a second
    // time would damage a text that really contains "&amp;".
    EXPECT_EQ(table.Lookup(u"ZELSystems.Orquil.BatchProcess.Font@facename")->GetText(), u"<A&B>");
}

TEST_F(ProfileReaderTest, ReadersIgnoreAMissingTargetOrElement)
{
    auto document = ParseBytes(Wrap("<Sepia Activated=\"true\"/>"));
    CBatchSepia sepia;
    // A null on either side makes Load do nothing. The check for 0 has to come before the last
    // Load, which sets the flag.
    BatchSepiaImpl().Load(&sepia, nullptr);
    BatchSepiaImpl().Load(nullptr, OperationElement(document.get(), "Sepia"));
    EXPECT_EQ(sepia.Activated, 0);
    BatchSepiaImpl().Load(&sepia, OperationElement(document.get(), "Sepia"));
    EXPECT_EQ(sepia.Activated, 1);
}

TEST_F(ProfileReaderTest, PathsWithBlanksPercentAndHashAreFilesNotAddresses)
{
    // Taken as an address, "%20" would become a blank and "#" would cut off the rest, so the file
    // would not be found.
    const auto folder = TestHome() / "a b%20c#d";
    std::filesystem::create_directories(folder);
    WriteFile(folder / "p #1.xml", Wrap("<Sepia Activated=\"true\"/>"));
    auto document = ParseProfileDocument(CString::FromUtf8((folder / "p #1.xml").string()));
    ASSERT_TRUE(document);
    EXPECT_NE(OperationElement(document.get(), "Sepia"), nullptr);
}

// The bytes are the complete file, without the frame that Wrap adds unless a row calls it. The
// name becomes part of the test's name.
struct BadInput {
    const char* name;
    std::string bytes;
};

class BadProfileTest : public BatchSettingsTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadProfileTest, IsRefusedWholeWithoutACrash)
{
    // The result must be no document at all, not the part that was read before the error.
    EXPECT_FALSE(ParseBytes(GetParam().bytes));
}

// Nested(2) gives <a><a></a></a>; a depth of 0 gives an empty text.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// In the EntityBomb row each entity repeats the one before ten times: a is 10 characters, b 100, c
// 1,000, d 10,000 and e 100,000. The attribute uses e eight times, so a few hundred bytes would
// grow to 800,000 characters.
INSTANTIATE_TEST_SUITE_P(
    Files, BadProfileTest,
    ::testing::Values(
        BadInput{"NotXml", "this is not a profile"}, BadInput{"Empty", ""},
        BadInput{"CutShort", Wrap("<Crop Activated=\"true\"/>").substr(0, 90)},
        BadInput{"Mismatched", "<ZELSystems><Orquil></ZELSystems></Orquil>"},
        BadInput{"EntityBomb",
                 "<?xml version=\"1.0\"?><!DOCTYPE z [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;"
                 "&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                 "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><z v=\"&e;&e;&e;&e;&e;&e;&e;&e;\"/>"},
        BadInput{"UndeclaredEntity", Wrap("<Sepia Activated=\"&nothing;\"/>")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileReaderTest, EmptyPathGivesNoDocument)
{
    EXPECT_FALSE(ParseProfileDocument(CString()));
    EXPECT_FALSE(ParseProfileDocument(CString::FromUtf8((TestHome() / "missing.xml").string())));
    EXPECT_FALSE(ParseProfileDocument(CString::FromUtf8(TestHome().string()))) << "a folder is no profile";
}

TEST_F(ProfileReaderTest, WithoutTheXmlLibraryNoProfileLoadsAndTheReasonNamesIt)
{
    const std::string bytes = Wrap("<Sepia Activated=\"true\"/>");
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(TestHome(), orquil::xml::kXmlLibraryEntryName)) {
        SCOPED_TRACE(c.what);
        // The module is a process-wide setting, so it is replaced on each pass and must be put
        // back after the loop. The loop uses EXPECT rather than ASSERT, which lets a failed row
        // still reach that reset.
        orquil::xml::SetXmlLibraryModule(CString::FromUtf8(c.module).Str());
        // The capture encloses the parse alone, and every start needs its matching
        // GetCapturedStderr before the next pass.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ParseBytes(bytes));
        const std::string diagnostic = testing::internal::GetCapturedStderr();
        EXPECT_NE(diagnostic.find(c.named), std::string::npos) << diagnostic;
    }
    orquil::xml::SetXmlLibraryModule({});
    // Parsing works again once the default module is back, so an earlier refusal must not be
    // remembered.
    auto document = ParseBytes(bytes);
    ASSERT_TRUE(document);
    EXPECT_TRUE(OperationElement(document.get(), "Sepia"));
}

TEST_F(ProfileReaderTest, ExternalEntitiesAndDtdsAreNeverFetched)
{
    const auto secret = TestHome() / "secret.txt";
    WriteFile(secret, "SECRET");
    WriteFile(TestHome() / "outside.dtd", "<!ENTITY leak \"SECRET\">");
    const std::string uri = "file://" + secret.string();
    // The first text names the file as an external entity. The second takes the entity from an
    // external DTD, where the value itself is the marker word.
    const std::string texts[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE ZELSystems [<!ENTITY x SYSTEM \"" + uri +
            "\">]><ZELSystems><Orquil><BatchProcess><Font facename=\"&x;\"/></BatchProcess></Orquil></ZELSystems>",
        "<?xml version=\"1.0\"?><!DOCTYPE ZELSystems SYSTEM \"file://" + (TestHome() / "outside.dtd").string() +
            "\"><ZELSystems><Orquil><BatchProcess><Font facename=\"&leak;\"/></BatchProcess></Orquil></ZELSystems>"};
    for (const std::string& text : texts) {
        auto document = ParseBytes(text);
        // Two outcomes are accepted: the document is refused, or it is read without the outside
        // content. A refusal is therefore no failure here.
        if (!document)
            continue; // refused whole: nothing was read
        for (const ProfileNode* font : ElementsAt(document.get(), u"ZELSystems.Orquil.BatchProcess.Font")) {
            CXTable table;
            AddElementToTable(font, table, ADD_ELEMENTS_AND_ATTRIBUTES);
            CXTData* value = table.Lookup(u"ZELSystems.Orquil.BatchProcess.Font@facename");
            EXPECT_TRUE(!value || value->GetText().Find(u"SECRET") < 0);
        }
    }
}

TEST_F(ProfileReaderTest, DeepNestingAndHugeAttributesStayWithinBounds)
{
    // Here too the parser may refuse the text. If it does not, the table must stop at a fixed
    // depth.
    auto deep = ParseBytes(Wrap("<Sepia>" + Nested(5000) + "</Sepia>"));
    if (deep) {
        CXTable table;
        AddElementToTable(OperationElement(deep.get(), "Sepia"), table, ADD_ELEMENTS_AND_ATTRIBUTES);
        // Each level has one element and no attributes, so the record count equals the number of
        // levels visited; the extra 1 is for Sepia itself.
        EXPECT_LE(table.GetRecordCount(), kMaxElementDepth + 1);
    }
    // 4 << 20 is 4,194,304 characters. Unlike the deep nesting, this document must be accepted;
    // the value is then refused by the Sepia reader, which keeps 0 and notes one line.
    auto huge = ParseBytes(Wrap("<Sepia Activated=\"" + std::string(4 << 20, 'x') + "\"/>"));
    ASSERT_TRUE(huge);
    CBatchSepia sepia;
    BatchSepiaImpl().Load(&sepia, OperationElement(huge.get(), "Sepia"));
    EXPECT_EQ(sepia.Activated, 0);
    EXPECT_EQ(DebugLines(sepia), 1);
}

TEST_F(ProfileReaderTest, ASignatureBeforeTheDeclarationIsRead)
{
    // These three bytes are the UTF-8 signature. Profiles are written without it, but reading
    // accepts it.
    auto document = ParseBytes("\xEF\xBB\xBF" + Wrap("<Sepia Activated=\"true\"/>"));
    ASSERT_TRUE(document);
    BatchProfile profile;
    ReadOperations(document.get(), profile);
    EXPECT_EQ(profile.Sepia.Activated, 1);
}

} // namespace
