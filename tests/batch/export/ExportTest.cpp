// The export engine, its presets and the export dialog: sizes, preset texts, registry layout,
// runs over small JPEGs and the dialog's list and groups.

#include "batch/develop/CBatchDevelopDlg.h"
#include "batch/export/CExportDlg.h"
#include "batch/runners/TextLayer.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/export/ExportJob.h"
#include "batch/export/ExportPresets.h"
#include "batch/export/ExportStrings.h"
#include "batch/settings/CBatchOutputOption.h"
#include "batch/tools/BatchCatalogueInfo.h"
#include "core/ColorProfiles.h"
#include "filemodel/CDirEntry.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/ProfileConversion.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#ifdef ID_DCRAW_PLUGIN_PATH
#include "develop/page/DevelopRawDecode.h"
#include "develop/page/DevelopedPicture.h"
#include "imageio/PictureDeveloper.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/FormatConversion.h"
#include "tests/support/DevelopedShot.h"
#include "tests/support/SensorDng.h"
#endif

#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

using batchtest::kJpg;
using batchtest::kPng;

TEST(ExportSizes, FitModesAndUnits)
{
    // The box is not always a width and a height. Modes 2 and 3 aim one side of the picture at the
    // box's cy and ignore its cx, whereas modes 0 and 1 use both numbers.
    struct Case {
        SIZE source, box;
        int mode;
        bool keep;
        SIZE expected;
    };
    // Mode 2 brings the longer side to cy, so 4000x3000 with cy 1000 becomes 1000x750. Mode 3 does
    // the same to the shorter side and gives 1333x1000. Mode 0 stays inside the box: 2000x4000 in
    // 800x600 is limited by the height and becomes 300x600. Mode 1 may pass it, as 1200x600 shows,
    // and without the kept ratio it turns the box to the picture's orientation, 600x800. An empty
    // source or an unknown mode such as 9 returns the box itself.
    const Case cases[] = {
        {{4000, 3000}, {800, 1000}, 2, true, {1000, 750}},  {{3000, 4000}, {800, 1000}, 2, true, {750, 1000}},
        {{4000, 3000}, {800, 1000}, 3, true, {1333, 1000}}, {{3000, 4000}, {800, 1000}, 3, true, {1000, 1333}},
        {{4000, 2000}, {800, 600}, 0, true, {800, 400}},    {{2000, 4000}, {800, 600}, 0, true, {300, 600}},
        {{4000, 2000}, {800, 600}, 0, false, {800, 600}},   {{4000, 2000}, {800, 600}, 1, true, {1200, 600}},
        {{2000, 4000}, {800, 600}, 1, false, {600, 800}},   {{0, 0}, {800, 600}, 2, true, {800, 600}},
        {{400, 300}, {0, 0}, 0, true, {0, 0}},              {{400, 300}, {800, 600}, 9, true, {800, 600}}};
    for (const Case& c : cases) {
        const SIZE got = ComputeFitSize(c.source, c.box, c.mode, c.keep);
        EXPECT_EQ(got.cx, c.expected.cx) << c.source.cx << "x" << c.source.cy << " mode " << c.mode;
        EXPECT_EQ(got.cy, c.expected.cy) << c.source.cx << "x" << c.source.cy << " mode " << c.mode;
    }
    struct Units {
        double value;
        int unit, resolution, resolutionUnit, pixels;
    };
    // Size unit 0 is pixels, 1 inches and 2 centimetres; resolution unit 2 is per inch and 3 per
    // centimetre. So 10 cm at 300 per inch is 10 / 2.54 x 300 = 1181, and 2 inches at 100 per
    // centimetre is 2 x 2.54 x 100 = 508. A pixel size is only rounded, and its resolution plays
    // no part.
    const Units units[] = {{10, 2, 300, 2, 1181}, {10, 2, 118, 3, 1180}, {2, 1, 300, 2, 600},
                           {2, 1, 100, 3, 508},   {640.4, 0, 72, 2, 640}};
    for (const Units& u : units)
        EXPECT_EQ(ConvertSizeToPixels(u.value, u.value, u.unit, u.resolution, u.resolutionUnit).cx, u.pixels)
            << u.value << " in unit " << u.unit;
    // The last argument picks the permitted direction: 1 refuses a target larger than the source,
    // while 0 accepts the larger one and refuses the smaller.
    EXPECT_FALSE(ResizeAllowed({640, 480}, {800, 600}, 1));
    EXPECT_TRUE(ResizeAllowed({640, 480}, {800, 600}, 0));
    EXPECT_FALSE(ResizeAllowed({640, 480}, {320, 240}, 0));
    // The number goes in front of the extension. Only a dot in the last path part starts an
    // extension, so the one in the folder "x.y" must not attract the number.
    EXPECT_EQ(MakeNumberedFileName(u"/x/a.jpg", 2), u"/x/a_2.jpg");
    EXPECT_EQ(MakeNumberedFileName(u"/x.y/a", 1), u"/x.y/a_1");
}

// Writing, searching the text and reading back are checked in one go. The order of the keys counts
// as part of the stored layout, which is why positions in the text are compared as well as values.
TEST(ExportPresetText, RoundTripsEveryFieldInItsOrder)
{
    ExportFormatEntry e;
    e.Rename.UseTemplateToRenameFiles = 1;
    e.Rename.Template = u"trip_##";
    e.Rename.UseNumbersToReplaceNumberSign = 0;
    e.Rename.NumberToStartRenaming = 7;
    e.OutputFolder.OutputFolder = u"/out/" + std::u16string(400, u'x'); // longer than any fixed buffer
    e.OutputFolder.DestinationSameAsSource = 0;
    e.OutputFolder.CreateSubFolder = 1;
    e.OutputFolder.SubFolderInSourceFolder = u"small";
    e.OutputFormat.Format = kPng;
    e.OutputFormat.PixelFormat = 72;
    // The block begins with its own length, 8 here, and holds exactly that many bytes. A block
    // whose length does not fit its content would be dropped or cut on reading, as the test of
    // damaged texts shows.
    e.OutputFormat.EncodeParams = std::make_shared<const std::vector<std::uint8_t>>(
        std::vector<std::uint8_t>{8, 0, 0, 0, 1, 0, 255, 3});
    e.OutputFormat.ConvertColorSpace = 1;
    e.OutputFolder.ColorSpace = u"AdobeRGB1998.icc";
    e.Resize = {1, 2, 3, 0, 3, 0, 300, 12.5, 9.25, 7, 1.5};
    e.Metadata = {0, 0, 1};
    const std::u16string text = WritePresetText(e);
    const std::string utf8 = orquil::text::Utf16ToUtf8(text);
    // The bytes are stored as decimal numbers, each followed by a space, the last one included.
    EXPECT_NE(utf8.find("8 0 0 0 1 0 255 3 "), std::string::npos) << utf8;
    EXPECT_LT(utf8.find("Rename.UseNumbersToReplaceNumberSign"), utf8.find("Rename.UseTemplateToRenameFiles"));
    EXPECT_LT(utf8.find("OutputFormat.EncodeParams"), utf8.find("OutputFormat.ConvertColorSpace"));
    EXPECT_LT(utf8.find("Resize.DUDISharpness"), utf8.find("Metadata.PreserveMetadata"));

    ExportFormatEntry back;
    ASSERT_TRUE(ReadPresetText(text, back));
    EXPECT_EQ(back.Rename.Template, e.Rename.Template);
    EXPECT_EQ(back.Rename.NumberToStartRenaming, 7);
    EXPECT_EQ(back.Rename.UseNumbersToReplaceNumberSign, 0);
    EXPECT_EQ(back.OutputFolder.OutputFolder, e.OutputFolder.OutputFolder);
    EXPECT_EQ(back.OutputFolder.SubFolderInSourceFolder, u"small");
    EXPECT_EQ(back.OutputFormat.Format, kPng);
    EXPECT_EQ(back.OutputFormat.PixelFormat, 72);
    // A missing block has to stop the test here, because the next line dereferences the pointer.
    ASSERT_TRUE(back.OutputFormat.EncodeParams);
    EXPECT_EQ(*back.OutputFormat.EncodeParams, *e.OutputFormat.EncodeParams);
    EXPECT_EQ(back.OutputFolder.ColorSpace, u"AdobeRGB1998.icc");
    EXPECT_EQ(back.Resize.Mode, 3);
    EXPECT_DOUBLE_EQ(back.Resize.Width, 12.5);
    EXPECT_DOUBLE_EQ(back.Resize.DUDISharpness, 1.5);
    EXPECT_EQ(back.Metadata.PreserveLastModifiedDate, 1);
}

// The return value of ReadPresetText tells whether the text could be parsed, not whether every
// field in it was good. A bad parameter block is dropped on its own while the other fields are
// still taken.
TEST(ExportPresetText, DamagedTextsGiveDefaults)
{
    // Builds a well-formed preset with just two values, so that parsing succeeds and the parameter
    // block is the one thing that can be wrong.
    auto withBlock = [](const std::vector<std::uint8_t>& block) {
        CEITCCXMLParser xml;
        xml.CreateCommand(u"Export");
        xml.WriteInt(u"Resize.Mode", 2);
        xml.WriteByteArray(u"OutputFormat.EncodeParams", block.data(), block.size());
        std::u16string text;
        xml.Write(text);
        return text;
    };
    struct Case {
        std::u16string text;
        bool parsed;
        bool block;
    };
    // In the last case the length word says 6 but 7 bytes follow. Such a block is accepted and cut
    // to the stated 6, so the trailing 9 is lost.
    const Case cases[] = {{u"", false, false},
                          {u"<not xml", false, false},
                          {withBlock({12, 0, 0, 0, 1, 2}), true, false}, // claims more than it holds
                          {withBlock({2, 0, 0, 0, 1, 2}), true, false},  // smaller than its own size word
                          {withBlock({6, 0, 0, 0, 1, 2, 9}), true, true}};
    for (const Case& c : cases) {
        ExportFormatEntry e;
        // Neither the default nor the stored mode is 0. After the call a failed parse must show 1
        // and a good one 2, so a leftover 0 would mean that the entry was not reset before
        // reading.
        e.Resize.Mode = 0;
        EXPECT_EQ(ReadPresetText(c.text, e), c.parsed);
        EXPECT_EQ(static_cast<bool>(e.OutputFormat.EncodeParams), c.block);
        if (c.block) {
            EXPECT_EQ(e.OutputFormat.EncodeParams->size(), 6u);
        }
        EXPECT_EQ(e.Resize.Mode, c.parsed ? 2 : 1);
        // None of the five texts names a format, so the default is expected in each of them.
        EXPECT_EQ(e.OutputFormat.Format, 0x0047504Au);
    }
}

// Common ground for tests that run the export engine without a dialog. Add writes a JPEG and
// appends its entry to the shared list, IntoFolder makes a preset for a target folder, and Job
// ties a new job to the list. JPEG and PNG are the formats offered, through a static source that
// TearDown clears again.
class ExportJobTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
        CBatchOutputOption::SetFormatSource(
            [] { return std::vector<BatchEncoderFormat>{{kJpg, "JPG", "JPEG Image"}, {kPng, "PNG", "PNG Image"}}; });
    }
    void TearDown() override { CBatchOutputOption::SetFormatSource(nullptr); }

    // EXPECT is used because ASSERT cannot return from a function that has a result. The entries
    // keep the order of the calls, which is the order in which a job is given them.
    std::filesystem::path Add(const char* name, int width, int height)
    {
        const auto path = Folder() / name;
        EXPECT_TRUE(WriteImage(path, kJpg, width, height));
        files.Add(Entry(path));
        return path;
    }

    static ExportFormatEntry IntoFolder(const std::filesystem::path& folder)
    {
        ExportFormatEntry e;
        e.OutputFolder.DestinationSameAsSource = 0;
        e.OutputFolder.OutputFolder = folder.u16string();
        return e;
    }

    // The job holds only a pointer to the fixture's list. Files added after this call but before
    // Run are therefore part of the export, and the list outlives any job made here.
    ExportJob Job()
    {
        ExportJob job;
        job.files = &files;
        job.interactive = false;
        return job;
    }

    CDirRefTable files;
};

// Two presets over three files make six outputs, and the progress range allows 100 steps for each,
// hence 600.
TEST_F(ExportJobTest, TwoPresetsOverThreeFilesGiveSixOutputs)
{
    Add("a.jpg", 40, 30);
    Add("b.jpg", 30, 40);
    Add("c.jpg", 20, 20);
    ExportJob job = Job();
    // Mode 2 takes Height as the length of the longer side. The 40x30 picture is scaled by 10 /
    // 40, and its height of 7.5 is rounded up to 8.
    ExportFormatEntry small = IntoFolder(Folder() / "small");
    small.Resize.ResizeImage = 1;
    small.Resize.Mode = 2;
    small.Resize.Height = 10;
    ExportFormatEntry png = IntoFolder(Folder() / "png");
    png.OutputFormat.Format = kPng;
    job.presets = {small, png};
    EXPECT_TRUE(job.Run(nullptr));
    EXPECT_EQ(job.ProgressRange(), 600);
    EXPECT_EQ(job.Written().size(), 6u);
    EXPECT_TRUE(job.Log().empty());
    struct Out {
        const char* path;
        int width, height;
    };
    const Out outs[] = {{"small/a.jpg", 10, 8}, {"small/b.jpg", 8, 10}, {"small/c.jpg", 10, 10},
                        {"png/a.png", 40, 30},  {"png/b.png", 30, 40},  {"png/c.png", 20, 20}};
    // Decoding each output checks the real pixel size, and opening it by path checks that the PNG
    // preset also changed the extension.
    for (const Out& o : outs) {
        const auto decoded = Read(Folder() / o.path);
        EXPECT_EQ(decoded.width, o.width) << o.path;
        EXPECT_EQ(decoded.height, o.height) << o.path;
    }
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

// The first run finds a.jpg taken and writes a_1.jpg. The second run of the same job finds both
// names taken and moves on to a_2.jpg, so a job may be run again without losing earlier results.
TEST_F(ExportJobTest, ExistingOutputsGetNumberedNames)
{
    const auto source = Add("a.jpg", 16, 16);
    std::filesystem::create_directories(Folder() / "out");
    std::ofstream(Folder() / "out" / "a.jpg") << "old";
    ExportJob job = Job();
    job.presets = {IntoFolder(Folder() / "out")};
    job.Run(nullptr);
    job.Run(nullptr);
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "out" / "a.jpg"), "old") << "never replaced";
    EXPECT_EQ(Read(Folder() / "out" / "a_1.jpg").width, 16);
    EXPECT_EQ(Read(Folder() / "out" / "a_2.jpg").width, 16);
    (void)source;
}

TEST_F(ExportJobTest, MissingFilesAndFoldersThatCannotBeMadeAreLogged)
{
    Add("a.jpg", 16, 16);
    files.Add(Entry(Folder() / "gone.jpg"));
    std::ofstream(Folder() / "broken.jpg") << "no picture";
    files.Add(Entry(Folder() / "broken.jpg"));
    Add("d.jpg", 16, 16);
    // A regular file cannot have children, so creating the folder "plain/sub" is bound to fail
    // even though its parent path exists.
    std::ofstream(Folder() / "plain") << "a file where a folder should be";
    ExportJob job = Job();
    job.presets = {IntoFolder(Folder() / "ok"), IntoFolder(Folder() / "plain" / "sub")};
    // Run returns true although files failed. Its result does not report single failures; those
    // are found in the log.
    EXPECT_TRUE(job.Run(nullptr));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "ok" / "a.jpg"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "ok" / "d.jpg")) << "the run goes on";
    int folderRows = 0;
    bool gone = false;
    bool broken = false;
    for (const auto& row : job.Log()) {
        // The step is compared with the string resource rather than with fixed words, so the check
        // follows the text the program itself uses.
        folderRows += row->operation == CString(orquil::lang::LoadString(IDS_EX_STEP_FOLDER)) ? 1 : 0;
        gone = gone || row->file == CString(u"gone.jpg");
        broken = broken || row->file == CString(u"broken.jpg");
    }
    // Four files meet this preset but only two rows are expected, which matches the two readable
    // pictures a.jpg and d.jpg. The missing and the broken source are looked for by file name
    // instead.
    EXPECT_EQ(folderRows, 2) << "one row per file for the folder that cannot be made";
    EXPECT_TRUE(gone);
    EXPECT_TRUE(broken);
}

// No file is touched here; MakeOutputName works from the name, the position in the run and the
// preset alone.
TEST_F(ExportJobTest, RenamingAndFormatChangesNameTheOutputs)
{
    ExportJob job = Job();
    ExportFormatEntry e;
    struct Case {
        int useTemplate;
        const char16_t* nameTemplate;
        int start;
        bool formatDiffers;
        std::uint32_t format;
        const char16_t* expected;
    };
    // The position 2 is counted from zero and added to the start number, so start 5 gives 7,
    // padded to "07" by two number signs. An asterisk stands for the source's stem, as in
    // "a_2.png". The extension follows the format only when the format is said to differ. A
    // template of blanks gives no name at all.
    const Case cases[] = {{0, u"", 0, false, kJpg, u"a.jpg"},       {0, u"", 0, true, kPng, u"a.png"},
                          {1, u"x_##", 5, false, kJpg, u"x_07.jpg"}, {1, u"*_#", 0, true, kPng, u"a_2.png"},
                          {1, u"  ", 0, false, kJpg, u""}};
    // One entry serves all the cases, so each round must set all four fields or it would inherit
    // values from the round before.
    for (const Case& c : cases) {
        e.Rename.UseTemplateToRenameFiles = c.useTemplate;
        e.Rename.Template = c.nameTemplate;
        e.Rename.NumberToStartRenaming = c.start;
        e.OutputFormat.Format = c.format;
        EXPECT_EQ(job.MakeOutputName(u"a.jpg", 2, e, c.formatDiffers), c.expected);
    }
}

/// One colour over a small picture.
CDIBPtr Flat(BYTE blue, BYTE green, BYTE red)
{
    // At 24 bits a pixel takes three bytes in the order blue, green, red. Rows are fetched one by
    // one through GetScanLine, so the loop need not know how the rows are laid out in memory.
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(8, 6, 24);
    for (int y = 0; y < 6; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < 8; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    return dib;
}

/// A PNG of the pixels, carrying the profile when one is given.
bool WritePng(const std::filesystem::path& path, const CDIBPtr& dib, const std::filesystem::path& profile)
{
    // The encode record further down stores a plain pointer to this list, so the owner is declared
    // at function level and lives until the page has been written.
    std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> metadata;
    if (!profile.empty()) {
        metadata.reset(CMetadataList::Create());
        CFileMetadataItem* item = CFileMetadataItem::Create(MetadataKind::ColourProfile, profile);
        metadata->AddItem(item);
        // The local reference is given up once the list has the item; keeping it would leak the
        // item.
        item->Release();
    }
    std::unique_ptr<std::uint8_t[]> params(LoadDefaultEncodeParams(kPng));
    ImageEncoder encoder;
    if (encoder.Start(kPng, path.u16string().c_str(), ImageEncoder::ExistingPages::Replace) != 0)
        return false;
    // Value initialisation zeroes every field that is not set below, the flags included.
    EncodeImageRecord record{};
    record.header = dib->GetHeader();
    record.bits = dib->GetBits();
    record.pixelFormat = static_cast<std::uint32_t>(dib->GetPixelFormat());
    // Flag and pointer are set together. Without a profile both stay zero and the PNG is written
    // untagged.
    if (metadata) {
        record.flags |= ENCODE_IMAGE_HAS_METADATA;
        record.metadata = metadata.get();
    }
    // Both calls report success as 0. Finish is reached only when the page was encoded, so a
    // failed page makes the function return false at once.
    return encoder.EncodePage(0, 1, &record, params.get(), nullptr, nullptr) == 0 &&
           encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr) == 0;
}

std::vector<char> Bytes(const std::filesystem::path& path)
{
    // Binary mode prevents any translation of line ends, which matters because the results are
    // compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ExportJobTest, ColourConversionStartsFromTheFilesOwnProfileAndTagsTheOutput)
{
    // The colour folder holds the sRGB profile a file without its own is taken to be in.
    const auto colours = Folder() / "colours";
    std::filesystem::create_directories(colours);
    // The file has to carry the name in kSrgbProfileName, since that is how the fallback profile
    // is looked up. The Adobe profile lies outside the colour folder, so it is reached through the
    // embedded copy or a full path.
    const auto srgb = colours / std::filesystem::path(std::u16string(kSrgbProfileName));
    const auto adobe = Folder() / "adobe.icc";
    ASSERT_TRUE(orquil::test::WriteSRGBProfile(srgb));
    ASSERT_TRUE(orquil::test::WriteRgbProfile(adobe, orquil::test::kAdobeRGB));
    orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{colours}, {}});
    // A failed ASSERT returns from the test at once. The destructor still runs then, so the
    // scratch profile folders never stay set for later tests.
    struct Restore {
        ~Restore() { orquil::color::SetColorProfileFolders(std::nullopt); }
    } restore;
    // A colour inside both gamuts, whose numbers differ between the two.
    const CDIBPtr colour = Flat(60, 160, 200);
    // The expected numbers are computed by converting the same flat colour directly between the
    // two profile files. The picture has one colour throughout, so one pixel speaks for all of
    // them.
    auto expect = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
        CDIBPtr converted;
        EXPECT_EQ(ConvertDIBBetweenProfiles(nullptr, colour, CString(from.u16string()), CString(to.u16string()), 0,
                                            converted, 0, FALSE),
                  kProfileConverted);
        BYTE bgr[3] = {};
        converted->GetPixel(bgr, 2, 2);
        return std::vector<int>{bgr[0], bgr[1], bgr[2]};
    };
    struct Case {
        const char* name;
        std::filesystem::path embedded; ///< the source's own profile, none when empty
        int convert;
        std::filesystem::path target;
        int keepMetadata;
        std::vector<int> pixel;            ///< expected blue, green, red
        std::filesystem::path outputProfile; ///< expected embedded profile, none when empty
    };
    // The first case must start from the embedded Adobe profile, the second from sRGB because the
    // source has none. In the third nothing is converted: the bytes 60, 160, 200 stay, and the
    // kept metadata brings the source's profile along. The first two drop the metadata and must
    // still tag the output with the target profile.
    const Case cases[] = {
        {"wide.png", adobe, 1, srgb, 0, expect(adobe, srgb), srgb},
        {"plain.png", {}, 1, adobe, 0, expect(srgb, adobe), adobe},
        {"kept.png", adobe, 0, {}, 1, {60, 160, 200}, adobe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = Folder() / c.name;
        ASSERT_TRUE(WritePng(source, colour, c.embedded));
        // Each case exports a list of its own instead of the fixture's, so exactly one output
        // belongs to it.
        CDirRefTable one;
        one.Add(Entry(source));
        ExportJob job = Job();
        job.files = &one;
        ExportFormatEntry e = IntoFolder(Folder() / "out");
        e.OutputFormat.Format = kPng;
        e.OutputFormat.ConvertColorSpace = c.convert;
        e.OutputFolder.ColorSpace = c.target.u16string();
        e.Metadata.PreserveMetadata = c.keepMetadata;
        job.presets = {e};
        ASSERT_TRUE(job.Run(nullptr));
        // The message reads the first log row. That is sound because the streamed part of an
        // assertion is evaluated only when it fails, which here means that a row exists.
        ASSERT_TRUE(job.Log().empty()) << job.Log()[0]->details.ToUtf8();
        Image output((Folder() / "out" / c.name).u16string().c_str(), 0);
        ASSERT_EQ(output.ReadAllPageInfo(), 0);
        ASSERT_TRUE(output.Decode(WholePageRequest()));
        BYTE bgr[3] = {};
        output.GetPageBestDIB(0)->GetPixel(bgr, 2, 2);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(bgr[i], c.pixel[static_cast<std::size_t>(i)], 1) << "channel " << i;
        ASSERT_TRUE(output.HasColorProfile());
        const auto saved = Folder() / "saved.icc";
        ASSERT_TRUE(output.SaveColorProfile(saved.u16string().c_str()));
        // The embedded profile must be the very file named as the target, not merely one that
        // describes the same space.
        EXPECT_EQ(Bytes(saved), Bytes(c.outputProfile));
    }
}

#ifdef ID_DCRAW_PLUGIN_PATH
/// The RAW file as Develop mode's Done renders it by the settings, at 24 bits; empty on failure.
CDIBPtr DevelopedAsDone(const std::filesystem::path& raw, const std::u16string& settings)
{
    // The reference picture is made without the export job: camera data is decoded, then rendered
    // with the given settings. Comparing an export with it shows whether the job used those
    // settings.
    DevelopedPictureJob done;
    done.settings = settings;
    if (!DecodeCameraData(raw.u16string(), done.raw))
        return {};
    CDIBPtr developed = RenderDevelopedPicture(done);
    // Deep renderings are brought down to 24 bits because the exported PNG files are read back at
    // that depth. A failed rendering skips this step and is returned empty.
    if (developed.IsValid() && developed->GetBitCount() > 32)
        developed = Convert48To24(developed, nullptr, nullptr);
    return developed;
}

/// Linear sRGB of a pixel read through its profile, unbounded: a colour outside sRGB has a
/// channel below 0. The linear sRGB profile is written beside the pixel's own.
std::array<double, 3> LinearSrgbOf(const std::filesystem::path& profile, const BYTE bgr[3])
{
    // These are the D65 white point and the sRGB primaries with a linear curve, so results can be
    // read directly as amounts of light.
    const orquil::test::RgbSpace linearSrgb{
        "linear sRGB", {0.3127, 0.3290, 1.0}, {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}}, 1.0};
    const auto linearPath = profile.parent_path() / "linear-srgb.icc";
    // The value 99 marks a failure. No real colour comes near it, and a caller that expects a
    // negative red will fail on it.
    std::array<double, 3> out{99, 99, 99};
    if (!orquil::test::WriteRgbProfile(linearPath, linearSrgb))
        return out;
    cmsHPROFILE from = cmsOpenProfileFromFile(profile.c_str(), "r");
    cmsHPROFILE to = cmsOpenProfileFromFile(linearPath.c_str(), "r");
    // Doubles on both sides allow results below 0 and above 1. With integer output a colour
    // outside the gamut would be cut off at 0 and look like one inside it.
    if (from != nullptr && to != nullptr)
        if (cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_RGB_DBL, to, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE)) {
            // The bitmap stores blue first while the transform expects red first, in the range 0
            // to 1.
            const double in[3] = {bgr[2] / 255.0, bgr[1] / 255.0, bgr[0] / 255.0};
            cmsDoTransform(t, in, out.data(), 1);
            cmsDeleteTransform(t);
        }
    if (from != nullptr)
        cmsCloseProfile(from);
    if (to != nullptr)
        cmsCloseProfile(to);
    return out;
}

TEST_F(ExportJobTest, ARawPictureExportedToAWideSpaceIsDevelopedInItAndKeepsItsColours)
{
    // The program's working-space profiles in the colour folder, made with their primaries.
    const auto colours = Folder() / "colours";
    std::filesystem::create_directories(colours);
    ASSERT_TRUE(orquil::test::WriteSRGBProfile(colours / std::filesystem::path(std::u16string(kSrgbProfileName))));
    ASSERT_TRUE(orquil::test::WriteRgbProfile(colours / "AdobeRGB1998.icc", orquil::test::kAdobeRGB));
    ASSERT_TRUE(orquil::test::WriteRgbProfile(colours / "ProPhoto.icm", orquil::test::kProPhoto));
    orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{colours}, {}});
    // The job develops RAW files through this hook. It is set for the whole process, so the guard
    // below clears it together with the profile folders, even after an early return.
    SetPictureDeveloper(&DevelopDecodedPicture);
    struct Restore {
        ~Restore()
        {
            SetPictureDeveloper(nullptr);
            orquil::color::SetColorProfileFolders(std::nullopt);
        }
    } restore;

    // A camera whose channels are linear Adobe RGB, looking at a green that sRGB cannot hold.
    orquil::test::SensorDngLayout layout;
    layout.width = layout.height = 64;
    layout.white = 4095;
    layout.black = {256};
    layout.colorMatrix = {2.0413690, -0.5649464, -0.3446944, -0.9692660, 1.8760108,
                          0.0415560, 0.0134474,  -0.1183897, 1.0154096};
    // The amounts are red, green and blue. In linear sRGB this Adobe RGB colour has a red of about
    // 1.398 x 0.05 - 0.398 x 0.5 = -0.13, which is what puts it outside that space.
    const std::array<double, 3> scene{0.05, 0.5, 0.05};
    // Each sensor position sees one colour, picked from the 2x2 filter pattern by the parity of
    // row and column. The amount is spread between black 256 and white 4095: 0.5 gives 256 +
    // 1919.5, rounded to 2176, and 0.05 gives 448.
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            layout.samples.push_back(static_cast<std::uint16_t>(
                std::lround(256 + scene[layout.cfa[static_cast<std::size_t>((y % 2) * 2 + x % 2)]] * (4095 - 256))));
    const auto dng = Folder() / "shot.dng";
    {
        const std::vector<std::uint8_t> bytes = orquil::test::WriteSensorDng(layout);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before an entry is made for it.
        std::ofstream(dng, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Kept settings that develop into sRGB, as a RAW's settings do when they name no profile.
    std::u16string kept;
    ASSERT_TRUE(WriteAllDevelopSettings(CDevelopParams(1), kept));
    const DirEntryRefCountPtr entry = Entry(dng);
    // The settings are put straight into the locked record. MarkChanged names the field that was
    // altered, and the lock is released before the job gets to use the entry.
    AssetRecord* record = entry->LockAssetRecord();
    ASSERT_NE(record, nullptr);
    record->RPP = kept;
    record->MarkChanged(kFieldRpp);
    entry->UnlockAssetRecord();
    CDirRefTable one;
    one.Add(entry);

    struct Case {
        const char* name;
        std::u16string profileName;
        std::u16string wanted; ///< as the preset holds it: a bare name or a path
    };
    // A preset may hold its colour space as a bare file name or as a full path, and both must lead
    // to the same kind of result. The settings text used for the comparison takes the bare name in
    // both cases.
    const Case cases[] = {
        {"Adobe RGB by name", u"AdobeRGB1998.icc", u"AdobeRGB1998.icc"},
        {"ProPhoto by path", u"ProPhoto.icm", (colours / "ProPhoto.icm").u16string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps the name shot.png free. In a shared folder the second
        // export would be written under a numbered name, and the checks would read the first
        // picture again.
        const auto out = Folder() / c.name;
        ExportJob job = Job();
        job.files = &one;
        ExportFormatEntry e = IntoFolder(out);
        e.OutputFormat.Format = kPng;
        e.OutputFormat.ConvertColorSpace = 1;
        e.OutputFolder.ColorSpace = c.wanted;
        job.presets = {e};
        ASSERT_TRUE(job.Run(nullptr));
        ASSERT_TRUE(job.Log().empty()) << job.Log()[0]->details.ToUtf8();

        Image written((out / "shot.png").u16string().c_str(), 0);
        ASSERT_TRUE(written.Decode(WholePageRequest()));
        const CDIBPtr exported = written.GetPageDIB(-1);
        ASSERT_TRUE(exported.IsValid());
        ASSERT_TRUE(written.HasColorProfile());
        const auto embedded = out / "embedded.icc";
        ASSERT_TRUE(written.SaveColorProfile(embedded.u16string().c_str()));
        EXPECT_EQ(Bytes(embedded), Bytes(colours / std::filesystem::path(c.profileName)));

        // Read through the profile it carries, the green is still outside sRGB.
        BYTE bgr[3] = {};
        // The sample is taken in the middle of the 64x64 picture, well away from borders where
        // interpolating the sensor pattern has fewer neighbours.
        exported->GetPixel(bgr, 32, 32);
        const std::array<double, 3> srgb = LinearSrgbOf(embedded, bgr);
        // Developing into sRGB first and converting afterwards would have cut the red off at 0. A
        // clearly negative value shows that the wide colour was never squeezed through sRGB.
        EXPECT_LT(srgb[0], -0.05) << "red " << srgb[0] << " green " << srgb[1] << " blue " << srgb[2];
        EXPECT_GT(srgb[1], 0.2);

        // The pixels are the develop's own in that space, not converted once more.
        std::u16string inSpace;
        // The reference uses the kept settings with only the profile name exchanged. If the job
        // converted its developed picture a second time, the pixels would drift away from this
        // rendering.
        ASSERT_EQ(SetColorProfileNameInSettingsText(kept, inSpace, c.profileName), 1);
        const CDIBPtr expected = DevelopedAsDone(dng, inSpace);
        ASSERT_TRUE(expected.IsValid());
        ASSERT_EQ(exported->GetBitCount(), 24);
        // Sizes are asserted first because a comparison byte by byte makes sense only for pictures
        // of equal dimensions.
        ASSERT_EQ(exported->GetWidth(), expected->GetWidth());
        ASSERT_EQ(exported->GetHeight(), expected->GetHeight());
        EXPECT_LE(orquil::test::MeanByteDifference(exported, expected), 1.0);
    }
}
#endif

TEST_F(ExportJobTest, OutputsTakeTheCatalogueInformationWhenThePresetSaysSo)
{
    // The volume provides the data manager, which is used by reference, so it has to stay alive
    // for the whole test.
    orquil::test::TestCatalogVolume volume(Folder());
    CDataManager& data = volume.Manager();
    const auto pictures = Folder() / "volume" / "pics";
    std::filesystem::create_directories(pictures);
    const DirEntryRefCountPtr folder = data.GetDirEntryFromPath(pictures.u16string(), {});
    std::int64_t folderId = 0;
    ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
    ASSERT_TRUE(WriteImage(pictures / "a.jpg", kJpg, 20, 10));
    const DirEntryRefCountPtr source = data.GetDirEntryFromPath((pictures / "a.jpg").u16string(), folder);
    ASSERT_FALSE(source.IsNull());
    source->GetAssetID(2);
    EntryDatabaseInfo info;
    // Reading before writing keeps every other field at its present value; only rating and caption
    // are changed.
    ASSERT_TRUE(ReadDatabaseInfo(source, info, TreeManagersOf(source)));
    info.rating = 5;
    info.caption = u"Snow line";
    ASSERT_TRUE(WriteDatabaseInfo(source, info, TreeManagersOf(source)));
    CDirRefTable one;
    one.Add(source);
    // The run with 0 is the counter-check. Without it, a rating that reached the output by some
    // other way would go unnoticed.
    for (const int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        ExportJob job = Job();
        job.files = &one;
        // Jobs in the other tests here run without a data manager. This one gets the catalogue's,
        // as its outputs are expected to carry catalogue information.
        job.dataManager = &data;
        ExportFormatEntry e = IntoFolder(pictures / ("keep" + std::to_string(keep)));
        e.Metadata.PreserveDBInfo = keep;
        job.presets = {e};
        ASSERT_TRUE(job.Run(nullptr));
        ASSERT_EQ(job.Written().size(), 1u);
        // The output is looked up by the path the job reports in Written, so the test does not
        // have to build the name itself.
        const DirEntryRefCountPtr output = data.GetDirEntryFromPathString(job.Written()[0], {});
        ASSERT_FALSE(output.IsNull());
        EntryDatabaseInfo copied;
        ReadDatabaseInfo(output, copied, TreeManagersOf(output));
        // With the option off, the output must look like a picture nobody has described: rating 0
        // and an empty caption.
        EXPECT_EQ(copied.rating, keep ? 5 : 0);
        EXPECT_EQ(copied.caption, keep ? u"Snow line" : u"");
    }
}

TEST_F(ExportJobTest, APictureTurnedUprightOnDecodeLosesItsStoredTurn)
{
    if (!orquil::test::HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const auto source = Add("turned.jpg", 32, 16);
    // Orientation 6 asks a viewer for a quarter turn. Upright, the 32x16 picture is therefore 16
    // wide, which makes the width a sign of whether the pixels were turned.
    orquil::test::RunProgram(
        {"/usr/bin/exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", source.string()});
    ExportJob job = Job();
    ExportFormatEntry e = IntoFolder(Folder() / "out");
    // The metadata has to be kept here, otherwise the orientation tag would not travel to the
    // output and there would be nothing to compare.
    e.Metadata.PreserveMetadata = 1;
    job.presets = {e};
    ASSERT_TRUE(job.Run(nullptr));
    std::string shown = orquil::test::RunProgram(
        {"/usr/bin/exiftool", "-s3", "-n", "-Orientation", "-ImageWidth", (Folder() / "out" / "turned.jpg").string()});
    // exiftool prints each value on a line of its own. With the line ends replaced, the two values
    // form one string that ends in a space, as the expected texts do.
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    // Either the pixels were turned and the tag says so, or neither was: never both.
    EXPECT_TRUE(shown == "1 16 " || shown == "6 32 ") << shown;
}

// Tests of the dialog and of what it hands to the engine. The dialog reads the preset store when
// it is constructed, so presets and the last-used list must be written first. Questions go to a
// scripted prompt service, whose answers are queued before the call that asks. GetResult then
// gives the presets to run.
class ExportDialogTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
    }
    // Only the resize mode differs from the defaults, so any other value read back later is a
    // default one.
    static void Store(const char16_t* name, int mode)
    {
        ExportFormatEntry e;
        e.Resize.Mode = mode;
        ASSERT_TRUE(exportpresets::WritePreset(name, e));
    }
    // The list returns null for a row it does not have, so the index must be that of an existing
    // row.
    static QString NameAt(CExportDlg& dialog, int i) { return dialog.PresetList()->topLevelItem(i)->text(0); }
    /// A preset writing PNG files into the folder "out".
    ExportFormatEntry PngIntoOut()
    {
        ExportFormatEntry png;
        png.OutputFolder.DestinationSameAsSource = 0;
        png.OutputFolder.OutputFolder = (Folder() / "out").u16string();
        png.OutputFormat.Format = kPng;
        return png;
    }
    /// The picture written as "out/shot.png"; empty when there is none.
    CDIBPtr ExportedShot()
    {
        Image written((Folder() / "out" / "shot.png").u16string().c_str(), 0);
        return written.Decode(WholePageRequest()) ? written.GetPageDIB(-1) : CDIBPtr();
    }
#ifdef ID_DCRAW_PLUGIN_PATH
    /// The export job over the one entry by the presets (with the settings a session shows, when
    /// given), developing RAW files as the program does; false when it did not run or logged.
    bool ExportDeveloped(const DirEntryRefCountPtr& entry, std::vector<ExportFormatEntry> presets,
                         const std::u16string& settings = {})
    {
        // The hook is set just around the run and cleared directly afterwards, so no later test
        // develops RAW files by accident.
        SetPictureDeveloper(&DevelopDecodedPicture);
        CDirRefTable files;
        files.Add(entry);
        ExportJob job;
        job.files = &files;
        job.interactive = false;
        job.presets = std::move(presets);
        // An empty text leaves the file's own settings in force; a text that is given takes their
        // place for this run.
        job.developSettings = settings;
        const bool ran = job.Run(nullptr);
        SetPictureDeveloper(nullptr);
        EXPECT_TRUE(job.Log().empty());
        return ran;
    }
#endif

    // The order of these two members matters. The scope stores the address of the service, so the
    // service must be constructed before it and destroyed after it.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped{&prompts};
};

#ifdef ID_DCRAW_PLUGIN_PATH
TEST_F(ExportDialogTest, ADevelopedRawFileIsExportedAsDevelopedByItsPreset)
{
    // A camera RAW file with exposure +1, a 4000 K white balance, a crop and a straightening kept
    // beside it: the dialog's preset exports the picture Develop mode's Done makes of it.
    const auto dng = Folder() / "shot.dng";
    const std::u16string text = orquil::test::DevelopedShotSettings(true);
    const DirEntryRefCountPtr entry = DevelopedRaw(dng, text);
    ASSERT_TRUE(entry);

    const ExportFormatEntry png = PngIntoOut();
    // A stored preset is ticked only when the last-used list names it. Both are therefore written
    // before the dialog is built, and OnOK then has something to return.
    ASSERT_TRUE(exportpresets::WritePreset(u"Developed", png));
    exportpresets::WriteLastUsed({{u"Developed", true}});
    CExportDlg dialog(nullptr, nullptr, 1, false);
    ASSERT_TRUE(dialog.OnOK());
    ASSERT_EQ(dialog.GetResult().size(), 1u);

    // The dialog's result pairs each entry with its name, while the job wants the entries alone.
    std::vector<ExportFormatEntry> presets;
    for (const auto& preset : dialog.GetResult())
        presets.push_back(preset.entry);
    ASSERT_TRUE(ExportDeveloped(entry, presets));

    const CDIBPtr expected = DevelopedAsDone(dng, text);
    ASSERT_TRUE(expected.IsValid());
    const CDIBPtr exported = ExportedShot();
    ASSERT_TRUE(exported.IsValid());
    // A crop or straightening that was ignored would already show in the dimensions, before any
    // pixel is compared.
    ASSERT_EQ(exported->GetWidth(), expected->GetWidth()) << "the crop and the straightening";
    ASSERT_EQ(exported->GetHeight(), expected->GetHeight());
    ASSERT_EQ(exported->GetBitCount(), 24);
    EXPECT_LE(orquil::test::MeanByteDifference(exported, expected), 1.0);
}
#endif

#ifdef ID_DCRAW_PLUGIN_PATH
TEST_F(ExportDialogTest, SettingsHandedToTheJobDevelopTheRawFileInPlaceOfItsOwn)
{
    // A RAW file whose kept settings develop it plainly, exported from a Develop session that
    // shows a crop and a straightening not saved yet: the output is what the session shows.
    const auto dng = Folder() / "shot.dng";
    std::u16string plain;
    ASSERT_TRUE(WriteAllDevelopSettings(CDevelopParams(1), plain));
    const DirEntryRefCountPtr entry = DevelopedRaw(dng, plain);
    ASSERT_TRUE(entry);
    const std::u16string shown = orquil::test::DevelopedShotSettings(true);

    const ExportFormatEntry png = PngIntoOut();
    ASSERT_TRUE(ExportDeveloped(entry, {png}, shown));

    const CDIBPtr expected = DevelopedAsDone(dng, shown);
    const CDIBPtr kept = DevelopedAsDone(dng, plain);
    ASSERT_TRUE(expected.IsValid());
    ASSERT_TRUE(kept.IsValid());
    // The two renderings must differ in width. If they did not, an export made with the kept
    // settings could pass for one made with the session's.
    ASSERT_NE(expected->GetWidth(), kept->GetWidth());
    const CDIBPtr exported = ExportedShot();
    ASSERT_TRUE(exported.IsValid());
    ASSERT_EQ(exported->GetWidth(), expected->GetWidth()) << "the crop and the straightening";
    ASSERT_EQ(exported->GetHeight(), expected->GetHeight());
    EXPECT_LE(orquil::test::MeanByteDifference(exported, expected), 1.0);
    // The file's own settings are left as they were.
    std::u16string stored;
    // Settings handed to a job apply to its output only. The stored text must equal the plain one,
    // so exporting from a session saves nothing behind the user's back.
    ASSERT_TRUE(entry->GetAssetOrNull()->GetDevelopSettings(stored, 0, 0));
    EXPECT_EQ(stored, plain);
}
#endif

#ifdef ID_DCRAW_PLUGIN_PATH
TEST_F(ExportDialogTest, BatchDevelopsExportAfterwardsWritesThePicturesAsTheNewSettingsDevelopThem)
{
    // A catalogued RAW file without settings; Batch Develop merges a preset of every group into
    // it and exports it afterwards: the output is the picture the merged settings make.
    orquil::test::TestCatalogVolume volume(Folder());
    CDataManager& data = volume.Manager();
    const DirEntryRefCountPtr folder = CataloguePictures(data);
    ASSERT_FALSE(folder.IsNull());
    const auto dng = Pictures() / "shot.dng";
    ASSERT_TRUE(orquil::test::WriteCfaDng(dng, 192, 128, true));
    const DirEntryRefCountPtr entry = data.GetDirEntryFromPath(dng.u16string(), folder);
    ASSERT_FALSE(entry.IsNull());
    ASSERT_TRUE(entry->IsImage());
    CDirRefTable files;
    files.Add(entry);
    std::u16string plain;
    ASSERT_TRUE(WriteAllDevelopSettings(CDevelopParams(1), plain));

    const ExportFormatEntry png = PngIntoOut();
    CDirRefTable added;
    CBatchDevelopDlg dialog(nullptr, &files, nullptr, nullptr, &added,
                            {{orquil::test::DevelopedShotSettings(true), u"Warm and cropped"}});
    // The dialog runs unattended here, so this has to be set before Run is called.
    dialog.interactive = false;
    dialog.SetExportPresets({{u"Developed", png}});
    dialog.ExportBox()->setChecked(true);
    // Batch Develop exports inside Run, so the hook must be in place for the whole call and not
    // only for an export step afterwards.
    SetPictureDeveloper(&DevelopDecodedPicture);
    dialog.Run();
    SetPictureDeveloper(nullptr);

    std::u16string stored;
    // The expected picture is built from the settings now stored with the file, not from the
    // preset's text. This compares the export with the outcome of the merge and does not depend on
    // how the merge works.
    ASSERT_TRUE(entry->GetAssetOrNull()->GetDevelopSettings(stored, 0, 0));
    const CDIBPtr expected = DevelopedAsDone(dng, stored);
    const CDIBPtr before = DevelopedAsDone(dng, plain);
    ASSERT_TRUE(expected.IsValid());
    ASSERT_TRUE(before.IsValid());
    ASSERT_NE(expected->GetWidth(), before->GetWidth()) << "the preset's crop reached the file";
    const CDIBPtr exported = ExportedShot();
    ASSERT_TRUE(exported.IsValid());
    ASSERT_EQ(exported->GetWidth(), expected->GetWidth());
    ASSERT_EQ(exported->GetHeight(), expected->GetHeight());
    ASSERT_EQ(exported->GetBitCount(), 24);
    EXPECT_LE(orquil::test::MeanByteDifference(exported, expected), 1.0);
}
#endif

// With nothing stored, constructing the dialog is enough to create the default preset, list it
// ticked and write it to the store. Deleting stays disabled while it is the only one.
TEST_F(ExportDialogTest, AnEmptyKeyMakesTheDefaultPreset)
{
    CExportDlg dialog(nullptr, nullptr, 3, false);
    ASSERT_EQ(dialog.PresetList()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.PresetList()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(exportpresets::PresetExists(exportpresets::DefaultPresetName()));
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled()) << "the last preset stays";
    // This reads the store rather than the dialog, so it shows that other callers get the same
    // default preset.
    const auto checked = exportpresets::GetCheckedPresets();
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].first, exportpresets::DefaultPresetName());
}

TEST_F(ExportDialogTest, PresetsAreListedRunAndStoredInNameOrder)
{
    Store(u"C", 3);
    Store(u"A", 0);
    Store(u"B", 2);
    // The list is deliberately out of order and names a preset that does not exist. Neither may
    // survive: the rows are sorted by name, "Gone" is skipped, and B stays unticked because it is
    // not mentioned.
    exportpresets::WriteLastUsed({{u"C", true}, {u"Gone", true}, {u"A", true}});
    CExportDlg dialog(nullptr, nullptr, 1, false);
    ASSERT_EQ(dialog.PresetList()->topLevelItemCount(), 3);
    EXPECT_EQ(NameAt(dialog, 0), QStringLiteral("A"));
    EXPECT_EQ(NameAt(dialog, 1), QStringLiteral("B"));
    EXPECT_EQ(NameAt(dialog, 2), QStringLiteral("C"));
    EXPECT_EQ(dialog.PresetList()->topLevelItem(1)->checkState(0), Qt::Unchecked) << "not in the last list";
    EXPECT_EQ(dialog.CurrentIndex(), 0);
    EXPECT_EQ(dialog.CurrentPreset().Resize.Mode, 0);
    dialog.PresetList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    ASSERT_TRUE(dialog.OnOK());
    // All three are ticked by now, and they run in name order, not in the order in which they were
    // stored or last used.
    const auto& run = dialog.GetResult();
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[0].name, u"A");
    EXPECT_EQ(run[1].name, u"B");
    EXPECT_EQ(run[2].name, u"C");
    EXPECT_EQ(run[2].entry.Resize.Mode, 3);
    // OnOK replaces the last-used list. It now has three entries in name order, without "Gone" and
    // with B ticked.
    const auto stored = exportpresets::ReadLastUsed();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].name, u"A");
    EXPECT_EQ(stored[2].name, u"C");
    EXPECT_TRUE(stored[1].ticked);
}

TEST_F(ExportDialogTest, UnsavedEditsRunButStayOutOfTheStore)
{
    Store(u"Web", 1);
    Store(u"Print", 1);
    CExportDlg dialog(nullptr, nullptr, 1, false);
    // Sorted by name, row 0 is Print and row 1 is Web, although Web was stored first. The ticks
    // are set outright so that the test does not lean on how a new dialog sets them.
    for (int i = 0; i < 2; ++i)
        dialog.PresetList()->topLevelItem(i)->setCheckState(0, i == 0 ? Qt::Checked : Qt::Unchecked);
    // CurrentPreset gives access to the dialog's working copy of Print. Changing it alters what
    // will run but not what is stored.
    dialog.CurrentPreset().Resize.Height = 321;
    ASSERT_TRUE(dialog.OnOK());
    ASSERT_EQ(dialog.GetResult().size(), 1u);
    EXPECT_EQ(dialog.GetResult()[0].entry.Resize.Height, 321);
    ExportFormatEntry stored;
    ASSERT_TRUE(exportpresets::ReadPreset(u"Print", stored));
    // Store set only the mode, so the default height of 600 must still be there and not the edited
    // 321.
    EXPECT_EQ(stored.Resize.Height, 600);

    dialog.PresetList()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(dialog.OnOK()) << "nothing ticked";
    // A single question in total means that the first OnOK passed without one, in spite of the
    // unsaved edit. The one asked belongs to the attempt with nothing ticked.
    EXPECT_EQ(prompts.Questions().size(), 1u);
}

TEST_F(ExportDialogTest, SaveAsNewAndDeleteKeepTheListInOrder)
{
    Store(u"Beta", 1);
    Store(u"Delta", 1);
    CExportDlg dialog(nullptr, nullptr, 1, false);
    // The edit is made to the current preset, Beta in row 0. Saving under a new name must carry it
    // into Alpha.
    dialog.CurrentPreset().Resize.Mode = 3;
    dialog.askPresetName = [] { return std::u16string(u"Alpha"); };
    dialog.OnSaveAsNew();
    ASSERT_EQ(dialog.PresetList()->topLevelItemCount(), 3);
    // Alpha sorts before both others, so it is inserted at the top and becomes the current row
    // instead of being appended.
    EXPECT_EQ(NameAt(dialog, 0), QStringLiteral("Alpha"));
    EXPECT_EQ(dialog.CurrentIndex(), 0);
    ExportFormatEntry alpha;
    ASSERT_TRUE(exportpresets::ReadPreset(u"Alpha", alpha));
    EXPECT_EQ(alpha.Resize.Mode, 3);
    dialog.OnDelete();
    EXPECT_FALSE(exportpresets::PresetExists(u"Alpha"));
    EXPECT_EQ(dialog.PresetList()->topLevelItemCount(), 2);
    // Once Alpha is gone its place is taken by the next preset, and the selection has to follow to
    // a row that still exists.
    EXPECT_EQ(NameAt(dialog, dialog.CurrentIndex()), QStringLiteral("Beta"));
}

TEST_F(ExportDialogTest, DecliningToReplaceAPresetAsksTheNameAgain)
{
    Store(u"Beta", 1);
    CExportDlg dialog(nullptr, nullptr, 1, false);
    dialog.CurrentPreset().Resize.Mode = 3;
    // Names are matched without regard to case, so "beta" runs into the stored Beta and raises the
    // replace question. "Gamma" is free and is saved at once.
    std::vector<std::u16string> names{u"beta", u"Gamma"};
    int asked = 0;
    // The lambda captures the names and the counter by reference. The later parts of the test can
    // therefore reuse it by assigning new names and setting the counter back to 0. An empty name
    // stands for a cancelled dialog.
    dialog.askPresetName = [&] { return asked < 2 ? names[static_cast<std::size_t>(asked++)] : std::u16string(); };
    prompts.QueueAnswer(IDCANCEL); // keep the stored Beta
    dialog.OnSaveAsNew();
    EXPECT_EQ(asked, 2) << "the name is asked again after the replace question is declined";
    EXPECT_EQ(prompts.Questions().size(), 1u);
    ExportFormatEntry beta, gamma;
    ASSERT_TRUE(exportpresets::ReadPreset(u"Beta", beta));
    EXPECT_EQ(beta.Resize.Mode, 1);
    ASSERT_TRUE(exportpresets::ReadPreset(u"Gamma", gamma));
    EXPECT_EQ(gamma.Resize.Mode, 3);
    ASSERT_EQ(dialog.PresetList()->topLevelItemCount(), 2);
    EXPECT_EQ(NameAt(dialog, dialog.CurrentIndex()), QStringLiteral("Gamma"));

    // Replacing "GAMMA" writes the stored Gamma, in its own spelling.
    asked = 0;
    // The typed spelling only finds the preset. The store must end up with the new mode under
    // "Gamma" and without a second entry "GAMMA", so the list stays at two rows.
    names = {u"GAMMA"};
    dialog.CurrentPreset().Resize.Mode = 4;
    prompts.QueueAnswer(IDOK);
    dialog.OnSaveAsNew();
    ASSERT_TRUE(exportpresets::ReadPreset(u"Gamma", gamma));
    EXPECT_EQ(gamma.Resize.Mode, 4);
    const std::vector<std::u16string> stored = exportpresets::StoredNames();
    EXPECT_EQ(std::count(stored.begin(), stored.end(), u"GAMMA"), 0);
    EXPECT_EQ(dialog.PresetList()->topLevelItemCount(), 2);

    // Cancelling the name after a declined replace writes nothing.
    asked = 0;
    // After the declined replacement the second name is empty, which ends the saving. The mode
    // stays at 4 from the step before, and the edited 2 is not written.
    names = {u"Gamma", u""};
    dialog.CurrentPreset().Resize.Mode = 2;
    prompts.QueueAnswer(IDCANCEL);
    dialog.OnSaveAsNew();
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(exportpresets::ReadPreset(u"Gamma", gamma));
    EXPECT_EQ(gamma.Resize.Mode, 4);
}

// The third constructor argument is the number of files. It matters at the end, where it decides
// how many number signs are inserted.
TEST_F(ExportDialogTest, TheGroupsClampAndCount)
{
    Store(u"One", 1);
    CExportDlg dialog(nullptr, nullptr, 120, false);
    CExportResizeGroupDlg& resize = *dialog.ResizeGroup();
    struct Case {
        int typed, stored;
    };
    // Resolutions are held between 1 and 999. The last case leaves 300 in place, and the change to
    // inches below relies on that value.
    for (const Case c : {Case{0, 1}, Case{1200, 999}, Case{300, 300}}) {
        resize.TypeResolution(c.typed);
        EXPECT_EQ(dialog.CurrentPreset().Resize.Resolution, c.stored) << c.typed;
    }
    resize.TypeWidth(20000);
    EXPECT_EQ(dialog.CurrentPreset().Resize.Width, 15000);
    resize.TypeWidth(800);
    // The width is carried over into the new unit: 800 pixels at 300 per inch are 2.667 inches.
    resize.ChooseUnit(1);
    EXPECT_NEAR(dialog.CurrentPreset().Resize.Width, 800.0 / 300.0, 1e-9);
    // Inches to centimetres keeps the typed size, not a size rounded to whole pixels first.
    resize.TypeResolution(72);
    // At 72 per inch 3.33 inches are 239.76 pixels. Rounding to 240 on the way would give 8.467 cm
    // instead of 8.458, far outside the tolerance of 0.0001.
    resize.TypeWidth(3.33);
    resize.ChooseUnit(2);
    EXPECT_NEAR(dialog.CurrentPreset().Resize.Width, 3.33 * 2.54, 1e-4);
    resize.ChooseUnit(1);
    EXPECT_NEAR(dialog.CurrentPreset().Resize.Width, 3.33, 1e-4);
    EXPECT_TRUE(dialog.SaveModified()) << "the group told the dialog";

    dialog.CurrentPreset().Rename.UseTemplateToRenameFiles = 1;
    // The flag was changed directly in the preset, past the controls, so the group has to be
    // brought up to date before its command is used.
    dialog.RenameGroup()->UpdateControls();
    dialog.RenameGroup()->InsertNumberSigns();
    // One sign more than the count has digits: 120 files give four signs, and the 99 files below
    // give three.
    EXPECT_EQ(dialog.CurrentPreset().Rename.Template, u"####");
    CExportDlg fewer(nullptr, nullptr, 99, false);
    fewer.CurrentPreset().Rename.UseTemplateToRenameFiles = 1;
    fewer.RenameGroup()->UpdateControls();
    fewer.RenameGroup()->InsertNumberSigns();
    EXPECT_EQ(fewer.CurrentPreset().Rename.Template, u"###");
}

TEST_F(ExportDialogTest, TheRenameMenuInsertsMetadataFieldsAndTakesTheSequenceOptions)
{
    CExportDlg dialog(nullptr, nullptr, 3, false);
    CExportRenameGroupDlg& rename = *dialog.RenameGroup();
    // The dialog was built without a data manager, so the hook is empty at first. The test puts in
    // its own to stand for the user's choice.
    EXPECT_FALSE(rename.pickFields) << "no fields to pick without a data manager";
    dialog.CurrentPreset().Rename.UseTemplateToRenameFiles = 1;
    dialog.CurrentPreset().Rename.Template = u"trip_";
    rename.UpdateControls();
    rename.pickFields = [](QWidget*) { return std::optional<std::u16string>(u"<File:Name>"); };
    rename.InsertMetadataFields();
    EXPECT_EQ(dialog.CurrentPreset().Rename.Template, u"trip_<File:Name>");
    // An empty optional means that the choice was cancelled, as distinct from picking an empty
    // text.
    rename.pickFields = [](QWidget*) { return std::optional<std::u16string>(); };
    rename.InsertMetadataFields();
    EXPECT_EQ(dialog.CurrentPreset().Rename.Template, u"trip_<File:Name>") << "a cancelled pick changes nothing";

    // The hook receives the preset's present values by reference, 0 and 1 by default, and returns
    // true to accept what it has put in their place.
    rename.askSequence = [](int& start, int& numbers) {
        EXPECT_EQ(start, 0);
        EXPECT_EQ(numbers, 1);
        start = 7;
        numbers = 0;
        return true;
    };
    rename.ChooseSequenceOptions();
    EXPECT_EQ(dialog.CurrentPreset().Rename.NumberToStartRenaming, 7);
    EXPECT_EQ(dialog.CurrentPreset().Rename.UseNumbersToReplaceNumberSign, 0);
    // The start number is altered before false is returned. The 99 must be thrown away, so the
    // preset may only be updated after the hook has accepted.
    rename.askSequence = [](int& start, int&) {
        start = 99;
        return false;
    };
    rename.ChooseSequenceOptions();
    EXPECT_EQ(dialog.CurrentPreset().Rename.NumberToStartRenaming, 7) << "a cancelled dialog changes nothing";
}

TEST_F(ExportJobTest, MetadataFieldsOfTheTemplateAreFilledInForEachFile)
{
    orquil::test::TestCatalogVolume volume(Folder());
    CDataManager& data = volume.Manager();
    const DirEntryRefCountPtr folder = CataloguePictures(data);
    ASSERT_FALSE(folder.IsNull());
    ASSERT_TRUE(WriteImage(Pictures() / "harbour.jpg", kJpg, 8, 8));
    const DirEntryRefCountPtr entry = data.GetDirEntryFromPath((Pictures() / "harbour.jpg").u16string(), folder);
    ASSERT_FALSE(entry.IsNull());
    // The expected text comes from the same expansion the program offers, so no fixed spelling is
    // needed. The check that follows makes sure the field was really replaced.
    const std::u16string filled = ExpandEntryMetadata(u"<File:Name>", entry, nullptr);
    ASSERT_NE(filled, u"<File:Name>");
    ExportFormatEntry e;
    e.Rename.UseTemplateToRenameFiles = 1;
    e.Rename.Template = u"x_<File:Name>";
    e.OutputFormat.Format = kJpg;
    ExportJob job;
    // The field's value passes through the replacement of characters not allowed in file names
    // before it joins the name. The job has no file list, because everything needed is passed in
    // the call.
    EXPECT_EQ(job.MakeOutputName(u"harbour.jpg", 0, e, false, entry),
              u"x_" + ReplaceInvalidNameCharacters(filled) + u".jpg");
}

TEST_F(ExportDialogTest, OutputFolderNamesAreChecked)
{
    Store(u"One", 1);
    CExportDlg dialog(nullptr, nullptr, 1, false);
    // The preset must be ticked, or OnOK would refuse for lack of anything to run and the folder
    // would not be what is tested.
    dialog.PresetList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    struct Case {
        std::u16string folder;
        bool accepted;
    };
    // A drive root and a rooted path are accepted. An asterisk or a vertical bar within a folder
    // name makes OnOK return false.
    const Case cases[] = {{u"D:\\", true}, {u"/photos/out", true}, {u"/photos/o*ut", false}, {u"/photos/a|b", false}};
    for (const Case& c : cases) {
        ExportFormatEntry& e = dialog.CurrentPreset();
        e.OutputFolder.DestinationSameAsSource = 0;
        e.OutputFolder.OutputFolder = c.folder;
        EXPECT_EQ(dialog.OnOK(), c.accepted) << orquil::text::Utf16ToUtf8(c.folder);
    }
}

} // namespace

namespace {

/// Stores raw bytes as a value of the key.
void StoreRaw(const std::u16string& key, const char16_t* name, DWORD type, const void* data, DWORD size)
{
    // This call opens the key or creates it when it is missing, so values can also be placed below
    // a subkey that nobody has made yet.
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // The size counts bytes, and for text it includes the terminating zero. The type is stored as
    // given and is not checked against the data.
    RegSetValueExW(handle, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(handle);
}

class ExportRegistryTest : public batchtest::BatchFileTest {};

// Each kind of damage sits beside the others in one key, since the store must cope with them
// together: a number, raw bytes, text that is not a whole preset and an unreadable last-used list.
TEST_F(ExportRegistryTest, DamagedValuesGiveDefaults)
{
    const std::u16string key = exportpresets::ExportKey();
    const DWORD one = 1;
    StoreRaw(key, u"Tester Enabled", REG_DWORD, &one, sizeof one);
    StoreRaw(key, u"NotText", REG_BINARY, "\x01\x02", 2);
    const std::u16string garbage = u"<command><name>Export<";
    // Each UTF-16 unit takes two bytes, and one more unit is counted for the terminator.
    StoreRaw(key, u"Garbage", REG_SZ, garbage.c_str(), static_cast<DWORD>((garbage.size() + 1) * 2));
    StoreRaw(key + u"\\ExportDlgSettings", u"LastUsed", REG_SZ, u"\xFFFF\xFFFE", 6);

    EXPECT_TRUE(exportpresets::IsExportTesterEnabled());
    const auto names = exportpresets::StoredNames();
    // Only text values count as presets. "Garbage" is listed although it cannot be parsed, because
    // listing the names does not read the contents.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Garbage"})) << "numbers and bytes are no presets";
    ExportFormatEntry entry;
    // A value other than the default is set first, so the 1 found afterwards proves that a failed
    // read resets the entry.
    entry.Resize.Mode = 3;
    EXPECT_FALSE(exportpresets::ReadPreset(u"Garbage", entry));
    EXPECT_EQ(entry.Resize.Mode, 1) << "the defaults";
    EXPECT_TRUE(exportpresets::ReadLastUsed().empty());
    // With no usable last-used list there is nothing ticked to return, so the default preset is
    // supplied in its place.
    const auto checked = exportpresets::GetCheckedPresets();
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].first, exportpresets::DefaultPresetName());
}

} // namespace
