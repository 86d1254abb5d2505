/*
 * Checks the text form of recorded drawing strokes, the brush dabs they are painted with, and the
 * making of records by tool name. ToText writes a stroke as a point count, the points and the
 * remaining fields; FromText reads that back or refuses it. The dab tests cover the cache, which
 * hands out the same disc for the same request, and the clipping of a dab to the picture.
 */
#include "imaging/repair/DrawingInstructions.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

TEST(DrawingInstructions, AirbrushTextsRoundTripInAnyLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer this one
    // returns.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name))
            break; // where installed, the decimal comma must not reach the text
    CAirbrushInstructions stroke;
    stroke.points = {{0.1f, 0.2f}, {0.3f, 0.4f}};
    // The count comes first, then the points, two numbers with six decimals and six integers.
    EXPECT_EQ(stroke.ToText(), u"2, 0.100000,0.200000, 0.300000,0.400000, 1.000000, 0.000000, 0, 0, 0, 12, 3, 0");
    stroke.size = 0.25f;
    stroke.softness = 0.5f;
    stroke.colour = 0x123456;
    stroke.opacity = 80;
    stroke.blendMode = 2;
    stroke.mode = 5;
    stroke.parameterA = 7;
    stroke.parameterB = 9;
    CAirbrushInstructions back;
    // Reading happens while the German locale is still set, so parsing is tested under it as well
    // as writing.
    ASSERT_TRUE(back.FromText(stroke.ToText()));
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(back.ToText(), stroke.ToText());
    ASSERT_EQ(back.points.size(), 2u);
    EXPECT_FLOAT_EQ(back.points[1].y, 0.4f);
    EXPECT_EQ(back.colour, 0x123456);
    EXPECT_EQ(back.GetToolName(), u"Airbrush");

    CAirbrushInstructions invert;
    // The single word replaces the whole list of fields, in both directions.
    ASSERT_TRUE(invert.FromText(u"Invert"));
    EXPECT_EQ(invert.invert, 1);
    EXPECT_EQ(invert.mode, 0);
    EXPECT_EQ(invert.ToText(), u"Invert");

    CAirbrushInstructions defaults;
    ASSERT_TRUE(defaults.FromText(u"0, 1.0, 0.0, 0, 0, 0, 12, 3, 0"));
    EXPECT_TRUE(defaults.points.empty());
    EXPECT_EQ(defaults.ToText(), CAirbrushInstructions().ToText());
}

TEST(DrawingInstructions, BadTextsAreRefused)
{
    struct Case {
        std::u16string text;
        bool ok;
    } cases[] = {
        {u"", false},
        {u"3, 0.1,0.2", false},                              // the text runs out long before its end
        {u"0, 1.0, 0.0, 0, 0, 0, 12, 3", true},              // only the last field missing reads it as 0
        {u"-4, 1, 0, 0, 0, 0, 12, 3, 0", false},             // a count no stroke has
        {u"999999999, 1, 0", false},                         // nor this one: nothing is allocated for it
        {u"1,,,nan,,inf, 1e99, 0, 0, 0, 0, 12, 3, 0", true}, // runs of commas are one separator
    };
    for (const Case& c : cases) {
        CAirbrushInstructions stroke;
        // The texts are plain ASCII, so narrowing them for the message loses nothing.
        EXPECT_EQ(stroke.FromText(c.text), c.ok) << std::string(c.text.begin(), c.text.end());
        if (c.ok) {
            for (const InstructionPoint& p : stroke.points)
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
}

TEST(DrawingInstructions, RepairTextsEndWithTheStartPoint)
{
    CRepairToolInstructions repair;
    repair.points = {{0.5f, 0.5f}};
    repair.source = {0.25f, 0.75f};
    repair.start = {0.5f, 0.5f};
    const std::u16string text = repair.ToText();
    EXPECT_EQ(text, u"1, 0.500000,0.500000, 1.000000, 0.000000, 9, 0.250000,0.750000, 0.500000,0.500000");
    CRepairToolInstructions back;
    // Set beforehand to values that reading must not touch, as the repair text carries neither
    // colour nor opacity.
    back.colour = 77;
    back.opacity = 55;
    ASSERT_TRUE(back.FromText(text));
    EXPECT_EQ(back.colour, 77) << "fields the text does not hold stay as they were";
    EXPECT_EQ(back.opacity, 55);
    EXPECT_FLOAT_EQ(back.source.y, 0.75f);
    EXPECT_EQ(back.GetToolName(), u"Repair");
}

TEST(DrawingInstructions, DabsAreCachedDiscsAndRectanglesClipToTheLastPixel)
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    BrushDabCache cache;
    CDIBPtr dab, again, deeper;
    cache.GetDab(dab, 5, 0, 8);
    ASSERT_TRUE(dab.IsValid());
    EXPECT_EQ(dab->GetWidth(), 5) << "no blur: the side is the diameter";
    // Radius 2: only samples at whole distance 0 or 1 from the centre (2, 2) are full.
    EXPECT_EQ(dab->GetScanLine(2)[2], 255);
    EXPECT_EQ(dab->GetScanLine(2)[3], 255);
    EXPECT_EQ(dab->GetScanLine(3)[3], 255); // distance 1.41 truncates to 1
    // Distance 2 is not below the radius, so the outermost sample is empty although the dab is 5
    // wide.
    EXPECT_EQ(dab->GetScanLine(2)[4], 0);
    cache.GetDab(again, 5, 0, 8);
    // The same request gives the same buffer, while the 16-bit request below gets one of its own:
    // depth is part of what the cache looks up.
    EXPECT_TRUE(again == dab);
    cache.GetDab(deeper, 5, 0, 16);
    ASSERT_TRUE(deeper.IsValid());
    EXPECT_FALSE(deeper == dab);
    CDIBPtr soft;
    cache.GetDab(soft, 10, 3, 8);
    ASSERT_TRUE(soft.IsValid());
    // The blur widens the dab on both sides: 10 + 2 * 3 = 16.
    EXPECT_EQ(soft->GetWidth(), 16);
    CDIBPtr refused;
    cache.GetDab(refused, -4, 0, 8);
    EXPECT_FALSE(refused.IsValid());

    POINT offset{-1, -1};
    RECT clipped{};
    ASSERT_TRUE(ClipDabRect(RECT{0, 0, 20, 20}, POINT{90, 40}, POINT{0, 0}, SIZE{100, 50}, &offset, &clipped));
    // Unclipped, the dab would reach 110 and 60. Right and bottom stop at the last pixel's index,
    // 99 and 49, not at the width and height.
    EXPECT_EQ(clipped, (RECT{90, 40, 99, 49}));
    EXPECT_EQ(offset.x, -1) << "untouched without a clip on the left";
    ASSERT_TRUE(ClipDabRect(RECT{0, 0, 20, 20}, POINT{-5, -8}, POINT{0, 0}, SIZE{100, 50}, &offset, &clipped));
    // The offset is how far into the dab painting starts: 5 columns and 8 rows lie outside,
    // leaving 15 by 12.
    EXPECT_EQ(offset.x, 5);
    EXPECT_EQ(offset.y, 8);
    EXPECT_EQ(clipped, (RECT{0, 0, 15, 12}));
    // Starting at 99 with the right edge held to 99 leaves no width, so there is nothing to paint.
    EXPECT_FALSE(ClipDabRect(RECT{0, 0, 20, 20}, POINT{99, 0}, POINT{0, 0}, SIZE{100, 50}, &offset, &clipped));
}

TEST(DrawingInstructions, EveryRecordedToolNameMakesItsOwnKindOfRecord)
{
    for (const char16_t* name : {u"Airbrush", u"Repair", u"Line", u"Ellipse", u"Rectangle", u"Gradient",
                                 u"Radial Gradient", u"Polygon", u"Bezier"}) {
        const auto record = MakeDrawingInstruction(name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetName(), name);
    }
    // Names must match exactly, case included.
    EXPECT_EQ(MakeDrawingInstruction(u"polygon"), nullptr);
    EXPECT_EQ(MakeDrawingInstruction(u""), nullptr);
}
