// The tone curve between two pictures written to its text file, and the display palette.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CompareToneCurve.h"
#include "imaging/ImageDifference.h"
#include "platform/base/StoreFolders.h"
#include "platform/gdi/GdiPalette.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

CDIBPtr Grey(int width, int height, const std::vector<BYTE>& values, int bits = 24)
{
    // These tests have no fixture, so the factory is created here before it is acquired.
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bits / 8; ++c)
                dib->GetScanLine(y)[(bits / 8) * x + c] = values[static_cast<std::size_t>(y * width + x)];
    return dib;
}

// A file that cannot be opened gives an empty list, so a caller comparing lines should first check
// that the file was written.
std::vector<std::string> Lines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The cast cuts off the fraction, so a sum that lands just under a whole number loses one. The
// tests therefore index the curve by Lum(v) and not by v itself.
int Lum(int v)
{
    return static_cast<int>(0.3 * v + 0.59 * v + 0.11 * v);
}

// Pixels pair up by position: the two 10s meet 30 and 50 and average 40, 20 meets 100, and 200
// meets 7. Line i of the file is the bin for luminance i of the first picture.
TEST(ToneCurve, BinsHoldTheMeanOfTheOtherPictureAndCarryOverGaps)
{
    ScopedTempDir folder;
    const auto file = folder.path() / "Curve.txt";
    const CDIBPtr a = Grey(2, 2, {10, 10, 20, 200});
    const CDIBPtr b = Grey(2, 2, {30, 50, 100, 7});
    ASSERT_EQ(MeasureToneCurveTo(a, b, nullptr, nullptr, file), 1);
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 255u);
    EXPECT_EQ(lines[0], "0");
    // Bins below the first luminance that occurs have nothing to carry over and stay 0.
    EXPECT_EQ(lines[Lum(10) - 1], "0");
    EXPECT_EQ(lines[Lum(10)], std::to_string((Lum(30) + Lum(50)) / 2));
    // Nothing in the first picture falls between 10 and 20, so the bin five further on repeats the
    // 40.
    EXPECT_EQ(lines[Lum(10) + 5], lines[Lum(10)]);
    EXPECT_EQ(lines[Lum(20)], std::to_string(Lum(100)));
    // The curve may fall: it drops from 100 to 7 because the bins are not forced to rise.
    EXPECT_EQ(lines[Lum(200)], std::to_string(Lum(7)));
    // The bins after the last luminance carry its value to the end.
    EXPECT_EQ(lines[254], lines[Lum(200)]);
}

// The refused pairs differ in height, in bit depth, or lack the second picture.
TEST(ToneCurve, UnfitPicturesAndAStoppedRunWriteNothing)
{
    ScopedTempDir folder;
    const auto file = folder.path() / "Curve.txt";
    const CDIBPtr a = Grey(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(MeasureToneCurveTo(a, Grey(2, 1, {1, 2}), nullptr, nullptr, file), 0);
    EXPECT_EQ(MeasureToneCurveTo(a, Grey(2, 2, {1, 2, 3, 4}, 8), nullptr, nullptr, file), 0);
    EXPECT_EQ(MeasureToneCurveTo(a, CDIBPtr(), nullptr, nullptr, file), 0);
    int rows = 0;
    // A lambda without captures converts to the plain function pointer the call takes, so the
    // counter travels through the data pointer. Returning 0 asks the run to stop.
    const auto stop = [](void* data, int, int) {
        ++*static_cast<int*>(data);
        return 0;
    };
    EXPECT_EQ(MeasureToneCurveTo(a, a, stop, &rows, file), 0);
    // The picture has two rows, so a single call shows that the run ended at the first refusal.
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A missing folder is not created; the run reports failure.
    EXPECT_EQ(MeasureToneCurveTo(a, a, nullptr, nullptr, folder.path() / "missing" / "Curve.txt"), 0);
}

TEST(ToneCurve, TheComparisonWindowsCurveIsTheImagingCoresFile)
{
    // One measurement serves the comparison window: its file is the one the core writes, in the
    // data folder through a safe replacement, never in whatever folder happens to be current.
    ScopedTempDir current;
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder belongs to the whole process. It is put back before the first ASSERT,
    // which could leave the test early, and before the temporary folder is removed.
    std::filesystem::current_path(current.path());
    const CDIBPtr a = Grey(2, 2, {10, 10, 20, 200});
    const CDIBPtr b = Grey(2, 2, {30, 50, 100, 7});
    const int written = CompareToneCurve(a, b, nullptr, nullptr);
    const bool strayFile = std::filesystem::exists(current.path() / "Curve.txt");
    std::filesystem::current_path(before);
    // Checked before the files are compared, as a failed run could leave an older curve in the
    // data folder to be read instead.
    ASSERT_EQ(written, 1);
    EXPECT_FALSE(strayFile);
    ScopedTempDir folder;
    ASSERT_EQ(MeasureToneCurveTo(a, b, nullptr, nullptr, folder.path() / "Curve.txt"), 1);
    EXPECT_EQ(Lines(orquil::store::DataFolder() / "Curve.txt"), Lines(folder.path() / "Curve.txt"));
}

// With no buffer, GetPaletteEntries returns the number of entries, which is how the size is read.
// An argument of 0.0 gives no palette at all.
TEST(ToneCurve, DisplayPaletteHasAtMost240Colours)
{
    HPALETTE palette = CreateDisplayPalette(1.0);
    ASSERT_NE(palette, nullptr);
    const UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
    EXPECT_GT(count, 0u);
    EXPECT_LE(count, 240u);
    DeleteObject(palette);
    EXPECT_EQ(CreateDisplayPalette(0.0), nullptr);
}

} // namespace
} // namespace orquil::test
