// What the browser's list window paints: thumbnails in their boxes, group header texts, the
// details grid, the empty-list message, the scope descriptions, the column header's sort arrow and
// the drop highlight.

#include "AdvancedListTestSupport.h"
#include "tests/support/WindowShot.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace orquil::test {
namespace {

// Drives the list window through the fixture's fake controller and reads back pixels, texts or
// geometry. A test typically sets the controller's fields, hands over groups with Fill, calls
// ApplyViewMode so a changed view takes effect, and then compares a Grab with what it expects.
// Positions start from GetItemRect, to which the cell margin and the painter's rectangles are
// added. Grouped lists have a header as row 0, so their items start at row 1. List and controller
// live through a whole test, so settings made for one case stay in force for the next until
// overwritten.
class AdvancedListDrawingTest : public AdvancedListTest {};

// Expected texts loaded by id follow the wording in the string table; the sentences written out in
// full below check how the pieces are put together.
std::u16string Str(UINT id)
{
    return orquil::lang::LoadString(id);
}

TEST_F(AdvancedListDrawingTest, SolidColourThumbnailsShowTheirColourAtTheBoxCentre)
{
    const COLORREF colours[] = {RGB(220, 30, 40), RGB(20, 200, 60), RGB(30, 60, 210), RGB(250, 220, 0)};
    struct Case {
        int viewMode;
        bool grouped;
    };
    const Case cases[] = {{0, false}, {0, true}, {4, false}};
    for (const Case& c : cases) {
        // The trace number packs both fields: 0 is mode 0 ungrouped, 1 is mode 0 grouped, 40 is
        // mode 4 ungrouped.
        SCOPED_TRACE(c.viewMode * 10 + c.grouped);
        controller->viewMode = c.viewMode;
        std::vector<FakeListItem> items;
        for (int i = 0; i < 4; ++i)
            items.push_back(Item(u"photo", i + 1, colours[i]));
        Fill({{u"Colours", items}}, c.grouped);
        list->ApplyViewMode();
        const QImage image = Grab();
        // Grouping puts the caption's header at row 0 and pushes the four items to rows 1 to 4.
        const int firstItem = c.grouped ? 1 : 0;
        SIZE box{};
        controller->GetThumbnailSize(box);
        // The painter places the picture differently for tiles, so the form asked for here has to
        // match the view being drawn.
        const int form = c.viewMode == 4 ? CThumbnail::kTileMode : CThumbnail::kThumbnailMode;
        // This rectangle is relative to the cell inside its margin, which is why the row's corner
        // and the margin are both added to it below.
        const RECT picture = list->GetPainter().GetPictureRect(box, form);
        for (int i = 0; i < 4; ++i) {
            RECT rc;
            ASSERT_TRUE(list->GetItemRect(firstItem + i, &rc, TRUE));
            const int m = list->GetCellMargin();
            const int x = rc.left + m + (picture.left + picture.right) / 2;
            const int y = rc.top + m + (picture.top + picture.bottom) / 2;
            // A row below the grabbed area would be read outside the image, so the test stops here
            // instead of comparing a meaningless pixel.
            ASSERT_LT(y, image.height());
            // The thumbnails are one solid colour, so the centre can be compared exactly, away
            // from edges and frames.
            EXPECT_EQ(At(image, x, y), colours[i]) << i;
        }
    }
}

TEST_F(AdvancedListDrawingTest, TheControllerDrawsOverlaysOverThumbnailCellsOnly)
{
    controller->overlays = true;
    struct Case {
        int viewMode;
        bool drawn;
    };
    // Modes 0 and 4 draw thumbnail cells and must ask for overlays; modes 1 and 3 must not ask at
    // all.
    const Case cases[] = {{0, true}, {4, true}, {1, false}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewMode);
        controller->viewMode = c.viewMode;
        Fill({{u"One", {Item(u"a", 1, RGB(0, 0, 0)), Item(u"b", 2, RGB(0, 0, 0))}}}, true);
        list->ApplyViewMode();
        // Reset after the fill and the view change, so that only calls made from here on are
        // counted for this case.
        controller->overlayCalls = 0;
        const QImage image = Grab();
        RECT rc;
        // Row 2 is the second item: the header is row 0 and the first item row 1.
        ASSERT_TRUE(list->GetItemRect(2, &rc, TRUE));
        const int m = list->GetCellMargin();
        // The overlay is expected 4 pixels inside the margin; half its size more lands on its
        // middle.
        const COLORREF spot = At(image, rc.left + m + 4 + kFakeOverlaySize / 2, rc.top + m + 4 + kFakeOverlaySize / 2);
        EXPECT_EQ(spot == kFakeOverlayColour, c.drawn);
        // The pixel shows that the overlay reached the image, the counter that the controller was
        // asked. In the views without overlays the counter also catches a call whose drawing was
        // covered later.
        EXPECT_EQ(controller->overlayCalls > 0, c.drawn);
    }
}

TEST_F(AdvancedListDrawingTest, LinksCarryTheLinkBadge)
{
    FakeListItem link = Item(u"link", 2, RGB(0, 0, 0));
    link.link = true;
    Fill({{u"", {Item(u"file", 1, RGB(0, 0, 0)), link}}}, false);
    const QImage image = Grab();
    SIZE box{};
    controller->GetThumbnailSize(box);
    const RECT picture = list->GetPainter().GetPictureRect(box, CThumbnail::kThumbnailMode);
    // Checked by itself first, so a badge that fails to load is not mistaken for a badge that was
    // not drawn.
    const QImage badge = AflLoadIcon(341, 16);
    ASSERT_FALSE(badge.isNull());
    for (int row = 0; row < 2; ++row) {
        RECT rc;
        ASSERT_TRUE(list->GetItemRect(row, &rc, TRUE));
        const int m = list->GetCellMargin();
        // The badge's white inside, 8 pixels into it.
        const COLORREF c = At(image, rc.left + m + picture.left + 8, rc.top + m + picture.bottom - 8);
        // Both pictures are black, so white at this spot can only be the badge. The list is
        // ungrouped, which makes row 1 the link and row 0 the plain file that must stay without
        // it.
        EXPECT_EQ(c == RGB(255, 255, 255), row == 1) << row;
    }
}

TEST_F(AdvancedListDrawingTest, AnEntryGoneSinceTheLoadDrawsNothing)
{
    Fill({{u"", {Item(u"a", 1, RGB(200, 0, 0)), Item(u"b", 2, RGB(0, 0, 200))}}}, false);
    // The controller loses its second entry; the window still has two rows until it reloads.
    controller->SetGroups({{u"", {Item(u"a", 1, RGB(200, 0, 0))}}}, false);
    // Asks for a repaint only. Reloading would rebuild the rows from the shorter group, and the
    // stale second row under test would be gone.
    list->update();
    const QImage image = Grab();
    for (int row = 0; row < 2; ++row) {
        RECT rc;
        ASSERT_TRUE(list->GetItemRect(row, &rc, TRUE));
        bool painted = false;
        // Stops at the first pixel that differs from the background, so row 1 passes only if its
        // whole rectangle is background.
        for (int y = rc.top; y < rc.bottom && !painted; ++y)
            for (int x = rc.left; x < rc.right && !painted; ++x)
                painted = At(image, x, y) != controller->background;
        EXPECT_EQ(painted, row == 0) << row;
    }
}

TEST_F(AdvancedListDrawingTest, GroupHeadersCountItemsAndSelectedItems)
{
    struct Case {
        int size, selected;
        std::u16string text;
    };
    // A single item takes the singular form, and the bracketed part appears only when something is
    // selected.
    const Case cases[] = {
        {1, 0, Str(190)},
        {5, 0, u"5 items"},
        {1, 1, u"1 item (1 selected)"},
        {12, 3, u"12 items (3 selected)"},
    };
    for (const Case& c : cases) {
        // The row is built by hand, because the text depends on the header's two counts and not on
        // the rows in the window.
        Item_Tag header;
        header.type = GLC_HEADER;
        header.groupSize = c.size;
        header.groupSelected = c.selected;
        EXPECT_EQ(list->GroupCountText(header), c.text) << c.size;
    }
    // The counts follow the selection.
    std::vector<FakeListItem> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(Item(u"p", i + 1));
    Fill({{u"Twelve", twelve}}, true);
    // These calls add to the selection rather than replace it, which is how three of them come to
    // the count of 3 below.
    for (int row : {2, 5, 9})
        list->SelectItem(row, FALSE, FALSE);
    EXPECT_EQ(list->GroupCountText(list->GetRow(0)), u"12 items (3 selected)");
}

TEST_F(AdvancedListDrawingTest, NarrowCaptionsKeepTheEndsOfAPath)
{
    const QFontMetrics metrics(list->GetBoldFont());
    const QString path = QStringLiteral("/home/pictures/2026/holiday/beach");
    const QString word = QStringLiteral("A caption without any folder in it");
    // Measured with the list's own bold font, so the second case sits exactly on the limit
    // whatever font is in use: at this width the shortened path just fits, and ten pixels less
    // makes it too wide.
    const int pathEnds = metrics.horizontalAdvance(QStringLiteral("/home/.../beach"));
    struct Case {
        QString caption;
        int width;
        QString shown;
    };
    const Case cases[] = {
        {path, 1000, path},
        {path, pathEnds, QStringLiteral("/home/.../beach")},
        {word, 1000, word},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AflShortenCaption(c.caption, metrics, c.width), c.shown) << c.width;
    // Too narrow even for the path's ends, or plain text: cut at the end.
    const QString cut = AflShortenCaption(word, metrics, 60);
    // The cut may be marked with the single ellipsis character or with three dots, so either
    // ending is accepted.
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)) || cut.endsWith(QStringLiteral("...")));
    EXPECT_LE(metrics.horizontalAdvance(cut), 60);
    const QString tight = AflShortenCaption(path, metrics, pathEnds - 10);
    // Below the width of the path's two ends the last folder is given up, but the beginning must
    // still be readable.
    EXPECT_TRUE(tight.startsWith(QStringLiteral("/home/")));
    EXPECT_LE(metrics.horizontalAdvance(tight), pathEnds - 10);
}

TEST_F(AdvancedListDrawingTest, TheHoveredHeaderPartIsLightenedAlone)
{
    Fill({{u"A caption", {Item(u"a", 1)}}}, true);
    RECT header;
    ASSERT_TRUE(list->GetItemRect(0, &header, TRUE));
    // One sample point lies on the button, 12 pixels from the header's left edge, and one on the
    // caption, 20 pixels from its right edge.
    const int buttonX = header.left + 5 + 5 + 2, captionX = header.right - 20, y = header.top + 4;
    const QImage plain = Grab();
    // The point passed with the row decides which part is lit. It lies away from the sampled
    // pixel, so the check sees the whole button lighten and not just the spot under the pointer.
    list->SetHotHeaderRow(0, POINT{buttonX + 3, header.top + 8});
    list->update();
    const QImage onButton = Grab();
    list->SetHotHeaderRow(0, POINT{captionX, y});
    list->update();
    const QImage onCaption = Grab();
    // The same two pixels are compared across the three grabs. In the last one the button must be
    // back to its plain colour, which shows that moving to the caption also puts out the earlier
    // highlight.
    EXPECT_NE(At(onButton, buttonX, y), At(plain, buttonX, y));
    EXPECT_EQ(At(onButton, captionX, y), At(plain, captionX, y));
    EXPECT_EQ(At(onCaption, buttonX, y), At(plain, buttonX, y));
    EXPECT_NE(At(onCaption, captionX, y), At(plain, captionX, y));
}

TEST_F(AdvancedListDrawingTest, GridLinesStopAtGroupHeaders)
{
    controller->viewMode = 1;
    controller->grid = TRUE;
    // Rows are header 0, items 1 to 3, header 4, items 5 and 6; row 2 and row 4 are the ones
    // sampled.
    Fill({{u"First", {Item(u"a", 1), Item(u"b", 2), Item(u"c", 3)}}, {u"Second", {Item(u"d", 4), Item(u"e", 5)}}},
         true);
    list->ApplyViewMode();
    const QImage image = Grab();
    const COLORREF grid = GetSchemeColor(50);
    // The vertical grid line is expected on the last pixel column of the first section.
    const int edge = list->GetHeader()->sectionSize(0) - 1;
    RECT item, header;
    ASSERT_TRUE(list->GetItemRect(2, &item, TRUE));
    ASSERT_TRUE(list->GetItemRect(4, &header, TRUE));
    // Sampling at half height keeps clear of any line along the row's top or bottom, so a match
    // can only be the vertical one.
    EXPECT_EQ(At(image, edge, (item.top + item.bottom) / 2), grid);
    EXPECT_NE(At(image, edge, (header.top + header.bottom) / 2), grid);

    // Off, or a view other than details: no grid.
    controller->grid = FALSE;
    // Nothing is refilled or scrolled, so the rectangle measured earlier still points at the same
    // row.
    list->update();
    EXPECT_NE(At(Grab(), edge, (item.top + item.bottom) / 2), grid);
}

TEST_F(AdvancedListDrawingTest, AnEmptyListShowsItsMessage)
{
    // The mapper is reached through a global function and not through the fixture, so its names
    // are cleared again once the texts are checked.
    GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    controller->categories[42] = u"Birds";
    struct Case {
        int id, parameter;
        std::u16string text;
    };
    // For text 12280 the parameter picks the wording: 12 the first label name, 11 no label, 17 any
    // label, and 30, which matches none, gives an empty text. For text 212 it is a category id: 42
    // is registered above, 43 is not, so the loaded string comes back unchanged.
    const Case cases[] = {
        {1319, -1, Str(1319)},
        {208, 2117, u"There are no items with 3 stars in this folder."},
        {12280, 12, u"There are no items with the colour label Red in this folder."},
        {12280, 11, u"There are no items with no colour label in this folder."},
        {12280, 17, u"There are no items with any colour label in this folder."},
        {12280, 30, u""},
        {212, 42, u"There are no items in the category Birds."},
        {212, 43, Str(212)},
    };
    // One empty fill serves all the cases, since only the message changes between them.
    Fill({}, false);
    for (const Case& c : cases) {
        list->SetEmptyText(c.id, c.parameter, FALSE);
        EXPECT_EQ(list->GetEmptyText(), c.text) << c.id << " " << c.parameter;
    }
    GetColorLabelMapper().Clear();

    // The message is drawn in the text colour on the background; with the icon flag the icon
    // shows too.
    list->SetEmptyText(1319, -1, FALSE);
    list->update();
    QImage image = Grab();
    bool text = false;
    // Only the top 80 pixel rows are searched, so a message drawn further down would count as
    // missing.
    for (int y = 0; y < 80 && !text; ++y)
        for (int x = 0; x < image.width() && !text; ++x)
            text = At(image, x, y) != controller->background;
    EXPECT_TRUE(text);
    // A corner far from the message must keep the background; otherwise a window filled with some
    // other colour would pass the search above.
    EXPECT_EQ(At(image, 2, image.height() - 2), controller->background);

    // Same text as before with the last argument turned on, so the blue looked for next comes from
    // the icon.
    list->SetEmptyText(1319, -1, TRUE);
    list->update();
    image = Grab();
    bool iconBlue = false;
    for (int y = 0; y < 80 && !iconBlue; ++y)
        for (int x = 0; x < image.width() && !iconBlue; ++x)
            iconBlue = At(image, x, y) == RGB(40, 110, 200);
    EXPECT_TRUE(iconBlue);
}

TEST_F(AdvancedListDrawingTest, ScopeDescriptionsNameTheFilter)
{
    GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    controller->categories[5] = u"Birds";
    // Each description opens with this lead text, and the cases differ in what follows it.
    const std::u16string lead = Str(21338);
    struct Case {
        int kind, parameter;
        std::u16string text;
    };
    // A description is the lead, a space, the scope's text and a full stop. Kind 10 adds the name
    // of the category given as parameter: 5 is registered as Birds, while 6 is not and leaves
    // neither a name nor a stray space. Kind 13 gives Yellow, the second label name.
    const Case cases[] = {
        {0, -1, lead + u" " + Str(1397) + u"."},
        {3, -1, lead + u" " + Str(2117) + u"."},
        {6, -1, lead + u" " + Str(211) + u"."},
        {7, -1, lead + u" " + Str(155) + u"."},
        {10, 5, lead + u" " + Str(21339) + u" Birds."},
        {10, 6, lead + u" " + Str(21339) + u"."},
        {13, -1, lead + u" " + Str(21340) + u" Yellow."},
        {18, -1, lead + u" " + Str(22809) + u"."},
        {99, -1, lead + u"."},
    };
    for (const Case& c : cases) {
        std::u16string text;
        // TRUE is expected even for the unknown kind 99, whose text is just the lead and the full
        // stop.
        EXPECT_TRUE(list->GetScopeDescription(c.kind, c.parameter, text));
        EXPECT_EQ(text, c.text) << c.kind;
    }
    GetColorLabelMapper().Clear();
}

TEST_F(AdvancedListDrawingTest, TheSortColumnCarriesItsArrow)
{
    controller->viewMode = 1;
    Fill({{u"", {Item(u"a", 1)}}}, false);
    list->ApplyViewMode();
    QHeaderView* header = list->GetHeader();
    // Must hold before the steps below use sections 1 and 2.
    ASSERT_EQ(header->count(), 3);
    EXPECT_EQ(header->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
    struct Case {
        int sortColumn;
        BOOL descending;
        int image0, image1;
    };
    // Image 0 is the ascending arrow, 1 the descending one and -1 none. The cases run on one
    // header, so the third also checks that column 0 loses its arrow when column 1 takes over, and
    // the last that sort column -1 clears both.
    const Case cases[] = {{0, FALSE, 0, -1}, {0, TRUE, 1, -1}, {1, FALSE, -1, 0}, {-1, FALSE, -1, -1}};
    // The arrow is found in the image by this exact blended colour, so the test depends on the
    // scheme entries and the ratio used here matching the drawing.
    const COLORREF arrow = BlendColorRef(GetSchemeColor(51), GetSchemeColor(56), 0.4);
    for (const Case& c : cases) {
        controller->sortColumn = c.sortColumn;
        controller->descending = c.descending;
        list->UpdateHeaderItems();
        EXPECT_EQ(list->GetHeaderSortImage(0), c.image0);
        EXPECT_EQ(list->GetHeaderSortImage(1), c.image1);
    }
    // Drawn: an ascending arrow on the left-aligned name column, its tip up, 20 px after the text
    // but no nearer than 20 px to the right edge.
    controller->sortColumn = 0;
    controller->descending = FALSE;
    list->UpdateHeaderItems();
    // The header is grabbed on its own, so the coordinates below are relative to the header and
    // not to the list.
    const QImage image = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool found = false;
    // Starting values outside the expected range, so the first matching pixel replaces both.
    int top = 100, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < header->sectionSize(0); ++x)
            if (At(image, x, y) == arrow) {
                found = true;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_TRUE(found);
    // Together the two limits allow the arrow pixel rows 7 to 11, a band five pixels high.
    EXPECT_GE(top, 7);
    EXPECT_LE(bottom, 11);

    // A divider double-click (or auto-size) fits the column to its widest text, in details views only.
    header->resizeSection(2, 30);
    list->AutoSizeColumn(2);
    EXPECT_GE(header->sectionSize(2),
              QFontMetrics(list->GetItemFont()).horizontalAdvance(QStringLiteral("2026-12-17")));

    // A click on a section sorts by its column.
    const int x = header->sectionPosition(1) + header->sectionSize(1) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    // Comparing the whole list checks the column number and also that the click was reported just
    // once.
    EXPECT_EQ(controller->columnClicks, std::vector<int>{1});
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// Every view paints its rows; with ORQUIL_LIST_SHOTS set, the grabs are saved there for review.
TEST_F(AdvancedListDrawingTest, TheDropHighlightPaintsItsRowAloneAndGoesWithoutATrace)
{
    controller->viewMode = 0;
    std::vector<FakeListItem> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(Item(u"photo", i + 1, RGB(30, 60, 210)));
    Fill({{u"Drop", items}}, false);
    list->ApplyViewMode();
    const QImage before = Grab();
    // Tells whether any pixel of a row differs from the grab taken before the highlight. The row's
    // rectangle is clipped to the image, because a row may reach beyond it.
    auto rowChanged = [&](const QImage& now, int row) {
        RECT rc;
        EXPECT_TRUE(list->GetItemRect(row, &rc, TRUE));
        for (int y = std::max(0, int(rc.top)); y < std::min(int(rc.bottom), now.height()); ++y)
            for (int x = std::max(0, int(rc.left)); x < std::min(int(rc.right), now.width()); ++x)
                if (At(now, x, y) != At(before, x, y))
                    return true;
        return false;
    };
    list->SetDropHighlightItem(1);
    const QImage during = Grab();
    // The neighbours on both sides must be untouched, so a highlight that spills over its row
    // fails here.
    EXPECT_FALSE(rowChanged(during, 0));
    EXPECT_TRUE(rowChanged(during, 1));
    EXPECT_FALSE(rowChanged(during, 2));
    list->SetDropHighlightItem(-1);
    // Compares whole images, so a leftover in a margin or between the cells is caught as well, not
    // only one inside the three rows.
    EXPECT_EQ(Grab(), before);
}

TEST_F(AdvancedListDrawingTest, EverySixViewsPaintsItsRows)
{
    controller->grid = TRUE;
    std::vector<FakeListItem> first, second;
    const COLORREF colours[] = {RGB(220, 30, 40), RGB(20, 200, 60), RGB(30, 60, 210), RGB(250, 220, 0)};
    for (int i = 0; i < 4; ++i)
        first.push_back(Item(u"photo-" + QString::number(i).toStdU16String() + u".jpg", i + 1, colours[i]));
    // The long paths give the views labels that hardly fit, which also makes the saved pictures
    // more telling.
    for (int i = 0; i < 3; ++i)
        second.push_back(Item(u"/home/pictures/2026/holiday/very long folder name/img" +
                                  QString::number(i).toStdU16String() + u".png",
                              i + 10, colours[3 - i]));
    // A null pointer here means the variable is not set, and the grabs are then only checked, not
    // saved.
    const char* folder = std::getenv("ORQUIL_LIST_SHOTS");
    for (int view = 0; view < 6; ++view) {
        SCOPED_TRACE(view);
        controller->viewMode = view;
        Fill({{u"Holiday 2026", first}, {u"/home/pictures/2026/a folder with a rather long name", second}}, true);
        list->ApplyViewMode();
        // The controller rebuilds the columns for the view (their widths differ in view 5).
        list->DeleteAllColumns();
        list->InsertColumns();
        // Row 2 is the second photo of the first group; it is selected and the list focused so the
        // grab also covers that state.
        list->SelectItem(2, FALSE, FALSE);
        list->setFocus();
        const QImage image = Grab();
        RECT rc;
        ASSERT_TRUE(list->GetItemRect(2, &rc, TRUE));
        bool painted = false;
        for (int y = rc.top; y < rc.bottom && !painted; ++y)
            for (int x = rc.left; x < rc.right && !painted; ++x)
                painted = At(image, x, y) != controller->background;
        // A loose check on purpose: across six different layouts it asks only that the row has a
        // pixel that is not background.
        EXPECT_TRUE(painted);
        if (folder)
            image.save(QStringLiteral("%1/list-view-%2.png").arg(QString::fromUtf8(folder)).arg(view));
    }
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(AdvancedListDrawingTest, ListViewHeaderRowsHaveRoomForCaptionAndCount)
{
    controller->viewMode = 2;
    struct Case {
        std::u16string caption;
        int size;
    };
    const Case cases[] = {{u"Folders", 1}, {u"Not tagged", 9}, {u"A rather long group caption", 3}};
    std::vector<FakeListGroup> groups;
    for (const Case& c : cases) {
        std::vector<FakeListItem> items;
        // Ids start 20 apart per group, giving 1, then 21 to 29, then 41 to 43; they stay distinct
        // as long as a group has at most 20 items.
        for (int i = 0; i < c.size; ++i)
            items.push_back(Item(u"file" + QString::number(i).toStdU16String() + u".jpg", int(groups.size()) * 20 + i + 1));
        groups.push_back({c.caption, items});
    }
    Fill(groups, true);
    list->ApplyViewMode();
    const QImage image = Grab();
    const QFontMetrics bold(list->GetBoldFont());
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.caption).toStdString());
        RECT rc{};
        ASSERT_TRUE(list->GetItemRect(row, &rc, TRUE));
        const int captionWidth = bold.horizontalAdvance(QString::fromStdU16String(c.caption));
        // The count is measured in the list's normal font and the caption in the bold one, so the
        // two widths can't be taken from the same metrics.
        const int countWidth = QFontMetrics(list->font()).horizontalAdvance(
            QString::fromStdU16String(list->GroupCountText(list->GetRow(row))));
        // The header has to hold both texts side by side, with 40 pixels left for what is drawn
        // around them.
        EXPECT_GE(rc.right - rc.left, captionWidth + countWidth + 40);
        // The caption's glyphs are drawn in the header text colour.
        const QColor text(GetRValue(GetSchemeColor(51)), GetGValue(GetSchemeColor(51)), GetBValue(GetSchemeColor(51)));
        // The caption is searched from 39 pixels inside the header and only over its own width, so
        // the count drawn after it can't pass for it.
        const int captionLeft = rc.left + 39;
        bool drawn = false;
        for (int y = rc.top; y < rc.bottom && !drawn; ++y)
            for (int x = captionLeft; x < std::min<int>(captionLeft + captionWidth, image.width()) && !drawn; ++x) {
                // Glyph edges are blended with the background and thin strokes may never reach the
                // pure colour, so a summed channel difference below 60 is accepted.
                const QColor p = image.pixelColor(x, y);
                drawn = std::abs(p.red() - text.red()) + std::abs(p.green() - text.green()) +
                            std::abs(p.blue() - text.blue()) < 60;
            }
        EXPECT_TRUE(drawn);
        // Steps over the header and its items: the three headers are at rows 0, 0 + 1 + 1 = 2 and
        // 2 + 9 + 1 = 12.
        row += c.size + 1;
    }
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(AdvancedListDrawingTest, CellsWithoutAPictureShowTheEntrysIconOrAFolder)
{
    // A plain red square stands for the entry's icon, so its centre can be recognised by colour.
    QPixmap red(32, 32);
    red.fill(QColor(220, 0, 0));
    struct Case {
        const char* what;
        bool folder;
        bool icon;
        QColor centre; // invalid: nothing but the cell background
    };
    const Case cases[] = {
        {"unreadable file, with an icon", false, true, QColor(220, 0, 0)},
        {"folder, with an icon", true, true, QColor(220, 0, 0)},
        {"folder, without an icon", true, false, QColor(253, 230, 130)}, // the folder shape's body
        {"unreadable file, without an icon", false, false, QColor()},
    };
    controller->viewMode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every round, with an empty icon when none is wanted, because the controller would
        // otherwise keep the icon of the previous case.
        controller->typeIcon = c.icon ? QIcon(red) : QIcon();
        FakeListItem item = Item(u"entry", 1);
        // Applies to the folders too, so no case has a thumbnail that could cover the icon or the
        // folder shape.
        item.unreadable = true;
        item.folder = c.folder;
        Fill({{u"Entries", {item}}}, false);
        list->ApplyViewMode();
        const QImage image = Grab();
        SIZE box{};
        controller->GetThumbnailSize(box);
        // Folders are centred in the whole picture box and files in the picture's own rectangle,
        // so the sample point has to follow the kind of entry.
        const RECT area = c.folder ? list->GetPainter().GetPictureBoxRect(box, CThumbnail::kThumbnailMode)
                                   : list->GetPainter().GetPictureRect(box, CThumbnail::kThumbnailMode);
        RECT rc{};
        ASSERT_TRUE(list->GetItemRect(0, &rc, TRUE));
        const int m = list->GetCellMargin();
        const QColor seen = image.pixelColor(rc.left + m + (area.left + area.right) / 2,
                                             rc.top + m + (area.top + area.bottom) / 2);
        // An invalid colour marks the case where nothing may be drawn. The centre is then compared
        // with a point near the area's corner, and the tolerances below are skipped, since an
        // invalid colour has no components worth comparing.
        if (!c.centre.isValid()) {
            // Whatever the cell's background, no icon or shape was drawn over it.
            const QColor corner = image.pixelColor(rc.left + m + area.left + 2, rc.top + m + area.top + 2);
            EXPECT_EQ(seen, corner);
            continue;
        }
        // The margins leave room for scaling and shading. For the folder's 253, 230, 130 they
        // accept red from 245, green from 205 and blue from 100 to 160.
        EXPECT_LE(std::abs(seen.red() - c.centre.red()), 8) << seen.name().toStdString();
        EXPECT_LE(std::abs(seen.green() - c.centre.green()), 25) << seen.name().toStdString();
        EXPECT_LE(std::abs(seen.blue() - c.centre.blue()), 30) << seen.name().toStdString();
    }
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

/// What the list paints into an image of its own, as a drag image or a print would.
QImage PaintIntoImage(CAdvancedFileListCtrl* list)
{
    // Naming OnPaint through a derived type gives access to it even if it is protected. The
    // pointer then belongs to the class that declares the method, so it can be called on the real
    // list, which is not an Access itself.
    struct Access : CAdvancedFileListCtrl {
        static void Paint(CAdvancedFileListCtrl* l, CDC* dc) { (l->*(&Access::OnPaint))(dc); }
    };
    QImage image(list->size(), QImage::Format_RGB32);
    // Pixels that the paint leaves out stay black and so show up as a difference from the window's
    // grab.
    image.fill(Qt::black);
    CDC dc(&image);
    Access::Paint(list, &dc);
    return image;
}

// The window paints straight onto its painter: rows, selection, focus, grid and marquee must come
// out as the very pixels of a paint into an image, whatever state earlier rows left on the painter.
TEST_F(AdvancedListDrawingTest, TheWindowsPaintMatchesAPaintIntoAnImage)
{
    controller->grid = TRUE;
    controller->overlays = true;
    std::vector<FakeListItem> first, second;
    const COLORREF colours[] = {RGB(220, 30, 40), RGB(20, 200, 60), RGB(30, 60, 210), RGB(250, 220, 0)};
    for (int i = 0; i < 6; ++i)
        first.push_back(Item(u"photo-" + QString::number(i).toStdU16String() + u".jpg", i + 1, colours[i % 4]));
    // Takes the colours from the other end, 3, 2, 1, so the second group does not repeat the start
    // of the first.
    for (int i = 0; i < 3; ++i)
        second.push_back(Item(u"img" + QString::number(i).toStdU16String() + u".png", i + 10, colours[3 - i]));
    for (int view = 0; view < 6; ++view) {
        SCOPED_TRACE(view);
        controller->viewMode = view;
        Fill({{u"Holiday 2026", first}, {u"Later", second}}, true);
        list->ApplyViewMode();
        list->DeleteAllColumns();
        list->InsertColumns();
        list->SelectItem(2, FALSE, FALSE);
        // Adds a second selected row, leaving the unselected row 3 between the two. Each change of
        // state from row to row is a chance for the painter to carry something over.
        list->SelectItem(4, TRUE, FALSE);
        list->setFocus();
        const QImage shown = Grab();
        // The point -1, -1 stands for no difference. Child widgets are left out of the comparison
        // because they paint themselves and are not part of the list's own OnPaint.
        EXPECT_EQ(orquil::test::FirstDifferenceOutsideChildren(*list, shown, PaintIntoImage(list)), QPoint(-1, -1));
    }

    // A marquee from the empty space right of the cells back over two of them: its blend over the
    // pictures is worked out on the pixels under it.
    controller->viewMode = 0;
    Fill({{u"Holiday 2026", first}, {u"Later", second}}, true);
    list->ApplyViewMode();
    RECT cell;
    ASSERT_TRUE(list->GetItemRect(1, &cell, TRUE));
    // The press must land beside the cells: 40 pixels from the window's right edge, at a height
    // near the bottom of row 1.
    const QPoint start(list->width() - 40, cell.bottom - 10);
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, start);
    const QPoint end((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    // A move event names no button of its own; the left button is passed as held, which is what
    // makes the move part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(list->mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list, &move);
    // Without this the comparison below would also succeed when no marquee was drawn, and would
    // prove nothing about its blending.
    ASSERT_TRUE(list->IsMarqueeActive());
    const QImage shown = Grab();
    EXPECT_EQ(orquil::test::FirstDifferenceOutsideChildren(*list, shown, PaintIntoImage(list)), QPoint(-1, -1));
    // Released only after both paints, because the marquee has to be up for each of them.
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, end);
}

} // namespace
} // namespace orquil::test
