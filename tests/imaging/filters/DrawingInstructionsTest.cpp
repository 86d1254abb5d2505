/*
 * Checks the comma-separated text form of the drawing instructions: what ToText writes, what
 * FromText accepts, and that a text read back is written the same again. U and A convert between
 * plain literals and the UTF-16 strings of the interface. Most comparisons are made on the text,
 * since coordinates are written with six decimals, while pen widths must come back as exactly the
 * same float. Two tests switch the numeric locale for the whole process and set it back to "C"
 * afterwards.
 */
#include "imaging/filters/effects/DrawingInstructions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Widens each char without decoding, so it suits ASCII literals only. It stops at the terminating
// null.
std::u16string U(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
    return out;
}

// Cuts each UTF-16 unit down to one char. That loses nothing for the ASCII digits, commas and
// names compared here.
std::string A(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

CLineInstructions ExampleLine()
{
    CLineInstructions line;
    line.startX = 0.1f, line.startY = 0.2f, line.endX = 0.5f, line.endY = 0.6f;
    line.width = 0.000004f;
    line.color = 255;
    line.opacity = 100;
    return line;
}

TEST(DrawingInstructionsTest, TheLineExampleIsWrittenExactlyInAnyLocale)
{
    const std::string expected = "0.100000,0.200000,0.500000,0.600000, 0.000004, 255, 100, 0, 0, 0";
    EXPECT_EQ(A(ExampleLine().ToText()), expected);
    // German writes a comma as the decimal point, which would run into the separators. If the
    // locale is not installed, setlocale returns null and changes nothing, so the next check
    // merely repeats the first one and there is nothing to restore.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(A(ExampleLine().ToText()), expected);
    CLineInstructions back;
    EXPECT_TRUE(back.FromText(U(expected.c_str())));
    EXPECT_FLOAT_EQ(back.endY, 0.6f);

    // Pen widths are written in the fewest digits that read back exactly, never as an exponent.
    CLineInstructions thin = ExampleLine();
    // About 0.00000020833333. Six decimals would turn this width into 0, which is why widths have
    // a format of their own.
    thin.width = 5.0f / 24000000;
    CEllipseInstructions ellipse;
    ellipse.outlineWidth = thin.width;
    CRectangleInstructions rectangle;
    rectangle.outlineWidth = 1.0f / 1000000;
    EXPECT_EQ(A(thin.ToText()), "0.100000,0.200000,0.500000,0.600000, 0.00000020833333, 255, 100, 0, 0, 0");
    EXPECT_EQ(A(ellipse.ToText()), "0.000000,0.000000,0.000000,0.000000, 0.00000020833333, 0, 0, 0, 0, 0");
    EXPECT_EQ(A(rectangle.ToText()), "0.000000,0.000000,0.000000,0.000000, 0.000001, 0, 0, 0, 0, 0, 0");
    CLineInstructions thinBack;
    CEllipseInstructions ellipseBack;
    ASSERT_TRUE(thinBack.FromText(thin.ToText()) && ellipseBack.FromText(ellipse.ToText()));
    // Compared with EXPECT_EQ rather than a tolerance, because the width must survive as the same
    // float.
    EXPECT_EQ(thinBack.width, thin.width);
    EXPECT_EQ(ellipseBack.outlineWidth, thin.width);
    if (german)
        std::setlocale(LC_NUMERIC, "C");

    // The text starts with 0 for a gradient that is not radial, then gives four points, unused
    // ones as zeros, and ends with the softness and a comma.
    CGradientInstructions gradient(false);
    gradient.x0 = 0.25f, gradient.y0 = 0.5f, gradient.x1 = 0.75f, gradient.y1 = 0.5f;
    gradient.softness = 30;
    EXPECT_EQ(A(gradient.ToText()), "0, 0.250000, 0.500000, 0.750000, 0.500000, 0.000000, 0.000000, 0.000000, "
                                    "0.000000, 0, 30,");
}

TEST(DrawingInstructionsTest, EveryKindRoundTrips)
{
    CLineInstructions line = ExampleLine();
    // The colour is 0xFF000000 seen as a signed 32-bit number, so this also covers a minus sign in
    // an integer field.
    line.penStyle = 0x200, line.arrowMode = 3, line.blendMode = 7, line.color = -16777216;
    CLineInstructions lineBack;
    ASSERT_TRUE(lineBack.FromText(line.ToText()));
    EXPECT_EQ(lineBack.ToText(), line.ToText());
    EXPECT_EQ(lineBack.arrowMode, 3);

    CEllipseInstructions ellipse;
    ellipse.left = 0.123456f, ellipse.top = -0.5f, ellipse.right = 1.25f, ellipse.bottom = 0.999999f;
    ellipse.outlineWidth = 0.0000125f, ellipse.outlineColor = 0x00FF00, ellipse.fillColor = 0x123456;
    ellipse.filled = 1, ellipse.opacity = 55, ellipse.blendMode = 3;
    CEllipseInstructions ellipseBack;
    ASSERT_TRUE(ellipseBack.FromText(ellipse.ToText()));
    EXPECT_EQ(ellipseBack.ToText(), ellipse.ToText());
    EXPECT_EQ(ellipseBack.fillColor, 0x123456);

    CRectangleInstructions rectangle;
    rectangle.left = 0.1f, rectangle.right = 0.9f, rectangle.cornerRoundness = 25, rectangle.opacity = 80;
    CRectangleInstructions rectangleBack;
    ASSERT_TRUE(rectangleBack.FromText(rectangle.ToText()));
    EXPECT_EQ(rectangleBack.cornerRoundness, 25);
    EXPECT_EQ(rectangleBack.ToText(), rectangle.ToText());

    CGradientInstructions radial(true);
    radial.x0 = 0.5f, radial.y0 = 0.5f, radial.x1 = 0.7f, radial.y1 = 0.5f, radial.x2 = 0.5f, radial.y2 = 0.8f;
    radial.x3 = 0.3f, radial.y3 = 0.2f, radial.invert = 1, radial.softness = 30;
    CGradientInstructions radialBack(false); // the text says which kind it is
    ASSERT_TRUE(radialBack.FromText(radial.ToText()));
    EXPECT_EQ(radialBack.radial, 1);
    EXPECT_EQ(radialBack.ToText(), radial.ToText());
    EXPECT_EQ(A(radial.GetName()), "Radial Gradient");
    EXPECT_EQ(A(CGradientInstructions(false).GetName()), "Gradient");
    EXPECT_EQ(A(CLineInstructions().GetName()), "Line");
    EXPECT_EQ(A(CEllipseInstructions().GetName()), "Ellipse");
    EXPECT_EQ(A(CRectangleInstructions().GetName()), "Rectangle");
    // The base class has no text form: it writes an empty string and refuses any input, and both
    // of its names are the same fallback.
    DrawingInstruction base;
    EXPECT_EQ(A(base.GetName()), "unknown tool name");
    EXPECT_EQ(A(base.GetDisplayName()), "unknown tool name");
    EXPECT_TRUE(base.ToText().empty());
    EXPECT_FALSE(base.FromText(U("1, 2")));
}

TEST(DrawingInstructionsTest, ParsingRules)
{
    // Nine values: the missing arrow mode reads as 0; eight values fail.
    CLineInstructions line;
    // Set to something other than 0 first, so the check shows that reading resets the field and
    // does not just leave it alone. A full line text has ten values, with the pen style ninth and
    // the arrow mode last.
    line.arrowMode = 2;
    EXPECT_TRUE(line.FromText(U("0.1,0.2,0.3,0.4, 0.5, 1, 2, 3, 4")));
    EXPECT_EQ(line.arrowMode, 0);
    EXPECT_EQ(line.penStyle, 4);
    EXPECT_FALSE(line.FromText(U("0.1,0.2,0.3,0.4, 0.5, 1, 2, 3")));

    // The gradient's final comma is optional.
    CGradientInstructions a(false), b(false);
    const std::u16string text = U("1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 1, 40,");
    ASSERT_TRUE(a.FromText(text));
    ASSERT_TRUE(b.FromText(text.substr(0, text.size() - 1)));
    EXPECT_EQ(a.ToText(), b.ToText());

    // Empty pieces are dropped at the start, in the middle and at the end. An empty value
    // therefore holds no place, and the tokens after it move up.
    const auto tokens = SplitInstructionText(U(",1,,2,"));
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(A(tokens[0]), "1");
    EXPECT_EQ(A(tokens[1]), "2");

    // Not a number reads as 0; blanks before a number are skipped; too many values are ignored.
    CEllipseInstructions e;
    // Ten fields take the first ten values, and the final 6 and 7 are left over. A number ends at
    // the first character that does not fit, so 12abc gives 12, while 1e2 is read as 100 in a
    // float field. 99999999999 is too large for an int and becomes the largest one, 2147483647.
    EXPECT_TRUE(e.FromText(U("abc,  0.5,x1, 7, 1e2, 12abc, -3, +4, 99999999999, 5, 6, 7")));
    EXPECT_FLOAT_EQ(e.left, 0.0f);
    EXPECT_FLOAT_EQ(e.top, 0.5f);
    EXPECT_FLOAT_EQ(e.right, 0.0f);
    EXPECT_FLOAT_EQ(e.bottom, 7.0f);
    EXPECT_FLOAT_EQ(e.outlineWidth, 100.0f);
    EXPECT_EQ(e.outlineColor, 12);
    EXPECT_EQ(e.fillColor, -3);
    EXPECT_EQ(e.filled, 4);
    EXPECT_EQ(e.opacity, 2147483647);
    EXPECT_EQ(e.blendMode, 5);
    EXPECT_FALSE(CEllipseInstructions().FromText(U("")));
    EXPECT_FALSE(CRectangleInstructions().FromText(U(",,,,")));
}

TEST(DrawingInstructionsTest, PolygonsAndCurvesAreWrittenExactlyAndReadBack)
{
    CPolygonInstructions polygon;
    // The point count is written first, here 3, and tells the reader where the points end and the
    // width begins. The repeated first point is kept and counted like the others.
    polygon.points = {{0.1f, 0.2f}, {1.25f, 0.2f}, {0.1f, 0.2f}};
    polygon.width = 3.0f / 4096, polygon.color = 0x102030, polygon.fillColor = 255, polygon.filled = 1;
    polygon.opacity = 50, polygon.blendMode = 3;
    const std::string polygonText =
        "3, 0.100000,0.200000, 1.250000,0.200000, 0.100000,0.200000, 0.0007324219, 1056816, 255, 1, 50, 3";
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(A(polygon.ToText()), polygonText);
    CPolygonInstructions polygonBack;
    polygonBack.points = {{9.0f, 9.0f}}; // what was there before goes
    ASSERT_TRUE(polygonBack.FromText(U(polygonText.c_str())));
    ASSERT_EQ(polygonBack.points.size(), 3u);
    EXPECT_FLOAT_EQ(polygonBack.points[1].x, 1.25f);
    EXPECT_EQ(polygonBack.ToText(), polygon.ToText());

    CBezierInstructions curve;
    curve.points[0] = {0.1f, 0.6f}, curve.points[1] = {0.5f, 0.1f}, curve.points[2] = {0.5f, 0.1f};
    curve.points[3] = {0.9f, 0.6f};
    curve.width = 5.0f / 24000000; // a 5-pixel pen on 6000 x 4000
    // The pen style is written in decimal: 0x201 becomes 513 at the end of the text.
    curve.color = 255, curve.opacity = 100, curve.blendMode = 0, curve.penStyle = 0x201;
    const std::string curveText =
        "0.100000,0.600000,0.500000,0.100000,0.500000,0.100000,0.900000,0.600000, 0.00000020833333, 255, 100, 0, "
        "513";
    EXPECT_EQ(A(curve.ToText()), curveText);
    CBezierInstructions curveBack;
    ASSERT_TRUE(curveBack.FromText(U(curveText.c_str())));
    EXPECT_FLOAT_EQ(curveBack.points[3].x, 0.9f);
    EXPECT_EQ(curveBack.penStyle, 0x201);
    EXPECT_EQ(curveBack.width, curve.width) << "the pen width reads back exactly";
    EXPECT_EQ(curveBack.ToText(), curve.ToText());
    if (german)
        std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(A(polygon.GetName()), "Polygon");
    EXPECT_EQ(A(curve.GetName()), "Bezier");

    // Counts no polygon has, and texts that end early.
    struct Bad {
        const char* text;
        bool reads;
    };
    // The text for four points holds only two and fails. The last one has a point, a width and
    // four integers, so its blend mode is missing, and it still reads.
    for (const Bad b : {Bad{"-1, 0.5", false}, Bad{"70000, 0.5,0.5", false}, Bad{"4, 0.1,0.1, 0.2,0.2", false},
                        Bad{"", false}, Bad{"1, 0.5,0.5, 0.001, 0, 0, 0, 0", true}}) {
        CPolygonInstructions p;
        EXPECT_EQ(p.FromText(U(b.text)), b.reads) << b.text;
    }
    // A curve has thirteen values, eight of them coordinates; these eight values in total are too
    // few.
    EXPECT_FALSE(CBezierInstructions().FromText(U("0.1,0.2,0.3,0.4,0.5,0.6, 0.001, 0")));
}

} // namespace

