// The viewer's filmstrip over a frame with real pictures: a pick switches the frame 30 ms later
// (the timer fired by hand) and a held button waits; the frame's own switches echo nothing back;
// Develop's multiple selection and its menu; the caption buttons at the ends of the list; folding
// the bar; the wheel and the bar's own scroll bar.

#include "ViewerInputFixture.h"

#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "browser/CInfoPalette.h"
#include "manage/DevelopPresetList.h"
#include "platform/registry/Registry.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "viewer/periphery/ViewerPeriphery.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace orquil::test {
namespace {

// Works the filmstrip of a live viewer frame and checks the strip and the frame against each
// other. Input goes in as key, mouse and wheel events or through the caption handlers, and results
// are read from the frame's current picture, the list's selection and the stored options. A pick
// only starts kActivateTimer; the tests call OnTimer themselves to carry it to the frame. In the
// other direction the frame's own switches select in the list without starting that timer. Develop
// tests set m_inDevelopMode directly and call SyncFilmstrip so that the list takes the mode over.
class FilmstripTest : public ViewerInputFixture {
protected:
    void SetUp() override
    {
        ViewerInputFixture::SetUp();
        ASSERT_NE(Strip(), nullptr);
        ASSERT_TRUE(Strip()->isVisible());
    }
    // Asked of m_viewer on each call and not kept, so the helpers still work after a test has
    // replaced the frame.
    CViewerThumbnailListWrapper* Strip() const { return m_viewer->GetFilmstrip(); }
    CRawProcessFileList* List() const { return Strip()->GetListController(); }
    QWidget* Viewport() const { return List()->GetList()->GetViewport(); }
    // The middle of the item's rectangle, used as a position in the list's viewport; clicks and
    // menu points are aimed with it.
    QPoint ItemCentre(int item) const
    {
        const RECT rect = List()->GetList()->GetItemRect(item);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // The list's own horizontal bar, distinct from Strip()->GetScrollBar(). The cast relies on the
    // active view being a scroll area.
    QScrollBar* InnerBar() const
    {
        return static_cast<QAbstractScrollArea*>(List()->GetList()->GetActiveView())->horizontalScrollBar();
    }
};

TEST_F(FilmstripTest, AKeyboardPickSwitchesOnTheTimerAndAHeldButtonWaitsForItsRelease)
{
    ASSERT_TRUE(Open(MakePictures(4), 0));
    ASSERT_EQ(List()->GetItemCount(FALSE), 4);
    EXPECT_EQ(List()->GetCurrentIndex(), 0) << "the strip shows the frame's picture";
    List()->GetList()->GetActiveView()->setFocus();
    QTest::keyClick(List()->GetList()->GetActiveView(), Qt::Key_Right);
    // Indexes count from zero and file names from one, so index 1 is p2.jpg. The selection moves
    // at once, ahead of the frame.
    EXPECT_EQ(List()->GetCurrentIndex(), 1);
    EXPECT_EQ(CurrentName(), "p1.jpg") << "nothing switches before the timer";
    ASSERT_TRUE(List()->IsTimerPending(CRawProcessFileList::kActivateTimer));

    HoldLeftButton(true);
    List()->OnTimer(CRawProcessFileList::kActivateTimer);
    EXPECT_EQ(CurrentName(), "p1.jpg") << "a held button waits";
    // The timer has to stay pending, or the pick would be lost when the button is released.
    EXPECT_TRUE(List()->IsTimerPending(CRawProcessFileList::kActivateTimer));
    HoldLeftButton(false);
    List()->OnTimer(CRawProcessFileList::kActivateTimer);
    EXPECT_EQ(CurrentName(), "p2.jpg");
    EXPECT_FALSE(List()->IsTimerPending(CRawProcessFileList::kActivateTimer));

    // End and Home go to the ends of the strip.
    QTest::keyClick(List()->GetList()->GetActiveView(), Qt::Key_End);
    List()->OnTimer(CRawProcessFileList::kActivateTimer);
    EXPECT_EQ(CurrentName(), "p4.jpg");
    QTest::keyClick(List()->GetList()->GetActiveView(), Qt::Key_Home);
    List()->OnTimer(CRawProcessFileList::kActivateTimer);
    EXPECT_EQ(CurrentName(), "p1.jpg");
}

TEST_F(FilmstripTest, APickTurnsTheReadAheadForwardAndEndsTheSlideShow)
{
    ASSERT_TRUE(Open(MakePictures(4), 2));
    // Stepped back: the pictures ahead lie before.
    m_viewer->OnPrevious();
    ASSERT_EQ(CurrentName(), "p2.jpg");
    // Direction 1 means backwards and 0 forwards. The step back is needed so that the pick below
    // has a direction to turn.
    ASSERT_EQ(m_viewer->GetDirection(), 1);
    List()->GetList()->GetActiveView()->setFocus();
    QTest::keyClick(List()->GetList()->GetActiveView(), Qt::Key_Right);
    List()->OnTimer(CRawProcessFileList::kActivateTimer);
    ASSERT_EQ(CurrentName(), "p3.jpg");
    EXPECT_EQ(m_viewer->GetDirection(), 0);
    // The pick landed on index 2, so slot 3 is the one after it.
    EXPECT_EQ(m_viewer->GetNextIndexSlot(), 3) << "the picture after the pick is read ahead";
    // Onto the last picture while the slideshow runs: it stops, and the one before is read ahead.
    m_viewer->StartSlideShow();
    ASSERT_TRUE(m_viewer->IsSlideShowRunning());
    QTest::keyClick(List()->GetList()->GetActiveView(), Qt::Key_End);
    List()->OnTimer(CRawProcessFileList::kActivateTimer);
    ASSERT_EQ(CurrentName(), "p4.jpg");
    EXPECT_FALSE(m_viewer->IsSlideShowRunning());
    // Index 3 is the last of four and has nothing after it, so the direction turns back and slot 2
    // is read ahead.
    EXPECT_EQ(m_viewer->GetDirection(), 1);
    EXPECT_EQ(m_viewer->GetNextIndexSlot(), 2);
}

TEST_F(FilmstripTest, TheFramesOwnSwitchesSelectInTheStripWithoutSwitchingBack)
{
    ASSERT_TRUE(Open(MakePictures(3), 0));
    m_viewer->OnNext();
    EXPECT_EQ(CurrentName(), "p2.jpg");
    EXPECT_EQ(List()->GetCurrentIndex(), 1);
    // Neither timer may be started by the frame's own step; a pending one would send the selection
    // back to the frame as a new pick.
    EXPECT_FALSE(List()->IsTimerPending(CRawProcessFileList::kActivateTimer));
    EXPECT_FALSE(List()->IsTimerPending(CRawProcessFileList::kSelectTimer));
    EXPECT_TRUE(List()->m_bAutoActivate) << "the echo guard is given back";
    // Picking the picture on show switches nothing.
    EXPECT_FALSE(List()->ActivateCurrent(TRUE));
    EXPECT_EQ(CurrentName(), "p2.jpg");
    // A list with a non-picture lists only the pictures.
    const fs::path notes = m_dir.path() / "notes.txt";
    WriteFile(notes, "text");
    std::vector<std::u16string> paths = MakePictures(2);
    // The text file goes between the two pictures, so the frame gets three paths and the strip
    // only two entries.
    paths.insert(paths.begin() + 1, U16Path(notes));
    ASSERT_TRUE(Open(paths, 0));
    EXPECT_EQ(List()->GetAllEntries().GetCount(), 2);
}

TEST_F(FilmstripTest, InDevelopACtrlClickAddsToTheSelectionAndAPlainClickSwitches)
{
    ASSERT_TRUE(Open(MakePictures(3), 0));
    m_viewer->m_inDevelopMode = 1;
    // Setting the mode alone does not reach the list; this call makes it multi-select.
    m_viewer->SyncFilmstrip();
    ASSERT_TRUE(List()->IsMultiSelect());
    ASSERT_EQ(List()->GetItemCount(FALSE), 3) << "JPEG files are written back by Develop";
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, ItemCentre(2));
    // Fired by hand to show that even the timer does not turn a Ctrl click into a switch.
    List()->OnTimer(CRawProcessFileList::kActivateTimer);
    EXPECT_EQ(CurrentName(), "p1.jpg");
    EXPECT_EQ(List()->GetSelectedCount(), 2);
    // A plain click reduces the selection to one item and switches the frame with no OnTimer call
    // in between.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(1));
    EXPECT_EQ(CurrentName(), "p2.jpg");
    EXPECT_EQ(List()->GetSelectedCount(), 1);
    // The flag was set by hand, so it is put back before the fixture takes the frame down.
    m_viewer->m_inDevelopMode = 0;
}

// Builds the context menu without showing it and reads the state of its actions: copying needs
// exactly one selected picture, pasting needs settings on the clipboard, and presets come from the
// registry.
TEST_F(FilmstripTest, TheDevelopMenuFollowsTheSelectionTheClipboardAndThePresets)
{
    // A preset whose name holds an ampersand.
    const std::u16string key = std::u16string(kDevelopGlobalPresetsKey) + u"\\Warm & Bright";
    HKEY preset = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &preset, nullptr),
              0);
    const std::u16string text = u"[Develop]\r\nExposure=0.5\r\n";
    // The size is in bytes and includes the terminator: 25 characters make (25 + 1) * 2 = 52.
    RegSetValueExW(preset, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(preset);
    ASSERT_TRUE(Open(MakePictures(3), 0));
    EXPECT_EQ(List()->BuildContextMenu(POINT{ItemCentre(0).x(), ItemCentre(0).y()}), nullptr)
        << "no menu outside Develop";
    m_viewer->m_inDevelopMode = 1;
    m_viewer->SyncFilmstrip();
    // Whatever the clipboard held before would decide whether pasting is offered.
    QGuiApplication::clipboard()->clear();
    // Looks through submenus too, since findChildren is recursive. Actions that open a submenu are
    // passed over, so a match is always a command; null means the command is not in the menu.
    auto find = [](QMenu& menu, int id) -> QAction* {
        for (QAction* action : menu.findChildren<QAction*>())
            if (action->data().toInt() == id && !action->menu())
                return action;
        return nullptr;
    };
    const POINT onItem{ItemCentre(0).x(), ItemCentre(0).y()};
    std::unique_ptr<QMenu> menu = List()->BuildContextMenu(onItem);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(find(*menu, CRawProcessFileList::ID_DEVELOP_COPYSETTINGS), nullptr);
    EXPECT_TRUE(find(*menu, CRawProcessFileList::ID_DEVELOP_COPYSETTINGS)->isEnabled()) << "one selected";
    EXPECT_FALSE(find(*menu, CRawProcessFileList::ID_DEVELOP_PASTESETTINGS)->isEnabled()) << "nothing to paste";
    // The preset written above is found under command 1.
    QAction* presetItem = find(*menu, 1);
    ASSERT_NE(presetItem, nullptr);
    // In a menu text a single ampersand marks the shortcut letter and vanishes; doubled, it is
    // drawn as one.
    EXPECT_EQ(presetItem->text(), QStringLiteral("Warm && Bright")) << "the ampersand shows";

    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, ItemCentre(1));
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(text));
    // The assignment destroys the first menu and its actions, so presetItem must not be used from
    // here on.
    menu = List()->BuildContextMenu(onItem);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(find(*menu, CRawProcessFileList::ID_DEVELOP_COPYSETTINGS)->isEnabled()) << "two selected";
    EXPECT_TRUE(find(*menu, CRawProcessFileList::ID_DEVELOP_PASTESETTINGS)->isEnabled());
    // A point far outside the items, though Develop is on and two pictures are selected.
    EXPECT_EQ(List()->BuildContextMenu(POINT{5000, 5000}), nullptr) << "no menu off the items";
    m_viewer->m_inDevelopMode = 0;
}

TEST_F(FilmstripTest, InDevelopTheFramesCopySettingsNeedsOnePictureSelectedInTheOpenStrip)
{
    ASSERT_TRUE(Open(MakePictures(3), 0));
    m_viewer->m_inDevelopMode = 1;
    m_viewer->SyncFilmstrip();
    // Asks the frame's periphery afresh on each call, so the same helper serves before and after
    // each change of selection.
    const auto copyEnabled = [&] {
        bool enabled = false, checked = false;
        EXPECT_TRUE(m_viewer->GetPeriphery()->GetCommandState(orquil::viewer::VIEWER_COPY_DEVELOP_SETTINGS, enabled,
                                                              checked));
        return enabled;
    };
    EXPECT_TRUE(copyEnabled()) << "one selected";
    // The picture on show is already selected, so two Ctrl clicks make three.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, ItemCentre(1));
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, ItemCentre(2));
    ASSERT_EQ(List()->GetSelectedCount(), 3);
    EXPECT_FALSE(copyEnabled()) << "three selected";
    Strip()->hide();
    // Once the strip is hidden, its selection no longer holds the command back.
    EXPECT_TRUE(copyEnabled()) << "the strip hidden";
    m_viewer->m_inDevelopMode = 0;
}

// Walks the frame through its three pictures to check the caption buttons at both ends, then folds
// and unfolds the strip, and last runs the palette and filmstrip commands and reads the choices
// they store.
TEST_F(FilmstripTest, TheCaptionButtonsFollowThePositionAndFoldingHidesThePalette)
{
    ASSERT_TRUE(Open(MakePictures(3), 0));
    Strip()->Expand(true);
    // The caption handlers take points, so the button centres are read once, with the strip open.
    const QPoint prev = Strip()->GetPrevRect().center();
    const QPoint next = Strip()->GetNextRect().center();
    struct Case {
        int index;
        bool prevEnabled;
        bool nextEnabled;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.index);
        // The frame is moved directly here, not by a pick, so the buttons have to follow its own
        // switches as well.
        ASSERT_TRUE(m_viewer->ShowImage(c.index, false));
        EXPECT_EQ(Strip()->IsPrevEnabled(), c.prevEnabled);
        EXPECT_EQ(Strip()->IsNextEnabled(), c.nextEnabled);
        Strip()->OnCaptionHover(prev, true);
        EXPECT_EQ(Strip()->IsPrevFramed(), c.prevEnabled) << "no hover frame on a disabled button";
        Strip()->OnCaptionHover(next, true);
        EXPECT_EQ(Strip()->IsNextFramed(), c.nextEnabled);
        // Leaving the caption clears the hover before the next case.
        Strip()->OnCaptionHover(QPoint(-1, -1), false);
    }
    // The next button at the last picture does nothing; the previous one steps back.
    Strip()->OnCaptionClick(next);
    // Gives a wrongly accepted click the chance to act; without it the check below could pass too
    // early.
    QApplication::processEvents();
    EXPECT_EQ(CurrentName(), "p3.jpg");
    Strip()->OnCaptionClick(prev);
    // The step is not waited for by the click itself, so events are run until the picture has
    // changed.
    ASSERT_TRUE(PumpFor([&] { return CurrentName() == "p2.jpg"; }));

    Options([](CViewerOptions& viewer) { viewer.ViewerShowInfoPalette = 1; });
    ASSERT_TRUE(Strip()->IsInfoPaletteShown());
    // Kept for comparison, as the folded bar must be lower than the open one.
    const int openHeight = Strip()->FixedHeight();
    Strip()->OnCaptionClick(Strip()->GetToggleRect().center());
    EXPECT_FALSE(Strip()->IsExpanded());
    EXPECT_FALSE(Strip()->IsInfoPaletteShown()) << "folding hides the palette";
    EXPECT_EQ(Strip()->GetPaletteWidth(), 0);
    EXPECT_LT(Strip()->FixedHeight(), openHeight);
    EXPECT_FALSE(Strip()->GetScrollBar()->isVisible());
    Strip()->OnCaptionClick(Strip()->GetToggleRect().center());
    EXPECT_TRUE(Strip()->IsExpanded());
    // The palette returns without being switched on again, so folding only hid it and did not drop
    // the choice.
    EXPECT_TRUE(Strip()->IsInfoPaletteShown());
    EXPECT_EQ(Strip()->GetPaletteWidth(), CViewerThumbnailListWrapper::kPaletteWidth);
    // The info palette command turns the strip's palette off and keeps the choice.
    m_viewer->RunCommand(VIEWER_VIEW_INFOPALETTE);
    EXPECT_FALSE(Strip()->IsInfoPaletteShown());
    // Starts at 1 so that the expected 0 can only come from the options.
    DWORD kept = 1;
    Options([&](CViewerOptions& viewer) { kept = viewer.ViewerShowInfoPalette; });
    EXPECT_EQ(kept, 0u);
    // The filmstrip command hides the strip and remembers it.
    m_viewer->RunCommand(Viewer::VIEWER_VIEW_FILMSTRIP);
    EXPECT_FALSE(Strip()->isVisible());
    Options([&](CViewerOptions& viewer) { kept = viewer.ViewerShowFilmstrip; });
    EXPECT_EQ(kept, 0u);
    // With the strip hidden its palette has nowhere to show: the command is off and keeps the choice.
    bool enabled = true, checked = false;
    // enabled starts true, so the check below passes only if the call clears it.
    m_viewer->GetMenuCommandState(VIEWER_VIEW_INFOPALETTE, enabled, checked);
    EXPECT_FALSE(enabled);
    // Were the disabled command to run, it would flip the stored 0 to 1.
    m_viewer->RunCommand(VIEWER_VIEW_INFOPALETTE);
    Options([&](CViewerOptions& viewer) { kept = viewer.ViewerShowInfoPalette; });
    EXPECT_EQ(kept, 0u);
}

TEST_F(FilmstripTest, AFoldedStripIsFoldedInTheNextFrameAndShownAgainItOpens)
{
    ASSERT_TRUE(Open(MakePictures(2), 0));
    ASSERT_TRUE(Strip()->IsExpanded());
    // Starts from 2, a value neither folding nor opening stores, so an option that was not read
    // cannot pass for either.
    auto kept = [&] {
        DWORD value = 2;
        Options([&](CViewerOptions& viewer) { value = viewer.ShowRawProcessingThumbs; });
        return value;
    };
    Strip()->OnCaptionClick(Strip()->GetToggleRect().center());
    ASSERT_FALSE(Strip()->IsExpanded());
    // The fold is stored at once, while the first frame still exists.
    EXPECT_EQ(kept(), 0u);
    // The next frame starts with the strip folded.
    m_viewer.reset();
    // The new frame gets the same options object, the only way the fold can reach it.
    m_viewer = std::make_unique<Viewer>(nullptr, m_options.get(), nullptr, nullptr, nullptr, &m_secondMonitor);
    ASSERT_TRUE(m_viewer->LoadFrame(0, 0));
    m_viewer->resize(900, 700);
    m_viewer->show();
    // Waits until the frame has been laid out and its view area has a width.
    ASSERT_TRUE(PumpFor([&] { return m_viewer->GetViewArea().cx > 0; }));
    ASSERT_NE(Strip(), nullptr);
    ASSERT_TRUE(Strip()->isVisible());
    EXPECT_FALSE(Strip()->IsExpanded());
    // The filmstrip command hides it; shown again it shows its thumbnails.
    m_viewer->RunCommand(Viewer::VIEWER_VIEW_FILMSTRIP);
    ASSERT_FALSE(Strip()->isVisible());
    // Showing the strip also unfolds it, and the stored value goes from 0 to 1 with it.
    m_viewer->RunCommand(Viewer::VIEWER_VIEW_FILMSTRIP);
    EXPECT_TRUE(Strip()->IsExpanded());
    EXPECT_EQ(kept(), 1u);
}

TEST_F(FilmstripTest, TheCaptionButtonsFollowTheEndsOfTheStripNotOfTheFramesList)
{
    // The frame lists a file the strip leaves out after the last picture.
    const fs::path notes = m_dir.path() / "notes.txt";
    WriteFile(notes, "text");
    std::vector<std::u16string> paths = MakePictures(2);
    paths.push_back(U16Path(notes));
    ASSERT_TRUE(Open(paths, 0));
    ASSERT_EQ(m_viewer->GetEntries().GetCount(), 3);
    ASSERT_EQ(List()->GetItemCount(FALSE), 2);
    // Index 1 is the middle of the frame's three entries but the last of the strip's two. Buttons
    // that followed the frame's list would leave the next one enabled.
    ASSERT_TRUE(m_viewer->ShowImage(1, false));
    ASSERT_EQ(List()->GetCurrentIndex(), 1);
    EXPECT_TRUE(Strip()->IsPrevEnabled());
    EXPECT_FALSE(Strip()->IsNextEnabled()) << "the strip's last picture";
    Strip()->OnCaptionHover(Strip()->GetNextRect().center(), true);
    EXPECT_FALSE(Strip()->IsNextFramed());
}

// Sends context menu events to two widgets and compares the texts of whatever menu opens; an empty
// list means none did.
TEST_F(FilmstripTest, TheMenuKeyOverTheStripOpensTheFramesMenuAndTheBarOffersNoDockingMenu)
{
    ASSERT_TRUE(Open(MakePictures(3), 0));
    auto menuOf = [](QWidget* target, QContextMenuEvent::Reason reason) {
        QStringList items;
        QTimer reader;
        // A menu run by exec() keeps sendEvent from returning, so it has to be read and closed
        // from a timer that fires inside the menu's own event loop.
        QObject::connect(&reader, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions())
                    items << action->text();
                menu->close();
            }
        });
        reader.start(5);
        // The position is given in the widget's coordinates and again in global ones, as Qt
        // expects of a real event.
        QContextMenuEvent event(reason, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &event);
        // A menu run by exec() is over by now; one merely popped up is read and closed by the timer.
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
        reader.stop();
        return items;
    };
    // The list hands the menu key to the window it sits in; from there it reaches the frame.
    QWidget* around = List()->GetParentWnd();
    ASSERT_NE(around, nullptr);
    const QStringList keyed = menuOf(around, QContextMenuEvent::Keyboard);
    // The text keeps its shortcut mark, hence the ampersand. On failure the message lists the
    // items that were found.
    EXPECT_TRUE(keyed.contains(QStringLiteral("&Next Image"))) << keyed.join(QLatin1Char('|')).toStdString();
    // A right click on the bar's caption shows nothing of the docking kind.
    EXPECT_TRUE(menuOf(Strip(), QContextMenuEvent::Mouse).isEmpty());
}

// Checks the two scroll bars in both directions: the wheel moves the list and the strip's bar
// follows, then a drag of the strip's bar moves the list.
TEST_F(FilmstripTest, TheWheelScrollsTheStripWithoutFocusAndTheScrollBarFollowsAndLeads)
{
    ASSERT_TRUE(Open(MakePictures(14), 0));
    // Fourteen pictures are meant to overflow the strip. A maximum above 0 tells that there is
    // something to scroll, and it may take some events to get there.
    ASSERT_TRUE(PumpFor([&] { return InnerBar()->maximum() > 0; }));
    // Focus goes to the image view, so the wheel has to work by position alone.
    m_viewer->GetImageViewWnd()->setFocus();
    ASSERT_FALSE(List()->GetList()->GetActiveView()->hasFocus());
    const int before = InnerBar()->value();
    const QPoint at = ItemCentre(0);
    // A vertical delta of -120 is one notch towards the user, which must raise the horizontal
    // bar's value.
    QWheelEvent wheel(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &wheel);
    EXPECT_GT(InnerBar()->value(), before);
    EXPECT_EQ(CurrentName(), "p1.jpg") << "the wheel over the strip steps no picture";
    // Over the bar's caption as well.
    QWidget* caption = Strip()->titleBarWidget();
    ASSERT_NE(caption, nullptr);
    // A new starting value, as the first wheel event has already scrolled the list.
    const int overStrip = InnerBar()->value();
    const QPoint onCaption(5, caption->height() / 2);
    QWheelEvent captionWheel(onCaption, caption->mapToGlobal(onCaption), QPoint(), QPoint(0, -120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(caption, &captionWheel);
    EXPECT_GT(InnerBar()->value(), overStrip);
    EXPECT_EQ(Strip()->GetScrollBar()->value(), InnerBar()->value());
    EXPECT_TRUE(Strip()->GetScrollBar()->isVisible());
    // Dragging the bar's thumb scrolls the strip as it goes.
    Strip()->GetScrollBar()->setSliderDown(true);
    // With the slider down this emits sliderMoved, as a drag does. The list's maximum serves as
    // the position, so both bars must share one range.
    Strip()->GetScrollBar()->setSliderPosition(InnerBar()->maximum());
    // Checked before the release, to show that the list follows during the drag.
    EXPECT_EQ(InnerBar()->value(), InnerBar()->maximum());
    Strip()->GetScrollBar()->setSliderDown(false);
    // Letting go must not scroll the list back.
    EXPECT_EQ(InnerBar()->value(), InnerBar()->maximum());
}

} // namespace
} // namespace orquil::test
