// The status bar: the icons of the current entry, clicks and hover tips of its panes, text
// suppression and the colour readout.
#include "BarsTestApp.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include "core/RegistrySettings.h"
#include "filemodel/CDirEntry.h"
#include "platform/registry/Registry.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/bars/CThumbnailInfoTips.h"

#include <QMainWindow>
#include <QTest>

#include <map>

using orquil::test::BarsTest;

namespace status_bar_test {

// Each call makes a separate entry, so a test that compares entries must keep the pointer it
// passed to the bar and not call this again.
DirEntryRefCountPtr MakeEntry()
{
    DirEntryRefCountPtr entry(new CDirEntry(nullptr, nullptr, {}, nullptr, nullptr));
    // The entry tip writes the entry's name under its picture.
    entry->SetDisplayNameCached(u"Task picture.jpg");
    return entry;
}

// Plays the owner of the bar: it records the clicks the bar reports and answers the bar's
// questions from plain members, which a test may change between two calls.
class RecordingOwner : public IStatusBarOwner {
public:
    void OnStatusIconClicked(POINT, const DirEntryRefCountPtr& entry, int identifier) override
    {
        // The recorded number is the slot's identifier, not its index: the tag icon sits in slot 0
        // but reports 5.
        clicks.push_back(identifier);
        clickedEntry = entry;
    }
    void OnTaskPaneClicked() override { ++taskPaneClicks; }
    LockedSharedRef<CThumbnailOptions> GetTipOptions() override { return options; }
    QWidget* GetTipParent() override { return &parent; }
    std::int32_t GetCurrentEntryID() override { return currentId; }

    std::vector<int> clicks;
    DirEntryRefCountPtr clickedEntry;
    int taskPaneClicks = 0;
    CThumbnailOptions group{u"Software\\ZEL Systems\\Orquil Vantor\\70"};
    // Points at the member above, so group has to stay declared first: members are initialised in
    // the order of their declaration.
    LockedSharedRef<CThumbnailOptions> options{&group};
    // The tip window has to become a child of this widget and not of the bar or the frame;
    // TaskPanesActivateAndShowTips checks its parent.
    QWidget parent;
    // Only the entry with this ID counts as playing. EntryStatesPickIconsAndOffsets sets it to the
    // ID of its own entry to get the playing icon.
    std::int32_t currentId = 0;
};

// Plays the source of the tasks. It logs each kind it is asked about, so a test can tell that the
// bar asked even when no task came back.
class FakeTasks : public IStatusBarTasks {
public:
    void GetTaskDescription(int kind, DirEntryRefCountPtr& entry, std::u16string& text) override
    {
        askedKinds.push_back(kind);
        // For another kind both output arguments stay as the caller passed them. With entryKind at
        // 0 neither task pane gets an entry, because the bar asks with -3 for the first one and 2
        // for the second.
        if (kind == entryKind) {
            entry = taskEntry;
            text = u"Rendering preview";
        }
    }
    void ListTasks(int kind, std::vector<int>& ids) override
    {
        listedKinds.push_back(kind);
        // Replaces what the caller's list held; an empty taskIds therefore means that there is no
        // task to activate.
        ids = taskIds;
    }
    void ActivateTask(int id) override { activated.push_back(id); }

    int entryKind = 0;
    DirEntryRefCountPtr taskEntry;
    std::vector<int> taskIds;
    std::vector<int> askedKinds;
    std::vector<int> listedKinds;
    std::vector<int> activated;
};

} // namespace status_bar_test

using namespace status_bar_test;

// Shows a bar with four panes in a frame. The tests address them by index: 0 is the stretching
// text pane, 1 the first task pane, 2 the second task pane and 3 the icons pane.
class StatusBarTest : public BarsTest {
protected:
    void SetUp() override
    {
        BarsTest::SetUp();
        m_frame.resize(800, 300);
        // The bar takes the tasks installed for every new bar, as the program's start-up does.
        COrquilStatusBar::SetDefaultTasks(&m_tasks);
        m_bar = new COrquilStatusBar(&m_frame);
        // The default is shared by all bars, while m_tasks dies with this test. Taking it back at
        // once keeps a bar made later from getting a pointer to it.
        COrquilStatusBar::SetDefaultTasks(nullptr);
        m_bar->Create(&m_frame);
        m_frame.setStatusBar(m_bar);
        const UINT panes[] = {0, COrquilStatusBar::kTaskPane, COrquilStatusBar::kSecondTaskPane,
                              COrquilStatusBar::kIconsPane};
        m_bar->SetIndicators(panes, 4);
        m_bar->SetPaneInfo(0, 0, SBPS_STRETCH, 100);
        // Leaves room for the longest row in these tests: ten icons reach 178 pixels from the
        // right edge of the pane.
        m_bar->SetPaneWidth(3, 240);
        m_bar->SetOwner(&m_owner);
        m_frame.show();
        // Lets the layout run before a test reads GetItemRect; the click positions are worked out
        // from these rectangles.
        QCoreApplication::processEvents();
    }

    /// Sends a click at the distance from the icons pane's right edge.
    void ClickIcons(int distance)
    {
        const QRect pane = m_bar->GetItemRect(3);
        // QRect::right() lies one pixel short of the edge, so the edge is taken as left plus
        // width. For a pane at 500 that is 240 wide the edge is 740, and a distance of 16 gives x
        // = 724. Distance 0 lies just outside the pane.
        const int x = pane.left() + pane.width() - distance;
        // SendMessageW returns after the bar has handled the message, so the tests read the
        // owner's records right after it without running the event loop.
        SendMessageW(m_bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                     MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(pane.center().y())));
    }
    // Sends a mouse message at the middle of a pane, in the coordinates of the bar. It serves
    // clicks and hovers alike and passes no button flags.
    void SendToPane(UINT message, int index)
    {
        const QPoint centre = m_bar->GetItemRect(index).center();
        SendMessageW(m_bar->GetSafeHwnd(), message, 0,
                     MAKELPARAM(static_cast<WORD>(centre.x()), static_cast<WORD>(centre.y())));
    }

    QMainWindow m_frame;
    // Belongs to m_frame, its Qt parent, and is deleted with it; the fixture must not delete it.
    COrquilStatusBar* m_bar = nullptr;
    RecordingOwner m_owner;
    FakeTasks m_tasks;
};

namespace {

// The part of an icon slot that the tests compare. The defaulted operator lets whole rows be
// compared as vectors.
struct SlotView {
    int slot;
    int offset;
    int image;
    bool operator==(const SlotView&) const = default;
};

// Goes through the slots in rising order and leaves out the hidden ones. Expected rows must
// therefore be written in the same order, which on screen runs from left to right.
std::vector<SlotView> ShownSlots(const COrquilStatusBar& bar)
{
    std::vector<SlotView> shown;
    for (int slot = 0; slot < COrquilStatusBar::kSlotCount; ++slot) {
        const COrquilStatusBar::IconSlot& icon = bar.GetSlot(slot);
        if (icon.shown)
            shown.push_back({slot, icon.offset, icon.image});
    }
    return shown;
}

} // namespace

TEST_F(StatusBarTest, EntryStatesPickIconsAndOffsets)
{
    GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    const DirEntryRefCountPtr entry = MakeEntry();
    struct Case {
        const char* name;
        StatusEntryStates states;
        std::vector<SlotView> expected;
    };
    StatusEntryStates plain;
    plain.catalogued = true;
    StatusEntryStates rich = plain;
    rich.tagged = true;
    rich.hasCategories = true;
    rich.hasAudioAnnotation = true;
    // The table holds "Green", so the name is matched without regard to case. Label images follow
    // the order of the names from 18 on: green is the third and gets 20, Purple the fifth and gets
    // 22. No label gives 17, an unknown one 23.
    rich.labelName = u"green";
    rich.rating = 4;
    rich.orientation = 6;
    rich.developed = true;
    rich.hasXmpSidecar = true;
    rich.edited = true;
    StatusEntryStates outside;
    outside.outsideCatalog = true;
    // Both flags are set on purpose of the comparison: the expected row has slot 1 and no slot 10,
    // so being outside the catalogue wins over being catalogued.
    outside.catalogued = true;
    outside.labelName = u"Teal";
    outside.rating = 9;
    outside.orientation = 5;
    StatusEntryStates uncatalogued;
    uncatalogued.labelName = u"Purple";
    // Embedded audio shares slot 3 with the audio annotation of the rich case but has its own
    // image, 9 instead of 8.
    uncatalogued.hasEmbeddedAudio = true;
    uncatalogued.uniqueId = entry.GetEntry().GetUniqueID();

    const Case cases[] = {
        // Label and rating always have a slot; slot 10 marks a catalogued entry.
        {"plain", plain, {{4, 52, 17}, {5, 34, 0}, {10, 16, 12}}},
        {"rich",
         rich,
         {{0, 178, 10},
          {2, 160, 7},
          {3, 142, 8},
          {4, 124, 20},
          {5, 106, 4},
          {6, 88, 14},
          {7, 70, 15},
          {8, 52, 16},
          {9, 34, 6},
          {10, 16, 12}}},
        // An unknown label has its own icon; a rating above 5 keeps its slot but draws nothing.
        {"outside", outside, {{1, 52, 11}, {4, 34, 23}, {5, 16, -1}}},
        // The entry the owner plays gets the playing icon.
        {"uncatalogued", uncatalogued, {{3, 0, 9}, {4, 0, 22}, {5, 0, 0}, {11, 0, 13}}},
    };
    // Set before the loop because the bar has to know the playing entry when it picks the icons.
    // Only the uncatalogued case carries this ID in its states, and its slot 11 shows image 13.
    m_owner.currentId = uncatalogued.uniqueId;
    for (const Case& c : cases) {
        m_bar->SetCurrentEntry(entry, c.states);
        std::vector<SlotView> expected = c.expected;
        // Offsets grow by 18 from 16, highest slot first.
        int offset = 16;
        // Overwrites the offsets written in the table, so its zeros are only fillers. In the last
        // case slots 11, 5, 4 and 3 get 16, 34, 52 and 70.
        for (auto it = expected.rbegin(); it != expected.rend(); ++it, offset += 18)
            it->offset = offset;
        EXPECT_EQ(ShownSlots(*m_bar), expected) << c.name;
        // The width is the offset of the leftmost icon. Four icons give 16 + 18 * 3 = 70.
        EXPECT_EQ(m_bar->GetIconsWidth(), 16 + 18 * static_cast<int>(expected.size() - 1)) << c.name;
    }
    // The mapper is reached through a global function, so names left in it would change the label
    // icons of later tests.
    GetColorLabelMapper().Clear();
}

TEST_F(StatusBarTest, FeaturesAndTheRotateOptionGateTheirIcons)
{
    const DirEntryRefCountPtr entry = MakeEntry();
    StatusEntryStates states;
    states.developed = true;
    states.hasXmpSidecar = true;
    states.hasAudioAnnotation = true;
    states.orientation = 3;
    m_bar->SetCurrentEntry(entry, states);
    // Shows first that these states do bring up all four icons; otherwise their absence further
    // down would prove nothing.
    for (int slot : {3, 6, 7, 8})
        EXPECT_TRUE(m_bar->GetSlot(slot).shown) << slot;

    SetFeatureEnabled(2, FALSE);
    SetFeatureEnabled(3, FALSE);
    SetFeatureEnabled(20, FALSE);
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd");
    // A failed write would leave the old option in force, and the checks below would then blame
    // the bar for it.
    ASSERT_EQ(settings.WriteInt(u"ExifRotate", 0), ERROR_SUCCESS);
    // The icons are picked when an entry is set, so the same entry is given again after the
    // features and the option have changed.
    m_bar->SetCurrentEntry(entry, states);
    for (int slot : {3, 6, 7, 8})
        EXPECT_FALSE(m_bar->GetSlot(slot).shown) << slot;

    // Orientation values that need no turning never show the icon.
    ASSERT_EQ(settings.WriteInt(u"ExifRotate", 1), ERROR_SUCCESS);
    // Covers values on both sides of the range 1 to 8 as well as two inside it. The option is on
    // again here, so a hidden slot 6 comes from the value alone.
    for (int value : {0, 1, 5, 9}) {
        states.orientation = value;
        m_bar->SetCurrentEntry(entry, states);
        EXPECT_FALSE(m_bar->GetSlot(6).shown) << value;
    }
    // The counter-check for the loop above. The three features are still off, so slot 6 depends on
    // the option and the orientation, not on them.
    states.orientation = 8;
    m_bar->SetCurrentEntry(entry, states);
    EXPECT_TRUE(m_bar->GetSlot(6).shown);
}

TEST_F(StatusBarTest, NoCurrentEntryShowsNoIcons)
{
    // Even empty states bring up the label and rating slots, so the empty row further down is the
    // work of the null entry.
    m_bar->SetCurrentEntry(MakeEntry(), StatusEntryStates{});
    EXPECT_FALSE(ShownSlots(*m_bar).empty());
    m_bar->SetCurrentEntry(DirEntryRefCountPtr());
    EXPECT_TRUE(ShownSlots(*m_bar).empty());
    EXPECT_EQ(m_bar->GetIconsWidth(), 0);
    // Covers the cells of the three icons that were just shown, at offsets 16, 34 and 52. A cell
    // left over from the previous entry would report a click here.
    for (int distance = 0; distance < 60; ++distance)
        ClickIcons(distance);
    EXPECT_TRUE(m_owner.clicks.empty());
    // Painting the pane has to work without an entry as well; the content of the picture is not
    // checked.
    const QImage pane = m_bar->grab(m_bar->GetItemRect(3)).toImage();
    EXPECT_FALSE(pane.isNull());
}

TEST_F(StatusBarTest, ClicksHitOnlyInsideTheIconCells)
{
    const DirEntryRefCountPtr entry = MakeEntry();
    StatusEntryStates states;
    states.tagged = true;
    m_bar->SetCurrentEntry(entry, states);
    // Slots 0, 4, 5 and 11 (not catalogued), at offsets 70, 52, 34 and 16.
    const std::vector<SlotView> shown = ShownSlots(*m_bar);
    // The size is asserted because front() is used below and would be invalid on an empty row.
    ASSERT_EQ(shown.size(), 4u);
    for (const SlotView& slot : shown) {
        const int identifier = m_bar->GetSlot(slot.slot).identifier;
        // A cell takes 15 of the 18 pixels between two offsets. For offset 34 these are the
        // distances 19 to 33; 34 itself and the gap beyond it belong to no icon.
        for (int distance = slot.offset - 15; distance <= slot.offset - 1; ++distance)
            EXPECT_EQ(m_bar->HitTestIcons(distance), identifier) << slot.slot << " at " << distance;
    }
    // The left edge of a cell (distance equal to the offset) and the gaps hit nothing.
    EXPECT_EQ(m_bar->HitTestIcons(16), -1);
    // Lies in the gap between the cells for offsets 16 (1 to 15) and 34 (19 to 33).
    EXPECT_EQ(m_bar->HitTestIcons(17), -1);
    EXPECT_EQ(m_bar->HitTestIcons(0), -1);
    EXPECT_EQ(m_bar->HitTestIcons(70), -1);

    // The leftmost icon has offset 70. The click at 69 hits its last column and the next one at 70
    // just misses, so exactly one click may arrive.
    ClickIcons(shown.front().offset - 1);
    ClickIcons(shown.front().offset);
    ASSERT_EQ(m_owner.clicks, (std::vector<int>{5}));
    // The owner must receive the very entry that was set, not another one with equal content.
    EXPECT_TRUE(m_owner.clickedEntry.Holds(&entry.GetEntry()));
}

TEST_F(StatusBarTest, TaskPanesActivateAndShowTips)
{
    SendToPane(WM_LBUTTONDOWN, 1);
    EXPECT_EQ(m_owner.taskPaneClicks, 1);
    // The list of tasks is still empty: the bar asks for it but activates nothing. This request is
    // the first of the two kinds checked below.
    SendToPane(WM_LBUTTONDOWN, 2);
    EXPECT_TRUE(m_tasks.activated.empty());
    m_tasks.taskIds = {41, 42};
    SendToPane(WM_LBUTTONDOWN, 2);
    EXPECT_EQ(m_tasks.listedKinds, (std::vector<int>{2, 2}));
    // Only the first of the listed tasks is activated, although two were on offer.
    EXPECT_EQ(m_tasks.activated, (std::vector<int>{41}));

    // No entry comes back: no tip.
    SendToPane(WM_MOUSEHOVER, 1);
    // The tips object exists after the first hover even when there is nothing to show; only its
    // window is still missing.
    ASSERT_TRUE(m_bar->GetInfoTips());
    EXPECT_EQ(m_bar->GetInfoTips()->GetWindow(), nullptr);
    EXPECT_FALSE(m_bar->GetInfoTips()->IsVisible());

    // The first task pane asks with this kind. From here on FakeTasks hands out an entry and a
    // text for it.
    m_tasks.entryKind = -3;
    m_tasks.taskEntry = MakeEntry();
    SendToPane(WM_MOUSEHOVER, 1);
    EXPECT_TRUE(m_bar->GetInfoTips()->IsVisible());
    EXPECT_EQ(m_bar->GetInfoTips()->GetMode(), 4);
    EXPECT_EQ(m_bar->GetInfoTips()->GetTitle(), u"Rendering preview");
    ASSERT_TRUE(m_bar->GetInfoTips()->GetWindow());
    EXPECT_EQ(m_bar->GetInfoTips()->GetWindow()->parentWidget(), &m_owner.parent);
    SendToPane(WM_MOUSEHOVER, 2);
    // Each hover over a task pane asks anew. The first -3 comes from the hover that found no
    // entry; kind 2 comes from the second task pane.
    EXPECT_EQ(m_tasks.askedKinds, (std::vector<int>{-3, -3, 2}));
    // Hovering elsewhere, or leaving, hides it.
    SendToPane(WM_MOUSEHOVER, 0);
    // The tip may take some time to go, so the test keeps the event loop running until it is
    // hidden, for two seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_bar->GetInfoTips()->IsVisible(); }, 2000));
    // Brings the tip back, so that the leave message has something to hide.
    SendToPane(WM_MOUSEHOVER, 1);
    EXPECT_TRUE(m_bar->GetInfoTips()->IsVisible());
    SendMessageW(m_bar->GetSafeHwnd(), WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_bar->GetInfoTips()->IsVisible(); }, 2000));
}

TEST_F(StatusBarTest, SuppressedTextUpdatesChangeNothing)
{
    const char16_t* first = u"Ready";
    // The text travels as a pointer inside LPARAM and has to be zero-terminated UTF-16. A result
    // other than zero means that the pane took it.
    EXPECT_TRUE(SendMessageW(m_bar->GetSafeHwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(first)));
    EXPECT_EQ(m_bar->GetPaneText(0), QStringLiteral("Ready"));
    m_bar->SuppressTextUpdates();
    const char16_t* second = u"Busy";
    // The result 0 reports the refusal, and pane 0 keeps its former text.
    EXPECT_EQ(SendMessageW(m_bar->GetSafeHwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(second)), 0);
    EXPECT_EQ(m_bar->GetPaneText(0), QStringLiteral("Ready"));
}

TEST_F(StatusBarTest, PanesDrawTextInTheSchemeColourAndProgressInTheBarColour)
{
    SetColorScheme(SchemeLight);
    m_bar->SetPaneText(0, QStringLiteral("WWWWWWWW"));
    m_bar->SetPaneInfo(1, COrquilStatusBar::kTaskPane, 0, 120);
    m_bar->EnablePaneProgressBar(1, 100, RGB(200, 10, 20));
    m_bar->SetPaneProgress(1, 50);
    QCoreApplication::processEvents();

    const QRect textPane = m_bar->GetItemRect(0);
    QImage text(textPane.size(), QImage::Format_RGB32);
    m_bar->DrawPane(text, 0);
    // Looked up after the scheme has been set, so the search uses the same scheme as the drawing.
    // Only an exact match counts; pixels blended at the edges of the letters do not.
    const COLORREF textColour = GetSchemeColor(143);
    bool found = false;
    for (int y = 0; y < text.height() && !found; ++y)
        for (int x = 0; x < text.width() && !found; ++x)
            found = text.pixel(x, y) == qRgb(GetRValue(textColour), GetGValue(textColour), GetBValue(textColour));
    EXPECT_TRUE(found);

    QImage progress(QSize(120, 20), QImage::Format_RGB32);
    // White marks what the progress bar leaves untouched.
    progress.fill(Qt::white);
    m_bar->DrawPane(progress, 1);
    // Progress 50 of 100 fills about half of the 120 pixels. Column 10 lies well inside the filled
    // part and column 80 well beyond its end near 60.
    EXPECT_EQ(progress.pixel(10, 10), qRgb(200, 10, 20));
    EXPECT_EQ(progress.pixel(80, 10), qRgb(255, 255, 255));
}

TEST_F(StatusBarTest, ColourReadoutShowsDashesOverOtherWindows)
{
    // Icons and colour readout share pane 3, so the icons are switched off before the readout is
    // switched on.
    m_bar->ShowIcons(FALSE);
    m_bar->ShowColorReadout(TRUE);
    m_bar->SetStoredColor(RGB(0, 255, 0));
    QWidget image;
    m_bar->SetImageWindow(&image);
    // Replaces the reading of real pixels, so the result does not depend on the cursor or on what
    // the screen shows.
    m_bar->SetPixelReader([](QWidget*, QPoint) -> std::optional<COLORREF> { return RGB(255, 0, 0); });
    QImage over(QSize(240, 22), QImage::Format_RGB32);
    over.fill(Qt::white);
    m_bar->DrawPane(over, 3);
    // Searches the whole picture because the test fixes which colours appear, not where they are
    // drawn.
    auto hasColour = [](const QImage& img, QRgb colour) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColour(over, qRgb(255, 0, 0)));
    EXPECT_TRUE(hasColour(over, qRgb(0, 255, 0)));

    // No value stands for a cursor that is not over the image. The stored green has to vanish too,
    // although it is still set, because dashes replace both colours.
    m_bar->SetPixelReader([](QWidget*, QPoint) -> std::optional<COLORREF> { return std::nullopt; });
    QImage other(QSize(240, 22), QImage::Format_RGB32);
    other.fill(Qt::white);
    m_bar->DrawPane(other, 3);
    EXPECT_FALSE(hasColour(other, qRgb(255, 0, 0)));
    EXPECT_FALSE(hasColour(other, qRgb(0, 255, 0)));
}

TEST_F(StatusBarTest, IconsDrawAtTheirOffsetsFromThePaneEdge)
{
    StatusEntryStates states;
    states.catalogued = true;
    states.rating = 5;
    m_bar->SetCurrentEntry(MakeEntry(), states);
    QImage pane(QSize(240, 22), QImage::Format_RGB32);
    pane.fill(Qt::white);
    m_bar->DrawPane(pane, 3);
    // The pane is deflated by 2 pixels at each side: its right edge is at 238. The catalogue icon
    // (slot 10, offset 16) is a blue block, the rating icon (slot 5, offset 34) five yellow dots.
    EXPECT_EQ(pane.pixel(238 - 16 + 6, 1 + 8), qRgb(40, 110, 220));
    // Column 221 is the last one before the catalogue icon, which begins at 238 - 16 = 222. It
    // belongs to the gap and stays white.
    EXPECT_EQ(pane.pixel(238 - 16 - 1, 1 + 8), qRgb(255, 255, 255));
    // The rating icon begins at 238 - 34 = 204, so column 206 falls into its first dot.
    EXPECT_EQ(pane.pixel(238 - 34 + 2, 1 + 8), qRgb(240, 190, 20));
    // Label slot 4 (offset 52) shows the hollow no-label ring; nothing lies left of it.
    for (int x = 3; x < 238 - 52; ++x)
        EXPECT_EQ(pane.pixel(x, 9), qRgb(255, 255, 255)) << x;
}

namespace status_bar_layout_test {

struct PaneLayout {
    UINT id;
    UINT style;
    int width; // 0 with style 0: the pane as SetIndicators leaves it
    const char* text;
    bool icon;
    long progress; // 0: none
};
using BarLayout = std::vector<PaneLayout>;

// Builds the panes through the separate calls. SetIndicators has to come first because it creates
// the panes that the later calls address by index. IDs may repeat in a layout, so they could not
// tell the panes apart.
void Apply(COrquilStatusBar& bar, const BarLayout& layout)
{
    std::vector<UINT> ids;
    for (const PaneLayout& pane : layout)
        ids.push_back(pane.id);
    bar.SetIndicators(ids.data(), static_cast<int>(ids.size()));
    QPixmap icon(16, 16);
    icon.fill(Qt::darkGreen);
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const int index = static_cast<int>(i);
        if (layout[i].style != 0 || layout[i].width != 0)
            bar.SetPaneInfo(index, static_cast<int>(layout[i].id), layout[i].style, layout[i].width);
        if (layout[i].text)
            bar.SetPaneText(index, QString::fromLatin1(layout[i].text));
        if (layout[i].icon)
            bar.SetPaneIcon(index, QIcon(icon));
        if (layout[i].progress) {
            // The progress bar is enabled with its full value of 100 before the position is set.
            bar.EnablePaneProgressBar(index, 100, RGB(200, 10, 20));
            bar.SetPaneProgress(index, layout[i].progress);
        }
    }
}

// What a user can see of a bar, taken at one moment so that two bars can be compared.
struct ShownBar {
    std::vector<QRect> rects;
    std::vector<QString> texts;
    QImage pixels;
};

ShownBar Show(COrquilStatusBar& bar)
{
    // Waiting layout and paint events are handled first; otherwise the rectangles could still be
    // those of the previous panes.
    QCoreApplication::processEvents();
    ShownBar shown;
    for (int i = 0; i < bar.GetCount(); ++i) {
        shown.rects.push_back(bar.GetItemRect(i));
        shown.texts.push_back(bar.GetPaneText(i));
    }
    shown.pixels = bar.grab().toImage();
    return shown;
}

// Mixes icons, a progress bar, a disabled pane and missing borders, so that a later layout without
// them reveals anything left behind.
const BarLayout kFourWithStretchLast = {{1000, 0, 140, "IMG_0001.jpg", true, 0},
                                      {1010, SBPS_NOBORDERS, 90, nullptr, true, 40},
                                      {1000, SBPS_DISABLED, 120, "2.1 MB", false, 0},
                                      {0, SBPS_STRETCH | SBPS_NOBORDERS, 0, nullptr, false, 0}};
const BarLayout kThreeWithStretchFirst = {{0, SBPS_STRETCH, 50, "24 items", false, 0},
                                        {1000, 0, 200, "800 x 600", false, 0},
                                        {1010, 0, 0, nullptr, false, 0}};
const BarLayout kFiveBare = {{1000, 0, 0, nullptr, false, 0}, {1000, 0, 0, "a", false, 0},
                           {1000, 0, 0, nullptr, false, 0}, {1000, 0, 300, "wide", false, 0},
                           {0, SBPS_STRETCH, 0, nullptr, false, 0}};

} // namespace status_bar_layout_test

// The frame sets its panes anew on each change: a bar that had other panes before shows exactly
// what a new bar given the same panes shows (places, texts, icons, progress, pixels).
TEST_F(StatusBarTest, PanesSetAgainShowWhatNewPanesShow)
{
    using namespace status_bar_layout_test;
    // The first layout of a pair is shown before, the second is the one compared. One pair repeats
    // the same layout, and the last one removes all panes.
    const std::pair<BarLayout, BarLayout> changes[] = {
        {kFourWithStretchLast, kThreeWithStretchFirst}, {kThreeWithStretchFirst, kFourWithStretchLast},
        {kFourWithStretchLast, kFiveBare},              {kFiveBare, kThreeWithStretchFirst},
        {kFourWithStretchLast, kFourWithStretchLast},   {kThreeWithStretchFirst, kFiveBare},
        {kFiveBare, {}},
    };
    for (std::size_t c = 0; c < std::size(changes); ++c) {
        SCOPED_TRACE(c);
        QMainWindow freshFrame;
        QMainWindow reusedFrame;
        COrquilStatusBar* fresh = new COrquilStatusBar(&freshFrame);
        COrquilStatusBar* reused = new COrquilStatusBar(&reusedFrame);
        for (auto [frame, bar] : {std::pair{&freshFrame, fresh}, std::pair{&reusedFrame, reused}}) {
            bar->Create(frame);
            frame->setStatusBar(bar);
            frame->resize(800, 120);
            frame->show();
        }
        Apply(*reused, changes[c].first);
        // The first layout must really be laid out and shown before the change, or the reused bar
        // would have nothing old to carry over.
        QCoreApplication::processEvents();
        Apply(*reused, changes[c].second);
        Apply(*fresh, changes[c].second);
        const ShownBar expected = Show(*fresh);
        const ShownBar got = Show(*reused);
        EXPECT_EQ(got.rects, expected.rects);
        EXPECT_EQ(got.texts, expected.texts);
        EXPECT_TRUE(got.pixels == expected.pixels);
    }
}

namespace status_bar_panes_test {

using PaneList = std::vector<COrquilStatusBar::PaneWanted>;

QIcon GreenIcon()
{
    QPixmap icon(16, 16);
    icon.fill(Qt::darkGreen);
    return QIcon(icon);
}

/// The same panes through the one-pane-at-a-time calls.
void ApplyOneByOne(COrquilStatusBar& bar, const PaneList& panes)
{
    std::vector<UINT> ids;
    for (const COrquilStatusBar::PaneWanted& pane : panes)
        ids.push_back(static_cast<UINT>(pane.id));
    bar.SetIndicators(ids.data(), static_cast<int>(ids.size()));
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const int index = static_cast<int>(i);
        // Called for every pane, since a wanted pane always states its style and width; Apply
        // skips panes that give neither.
        bar.SetPaneInfo(index, panes[i].id, panes[i].style, panes[i].width);
        bar.SetPaneText(index, panes[i].text);
        if (!panes[i].icon.isNull())
            bar.SetPaneIcon(index, panes[i].icon);
    }
}

/// Counts the paints of the bar's pane widgets.
class PaintCounter : public QObject {
public:
    // Keeps only a reference, so the bar has to outlive the counter.
    explicit PaintCounter(COrquilStatusBar& bar) : m_bar(bar) {}
    /// The paints of each pane while the events now waiting are handled.
    std::vector<int> Count()
    {
        // The filters go in before the waiting events run, and the old counts are cleared, so each
        // call reports only its own paints.
        for (QWidget* pane : Panes())
            pane->installEventFilter(this);
        m_paints.clear();
        QCoreApplication::processEvents();
        std::vector<int> counts;
        // A pane that did not paint has no entry in the map yet; the lookup adds one with 0, which
        // keeps one count per pane in pane order.
        for (QWidget* pane : Panes())
            counts.push_back(m_paints[pane]);
        for (QWidget* pane : Panes())
            pane->removeEventFilter(this);
        return counts;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints[watched];
        // False passes the event on, so the panes paint as they would without the counter.
        return false;
    }

private:
    // The pane widgets are found by position: the child at the middle of each pane's rectangle.
    // The bar therefore has to be shown and laid out before the count.
    std::vector<QWidget*> Panes() const
    {
        std::vector<QWidget*> panes;
        for (int i = 0; i < m_bar.GetCount(); ++i) {
            const QRect rect = m_bar.GetItemRect(i);
            panes.push_back(m_bar.childAt(rect.center()));
        }
        return panes;
    }

    COrquilStatusBar& m_bar;
    std::map<QObject*, int> m_paints;
};

// A function and not a constant like the two lists below, because its icons need pixmaps, and Qt
// can make those only once the application object exists. Each call also makes new icons.
PaneList Picture()
{
    return {{2145, 0, 90, QStringLiteral("24 items"), {}},
                        {2145, 0, 160, QStringLiteral("IMG_0001.jpg"), GreenIcon()},
                        {2145, 0, 200, QStringLiteral("2.1 MB, Modified: 1/2/2026"), {}},
                        {COrquilStatusBar::kTaskPane, SBPS_NOBORDERS, 16, {}, GreenIcon()},
                        {0, SBPS_STRETCH | SBPS_NOBORDERS, 0, {}, {}}};
}
const PaneList kSelection = {{2145, 0, 90, QStringLiteral("24 items"), {}},
                          {2145, SBPS_DISABLED, 180, QStringLiteral("3 items, 6.3 MB"), {}},
                          {0, SBPS_STRETCH | SBPS_NOBORDERS, 0, {}, {}}};
const PaneList kStretchFirst = {{0, SBPS_STRETCH, 50, QStringLiteral("Folder"), {}},
                             {COrquilStatusBar::kIconsPane, 0, 240, {}, {}}};

} // namespace status_bar_panes_test

// Panes given all at once show what the same panes given one by one show, whatever the bar
// showed before (other panes, a progress bar, a stretching pane elsewhere).
TEST_F(StatusBarTest, PanesGivenAtOnceShowWhatPanesGivenOneByOneShow)
{
    using namespace status_bar_panes_test;
    using status_bar_layout_test::Show;
    const std::pair<PaneList, PaneList> changes[] = {
        {Picture(), kSelection}, {kSelection, Picture()},    {Picture(), Picture()}, {kStretchFirst, Picture()},
        {Picture(), kStretchFirst}, {{}, kSelection},         {kSelection, {}},
    };
    for (std::size_t c = 0; c < std::size(changes); ++c) {
        SCOPED_TRACE(c);
        QMainWindow oneByOneFrame;
        QMainWindow atOnceFrame;
        COrquilStatusBar* oneByOne = new COrquilStatusBar(&oneByOneFrame);
        COrquilStatusBar* atOnce = new COrquilStatusBar(&atOnceFrame);
        for (auto [frame, bar] : {std::pair{&oneByOneFrame, oneByOne}, std::pair{&atOnceFrame, atOnce}}) {
            bar->Create(frame);
            frame->setStatusBar(bar);
            frame->resize(800, 120);
            frame->show();
        }
        atOnce->SetPanes(changes[c].first);
        // The progress bar is put on pane 0, which an empty first list does not have.
        if (!changes[c].first.empty()) {
            // A progress bar shown before goes with the new panes, as with SetIndicators.
            atOnce->EnablePaneProgressBar(0, 100, RGB(200, 10, 20));
            atOnce->SetPaneProgress(0, 40);
        }
        QCoreApplication::processEvents();
        atOnce->SetPanes(changes[c].second);
        // The comparison bar only ever gets the final panes, so anything left from the first list
        // shows up as a difference.
        ApplyOneByOne(*oneByOne, changes[c].second);
        const status_bar_layout_test::ShownBar expected = Show(*oneByOne);
        const status_bar_layout_test::ShownBar got = Show(*atOnce);
        EXPECT_EQ(got.rects, expected.rects);
        EXPECT_EQ(got.texts, expected.texts);
        EXPECT_TRUE(got.pixels == expected.pixels);
    }
}

// The frame gives its panes again on every change: only the panes that differ paint again.
TEST_F(StatusBarTest, PanesGivenAgainPaintOnlyWhereTheyDiffer)
{
    using namespace status_bar_panes_test;
    QMainWindow frame;
    COrquilStatusBar* bar = new COrquilStatusBar(&frame);
    bar->Create(&frame);
    frame.setStatusBar(bar);
    frame.resize(800, 120);
    frame.show();
    // The same list is given twice below. A second call of Picture() would make other QIcon
    // objects, and those count as a change.
    const PaneList picture = Picture();
    bar->SetPanes(picture);
    // Gets the first paints out of the way, so they are not counted as caused by the next call.
    QCoreApplication::processEvents();
    PaintCounter paints(*bar);

    bar->SetPanes(picture);
    EXPECT_EQ(paints.Count(), (std::vector<int>{0, 0, 0, 0, 0}));

    // Another text of the same width: that pane alone.
    PaneList renamed = picture;
    renamed[2].text = QStringLiteral("2.1 MB, Modified: 1/3/2026");
    bar->SetPanes(renamed);
    EXPECT_EQ(paints.Count(), (std::vector<int>{0, 0, 1, 0, 0}));
    EXPECT_EQ(bar->GetPaneText(2), renamed[2].text);

    // Another icon, then a pane that grows: the panes after it move and paint too.
    renamed[3].icon = GreenIcon();
    bar->SetPanes(renamed);
    // The new icon looks the same as the old one, yet its pane paints: a separately made icon is
    // taken as different.
    EXPECT_EQ(paints.Count(), (std::vector<int>{0, 0, 0, 1, 0}));
    renamed[0].width = 120;
    bar->SetPanes(renamed);
    const std::vector<int> grown = paints.Count();
    ASSERT_EQ(grown.size(), 5u);
    // Pane 0 grows from 90 to 120, which moves the next ones by 30 and narrows the stretching one.
    // A moved pane may paint more than once, so only a minimum is checked.
    for (int pane = 0; pane < 5; ++pane)
        EXPECT_GE(grown[static_cast<std::size_t>(pane)], 1) << pane;
    EXPECT_EQ(bar->GetItemRect(0).width(), 120);
}
