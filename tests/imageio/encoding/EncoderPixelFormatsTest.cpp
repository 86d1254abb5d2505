/*
 * Checks the pixel format list and the combo box filled from it, then the three helpers that put
 * colour space, resolution and orientation fields into an EXIF table. Each helper looks at a
 * source table first and adds its fields only if the source and the flags allow it. The fields go
 * into the table handed in or, when that is null, into a new one that the caller owns. Null means
 * that nothing was made.
 */
#include "imageio/encoding/EncoderPixelFormats.h"
#include "imageio/EncodeParams.h"
#include "imageio/SaveExifOverrides.h"
#include "plugins/IE_PlugIn.h"
#include "tests/support/TestApplication.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

namespace encoder_pixel_formats_test {

// Reduces the entries to plain pairs, which gtest can compare and print, so one check covers a
// whole list with its order.
std::vector<std::pair<int, int>> Pairs(const std::vector<PixelFormatEntry>& entries)
{
    std::vector<std::pair<int, int>> out;
    for (const PixelFormatEntry& e : entries)
        out.push_back({e.stringId, e.data});
    return out;
}

TEST(EncoderPixelFormats, EntriesInGroupOrder)
{
    struct Case {
        std::vector<std::uint32_t> ids;
        std::vector<std::pair<int, int>> entries;
    };
    // The output order does not follow the input: ids 40, 72 come out as 72, then 40. The -1 entry
    // comes first even when there are no ids.
    const Case cases[] = {
        {{40, 72}, {{10991, -1}, {10984, 72}, {10987, 40}}},
        {{296, 40}, {{10991, -1}, {10987, 40}}}, // an unknown id adds nothing
        {{48, 37, 136, 129, 80, 65, 68, 132}, {{10991, -1}, {10990, 80}, {10980, 65}, {10982, 68}, {10985, 136},
                                               {10981, 129}, {10983, 132}, {10989, 48}, {10986, 37}}},
        {{}, {{10991, -1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pairs(PixelFormatEntries(c.ids.data(), static_cast<int>(c.ids.size()))), c.entries);
    // With a null pointer the count of 5 has to be ignored.
    EXPECT_EQ(Pairs(PixelFormatEntries(nullptr, 5)), (std::vector<std::pair<int, int>>{{10991, -1}}));
    // Only the first element is 40 and the rest are zero, so the two entries expected are the -1
    // one and the one for 40.
    const std::uint32_t many[40] = {40};
    EXPECT_EQ(PixelFormatEntries(many, 40).size(), 2u) << "at most 30 ids are read";

    // Qt needs an application object before the first widget is made.
    orquil::test::EnsureApplication();
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    EXPECT_FALSE(FillPixelFormatCombo(nullptr, nullptr, 0, &combo));
    EXPECT_EQ(combo.count(), 1) << "untouched without an encoder";
    IE_PlugIn unloaded;
    // The old item must be gone: the count is still 1, but row 0 now carries -1.
    EXPECT_TRUE(FillPixelFormatCombo(&unloaded, nullptr, 0, &combo));
    ASSERT_EQ(combo.count(), 1) << "an unusable encoder leaves the automatic choice alone";
    EXPECT_EQ(combo.itemData(0).toInt(), -1);
}

// Builds a table by chained calls. Since items go in through InsertSorted, the order of the calls
// does not matter.
struct ExifTable {
    std::unique_ptr<ExifMetadata> table = std::make_unique<ExifMetadata>();
    ExifTable& With(std::uint16_t tag, std::uint16_t value)
    {
        table->InsertSorted(MakeExifShort(tag, value));
        return *this;
    }
};

// Gives -1 for a missing tag, which no 16-bit unsigned value can equal.
std::int32_t ShortOf(const ExifMetadata& table, std::uint16_t tag)
{
    std::int32_t value = -1;
    if (const ExifMetadataItem* item = table.FindItem(tag))
        Exif::GetInt(*item, &value);
    return value;
}

TEST(EncoderPixelFormats, ColourSpaceResolutionAndOrientationFields)
{
    ExifTable source;
    // The 2 under tag 40961 differs from both expected results, 1 and 65535, so a value merely
    // copied from the source would fail.
    source.With(274, 6).With(40961, 2);

    struct ColourCase {
        bool sRGB, flag;
        std::int32_t value; // -1: no table made
    };
    for (const ColourCase& c : {ColourCase{true, true, 1}, ColourCase{false, true, 65535}, ColourCase{true, false, -1}}) {
        std::unique_ptr<ExifMetadata> made(AddColorSpaceTags(source.table.get(), nullptr, c.sRGB, c.flag));
        if (c.value < 0) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(ShortOf(*made, 40961), c.value);
    }
    ExifTable plain;
    plain.With(271, 1);
    EXPECT_EQ(AddColorSpaceTags(plain.table.get(), nullptr, true, true), nullptr) << "no ColorSpace in the source";

    ExifMetadata given;
    given.InsertSorted(MakeExifShort(305, 1));
    // The result is the address of a local table, so unlike the tables made from null it must not
    // go into a unique_ptr.
    ASSERT_EQ(AddResolutionTags(source.table.get(), true, &given, 2, 300, 240), &given) << "the given table is filled";
    // One field was there and three are added. Tag 305 is the highest, so the new ones must land
    // in front of it.
    ASSERT_EQ(given.GetCount(), 4);
    EXPECT_EQ(given.GetAt(0)->tag, 282) << "in tag order";
    EXPECT_EQ(given.GetAt(1)->tag, 283);
    EXPECT_EQ(given.GetAt(2)->tag, 296);
    EXPECT_EQ(ShortOf(given, 296), 2);
    double x = 0;
    Exif::GetDouble(*given.FindItem(282), &x);
    EXPECT_DOUBLE_EQ(x, 300.0);
    struct ResolutionCase {
        const ExifMetadata* source;
        bool list;
        int x, y;
    };
    // Each row breaks one condition: both resolutions must be above zero, the flag must be set and
    // there must be a source.
    const ResolutionCase none[] = {{source.table.get(), true, 0, 300},
                                   {source.table.get(), true, 300, -1},
                                   {source.table.get(), false, 300, 300},
                                   {nullptr, true, 300, 300}};
    for (const ResolutionCase& c : none)
        EXPECT_EQ(AddResolutionTags(c.source, c.list, nullptr, 2, c.x, c.y), nullptr) << c.x << " " << c.y;

    // The source says 6, so the 1 comes from the helper. One of the two flags is enough; with both
    // false, as below, nothing is made.
    std::unique_ptr<ExifMetadata> upright(ResetOrientationTag(source.table.get(), nullptr, false, true));
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(ShortOf(*upright, 274), 1);
    EXPECT_EQ(ResetOrientationTag(source.table.get(), nullptr, false, false), nullptr);
    EXPECT_EQ(ResetOrientationTag(plain.table.get(), nullptr, true, true), nullptr) << "no Orientation in the source";
}

} // namespace encoder_pixel_formats_test
