// Overlay slots of a thumbnail cell: their layout, which kind claims which slot, the mouse hit rule
// with its click masks, the tag-box double click, and the info tip's text and preview rules.

#include "browser/OverlaySlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns on every entry, including kOverlayNone for unset items, then takes out kOverlayUntagged.
// View style 1 is details and 4 is tiles in the tests below.
OverlaySwitches AllOverlaysOn(int viewStyle = 0)
{
    OverlaySwitches s;
    s.on.fill(true);
    s.on[kOverlayUntagged] = false;
    s.viewStyle = viewStyle;
    return s;
}

// The type icon is set so that the file-type badge counts as present; everything else keeps its
// default.
OverlayFacts PlainFile()
{
    OverlayFacts f;
    f.isFile = true;
    f.hasTypeIcon = true;
    return f;
}

// Matches the all-zero rectangle that marks a slot without a place. A zero-sized rectangle
// elsewhere would not count as empty.
bool IsEmptyRect(const RECT& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

TEST(OverlaySlotLayout, HundredPixelCellHasFourBottomSlotsAndFixedCorners)
{
    const RECT cell{0, 0, 100, 140};
    const OverlaySlotRects s = LayoutOverlaySlots(cell, true, true);
    // Slots are 16 wide at a pitch of 18, starting at x = 3. A fifth would span 75 to 91 and run
    // into the tag box, which starts at 81, so a 100-pixel cell stops at four.
    const int rightEdges[] = {19, 37, 55, 73};
    for (int slot = 4; slot <= 7; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(s[slot].right, rightEdges[slot - 4]);
        EXPECT_EQ(s[slot].left, rightEdges[slot - 4] - 16);
        EXPECT_EQ(s[slot].top, 140 - 18);
        EXPECT_EQ(s[slot].bottom, 140 - 2);
    }
    // Slots without room stay in the array as zero rectangles, so slot numbers keep their meaning
    // at every cell width.
    for (int slot = 8; slot <= 11; ++slot)
        EXPECT_TRUE(IsEmptyRect(s[slot])) << slot;
    EXPECT_EQ(s[0].left, 1);
    EXPECT_EQ(s[0].top, 3);
    EXPECT_EQ(s[0].right, 17);
    EXPECT_EQ(s[0].bottom, 19);
    // The badge slot is twice as wide as the others, 32 pixels, and ends at the same right edge as
    // the tag box.
    EXPECT_EQ(s[3].left, 65);
    EXPECT_EQ(s[3].right, 97);
    EXPECT_EQ(s[12].left, 81);
    EXPECT_EQ(s[12].right, 97);
    EXPECT_EQ(s[12].top, 122);
}

// With both switches on, the pair sits at M - 22 and M - 4 with a gap of 2. A slot on its own
// moves to M - 13, which is 47 here. A cell that does not start at zero shows that its origin is
// added.
TEST(OverlaySlotLayout, TopCentreSlotsFollowTheRatingAndLabelSwitches)
{
    // M = 60 for a cell from 10 to 110.
    const RECT cell{10, 5, 110, 105};
    struct Case {
        bool ratings, label;
        LONG slot1Left, slot2Left; // -1: empty
    };
    const Case cases[] = {{true, true, 38, 56}, {false, true, 47, -1}, {true, false, -1, 47}, {false, false, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratings << c.label);
        const OverlaySlotRects s = LayoutOverlaySlots(cell, c.ratings, c.label);
        if (c.slot1Left < 0)
            EXPECT_TRUE(IsEmptyRect(s[1]));
        else {
            EXPECT_EQ(s[1].left, c.slot1Left);
            EXPECT_EQ(s[1].right - s[1].left, 16);
            // The cell's top of 5 plus the fixed margin of 3.
            EXPECT_EQ(s[1].top, 8);
        }
        if (c.slot2Left < 0)
            EXPECT_TRUE(IsEmptyRect(s[2]));
        else {
            EXPECT_EQ(s[2].left, c.slot2Left);
            EXPECT_EQ(s[2].right - s[2].left, 16);
        }
    }
}

// Excluded, offline, label, rating and tagged claim their slots although this file has none of
// those facts set. The seven bottom kinds, all applying here, fill slots 4 to 10 in order.
TEST(OverlayClaimOrder, KindsClaimSlotsInTheStandardOrder)
{
    const OverlayOrder& order = CFileListController::kStandardOverlayOrder;
    OverlayFacts all = PlainFile();
    all.developed = all.edited = all.hasCategories = all.geotagged = all.metadataFlag = all.autoRotate = all.hasAudio =
        true;
    const OverlaySwitches on = AllOverlaysOn();
    const struct {
        int kind, slot;
    } expected[] = {{kOverlayExcluded, 0},  {kOverlayOffline, 0},   {kOverlayLabel, 1},      {kOverlayRating, 2},
                    {kOverlayIcon, 3},      {kOverlayDeveloped, 4}, {kOverlayEdited, 5},     {kOverlayCategory, 6},
                    {kOverlayGeotagged, 7}, {kOverlayMetadata, 8},  {kOverlayAutoRotate, 9}, {kOverlayAudio, 10},
                    {kOverlayTagged, 12},   {kOverlayShortcut, -1}, {kOverlayUntagged, -1}};
    for (const auto& e : expected)
        EXPECT_EQ(ClaimOverlaySlot(order, on, all, e.kind), e.slot) << "kind " << e.kind;

    // Excluded and offline both claim slot 0; the reverse lookup answers with excluded.
    EXPECT_EQ(OverlayKindAtSlot(order, on, all, 0), kOverlayExcluded);
    // Seven bottom kinds end at slot 10, so nothing claims slot 11 and the lookup gives
    // kOverlayNone.
    EXPECT_EQ(OverlayKindAtSlot(order, on, all, 11), kOverlayNone);
    EXPECT_EQ(OverlayKindAtSlot(order, on, all, 12), kOverlayTagged);
}

// A bottom slot has no fixed kind. Geotagged sits in slot 4 alone and moves to 5 once developed
// applies, so the slot number has to be worked out again for each file.
TEST(OverlayClaimOrder, OnlyApplyingBottomKindsTakeConsecutiveSlots)
{
    const OverlayOrder& order = CFileListController::kStandardOverlayOrder;
    OverlaySwitches on = AllOverlaysOn();
    OverlayFacts geoOnly = PlainFile();
    geoOnly.geotagged = true;
    OverlayFacts developedAndGeo = geoOnly;
    developedAndGeo.developed = true;
    EXPECT_EQ(ClaimOverlaySlot(order, on, geoOnly, kOverlayGeotagged), 4);
    EXPECT_EQ(ClaimOverlaySlot(order, on, developedAndGeo, kOverlayGeotagged), 5);
    EXPECT_EQ(ClaimOverlaySlot(order, on, geoOnly, kOverlayDeveloped), -1);
    // A bottom kind whose switch is off takes no slot; the always-claiming kinds keep theirs.
    on.on[kOverlayDeveloped] = false;
    // Switching rating off leaves its claim on slot 2 in place; hiding it is decided elsewhere, as
    // the "rating switch off" row of the hit table shows.
    on.on[kOverlayRating] = false;
    EXPECT_EQ(ClaimOverlaySlot(order, on, developedAndGeo, kOverlayGeotagged), 4);
    EXPECT_EQ(ClaimOverlaySlot(order, on, developedAndGeo, kOverlayRating), 2);
}

// One row of the hit-rule table: the point goes to the centre of a slot.
struct HitCase {
    const char* name;
    int slot;
    OverlaySwitches switches;
    OverlayFacts facts;
    int kind;            // the hit, kOverlayNone for none
    bool leftUnselected; // a left click on an unselected row is taken
    bool rightOnFolder;  // a right click is taken when the entry is a folder
};

TEST(OverlayHitRule, TableOfSwitchesEntriesAndClickMasks)
{
    // A 160-pixel cell has room for the bottom slots used in the table, so a miss there comes from
    // the rule and not from an empty rectangle.
    const OverlaySlotRects slots = LayoutOverlaySlots(RECT{0, 0, 160, 150}, true, true);
    const OverlayOrder& order = CFileListController::kStandardOverlayOrder;
    // Position of the thumbnail box. The slots are relative to it, so the hit test has to take it
    // off the mouse point.
    const POINT origin{200, 300};

    // Without the unset switch, an unrated or untagged file offers nothing to click in the rating
    // slot and the tag box.
    OverlaySwitches noUnset = AllOverlaysOn();
    noUnset.on[kOverlayNone] = false;
    OverlaySwitches allOff;
    OverlaySwitches details = AllOverlaysOn(1);
    OverlaySwitches tiles = AllOverlaysOn(4);
    OverlaySwitches ratingSwitchOff = AllOverlaysOn();
    ratingSwitchOff.on[kOverlayRating] = false;

    OverlayFacts file = PlainFile();
    OverlayFacts rated = file;
    rated.hasRating = true;
    rated.rating = 3;
    OverlayFacts categorised = file;
    categorised.hasCategories = true;
    OverlayFacts tagged = file;
    tagged.tagged = true;
    OverlayFacts excluded = file;
    excluded.excluded = true;
    OverlayFacts offlineOnly = file;
    offlineOnly.offline = true;
    // A folder marked as tagged, used to show that the tag box is hit for folders as well and that
    // a right click there is not taken.
    OverlayFacts folder;
    folder.isFile = false;
    folder.isFolder = true;
    folder.tagged = true;
    OverlayFacts rotated = file;
    rotated.autoRotate = true;

    // Being claimed is not enough for a hit: the kind must also be switched on and shown. An
    // unrated file hits the rating slot while unset overlays are on, and a file that is offline
    // but not excluded misses slot 0.
    const HitCase cases[] = {
        {"every switch off", 2, allOff, rated, kOverlayNone, false, false},
        {"details view", 2, details, rated, kOverlayNone, false, false},
        {"tiles view", 2, tiles, rated, kOverlayRating, true, false},
        {"unrated, unset overlay off", 2, noUnset, file, kOverlayNone, false, false},
        {"unrated, unset overlay on", 2, AllOverlaysOn(), file, kOverlayRating, true, false},
        {"rated, unset overlay off", 2, noUnset, rated, kOverlayRating, true, false},
        {"rating switch off", 2, ratingSwitchOff, rated, kOverlayNone, false, false},
        {"category", 4, AllOverlaysOn(), categorised, kOverlayCategory, false, true},
        {"untagged, unset off", 12, noUnset, file, kOverlayNone, false, false},
        {"tagged file", 12, noUnset, tagged, kOverlayTagged, true, false},
        {"tag box of a folder", 12, AllOverlaysOn(), folder, kOverlayTagged, true, false},
        {"excluded file", 0, AllOverlaysOn(), excluded, kOverlayExcluded, false, true},
        {"offline but not excluded", 0, AllOverlaysOn(), offlineOnly, kOverlayNone, false, false},
        {"file-type badge", 3, AllOverlaysOn(), file, kOverlayIcon, false, true},
        {"auto-rotate", 4, AllOverlaysOn(), rotated, kOverlayAutoRotate, true, true},
        {"empty bottom slot", 5, AllOverlaysOn(), categorised, kOverlayNone, false, false},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT& r = slots[static_cast<std::size_t>(c.slot)];
        // Slot 4, for example, spans 3 to 19 and 132 to 148, so its centre lands at (211, 440).
        const POINT centre{origin.x + (r.left + r.right) / 2, origin.y + (r.top + r.bottom) / 2};
        const int kind = HitTestOverlaySlots(slots, order, c.switches, c.facts, origin, centre);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(TakesOverlayLeftClick(kind, false), c.leftUnselected);
        // On a selected row any hit is taken; the mask matters for unselected rows alone.
        EXPECT_EQ(TakesOverlayLeftClick(kind, true), kind != kOverlayNone);
        EXPECT_EQ(TakesOverlayRightClick(kind, true), c.rightOnFolder);
        // For entries that are not folders any hit takes the right click.
        EXPECT_EQ(TakesOverlayRightClick(kind, false), kind != kOverlayNone);
        // The same point without the box origin misses.
        EXPECT_EQ(HitTestOverlaySlots(slots, order, c.switches, c.facts, POINT{0, 0}, centre), kOverlayNone);
    }
}

// The left mask 0x4508 has bits 3, 8, 10 and 14; the right mask 0x4108 lacks bit 10. That bit is
// auto-rotate, the one kind in the table whose click is taken both on an unselected row and on a
// folder.
TEST(OverlayHitRule, ClickMasksOverEveryKind)
{
    for (int kind = 0; kind < kOverlayNone; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(TakesOverlayLeftClick(kind, false), ((0x4508 >> kind) & 1) != 0);
        // The right mask reads the other way round: a set bit means the click on a folder is not
        // taken.
        EXPECT_EQ(TakesOverlayRightClick(kind, true), ((0x4108 >> kind) & 1) == 0);
    }
    // Values outside the kinds are refused even with the flags that let every real kind through.
    EXPECT_FALSE(TakesOverlayLeftClick(kOverlayNone, true));
    EXPECT_FALSE(TakesOverlayRightClick(kOverlayNone, false));
    EXPECT_FALSE(TakesOverlayLeftClick(-1, true));
}

TEST(OverlayHitRule, TagBoxDoubleClick)
{
    const OverlaySlotRects slots = LayoutOverlaySlots(RECT{0, 0, 160, 150}, true, true);
    const OverlayOrder& order = CFileListController::kStandardOverlayOrder;
    const RECT& box = slots[12];
    const POINT inBox{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    // Same height as the box but 30 pixels to its left, so the horizontal position alone makes it
    // miss.
    const POINT outside{box.left - 30, inBox.y};
    OverlaySwitches noUnset = AllOverlaysOn();
    noUnset.on[kOverlayNone] = false;
    OverlaySwitches taggedOff = AllOverlaysOn();
    taggedOff.on[kOverlayTagged] = false;
    OverlayFacts excluded = PlainFile();
    excluded.excluded = true;
    OverlayFacts folder;
    folder.isFile = false;
    const struct {
        const char* name;
        OverlaySwitches switches;
        OverlayFacts facts;
        POINT point;
        // Whether the first click of the double click was already taken. It matters when unset
        // overlays are off and the file is untagged: the second click then counts if the first one
        // did.
        bool firstTaken;
        bool expected;
    } cases[] = {
        {"unset overlay on", AllOverlaysOn(), PlainFile(), inBox, false, true},
        {"unset off, first click not taken", noUnset, PlainFile(), inBox, false, false},
        {"unset off, first click taken", noUnset, PlainFile(), inBox, true, true},
        {"outside the box", AllOverlaysOn(), PlainFile(), outside, true, false},
        {"tagged switch off", taggedOff, PlainFile(), inBox, true, false},
        {"excluded file", AllOverlaysOn(), excluded, inBox, true, false},
        {"folder", AllOverlaysOn(), folder, inBox, true, false},
        {"every switch off", OverlaySwitches{}, PlainFile(), inBox, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTagBoxHit(slots, order, c.switches, c.facts, POINT{0, 0}, c.point, c.firstTaken), c.expected)
            << c.name;
}

// Two limits work together: one per line, at 120 characters, and one for the whole text, at 992.
TEST(OverlayInfoTipText, LongLinesAreCutAndTheTextStopsBelow992)
{
    // Ten fields of 150 characters: each line is cut to 120 plus "...".
    std::vector<std::u16string> lines;
    for (int i = 0; i < 10; ++i)
        lines.push_back(std::u16string(150, static_cast<char16_t>(u'a' + i)));
    const std::u16string text = ComposeInfoTipText(lines);
    // An assertion and not an expectation, because substr below would throw if the size minus 3
    // wrapped around.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), u"...");
    EXPECT_LT(text.size(), kInfoTipBufferSize);
    // Eight lines of 123 characters, each with its line break, make 992: the ninth has no room
    // left and only its "..." is written.
    EXPECT_EQ(text.substr(0, 123), std::u16string(120, u'a') + u"...");
    EXPECT_EQ(text[123], u'\n');
    EXPECT_EQ(text.substr(7 * 124, 124), std::u16string(120, u'h') + u"...\n");
    // The ninth line is the one made of "i", so not one of its characters may appear.
    EXPECT_EQ(text.find(u'i'), std::u16string::npos);
    // The eight full lines use up all 992 characters, breaks included, and the closing dots come
    // on top, giving 995. The dots therefore need room beyond the limit, within
    // kInfoTipBufferSize.
    EXPECT_EQ(text.size(), kInfoTipTextLimit + 3);

    // A text that stops inside a line keeps what fits below 992.
    std::vector<std::u16string> uneven(7, std::u16string(100, u'x'));
    // 119 is the longest line that stays whole, so the per-line cut does not disturb the sums
    // below.
    uneven.push_back(std::u16string(119, u'y'));
    uneven.push_back(std::u16string(119, u'z'));
    const std::u16string cut = ComposeInfoTipText(uneven);
    // 7 x 101 + 120 = 827; the z line would reach 946, fits; nothing is cut.
    EXPECT_EQ(cut.size(), 7u * 101 + 120 + 119);
    // One more line adds a break after the z line, which brings the used length from 946 to 947.
    uneven.push_back(std::u16string(119, u'w'));
    const std::u16string stopped = ComposeInfoTipText(uneven);
    // 947 + 119 >= 992: 991 - 947 = 44 characters of the last line, then "...".
    EXPECT_EQ(stopped.size(), kInfoTipTextLimit - 1 + 3);
    EXPECT_EQ(stopped.substr(stopped.size() - 47), std::u16string(44, u'w') + u"...");
}

// Breaks go between lines and not after the last one. A field with an empty value keeps its line,
// and an empty list gives an empty text.
TEST(OverlayInfoTipText, ShortLinesJoinWithLineBreaks)
{
    EXPECT_EQ(ComposeInfoTipText({}), u"");
    EXPECT_EQ(ComposeInfoTipText({u"Name: a.jpg"}), u"Name: a.jpg");
    EXPECT_EQ(ComposeInfoTipText({u"A: 1", u"B: ", u"C: 3"}), u"A: 1\nB: \nC: 3");
    // 119 characters stay whole; 120 are cut after the 120th.
    EXPECT_EQ(ComposeInfoTipText({std::u16string(119, u'x')}), std::u16string(119, u'x'));
    // The dots are added at exactly 120 characters, although no character is dropped.
    EXPECT_EQ(ComposeInfoTipText({std::u16string(120, u'x')}), std::u16string(120, u'x') + u"...");
}

// The tip-thumbnail option has to be on in every case. Then a view without thumbnails gets the
// preview at any width, while a view with them needs a box narrower than 240, with 240 itself too
// wide.
TEST(OverlayInfoTipText, PreviewOnlyBelow240PixelsOrWithoutThumbnails)
{
    // For an aspect above 1 the width is scaled before the comparison: 300 at 1.25 gives 225 and
    // gets a preview, while 300 at 1.1 gives 270 and does not.
    const struct {
        bool showTipThumbs, showsThumbnails;
        std::int32_t width;
        float aspect;
        bool expected;
    } cases[] = {
        {true, true, 250, 0.75f, false},
        {true, true, 200, 0.75f, true},
        {true, true, 240, 0.75f, false},
        {true, true, 239, 0.75f, true},
        {true, false, 400, 0.75f, true},
        {false, false, 100, 0.75f, false},
        {false, true, 100, 0.75f, false},
        // A portrait box is (2 - a) x w wide: 300 x 0.75 = 225.
        {true, true, 300, 1.25f, true},
        {true, true, 300, 1.1f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WantsInfoTipPreview(c.showTipThumbs, c.showsThumbnails, c.width, c.aspect), c.expected)
            << c.width << " " << c.aspect << " " << c.showsThumbnails;
}

} // namespace
