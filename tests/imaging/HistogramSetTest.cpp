// The histogram set the displays draw, and the border filter's build and release order.
#include "imaging/HistogramSet.h"
#include "imaging/CBorder.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using orquil::test::ImagingTest;

class HistogramSetTest : public ImagingTest {};

CDIBPtr HistogramSetSolidRgb24(CDIBFactory& factory, int width, int height, BYTE r, BYTE g, BYTE b)
{
    // Pixels are stored blue first, so r goes to offset 2. Only the pixel bytes are written, not
    // the padding at the row end.
    CDIBPtr dib = factory.GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return dib;
}

TEST_F(HistogramSetTest, NewSetHasNoDataAndEmptyBins)
{
    HistogramSet set;
    EXPECT_FALSE(set.HasData());
    EXPECT_EQ(set.GetMaxCount(true, true, true, true), 0);
    EXPECT_EQ(set.GetActiveIndex(), 0);
    // Index -1 stands for the active record, here record 0. Indexes 3 and -2 lie outside the set
    // and give null.
    ASSERT_NE(set.GetRecord(-1), nullptr);
    EXPECT_EQ(set.GetRecord(-1)->GetBins(), 256);
    EXPECT_EQ(set.GetRecord(3), nullptr);
    EXPECT_EQ(set.GetRecord(-2), nullptr);
}

TEST_F(HistogramSetTest, ColourImageFillsAllFourArraysAndMaxima)
{
    HistogramSet set;
    // All 12 pixels share one colour, so each colour array has a single peak of 12 at its own
    // level, and a swapped channel would show.
    CDIBPtr dib = HistogramSetSolidRgb24(Factory(), 4, 3, 200, 100, 50);
    ASSERT_TRUE(set.Compute(dib));
    EXPECT_TRUE(set.HasData());
    EXPECT_FALSE(set.IsGrey());
    EXPECT_EQ(set.GetPixelCount(), 12);
    EXPECT_EQ(set.GetRedCounts()[200], 12);
    EXPECT_EQ(set.GetGreenCounts()[100], 12);
    EXPECT_EQ(set.GetBlueCounts()[50], 12);
    EXPECT_EQ(set.GetMaxCount(true, false, false, false), 12);
    // With no array chosen the maximum is 0, not an error.
    EXPECT_EQ(set.GetMaxCount(false, false, false, false), 0);
}

TEST_F(HistogramSetTest, GreyImageCountsOnlyLuminance)
{
    HistogramSet set;
    CDIBPtr grey = Factory().GetGreyDIB(5, 2);
    for (int y = 0; y < 2; ++y)
        std::memset(grey->GetScanLine(y), 77, 5);
    ASSERT_TRUE(set.Compute(grey));
    EXPECT_TRUE(set.IsGrey());
    EXPECT_EQ(set.GetLumaCounts()[77], 10);
    // The fourth flag selects luminance. With it off, the maximum runs over the three colour
    // arrays, which a grey picture leaves at zero.
    EXPECT_EQ(set.GetMaxCount(true, true, true, false), 0);
}

TEST_F(HistogramSetTest, SixteenBitChannelsReduceTo256Bins)
{
    HistogramSet set;
    CDIBPtr dib = Factory().GetDIB(2, 2, 64);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(dib->GetScanLine(y));
        for (int x = 0; x < 2; ++x) {
            row[4 * x] = 0x1234;     // red: bin 0x12
            row[4 * x + 1] = 0xFF00; // green: bin 0xFF
            row[4 * x + 2] = 0x00FF; // blue: bin 0
            // The fourth word belongs to no histogram; it is set to a value that neither red nor
            // blue expects.
            row[4 * x + 3] = 0xFFFF;
        }
    }
    ASSERT_TRUE(set.Compute(dib));
    EXPECT_EQ(set.GetRecord(-1)->GetBins(), 256);
    EXPECT_EQ(set.GetRedCounts()[0x12], 4);
    EXPECT_EQ(set.GetGreenCounts()[0xFF], 4);
    EXPECT_EQ(set.GetBlueCounts()[0], 4);
}

TEST_F(HistogramSetTest, UnreadableBufferEmptiesTheRecords)
{
    HistogramSet set;
    // The set is filled first, so that the failing call has old counts to clear: level 1 of red
    // must drop back to 0.
    ASSERT_TRUE(set.Compute(HistogramSetSolidRgb24(Factory(), 2, 2, 1, 2, 3)));
    EXPECT_FALSE(set.Compute(CDIBPtr()));
    EXPECT_FALSE(set.HasData());
    EXPECT_EQ(set.GetRedCounts()[1], 0);
    EXPECT_FALSE(set.Compute(Factory().GetDIB(3, 3, 32))); // unsupported depth
    EXPECT_FALSE(set.HasData());
}

TEST_F(HistogramSetTest, AssignCopiesAndResetKeepsValid)
{
    HistogramSet source, copy;
    ASSERT_TRUE(source.Compute(HistogramSetSolidRgb24(Factory(), 2, 1, 9, 9, 9)));
    copy.Assign(source);
    EXPECT_TRUE(copy.HasData());
    EXPECT_EQ(copy.GetLumaCounts()[9], 2);
    EXPECT_EQ(copy.GetPixelCount(), 2);
    // Reset clears the counts but leaves the record valid, so HasData stays true while the maximum
    // falls to 0. The source keeps its 2 pixels, which shows that Assign copied the counts and
    // shares nothing.
    copy.GetRecord(-1)->Reset(256);
    EXPECT_TRUE(copy.HasData());
    EXPECT_EQ(copy.GetMaxCount(true, true, true, true), 0);
    EXPECT_EQ(source.GetLumaCounts()[9], 2);
}

// A grey-level set made from counts: level -> pixels.
HistogramSet SetOfLevels(std::initializer_list<std::pair<int, int>> levels)
{
    // Both vectors start at zero, and a level listed twice adds up. The one counts array later
    // serves all four channels, so a test may query whichever it likes.
    std::vector<std::int32_t> counts(256), none(256);
    std::int64_t pixels = 0;
    for (const auto& [level, n] : levels) {
        counts[static_cast<std::size_t>(level)] += n;
        pixels += n;
    }
    HistogramSet set;
    // EXPECT is needed here because the ASSERT macros return without a value and cannot be used in
    // a function that returns a set.
    EXPECT_TRUE(set.SetFromCounts(counts.data(), counts.data(), counts.data(), counts.data(), 256, pixels, 0));
    return set;
}

TEST_F(HistogramSetTest, RangeStatistics)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, int>> levels;
        int low, high;
        std::int64_t below, inside, above;
        int mean, median;
    };
    // Mean and median cover all pixels, whatever the range. In the split case the mean is (5 + 2 *
    // 50 + 250) / 4 = 88.75, cut to 88. With an even count the median is the lower middle value,
    // 10 for two pixels at 10 and two at 20. A low above the high narrows the range to the single
    // level low: 40 to 20 finds the 3 pixels at 40 and puts the one at 60 above.
    const Case cases[] = {
        {"one level 128", {{128, 10}}, 0, 255, 0, 10, 0, 128, 128},
        {"one pixel", {{7, 1}}, 0, 255, 0, 1, 0, 7, 7},
        {"two halves", {{10, 2}, {20, 2}}, 0, 255, 0, 4, 0, 15, 10},
        {"odd count", {{10, 1}, {20, 1}, {30, 1}}, 0, 255, 0, 3, 0, 20, 20},
        {"split by the range", {{5, 1}, {50, 2}, {250, 1}}, 10, 200, 1, 2, 1, 88, 50},
        {"low above high is the level low", {{40, 3}, {60, 1}}, 40, 20, 0, 3, 1, 45, 40},
        {"range past the top", {{255, 4}}, 300, 400, 4, 0, 0, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HistogramSet set = SetOfLevels(c.levels);
        HistogramRangeStatistics stats;
        ASSERT_TRUE(set.GetRangeStatistics(HistogramSet::ChannelLuminance, c.low, c.high, stats));
        EXPECT_EQ(stats.countBelow, c.below);
        EXPECT_EQ(stats.countInside, c.inside);
        EXPECT_EQ(stats.countAbove, c.above);
        EXPECT_EQ(stats.mean, c.mean);
        EXPECT_EQ(stats.median, c.median);
        // The percentage is taken of all pixels, not only of those in the range.
        const double total = static_cast<double>(c.below + c.inside + c.above);
        EXPECT_DOUBLE_EQ(stats.percentInside, c.inside / total * 100.0);
    }
    HistogramRangeStatistics untouched;
    // The 77 is a marker: channel 4 does not exist, and the failed call must not write to the
    // result.
    untouched.mean = 77;
    EXPECT_FALSE(SetOfLevels({{1, 1}}).GetRangeStatistics(4, 0, 255, untouched));
    EXPECT_EQ(untouched.mean, 77);
    HistogramRangeStatistics empty;
    // An empty set is no failure: the call succeeds and reports zero pixels, unlike the bad
    // channel above.
    EXPECT_TRUE(HistogramSet().GetRangeStatistics(HistogramSet::ChannelFirst, 0, 255, empty));
    EXPECT_EQ(empty.countInside, 0);
}

TEST_F(HistogramSetTest, LevelForShareAndClippedShares)
{
    struct Case {
        double share;
        bool fromBottom;
        int level;
    };
    // Ten pixels in all, with running sums 1, 5, 9 and 10 from the bottom. The answer is the first
    // level whose running sum exceeds share * 10: a share of 0.5 asks for more than 5 and so
    // passes level 30 and gives 200, while from the top it passes 200 and gives 30. No sum exceeds
    // 10, so a share of 1.0 falls back to 0.
    const HistogramSet set = SetOfLevels({{0, 1}, {30, 4}, {200, 4}, {255, 1}});
    const Case cases[] = {{0.0, true, 0}, {0.1, true, 30}, {0.5, true, 200}, {0.0, false, 255},
                          {0.5, false, 30}, {1.0, true, 0}, {-1.0, true, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(set.FindLevelForShare(HistogramSet::ChannelLuminance, c.share, c.fromBottom), c.level)
            << c.share << " " << c.fromBottom;
    // A share of 0 still needs more than zero pixels, so the empty bins below 9 are passed over.
    EXPECT_EQ(SetOfLevels({{9, 2}}).FindLevelForShare(HistogramSet::ChannelSecond, 0.0, true), 9);

    double top = -1, bottom = -1;
    // One pixel in ten sits at level 255 and one at level 0, hence 0.1 for both ends. On a set
    // without data the call fails and leaves its outputs as they were.
    ASSERT_TRUE(set.GetClippedShares(top, bottom));
    EXPECT_DOUBLE_EQ(top, 0.1);
    EXPECT_DOUBLE_EQ(bottom, 0.1);
    HistogramSet none;
    top = -1;
    EXPECT_FALSE(none.GetClippedShares(top, bottom));
    EXPECT_EQ(top, -1);
}

TEST_F(HistogramSetTest, CountsSelectionAndComparison)
{
    std::vector<std::int32_t> wide(65536), narrow(1000, 1);
    // Bin 773 of 65536 folds into bin 773 / 256 = 3 when the counts are reduced to 256 bins.
    wide[256 * 3 + 5] = 6;
    HistogramSet set;
    ASSERT_TRUE(set.SetFromCounts(wide.data(), wide.data(), wide.data(), wide.data(), 65536, 6, 1));
    EXPECT_EQ(set.GetHistogram(1).luminance[3], 6);
    EXPECT_EQ(set.GetBinCount(), 256);
    // 1000 bins are refused and empty the chosen record.
    EXPECT_FALSE(set.SetFromCounts(narrow.data(), narrow.data(), narrow.data(), narrow.data(), 1000, 1000, 1));
    EXPECT_FALSE(set.GetHistogram(1).IsValid());
    EXPECT_EQ(set.GetHistogram(1).luminance[3], 0);

    // A 64-bit image folds to 256 bins that sum to the pixel count.
    CDIBPtr deep = Factory().GetDIB(3, 2, 64);
    orquil::test::FillRandom(deep, 4);
    ASSERT_TRUE(set.ComputeFromDIB(deep));
    std::int64_t sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += set.GetLumaCounts()[i];
    EXPECT_EQ(sum, 6);
    // A failed Compute empties only its record.
    ASSERT_TRUE(set.Compute(deep, 2));
    EXPECT_FALSE(set.Compute(CDIBPtr(), 2));
    EXPECT_FALSE(set.GetHistogram(2).IsValid());
    EXPECT_TRUE(set.GetHistogram(0).IsValid());
    // ComputeFromDIB takes no index; with the selection still at 0, both its success and its
    // failure show in record 0.
    EXPECT_TRUE(set.ComputeFromDIB(deep));
    EXPECT_FALSE(set.ComputeFromDIB(CDIBPtr()));
    EXPECT_FALSE(set.GetHistogram(0).IsValid());

    HistogramSet a = SetOfLevels({{4, 2}}), b = SetOfLevels({{4, 2}}), c = SetOfLevels({{5, 2}});
    b.Select(2);
    EXPECT_TRUE(a == b); // the selection is not compared
    EXPECT_FALSE(a == c);
    HistogramSet copy(c);
    EXPECT_TRUE(copy == c);
    // Clearing the computed state is enough to make the copy differ from c, so equality depends on
    // more than the picture the counts came from.
    copy.SetComputed(0, 0);
    EXPECT_FALSE(copy.IsComputed());
    EXPECT_FALSE(copy == c);
}

class BorderFilterTest : public ImagingTest {};

TEST_F(BorderFilterTest, BuildsAndReleasesInTheFixedOrder)
{
    // The activity log is kept outside the filter objects, so it is emptied first; otherwise
    // borders from earlier tests would be counted too.
    orquil::imaging::ResetBorderActivity();
    {
        std::unique_ptr<CImageFilter> filter = std::make_unique<CBorder>();
        filter.reset(); // through the base pointer: the whole object goes
    }
    const auto activity = orquil::imaging::GetBorderActivity();
    EXPECT_EQ(activity.constructed, 1);
    EXPECT_EQ(activity.destroyed, 1);
    // Parts are built top to bottom and released in reverse, after the destructor's own "~CBorder"
    // entry. C++ ties this order to the order of declaration, so moving a member of CBorder can
    // break this list. Within each cache the key goes before the image.
    const std::vector<std::string> expected = {
        "+CDropShadowCache",
        "+CEdgeCache",
        "+CBevelBlurredEdgeCache",
        "+CBevelBlurredEdgeCache",
        "+CDIBFactory reference",
        "+SmallFontDC",
        "~CBorder",
        "-SmallFontDC",
        "-CDIBFactory reference",
        "-CBevelBlurredEdgeCache key",
        "-CBevelBlurredEdgeCache image",
        "-CBevelBlurredEdgeCache key",
        "-CBevelBlurredEdgeCache image",
        "-CEdgeCache key",
        "-CEdgeCache image",
        "-CDropShadowCache key",
        "-CDropShadowCache image",
    };
    EXPECT_EQ(activity.steps, expected);
}

TEST_F(BorderFilterTest, ParamsStartWithColouredBevelAndEmptyReferences)
{
    CBorderParams params;
    EXPECT_EQ(params.ColoredBevel, 1);
    EXPECT_TRUE(params.text.empty());
    EXPECT_FALSE(params.edgeImage.IsValid());
    EXPECT_FALSE(params.texture.IsValid());
}

TEST_F(BorderFilterTest, ApplyCountsARunAndKeepsTheSize)
{
    orquil::imaging::ResetBorderActivity();
    // Every byte of the input is 100, so any other value in the output comes from the filter.
    CDIBPtr input = HistogramSetSolidRgb24(Factory(), 30, 12, 100, 100, 100);
    CDIBPtr output;
    CBorderParams params;
    params.BorderMode = 2;
    params.BevelSize = 180;
    params.BevelStrength = 20;
    params.Angle = 225;
    params.DropShadowDistance = 0.3;
    {
        // The filter is destroyed before the output is examined, so the output must stay valid
        // without it.
        CBorder border;
        border.Apply(output, input, params);
    }
    ASSERT_TRUE(output.IsValid());
    EXPECT_EQ(output->GetWidth(), 30);
    EXPECT_EQ(output->GetHeight(), 12);
    EXPECT_GE(orquil::imaging::GetBorderActivity().runs, 1);
    // The bevel's relief shows along the edge; the middle keeps the picture.
    EXPECT_NE(output->GetScanLine(11)[3 * 10], 100);
    EXPECT_EQ(output->GetScanLine(6)[3 * 15], 100);
}

} // namespace
