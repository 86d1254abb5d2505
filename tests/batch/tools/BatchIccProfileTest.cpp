// The batch colour profile tool over real files and profiles made with Little CMS: the pixels
// converted, the destination profile embedded, output names, existing outputs and failures.

#include "batch/tools/BatchFileHelpers.h"
#include "batch/tools/CBatchIccProfile.h"
#include "imageio/Image.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/batch/tools/ToolTestSupport.h"
#include "tests/core/utilities3/ColorTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using batchtest::kPng;

/// The embed step cannot read the destination profile for one call: the profile file is away
/// while that file is written, as when another program replaces it.
class ProfileAwayForOneFile : public CBatchIccProfile {
public:
    using CBatchIccProfile::CBatchIccProfile;
    // Zero-based number of the ReadProfileItem call that finds the file gone. The default -1
    // matches no call, because counting starts at 0.
    int awayAtCall = -1;

protected:
    // Moves the real file aside and calls the base method, so the tool meets a genuine read
    // failure and not a made-up result.
    CFileMetadataItem* ReadProfileItem(const std::u16string& path) const override
    {
        // The comparison uses the count before this call is added: with awayAtCall at 1 the first
        // call passes, the second is disturbed, and the third passes again.
        if (m_calls++ != awayAtCall)
            return CBatchIccProfile::ReadProfileItem(path);
        const std::filesystem::path file(path);
        const std::filesystem::path away = file.string() + ".away";
        std::filesystem::rename(file, away);
        CFileMetadataItem* item = CBatchIccProfile::ReadProfileItem(path);
        // The file has to be back before returning, since the files converted after this one need
        // the same profile.
        std::filesystem::rename(away, file);
        return item;
    }

private:
    // Mutable because the overridden method is const and still has to count its calls.
    mutable int m_calls = 0;
};

// Gives a test two profile files and a tool set to convert from the first to the second. Pictures
// made by AddRed and AddPicture are appended to entries, so the index passed to ConvertFile is the
// order in which a test added them.
class BatchIccProfileTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        BatchFileTest::SetUp();
        srgb = Folder() / "srgb.icc";
        adobe = Folder() / "adobe.icc";
        ASSERT_TRUE(orquil::test::WriteSRGBProfile(srgb));
        ASSERT_TRUE(orquil::test::WriteRgbProfile(adobe, orquil::test::kAdobeRGB));
        tool = std::make_unique<CBatchIccProfile>(&host, &changed, &added, &removed, u"help.chm");
        // The tool gets the address of the table, so pictures a test adds after SetUp are still
        // seen by it.
        tool->SetEntries(&entries);
        tool->sourceProfile = srgb.u16string();
        // With 0 the conversion starts from sourceProfile; with 1 it starts from the profile
        // inside the picture.
        tool->readImageProfile = 0;
        tool->destinationProfile = adobe.u16string();
    }

    /// A PNG of pure red.
    std::filesystem::path AddRed(const char* name)
    {
        std::vector<BYTE> red(8 * 6 * 3, 0);
        // Pixels are stored blue, green, red, so index 2 and each third byte after it is a red
        // value: 2, 5, 8 and so on up to 143.
        for (std::size_t i = 2; i < red.size(); i += 3)
            red[i] = 255;
        return AddPicture(name, 8, 6, red);
    }

    /// A PNG of the given pixels (blue, green, red, top row first).
    std::filesystem::path AddPicture(const char* name, int width, int height, const std::vector<BYTE>& bgr)
    {
        const auto path = Folder() / name;
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        // Copied row by row because the input is packed, while DIB scan lines are padded to a
        // multiple of four bytes. Row y starts at y * width * 3 in the input, for example at 144
        // for row 1 of a picture 48 wide.
        for (int y = 0; y < height; ++y)
            std::copy_n(bgr.begin() + static_cast<std::ptrdiff_t>(y) * width * 3, width * 3, dib->GetScanLine(y));
        std::unique_ptr<std::uint8_t[]> params(LoadDefaultEncodeParams(kPng));
        ImageEncoder encoder;
        EXPECT_EQ(encoder.Start(kPng, path.u16string().c_str(), ImageEncoder::ExistingPages::Replace), 0);
        // The record refers to the bitmap's header and bits, so dib has to stay alive until the
        // page is encoded.
        EncodeImageRecord record{};
        record.header = dib->GetHeader();
        record.bits = dib->GetBits();
        record.pixelFormat = static_cast<std::uint32_t>(dib->GetPixelFormat());
        EXPECT_EQ(encoder.EncodePage(0, 1, &record, params.get(), nullptr, nullptr), 0);
        EXPECT_EQ(encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr), 0);
        entries.Add(Entry(path));
        return path;
    }

    /// The profile embedded in a picture, empty when it carries none.
    std::vector<char> EmbeddedProfile(const std::filesystem::path& path)
    {
        // An unreadable picture, one without a profile and a failed save give the same empty
        // result, so comparing it with a real profile's bytes fails in these cases too. The
        // profile goes through embedded.icc in the test folder, which the next call reuses.
        Image image(path.u16string().c_str(), 0);
        if (image.ReadAllPageInfo() != 0 || !image.HasColorProfile())
            return {};
        const auto saved = Folder() / "embedded.icc";
        if (!image.SaveColorProfile(saved.u16string().c_str()))
            return {};
        return Bytes(saved);
    }

    // Reads a whole file in binary mode. A file that cannot be opened gives an empty vector,
    // because the stream iterator is at its end from the start.
    static std::vector<char> Bytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path srgb, adobe;
    // The host and the tables are declared before the tool, which is given pointers to them.
    // Members are destroyed in reverse order, so the tool goes first.
    batchtest::QuietToolHost host;
    CDirRefTable entries, changed, added, removed;
    std::unique_ptr<CBatchIccProfile> tool;
};

TEST_F(BatchIccProfileTest, ConvertsThePixelsAndEmbedsTheDestinationProfile)
{
    const auto source = AddRed("photo.png");
    const auto before = Bytes(source);
    // The error list is checked before its first line is taken, since indexing an empty list is
    // undefined and a failure might leave no line.
    ASSERT_TRUE(tool->ConvertFile(0)) << (tool->GetErrorList().empty() ? std::string()
                                                                       : batchfiles::Utf8(tool->GetErrorList()[0]));
    // The suffix is read from the string table, so the expected name follows the loaded language.
    const std::u16string expectedName = u"photo_" + orquil::lang::LoadString(4289) + u".png";
    const auto output = Folder() / std::filesystem::path(expectedName);
    ASSERT_TRUE(std::filesystem::exists(output));
    EXPECT_EQ(Bytes(source), before) << "the source is left as it was";
    EXPECT_EQ(added.GetCount(), 1);

    Image image(output.u16string().c_str(), 0);
    ASSERT_EQ(image.ReadAllPageInfo(), 0);
    ASSERT_TRUE(image.Decode(WholePageRequest()));
    const CDIBPtr pixels = image.GetPageBestDIB(0);
    ASSERT_TRUE(pixels.IsValid());
    BYTE bgr[3] = {};
    // The picture has one colour throughout, so a single pixel inside its 8 by 6 area stands for
    // the rest.
    pixels->GetPixel(bgr, 3, 3);
    // sRGB red lies inside Adobe RGB: a weaker red, no green or blue to speak of.
    EXPECT_GT(bgr[2], 200);
    EXPECT_LT(bgr[2], 240);
    EXPECT_LT(bgr[1], 20);
    EXPECT_LT(bgr[0], 20);
    ASSERT_TRUE(image.HasColorProfile());
    const auto embedded = Folder() / "embedded.icc";
    ASSERT_TRUE(image.SaveColorProfile(embedded.u16string().c_str()));
    // Compared byte for byte: the profile goes into the picture exactly as it is in its file.
    EXPECT_EQ(Bytes(embedded), Bytes(adobe));
}

TEST_F(BatchIccProfileTest, TheConvertedPixelsAgreeWithTificc)
{
    const int width = 48, height = 20;
    const std::vector<BYTE> rows = orquil::test::TestRows(width, height);
    const std::vector<BYTE> expected = orquil::test::TificcOracle(Folder(), srgb, adobe, rows, width, height);
    // An empty result means there is nothing to compare with, so the test is skipped and not
    // failed.
    if (expected.empty())
        GTEST_SKIP() << "tificc (liblcms2-utils) is not installed";
    AddPicture("spread.png", width, height, rows);
    // Set outright so that the comparison does not depend on the tool's default intent.
    tool->intent = CBatchIccProfile::RELATIVE_COLORIMETRIC;
    ASSERT_TRUE(tool->ConvertFile(0));
    const auto output = Folder() / std::filesystem::path(u"spread_" + orquil::lang::LoadString(4289) + u".png");

    Image image(output.u16string().c_str(), 0);
    ASSERT_EQ(image.ReadAllPageInfo(), 0);
    ASSERT_TRUE(image.Decode(WholePageRequest()));
    const CDIBPtr pixels = image.GetPageBestDIB(0);
    ASSERT_TRUE(pixels.IsValid());
    // The size must match before the loop runs, because the loop takes its bounds and its index
    // into expected from width and height.
    ASSERT_EQ(pixels->GetWidth(), width);
    ASSERT_EQ(pixels->GetHeight(), height);
    // Keeps the largest channel difference of the picture, so one check at the end covers 48 * 20
    // * 3 = 2880 values.
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            BYTE bgr[3] = {};
            // GetPixel counts rows from the top, the scan lines written above from the bottom.
            pixels->GetPixel(bgr, x, height - 1 - y);
            // Expected pixels are packed: column 2 of row 1 starts at (1 * 48 + 2) * 3 = 150.
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(bgr[c]) - int(expected[(std::size_t(y) * width + x) * 3 + c])));
        }
    }
    // One level of difference leaves room for rounding: where 128 is expected, 127 and 129 pass as
    // well.
    EXPECT_LE(worst, 1);
}

TEST_F(BatchIccProfileTest, ThePictureOwnProfileIsTheSourceWhenAsked)
{
    AddRed("photo.png");
    ASSERT_TRUE(tool->ConvertFile(0));
    const std::u16string suffix = orquil::lang::LoadString(4289);
    const auto converted = Folder() / std::filesystem::path(u"photo_" + suffix + u".png");
    // Back from the embedded wide profile into sRGB; the chosen source profile is not there.
    CDirRefTable again;
    // A table of its own, so that entry 0 of the second tool is the converted picture and not the
    // original.
    again.Add(Entry(converted));
    CBatchIccProfile back(&host, &changed, &added, &removed, u"help.chm");
    back.SetEntries(&again);
    back.readImageProfile = 1;
    // A conversion that relied on this file would have nothing to read, so success shows that the
    // embedded profile was used.
    back.sourceProfile = (Folder() / "gone.icc").u16string();
    back.destinationProfile = srgb.u16string();
    ASSERT_TRUE(back.ConvertFile(0));
    // The second run adds its suffix to a name that already ends in one, hence the suffix twice.
    Image image((Folder() / std::filesystem::path(u"photo_" + suffix + u"_" + suffix + u".png")).u16string().c_str(),
                0);
    ASSERT_EQ(image.ReadAllPageInfo(), 0);
    ASSERT_TRUE(image.Decode(WholePageRequest()));
    BYTE bgr[3] = {};
    image.GetPageBestDIB(0)->GetPixel(bgr, 2, 2);
    // Were the embedded profile ignored and the pixels taken as sRGB, red would stay at the weaker
    // value of the first conversion, below 240. The margin of about ten levels is for rounding in
    // two 8-bit conversions.
    EXPECT_GT(bgr[2], 245) << "the round trip gives the red back";
    EXPECT_LT(bgr[1], 12);
}

TEST_F(BatchIccProfileTest, OutputNamesAndExistingOutputs)
{
    tool->output = CBatchIccProfile::BESIDE_SOURCE;
    const std::u16string suffix = orquil::lang::LoadString(4289);
    // The name is worked out from the path text; no such folder is made for this test.
    EXPECT_EQ(tool->MakeOutputName(u"/pics/photo.tif"), u"/pics/photo_" + suffix + u".tif");
    tool->output = CBatchIccProfile::REPLACE_SOURCE;
    EXPECT_EQ(tool->MakeOutputName(u"/pics/photo.tif"), u"/pics/photo.tif");

    tool->output = CBatchIccProfile::BESIDE_SOURCE;
    AddRed("a.png");
    const auto first = Folder() / std::filesystem::path(u"a_" + suffix + u".png");
    const auto second = Folder() / std::filesystem::path(u"a_" + suffix + u"_2.png");
    // Both the plain output name and its first numbered alternative are taken, so a free name has
    // to be searched for beyond _2.
    std::ofstream(first) << "old";
    std::ofstream(second) << "old";
    tool->overwrite = CBatchIccProfile::SKIP;
    // A skipped file counts as not converted and gets a line in the error list, while the existing
    // output keeps its content.
    EXPECT_FALSE(tool->ConvertFile(0));
    EXPECT_EQ(Bytes(first), std::vector<char>({'o', 'l', 'd'}));
    ASSERT_EQ(tool->GetErrorList().size(), 1u);
    tool->overwrite = CBatchIccProfile::NEW_NAME;
    EXPECT_TRUE(tool->ConvertFile(0));
    EXPECT_TRUE(std::filesystem::exists(Folder() / std::filesystem::path(u"a_" + suffix + u"_3.png")));
    EXPECT_EQ(Bytes(second), std::vector<char>({'o', 'l', 'd'}));
}

TEST_F(BatchIccProfileTest, FailuresLeaveTheFilesAndSayWhy)
{
    const auto good = AddRed("a.png");
    const auto before = Bytes(good);
    // Replacing makes the source itself the file at risk, so its bytes are compared after the
    // failed runs.
    tool->output = CBatchIccProfile::REPLACE_SOURCE;
    tool->destinationProfile = (Folder() / "missing.icc").u16string();
    EXPECT_FALSE(tool->ConvertFile(0));
    EXPECT_EQ(Bytes(good), before);
    ASSERT_EQ(tool->GetErrorList().size(), 1u);

    // A profile file that Little CMS cannot read.
    const auto broken = Folder() / "broken.icc";
    std::ofstream(broken) << "not a profile";
    tool->destinationProfile = broken.u16string();
    EXPECT_FALSE(tool->ConvertFile(0));
    EXPECT_EQ(Bytes(good), before);
    // The error list is not cleared between calls to ConvertFile: it grows from 1 to 2 here and to
    // 3 after the damaged picture.
    EXPECT_EQ(tool->GetErrorList().size(), 2u);

    const auto cut = Folder() / "cut.png";
    // Six bytes, which is less than the eight-byte signature a PNG file starts with.
    std::ofstream(cut) << "\x89PNG\r\n";
    entries.Add(Entry(cut));
    // A readable destination is set again, so that the next failure comes from the picture and not
    // from the profile.
    tool->destinationProfile = adobe.u16string();
    EXPECT_FALSE(tool->ConvertFile(1));
    EXPECT_EQ(tool->GetErrorList().size(), 3u);
    EXPECT_TRUE(Leftovers(Folder()).empty()) << "no temporary left";
}

TEST_F(BatchIccProfileTest, AFileWhoseProfileCannotBeEmbeddedIsLeftAsItWasAndTheRunGoesOn)
{
    // Hides the fixture's tool of the same name and shares its host and tables. It has had no
    // SetUp, so the profiles are set again here.
    ProfileAwayForOneFile tool(&host, &changed, &added, &removed, u"help.chm");
    tool.SetEntries(&entries);
    tool.sourceProfile = srgb.u16string();
    tool.readImageProfile = 0;
    tool.destinationProfile = adobe.u16string();
    tool.output = CBatchIccProfile::REPLACE_SOURCE;
    // Calls count from 0, so this one belongs to b.png, the second entry. The files before and
    // after it show that the failure stays with that file.
    tool.awayAtCall = 1;
    const std::filesystem::path files[] = {AddRed("a.png"), AddRed("b.png"), AddRed("c.png")};
    const auto before = Bytes(files[1]);

    // As the progress page runs it: every entry in turn, whatever the one before gave.
    std::vector<bool> written;
    for (int i = 0; i < entries.GetCount(); ++i)
        written.push_back(tool.ConvertFile(i));
    EXPECT_EQ(written, std::vector<bool>({true, false, true}));

    EXPECT_EQ(Bytes(files[1]), before) << "no converted pixels under the old tag";
    // One line in the whole list: the file name, a separator and the message. The two converted
    // files add none.
    EXPECT_EQ(tool.GetErrorList(), std::vector<std::u16string>({u"b.png : " + orquil::lang::LoadString(4299)}));
    EXPECT_EQ(EmbeddedProfile(files[0]), Bytes(adobe));
    EXPECT_EQ(EmbeddedProfile(files[2]), Bytes(adobe));
    EXPECT_TRUE(Leftovers(Folder()).empty()) << "no temporary left";
}

TEST_F(BatchIccProfileTest, SettingsRoundTripAndTheInputProfileWins)
{
    // Nothing has been saved under this key yet, so loading puts defaults over what SetUp chose:
    // readImageProfile goes from 0 to 1, and the output folder is taken from the second argument.
    tool->LoadSettings(u"Software\\ZEL Systems\\Orquil Vantor\\70", u"/pics", &entries);
    EXPECT_EQ(tool->readImageProfile, 1);
    EXPECT_EQ(tool->output, CBatchIccProfile::BESIDE_SOURCE);
    EXPECT_EQ(tool->outputFolder, u"/pics");
    tool->intent = CBatchIccProfile::SATURATION;
    tool->destinationProfile = adobe.u16string();
    // Takes no key and writes to the one given to LoadSettings, so a load has to come first.
    tool->SaveSettings();
    CBatchIccProfile other(&host, &changed, &added, &removed, u"help.chm");
    other.LoadSettings(u"Software\\ZEL Systems\\Orquil Vantor\\70", u"/pics", &entries);
    EXPECT_EQ(other.intent, CBatchIccProfile::SATURATION);
    EXPECT_EQ(other.destinationProfile, adobe.u16string());
    // Set before the second load, which would otherwise bring back the stored destination. The
    // given profile ends up in destinationProfile, not in sourceProfile.
    other.SetInputProfile(srgb.u16string());
    other.LoadSettings(u"Software\\ZEL Systems\\Orquil Vantor\\70", u"/pics", &entries);
    EXPECT_EQ(other.destinationProfile, srgb.u16string());
}

} // namespace
