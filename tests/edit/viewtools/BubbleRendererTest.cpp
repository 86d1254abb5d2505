// The text overlay renderer's shapes, read from the masks it makes, and its plain-text caches.
#include "edit/viewtools/BubbleRenderer.h"

#include "../EditTestSupport.h"
#include "imaging/CDIB.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// The box is 200 x 100 and so are the masks made from it. Shape 0 turns the bubble off and gives
// plain text, the only kind the cache, emboss and edge tests use.
BubbleTextParams Box(int shape, int tailAngle, int tailLength)
{
    BubbleTextParams p;
    p.rect = RECT{10, 10, 210, 110}; // 200 x 100
    p.shape = shape;
    p.bubbleOn = shape != 0;
    p.tailAngle = tailAngle;
    p.tailLength = tailLength;
    p.fillColor = RGB(250, 250, 250);
    p.outlineColor = RGB(0, 0, 0);
    p.outlineWidth = 2;
    p.text = u"Hello";
    p.textColor = RGB(200, 0, 0);
    p.faceName = u"DejaVu Sans";
    return p;
}

// Takes a point relative to the box with y counted from the top. Rows are stored bottom-up, hence
// the flip, and a mask has one byte per pixel.
BYTE MaskAt(const CDIBPtr& mask, int x, int y)
{
    return mask->GetScanLine(mask->GetHeight() - 1 - y)[x];
}

} // namespace

TEST(BubbleRenderer, ShapesShowInTheirMasks)
{
    orquil::test::EnsureApplication();
    edit_test::Factory();
    // Probes demand exact values, so they sit clear of the soft edges of a shape, where the mask
    // may hold anything in between.
    struct Probe {
        POINT at;
        BYTE value;
    };
    // Tail angle 270 points down and 0 points right. With length 2 the tail covers row 91 but not
    // row 96, while length 40 covers row 96 as well.
    struct Case {
        const char* what;
        BubbleTextParams params;
        std::vector<Probe> probes;
    } cases[] = {
        {"a speech bubble with its tail down", Box(1, 270, 2),
         {{{100, 50}, 255}, {{2, 2}, 0}, {{100, 91}, 255}, {{60, 92}, 0}, {{100, 96}, 0}}},
        {"a long tail is clamped to the border", Box(1, 270, 40), {{{100, 96}, 255}, {{20, 98}, 0}}},
        {"any other shape value is the speech bubble", Box(7, 270, 2), {{{100, 91}, 255}}},
        {"a thought bubble trails circles to the right", Box(2, 0, 3), {{{75, 50}, 255}, {{165, 50}, 255}, {{195, 10}, 0}}},
        {"a thought bubble without circles", Box(2, 0, 0), {{{75, 50}, 255}, {{165, 50}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BubbleRenderer renderer;
        // The second argument selects the 8-bit mask or the 24-bit colour image, and the third
        // asks for a reset of the caches.
        const CDIBPtr mask = renderer.Render(c.params, TRUE, FALSE);
        ASSERT_TRUE(mask.IsValid());
        EXPECT_EQ(mask->GetBitCount(), 8);
        EXPECT_EQ(mask->GetWidth(), 200);
        EXPECT_EQ(mask->GetHeight(), 100);
        for (const Probe& p : c.probes)
            EXPECT_EQ(MaskAt(mask, p.at.x, p.at.y), p.value) << p.at.x << "," << p.at.y;
        // The tip is narrow, so the strongest value across twenty columns is taken and any
        // coverage at all counts.
        if (c.params.tailLength == 40) {
            int bottom = 0;
            for (int x = 90; x < 110; ++x)
                bottom = std::max<int>(bottom, MaskAt(mask, x, 98));
            EXPECT_GT(bottom, 0) << "the tip reaches the last row";
        }
        const CDIBPtr image = renderer.Render(c.params, FALSE, FALSE);
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image->GetBitCount(), 24);
    }

    // The text is in the colour image only.
    BubbleRenderer renderer;
    const BubbleTextParams speech = Box(1, 270, 2);
    const CDIBPtr image = renderer.Render(speech, FALSE, FALSE);
    int red = 0;
    for (int y = 30; y < 70; ++y)
        for (int x = 50; x < 150; ++x) {
            // The text colour is (200, 0, 0). The light fill fails the green limit and the black
            // outline fails the red one, so only text pixels are counted. The area is symmetric
            // about the middle row, which makes the row order irrelevant.
            BYTE bgr[3];
            image->GetPixel(bgr, x, y);
            red += bgr[2] > 150 && bgr[1] < 100;
        }
    EXPECT_GT(red, 20) << "the text in its colour inside the bubble";

    BubbleTextParams empty = speech;
    // Left and right are equal, so the box has no width and no image is made.
    empty.rect = RECT{10, 10, 10, 50};
    EXPECT_FALSE(renderer.Render(empty, TRUE, FALSE).IsValid());
    // A width of 1 << 30 with ten rows would need over ten billion mask bytes, more than a 32-bit
    // size can hold.
    empty.rect = RECT{0, 0, 1 << 30, 10};
    EXPECT_FALSE(renderer.Render(empty, TRUE, FALSE).IsValid()) << "refused, not allocated";
}

TEST(BubbleRenderer, PlainTextCachesSurviveChangesThatLeaveTheTextAlone)
{
    orquil::test::EnsureApplication();
    edit_test::Factory();
    BubbleRenderer renderer;
    BubbleTextParams p = Box(0, 0, 0);
    p.fontSize = 30;
    const CDIBPtr mask = renderer.Render(p, TRUE, FALSE);
    ASSERT_TRUE(mask.IsValid());
    int opaque = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            opaque += MaskAt(mask, x, y) > 128;
    EXPECT_GT(opaque, 100) << "the text shows in the mask";
    // The mask and the colour image each draw the text once and are kept separately, which makes
    // two.
    renderer.Render(p, FALSE, FALSE);
    EXPECT_EQ(renderer.GetTextRenders(), 2);

    // The changes pile up on the same parameters, so each case is measured against the state the
    // one before it left behind.
    struct Change {
        const char* what;
        void (*apply)(BubbleTextParams&);
        bool drawsAgain;
    } changes[] = {
        {"the shadow", [](BubbleTextParams& q) { q.shadowX += 3; q.shadowOn = 1; }, false},
        {"the layer opacity", [](BubbleTextParams& q) { q.opacity = 40; }, false},
        {"the position", [](BubbleTextParams& q) { q.rect = RECT{50, 60, 250, 160}; }, false},
        {"the text colour", [](BubbleTextParams& q) { q.textColor = RGB(0, 0, 255); }, true},
        {"the text", [](BubbleTextParams& q) { q.text = u"Other"; }, true},
        {"the box size", [](BubbleTextParams& q) { q.rect.right += 10; }, true},
    };
    // Mask and image are both requested after each change. A change that affects the text
    // therefore costs two drawings, and the moved box costs none because it is still 200 x 100.
    for (const Change& c : changes) {
        const int before = renderer.GetTextRenders();
        c.apply(p);
        renderer.Render(p, TRUE, FALSE);
        renderer.Render(p, FALSE, FALSE);
        EXPECT_EQ(renderer.GetTextRenders() - before, c.drawsAgain ? 2 : 0) << c.what;
    }
    const int before = renderer.GetTextRenders();
    // Only the mask is requested here, so the reset adds one drawing and not two.
    renderer.Render(p, TRUE, TRUE);
    EXPECT_EQ(renderer.GetTextRenders(), before + 1) << "a reset draws anew";
}

// From 180 to 359 the pairs follow 540 - angle, so 315 gives 225 and 180 gives 360, not 0. Below
// 180 they follow 180 - angle, so 0 gives 180. Values outside the circle, 400 and -5, pass
// unchanged.
TEST(BubbleRenderer, EmbossAnglesAsTheFilterTakesThem)
{
    struct Case {
        int page, filter;
    } cases[] = {{315, 225}, {90, 90}, {400, 400}, {0, 180}, {180, 360}, {359, 181}, {-5, -5}};
    for (const Case& c : cases)
        EXPECT_EQ(ConvertEmbossAngle(c.page), c.filter) << c.page;
}

TEST(BubbleRenderer, PlainTextEmbossShadesTheImageFromTheBlurredMask)
{
    orquil::test::EnsureApplication();
    edit_test::Factory();
    BubbleTextParams p = Box(0, 0, 0);
    p.fontSize = 40;
    // Middle grey leaves room for the relief to both lighten and darken the text.
    p.textColor = RGB(128, 128, 128);
    p.embossOn = 1;
    p.embossAngle = 315;
    p.embossBlur = 3;

    // Without a mask rendered first the image has no emboss.
    BubbleRenderer first;
    // This image serves as the reference without emboss for the comparisons below.
    const CDIBPtr plain = first.Render(p, FALSE, FALSE);
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(first.GetMaskBlurs(), 0);

    BubbleRenderer renderer;
    // The mask has to be rendered before the image, since the relief is computed from its blurred
    // copy.
    ASSERT_TRUE(renderer.Render(p, TRUE, FALSE).IsValid());
    const CDIBPtr embossed = renderer.Render(p, FALSE, FALSE);
    ASSERT_TRUE(embossed.IsValid());
    EXPECT_EQ(renderer.GetMaskBlurs(), 1);
    int differing = 0;
    // Counts the rows that differ. Comparing three bytes per pixel of width leaves any padding at
    // the end of a row out of it.
    for (int y = 0; y < embossed->GetHeight(); ++y)
        differing += std::memcmp(embossed->GetScanLine(y), plain->GetScanLine(y), 3 * embossed->GetWidth()) != 0;
    EXPECT_GT(differing, 10) << "the relief shades the text";

    // Another light angle reuses the blurred mask; another blur radius blurs again.
    p.embossAngle = 45;
    renderer.Render(p, TRUE, FALSE);
    renderer.Render(p, FALSE, FALSE);
    EXPECT_EQ(renderer.GetMaskBlurs(), 1);
    p.embossBlur = 6;
    renderer.Render(p, TRUE, FALSE);
    renderer.Render(p, FALSE, FALSE);
    EXPECT_EQ(renderer.GetMaskBlurs(), 2);
    // The cache keeps the text without the emboss: switching it off gives the plain image back.
    p.embossOn = 0;
    renderer.Render(p, TRUE, FALSE);
    const CDIBPtr off = renderer.Render(p, FALSE, FALSE);
    for (int y = 0; y < off->GetHeight(); ++y)
        ASSERT_EQ(std::memcmp(off->GetScanLine(y), plain->GetScanLine(y), 3 * off->GetWidth()), 0) << y;
}

TEST(BubbleRenderer, EveryEdgeEffectReshapesThePlainTextAndAnUnknownOneLeavesIt)
{
    orquil::test::EnsureApplication();
    edit_test::Factory();
    BubbleTextParams p = Box(0, 0, 0);
    p.fontSize = 40;
    p.bold = 1;
    BubbleRenderer plain;
    // The same text without an edge effect is the reference for all the cases.
    const CDIBPtr without = plain.Render(p, TRUE, FALSE);
    ASSERT_TRUE(without.IsValid());
    struct Case {
        int kind, p1, p2, angle, flag;
        bool changes;
    };
    // Kinds 0 to 10 each have to alter the mask. Kind 11 is unknown, and kind 2 with a negative
    // first setting is refused, so both have to return the mask byte for byte.
    const Case cases[] = {
        {0, 500, 200, 0, 0, true},  {1, 600, 80, 0, 0, true}, {2, 4, 0, 0, 0, true},
        {3, 300, 0, 0, 0, true},    {4, 200, 350, 0, 0, true}, {5, 8, 20, 0, 0, true},
        {6, 150, 80, 225, 0, true}, {7, 100, 0, 0, 0, true},  {8, 30, 68, 180, 0, true},
        {9, 80, 80, 0, 1, true},     {10, 100, 100, 0, 0, true}, {11, 100, 100, 0, 0, false},
        {2, -5, 0, 0, 0, false}, // a filter that refuses its settings leaves the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " p1 " << c.p1);
        // A new renderer for each case keeps a cached result of the previous effect from
        // answering.
        BubbleRenderer renderer;
        BubbleTextParams q = p;
        q.edgeOn = 1;
        q.edgeKind = c.kind;
        q.edgeP1 = c.p1;
        q.edgeP2 = c.p2;
        q.edgeAngle = c.angle;
        q.edgeFlag = c.flag;
        const CDIBPtr mask = renderer.Render(q, TRUE, FALSE);
        ASSERT_TRUE(mask.IsValid());
        ASSERT_EQ(mask->GetBitCount(), 8);
        ASSERT_EQ(mask->GetWidth(), 200);
        ASSERT_EQ(mask->GetHeight(), 100);
        bool same = true;
        // The loop ends at the first row that differs, as one is enough to prove a change.
        for (int y = 0; y < 100 && same; ++y)
            same = std::memcmp(mask->GetScanLine(y), without->GetScanLine(y), 200) == 0;
        EXPECT_EQ(!same, c.changes);
        const CDIBPtr image = renderer.Render(q, FALSE, FALSE);
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image->GetBitCount(), 24);
        // Moving the box keeps the effect's result: nothing is drawn or filtered again.
        const int renders = renderer.GetTextRenders();
        // The moved box still measures 200 x 100, and only a change of size would require a new
        // drawing.
        q.rect = RECT{40, 40, 240, 140};
        renderer.Render(q, TRUE, FALSE);
        EXPECT_EQ(renderer.GetTextRenders(), renders);
    }
}
