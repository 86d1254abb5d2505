// The image size of an entry: a RAW picture is turned only when its decoder says it lies a
// quarter turn; a decoder that does not answer (the RAW plug-in, which reports upright sizes)
// keeps width and height as they are.

#include "FakeEntryServices.h"
#include "imageio/Image.h"
#include "imaging/CDIBFactory.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

// Runs one 640 by 480 picture through the possible decoder answers. At 90 and 270 degrees a RAW
// file becomes 480 by 640 with swapped 1; at 0 or 180, or without an answer, it keeps 640 by 480.
TEST(EntryImageSize, RawPicturesTurnOnlyOnAQuarterTurnAnswer)
{
    ScopedTempDir dir;
    // The files hold a single letter and no picture, so the sizes come from the fake format host.
    WriteFile(dir.path() / "IMG_1.CR2", "x");
    WriteFile(dir.path() / "a.jpg", "x");
    const struct {
        const char* name;
        bool known;
        int angle;
        std::int32_t width, height;
        int swapped;
    } cases[] = {
        {"IMG_1.CR2", false, 0, 640, 480, 0}, // no answer: already upright
        {"IMG_1.CR2", true, 0, 640, 480, 0},  {"IMG_1.CR2", true, 180, 640, 480, 0},
        {"IMG_1.CR2", true, 90, 480, 640, 1}, {"IMG_1.CR2", true, 270, 480, 640, 1},
        {"a.jpg", true, 90, 640, 480, 0}, // only RAW files are turned
    };
    for (const auto& c : cases) {
        // A new manager for each case keeps an entry made under one angle from being reused for
        // the next.
        FakeDataManager manager;
        manager.formatHost.rawOrientationKnown = c.known;
        manager.formatHost.rawOrientation = c.angle;
        DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
        DirEntryRefCountPtr entry = manager.Child(folder, orquil::text::Utf8ToUtf16(c.name));
        std::int32_t width = 0, height = 0;
        // Neither expected value is -1, so the check fails if GetImageSize leaves the flag unset.
        int swapped = -1;
        entry->GetImageSize(width, height, swapped);
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.angle));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(swapped, c.swapped);
    }
}

// Compares the entry's size with what the real RAW plug-in reports for the same file, and skips
// when the sample is not present.
TEST(EntryImageSize, RawFixtureMatchesTheRawPlugInsUprightSize)
{
    const std::filesystem::path fixtures = FixturesDir();
    if (fixtures.empty() || !std::filesystem::exists(fixtures / "camera-metadata" / "Nikon.nef"))
        GTEST_SKIP() << "sample files are not present";
    ScopedTempDir program;
    // The plug-in is copied into a PlugIns folder below a temporary program folder, which is then
    // given to the manager as the place to scan.
    std::filesystem::create_directories(program.path() / "PlugIns");
    std::filesystem::copy_file(ID_DCRAW_PLUGIN_PATH, program.path() / "PlugIns" / "ID_DCRaw.qxm");
    ScopedTempDir photos;
    std::filesystem::copy_file(fixtures / "camera-metadata" / "Nikon.nef", photos.path() / "Nikon.nef");

    CDIBFactory::CreateInstance();
    PlugInManagerStartup startup;
    startup.productTitle = u"Orquil Vantor 7";
    startup.programFolder = U16(program.path());
    ThePlugInManager().Init(startup);
    ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER);

    const std::u16string path = U16(photos.path() / "Nikon.nef");
    Image image(path.c_str(), 0);
    ASSERT_EQ(image.Open(), 0);
    // The native size is read while the image is open and serves as the expected size of the
    // entry.
    const int nativeWidth = image.GetNativeWidth(0);
    const int nativeHeight = image.GetNativeHeight(0);
    int angle = 0;
    EXPECT_FALSE(image.QueryOrientation(&angle, nullptr)) << "the RAW plug-in has no orientation query";
    image.Close();

    FakeDataManager manager;
    // From here the fake manager uses the plug-ins loaded above instead of its scripted answers.
    manager.useProgramPlugIns = true;
    DirEntryRefCountPtr folder = manager.Folder(U16(photos.path()));
    DirEntryRefCountPtr entry = manager.Child(folder, u"Nikon.nef");
    ASSERT_TRUE(entry->IsRAW());
    std::int32_t width = 0, height = 0;
    int swapped = -1;
    entry->GetImageSize(width, height, swapped);
    // Two sizes of zero would also be equal, so a real width is required first.
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, nativeWidth);
    EXPECT_EQ(height, nativeHeight);
    EXPECT_EQ(swapped, 0);
    // The plug-in manager is shared by the whole process, so it is shut down here, while the
    // folder holding its plug-in still exists.
    ThePlugInManager().Shutdown();
}

} // namespace
} // namespace orquil::test
