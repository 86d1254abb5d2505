// The export colour test: every display profile, intent and engine choice once per image, the
// printer profiles left out, the engine choice given back.

#include "batch/export/ExportColorTest.h"
#include "batch/settings/CBatchOutputOption.h"
#include "core/ColorProfiles.h"
#include "options/ColorMgtOptions.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestApplication.h"

#include <fstream>

namespace {

using batchtest::kJpg;

// The fixture fills a scratch colour folder with four profiles and makes JPEG the one format on
// offer. Both the profile folders and the format source are shared static state, so TearDown hands
// them back for the tests that follow.
class ExportColorTestTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
        CBatchOutputOption::SetFormatSource([] { return std::vector<BatchEncoderFormat>{{kJpg, "JPG", "JPEG"}}; });
        const auto colours = Folder() / "colour";
        std::filesystem::create_directories(colours);
        ASSERT_TRUE(orquil::test::WriteSRGBProfile(colours / "sRGB Color Space Profile.icm"));
        ASSERT_TRUE(orquil::test::WriteRgbProfile(colours / "AdobeRGB1998.icc", orquil::test::kAdobeRGB));
        ASSERT_TRUE(orquil::test::WriteRgbProfile(colours / "ProPhoto.icm", orquil::test::kProPhoto));
        ASSERT_TRUE(orquil::test::WriteRgbProfile(colours / "printer.icc", orquil::test::kNarrowPrinter));
        orquil::color::SetColorProfileFolders(orquil::color::ColorProfileFolders{{colours}, {}});
    }
    void TearDown() override
    {
        orquil::color::SetColorProfileFolders(std::nullopt);
        CBatchOutputOption::SetFormatSource(nullptr);
    }
};

TEST_F(ExportColorTestTest, ThreeDisplayProfilesGiveTwentyFourFilesPerImage)
{
    const auto images = Folder() / "images";
    std::filesystem::create_directories(images);
    CDirRefTable entries;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        ASSERT_TRUE(WriteImage(images / name, kJpg, 12, 8));
        entries.Add(Entry(images / name));
    }
    // This entry has a picture's name but text inside. It is handed to Run with the others and
    // must add nothing to the 48 files counted below.
    std::ofstream(images / "notes.jpg") << "no picture";
    entries.Add(Entry(images / "notes.jpg"));

    ExportColorTest test;
    // Three profiles times four intents give 12 presets. The engine is no part of a preset: Run
    // goes through them once per engine, so one image yields 12 x 2 = 24 files and the two
    // readable images 48.
    const auto presets = test.BuildPresets(u"LITTLECMSCMM");
    ASSERT_EQ(presets.size(), 12u) << "three display profiles, four intents; no printer";
    for (const auto& p : presets)
        EXPECT_EQ(p.OutputFolder.ColorSpace.find(u"printer"), std::u16string::npos);
    EXPECT_EQ(presets[1].RenderingIntent, 1);

    // Starting once from each engine value matters, because a Run that simply left its last engine
    // in the options would still pass for one of them.
    for (int kept : {0, 1}) {
        SCOPED_TRACE(kept);
        // Clearing the output folder keeps the count below to the files of this pass.
        std::filesystem::remove_all(images / "Export Color Management Test Output");
        CColorMgtOptions options(u"Software\\Tests\\ColourTest");
        options.SetEngine(kept);
        EXPECT_EQ(test.Run(entries, &options, nullptr, nullptr, false), 48);
        EXPECT_EQ(options.GetEngine(), kept) << "the engine option comes back";
        int perImage = 0;
        for (const auto& item : std::filesystem::directory_iterator(images / "Export Color Management Test Output"))
            perImage += item.path().filename().string().rfind("a_", 0) == 0 ? 1 : 0;
        EXPECT_EQ(perImage, 24);
        // The name joins source stem, profile, intent and engine. The profile shows up as "Adobe
        // RGB (1998)", not as its file name AdobeRGB1998.icc.
        EXPECT_TRUE(std::filesystem::exists(images / "Export Color Management Test Output" /
                                            "a_Adobe RGB (1998)_Perceptual_MicrosoftCMM.jpg"));
    }
}

} // namespace
