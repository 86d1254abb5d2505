// The output settings: their element, the escapes of their free texts, the encoder settings
// block and the run's file records.

#include "ProfileTestSupport.h"

using namespace batchtest;

namespace {

// Gives each test a fixed encoder list of four rows, so format names and codes don't depend on the
// encoders at hand. The source is set through a static member and so outlives any single option,
// which is why it goes in before the test body and comes out after it.
class OutputOptionTest : public BatchSettingsTest {
protected:
    void SetUp() override
    {
        // One code comes twice and one row is DNG. The format test needs both, so a change to this
        // list changes its results.
        CBatchOutputOption::SetFormatSource([] {
            return std::vector<BatchEncoderFormat>{{CBatchOutputOption::kJpgCode, "JPG", "JPEG Image"},
                                                   {0x474e50, "PNG", "Portable Network Graphics"},
                                                   {CBatchOutputOption::kJpgCode, "JPG", "again"},
                                                   {0x474e44, "DNG", "Digital Negative"}};
        });
    }
    // Without this reset the list would stay in place for whatever test runs next in the same
    // process.
    void TearDown() override { CBatchOutputOption::SetFormatSource(nullptr); }

    // Wraps the element in the profile frame, parses it and loads it into the target. A failed
    // ASSERT leaves only this helper, so the caller goes on with an unchanged target.
    static void Read(const std::string& element, CBatchOutputOption& target)
    {
        auto document = ParseBytes(Wrap(element));
        ASSERT_TRUE(document);
        BatchOutputOptionImpl().Load(&target, OperationElement(document.get(), "OutputOption"));
    }
};

TEST_F(OutputOptionTest, FormatNamesSkipDngAndRepeatedCodes)
{
    CBatchOutputOption option;
    // The name is the short and the long text joined by " - ". The code has two rows, and the
    // first one supplies the name.
    EXPECT_EQ(option.GetFormatName(), u"JPG - JPEG Image");
    EXPECT_EQ(option.FindFormatCode(u"PNG - Portable Network Graphics"), 0x474e50);
    // -1 means not found. The DNG row and the second JPG row never become names, so their texts
    // lead to no code.
    EXPECT_EQ(option.FindFormatCode(u"DNG - Digital Negative"), -1);
    EXPECT_EQ(option.FindFormatCode(u"JPG - again"), -1);
}

TEST_F(OutputOptionTest, FreeTextsAreXmlEscapedThenQuoted)
{
    CBatchOutputOption option;
    option.SpecificFolder = U("/photos/café");
    option.Template = U("a=b");
    option.SubFolderName = U("A&B");
    const CString xml = option.ToXml(12);
    // The letter é is C3 A9 in UTF-8, and each of these bytes is written as "=" and two hex
    // digits.
    EXPECT_NE(xml.Find(u"<SpecificFolder name=\"/photos/caf=C3=A9\"/>"), -1) << xml.ToUtf8();
    // "=" starts an escape, so it must be escaped itself (byte 3D), or the reader could not tell
    // it from one.
    EXPECT_NE(xml.Find(u"<Template name=\"a=3Db\""), -1);
    EXPECT_NE(xml.Find(u"<CreateSubFolder value = \"false\" name=\"A&amp;B\"/>"), -1);

    CBatchOutputOption read;
    Read(option.ToXml(12).ToUtf8(), read);
    EXPECT_EQ(read.SpecificFolder, U("/photos/café"));
    EXPECT_EQ(read.Template, U("a=b"));
    EXPECT_EQ(read.SubFolderName, U("A&B"));
}

TEST_F(OutputOptionTest, DefaultTextReadsBackKeepingTheOwnPixelFormat)
{
    CBatchOutputOption written;
    CBatchOutputOption read;
    Read(written.ToXml(12).ToUtf8(), read);
    EXPECT_EQ(read.PixelFormat, -1);
    EXPECT_EQ(read.Format, CBatchOutputOption::kJpgCode);
    EXPECT_EQ(read.OutputExistOption, CBatchOutputOption::ASK);
    // The empty pixel format and the three empty texts are refused, each with one line.
    EXPECT_EQ(DebugLines(read), 4) << read.GetDebugInfo().ToUtf8();
    EXPECT_NE(read.GetDebugInfo().Find(u"unknown name : ZELSystems.Orquil.BatchProcess.OutputOption."
                                       u"ImageFileFormat.PixelFormat@name = \n"),
              -1);
}

TEST_F(OutputOptionTest, UnknownNamesTakeTheirFallbacks)
{
    CBatchOutputOption read;
    Read("<OutputOption><ImageFileFormat><Format format=\"TIFF - nothing\"/></ImageFileFormat>"
         "<Other OutputExistOption=\"whatever\"/></OutputOption>",
         read);
    // An unknown name stores a fallback and adds one debug line. Attributes that are absent add
    // none, hence two lines in all.
    EXPECT_EQ(read.Format, CBatchOutputOption::kJpgCode);
    EXPECT_EQ(read.OutputExistOption, 9);
    EXPECT_EQ(DebugLines(read), 2);
}

TEST_F(OutputOptionTest, SettingsBlockIsLowerCaseHexBehindItsLengthWord)
{
    CBatchOutputOption option;
    // The first four bytes are a little-endian length that counts itself: 4 + 2 data bytes = 6.
    const uint8_t block[] = {6, 0, 0, 0, 0xAB, 0xCD};
    ASSERT_TRUE(option.SetSettingsBlock(block, sizeof block));
    EXPECT_NE(option.ToXml(0).Find(u"settings=\"06000000abcd\"/>"), -1);

    CBatchOutputOption read;
    Read(option.ToXml(12).ToUtf8(), read);
    ASSERT_TRUE(read.CopySettingsBlock());
    EXPECT_EQ(*read.CopySettingsBlock(), std::vector<uint8_t>(block, block + sizeof block));

    option.SetSettingsBlock(nullptr, 0);
    // With no block the attribute is a single "0", not an empty text.
    EXPECT_NE(option.ToXml(0).Find(u"settings=\"0\""), -1);
    // The length word says 9 but only 5 bytes are given, so the block is refused.
    const uint8_t tooShort[] = {9, 0, 0, 0, 1};
    EXPECT_FALSE(option.SetSettingsBlock(tooShort, sizeof tooShort));
}

TEST_F(OutputOptionTest, ABlockThatDisagreesWithItsHexIsRefused)
{
    // In order: 7 bytes against a length of 6, an odd count of digits, 6 bytes against a length of
    // 8, digits that are not hex, too few bytes for the length word, and the "0" written for no
    // block.
    for (const char* hex : {"06000000abcd00", "0600000abcd", "08000000abcd", "06000000abzz", "0300", "0"}) {
        CBatchOutputOption read;
        const uint8_t kept[] = {5, 0, 0, 0, 7};
        read.SetSettingsBlock(kept, sizeof kept);
        Read(std::string("<OutputOption><ImageFileFormat><Format settings=\"") + hex +
                 "\"/></ImageFileFormat></OutputOption>",
             read);
        ASSERT_TRUE(read.CopySettingsBlock()) << hex;
        // Five bytes is the block set beforehand, so a refused text, "0" included, leaves the old
        // block in place.
        EXPECT_EQ(read.CopySettingsBlock()->size(), 5u) << hex;
    }
}

TEST_F(OutputOptionTest, RecordsAreFoundByTheExactSourcePath)
{
    CBatchOutputOption option;
    EXPECT_TRUE(option.AddRecord(u"/p/a.jpg"));
    // A path can be added once. The comparison minds case, so A.jpg below gets a record of its
    // own.
    EXPECT_FALSE(option.AddRecord(u"/p/a.jpg"));
    EXPECT_TRUE(option.AddRecord(u"/p/A.jpg"));
    EXPECT_EQ(option.GetRecordCount(), 2u);
    // A new record starts with status 5.
    EXPECT_EQ(option.GetRecordStatus(u"/p/a.jpg"), 5);
    EXPECT_TRUE(option.SetRecordStatus(u"/p/a.jpg", 1));
    EXPECT_TRUE(option.SetRecordOutput(u"/p/a.jpg", u"/out/a.jpg"));
    EXPECT_FALSE(option.SetRecordOutput(u"/p/none.jpg", u"/out/none.jpg"));
    EXPECT_EQ(option.GetOutputPath(u"/p/a.jpg"), u"/out/a.jpg");
    EXPECT_EQ(option.GetOutputPath(u"/p/none.jpg"), u"");
    EXPECT_EQ(option.GetSourcePath(1), u"/p/A.jpg");
    EXPECT_EQ(option.GetSourcePath(2), u"");
    EXPECT_EQ(option.GetSourcePath(-1), u"");
    EXPECT_FALSE(option.GetRecordStatus(u"/p/none.jpg"));

    std::vector<std::unique_ptr<CBatchOutputOption::iRecordItem>> copies;
    option.CopyRecordsTo(copies);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->status, 1);
    CBatchOutputOption other;
    other.AddRecord(u"/old.jpg");
    // Taking replaces the records already there: /old.jpg is gone, and the source vector ends up
    // empty.
    other.TakeRecordsFrom(copies);
    EXPECT_TRUE(copies.empty());
    EXPECT_EQ(other.GetRecordCount(), 2u);
    EXPECT_EQ(other.GetSourcePath(0), u"/p/a.jpg");

    option.AddLogRow(u"OK", u"/p/a.jpg", u"Resize", u"/out/a.jpg");
    ASSERT_EQ(option.GetLog().size(), 1u);
    EXPECT_EQ(option.GetLog()[0]->time.GetLength(), 19);
    option.SetDefaults();
    EXPECT_EQ(option.GetLog().size(), 1u) << "defaults leave the records and the log";
    EXPECT_EQ(option.GetRecordCount(), 2u);
}

TEST_F(OutputOptionTest, MetadataBitsHaveTheirOwnSwitches)
{
    CBatchOutputOption option;
    EXPECT_TRUE(option.GetMetadataBit(1));
    EXPECT_TRUE(option.GetMetadataBit(2));
    EXPECT_FALSE(option.GetMetadataBit(4));
    option.SetMetadataBit(4, true);
    option.SetMetadataBit(1, false);
    // The arguments are bit masks, not positions. The start value is 11 (1 + 2 + 8); setting 4 and
    // clearing 1 gives 14, and bit 8 is untouched.
    EXPECT_EQ(option.Metadata, 14);
}

} // namespace
