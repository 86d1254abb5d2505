// The replace-file dialog over real pictures: their kinds read through the decoder plug-in, both
// shown at one scale, and the view menu that hides, fits or shows them at their own size.

#include "tools/fileops/ReplaceFileDlg.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "options/FileOperationOptions.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QScrollBar>
#include <QScrollArea>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <map>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// The two picture views' pictures, once both show one; empty when they do not within a minute.
std::vector<ReplaceFilePicture*> ShownPictures(QDialog& dialog)
{
    // A steady clock, so a change of the system time can neither cut the wait short nor prolong
    // it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        // The dialog was opened with show(), not run, so nothing handles its events but this call.
        // Without it the pictures would never arrive.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Collected anew on each pass, so the result holds views that show a picture at the same
        // moment. Callers take the first as the existing picture and the second as the incoming
        // one, which rests on the order in which findChildren() yields the views.
        std::vector<ReplaceFilePicture*> shown;
        for (QScrollArea* view : dialog.findChildren<QScrollArea*>()) {
            auto* label = dynamic_cast<ReplaceFilePicture*>(view->widget());
            if (view->isVisible() && label && label->HasPicture())
                shown.push_back(label);
        }
        if (shown.size() == 2)
            return shown;
    }
    // After the minute an empty list is returned instead of a failure, so callers have to check
    // the size before they use an element.
    return {};
}

// The dialog names its controls "control" followed by their id. A button that does not exist gives
// null.
QPushButton* Button(QDialog& dialog, int id)
{
    return dialog.findChild<QPushButton*>(QStringLiteral("control%1").arg(id));
}

/// The view menu's items by their command ids.
std::map<int, QAction*> MenuItems(ReplaceFileDlg& dialog)
{
    std::map<int, QAction*> items;
    for (QAction* action : dialog.ViewMenu()->actions()) {
        // Separators carry no command id; with toInt() they would all land under 0 and spoil the
        // count of the items.
        if (!action->isSeparator())
            items[action->data().toInt()] = action;
    }
    return items;
}

// Two real JPEG files of one name, the incoming one twice as wide and twice as high as the
// existing one. The tests build their dialogs as locals, so these are gone before the fixture
// takes down the decoder plug-ins and the folder.
class ReplaceFileViewMenu : public testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        root = fs::path(dir.path().toStdString());
        fs::create_directories(root / "dest");
        fs::create_directories(root / "src");
        // The sizes carry the tests' sums: 320 against 640 gives the ratio of 2 between the shown
        // widths and the exact widths at the pictures' own size.
        ASSERT_TRUE(orquil::test::WriteTestJpeg(root / "dest" / "a.jpg", 320, 240, 1));
        ASSERT_TRUE(orquil::test::WriteTestJpeg(root / "src" / "a.jpg", 640, 480, 2));
        question.sourcePath = orquil::text::Utf8ToUtf16((root / "src" / "a.jpg").string());
        question.folder = orquil::text::Utf8ToUtf16((root / "dest").string());
        question.name = u"a_2.jpg";
    }

    orquil::test::DecoderPlugIns plugIns;
    QTemporaryDir dir;
    fs::path root;
    ReplaceFileQuestion question;
};

TEST(ReplaceFilePictures, TwoPicturesOfOneNameAreToldApartByTheirDimensionsAndShownAtOneScale)
{
    orquil::test::EnsureApplication();
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    orquil::test::DecoderPlugIns plugIns;
    QTemporaryDir dir;
    const fs::path existing = fs::path(dir.path().toStdString()) / "dest" / "a.jpg";
    const fs::path source = fs::path(dir.path().toStdString()) / "src" / "a.jpg";
    fs::create_directories(existing.parent_path());
    fs::create_directories(source.parent_path());
    ASSERT_TRUE(orquil::test::WriteTestJpeg(existing, 320, 240, 1));
    ASSERT_TRUE(orquil::test::WriteTestJpeg(source, 640, 480, 2));

    // The dimensions are read from the file itself, with the decoder plug-ins already set up
    // above. With true the picture facts are read along with size and date.
    const ReplaceFileFacts facts = ReadReplaceFileFacts(orquil::text::Utf8ToUtf16(source.string()), true);
    EXPECT_TRUE(facts.picture);
    EXPECT_EQ(facts.width, 640);
    EXPECT_EQ(facts.height, 480);
    EXPECT_EQ(facts.pages, 1);

    ReplaceFileQuestion question;
    question.sourcePath = orquil::text::Utf8ToUtf16(source.string());
    question.folder = orquil::text::Utf8ToUtf16(existing.parent_path().string());
    question.name = u"a_2.jpg";
    ReplaceFileDlg dialog(nullptr, question, ReplaceFileSettings{});
    // A fixed window size gives the panes a known room to fit the pictures into.
    dialog.resize(800, 600);
    dialog.show();
    EXPECT_NE(orquil::text::Utf16ToUtf8(dialog.Comparison().summary).find("The incoming picture is larger."),
              std::string::npos)
        << orquil::text::Utf16ToUtf8(dialog.Comparison().summary);
    EXPECT_NE(orquil::text::Utf16ToUtf8(dialog.Comparison().sourceDescription).find("640"), std::string::npos);
    // The pictures come after the window shows.
    ReplaceFilePicture* shown[2] = {};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits by running the events itself. A timeout is not reported here but by the assertion
    // after the loop, which looks at the same four conditions again.
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        int i = 0;
        // Filled by position, in the order the views are found: the first is the existing picture,
        // the second the incoming one. The limit keeps a further scroll area from writing past the
        // array.
        for (QScrollArea* view : dialog.findChildren<QScrollArea*>())
            if (i < 2)
                shown[i++] = dynamic_cast<ReplaceFilePicture*>(view->widget());
        if (shown[0] && shown[1] && shown[0]->HasPicture() && shown[1]->HasPicture())
            break;
    }
    ASSERT_TRUE(shown[0] && shown[1] && shown[0]->HasPicture() && shown[1]->HasPicture())
        << "the pictures did not show";
    // Fitted at one scale: the incoming picture, twice as large, shows twice as wide.
    EXPECT_NEAR(shown[1]->width(), 2 * shown[0]->width(), 2);
}

TEST_F(ReplaceFileViewMenu, PicturesHiddenByTheOptionsAreStillComparedAndTheMenuShowsThem)
{
    ReplaceFileSettings settings;
    // Hides the pictures in the dialog. It does not switch off reading them: the summary still
    // speaks of pictures and their dimensions.
    settings.showPictures = 0;
    ReplaceFileDlg dialog(nullptr, question, settings);
    dialog.resize(800, 600);
    dialog.show();
    EXPECT_NE(orquil::text::Utf16ToUtf8(dialog.Comparison().summary).find("The incoming picture is larger."),
              std::string::npos);
    // Without a picture there is nothing to zoom, so all three buttons exist but are greyed.
    for (int id : {ReplaceFileDlg::kIdZoomOut, ReplaceFileDlg::kIdZoomIn, ReplaceFileDlg::kIdZoomFit}) {
        ASSERT_NE(Button(dialog, id), nullptr) << id;
        EXPECT_FALSE(Button(dialog, id)->isEnabled()) << id;
    }
    for (QScrollArea* view : dialog.findChildren<QScrollArea*>())
        EXPECT_FALSE(view->isVisible());
    std::map<int, QAction*> items = MenuItems(dialog);
    // Checked before the lookups below, because operator[] on a map adds a null entry for an id it
    // does not hold.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[ReplaceFileDlg::kIdNoPictures]->isChecked());
    EXPECT_FALSE(items[ReplaceFileDlg::kIdFittedPictures]->isChecked());
    EXPECT_FALSE(items[ReplaceFileDlg::kIdScrollTogether]->isEnabled()) << "greyed without pictures";
    // Scrolling together is not switched while no pictures show.
    dialog.OnViewCommand(ReplaceFileDlg::kIdScrollTogether);
    // The setting starts as true and must still be true: a command whose menu item is greyed has
    // no effect even when it is sent directly.
    EXPECT_TRUE(dialog.Settings().scrollTogether);

    dialog.OnViewCommand(ReplaceFileDlg::kIdFittedPictures);
    std::vector<ReplaceFilePicture*> shown = ShownPictures(dialog);
    ASSERT_EQ(shown.size(), 2u) << "the pictures did not show";
    // At one common scale 640 against 320 stays a ratio of 2. The tolerance of 2 pixels is for
    // rounding: half a pixel lost on the smaller picture counts double here.
    EXPECT_NEAR(shown[1]->width(), 2 * shown[0]->width(), 2);
    EXPECT_TRUE(Button(dialog, ReplaceFileDlg::kIdZoomIn)->isEnabled());
    // Zoom() gives the chosen zoom, where 0 stands for fitted to the pane and 1 for one picture
    // pixel per screen pixel.
    EXPECT_EQ(dialog.Zoom(), 0.0);

    // At their own size the pictures show pixel for pixel.
    dialog.OnViewCommand(ReplaceFileDlg::kIdPicturesOwnSize);
    // The menu is asked for again after the command, so that the ticks and greyed items read here
    // are those of the new state.
    items = MenuItems(dialog);
    EXPECT_TRUE(items[ReplaceFileDlg::kIdPicturesOwnSize]->isChecked());
    EXPECT_TRUE(items[ReplaceFileDlg::kIdScrollTogether]->isEnabled());
    shown = ShownPictures(dialog);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(dialog.Zoom(), 1.0);
    EXPECT_EQ(shown[1]->width(), 640);
    EXPECT_EQ(shown[0]->width(), 320);

    dialog.OnViewCommand(ReplaceFileDlg::kIdNoPictures);
    EXPECT_EQ(dialog.Settings().showPictures, 0);
    for (QScrollArea* view : dialog.findChildren<QScrollArea*>())
        EXPECT_FALSE(view->isVisible());
}

TEST_F(ReplaceFileViewMenu, ScrollingTogetherFollowsTheMenu)
{
    ReplaceFileSettings settings;
    // The value 2 shows the pictures at their own size. Fitted into their panes they would leave
    // nothing to scroll.
    settings.showPictures = 2;
    ReplaceFileDlg dialog(nullptr, question, settings);
    // Small enough that even the existing picture, 320 by 240, is larger than its pane.
    dialog.resize(560, 420);
    dialog.show();
    ASSERT_EQ(ShownPictures(dialog).size(), 2u);
    QScrollArea* existing = dialog.findChild<QScrollArea*>(QStringLiteral("control%1").arg(ReplaceFileDlg::kIdExistingPicture));
    QScrollArea* incoming = dialog.findChild<QScrollArea*>(QStringLiteral("control%1").arg(ReplaceFileDlg::kIdSourcePicture));
    ASSERT_TRUE(existing && incoming);
    QScrollBar* first = incoming->verticalScrollBar();
    QScrollBar* second = existing->verticalScrollBar();
    // A scroll bar cuts a value off at its maximum. With less than 10 of range in either pane the
    // equal positions below would prove nothing.
    ASSERT_GT(first->maximum(), 10) << "the incoming picture must not fit its pane";
    ASSERT_GT(second->maximum(), 10) << "nor the existing one";
    first->setValue(10);
    EXPECT_EQ(second->value(), 10);
    dialog.OnViewCommand(ReplaceFileDlg::kIdScrollTogether);
    EXPECT_FALSE(dialog.Settings().scrollTogether);
    // The incoming picture goes back to 0 while the existing one has to stay at 10, so the last
    // common position shows that the link is cut.
    first->setValue(0);
    EXPECT_EQ(second->value(), 10) << "each picture scrolls on its own now";
}

// The last argument is the state of the buttons after the event, as Qt reports it: a press and a
// drag pass the left button, a release passes none. The position is in the widget's own
// coordinates.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // A move is caused by no button, so Qt expects NoButton here, even while one is held down.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST_F(ReplaceFileViewMenu, AClickInADraggedRectangleZoomsBothPicturesToIt)
{
    ReplaceFileDlg dialog(nullptr, question, ReplaceFileSettings{});
    dialog.resize(700, 500);
    dialog.show();
    ASSERT_EQ(ShownPictures(dialog).size(), 2u);
    QScrollArea* existing = dialog.findChild<QScrollArea*>(QStringLiteral("control%1").arg(ReplaceFileDlg::kIdExistingPicture));
    QScrollArea* incoming = dialog.findChild<QScrollArea*>(QStringLiteral("control%1").arg(ReplaceFileDlg::kIdSourcePicture));
    ASSERT_TRUE(existing && incoming);
    QWidget* picture = incoming->widget();
    // Shown pixels per picture pixel. The mouse works in shown pixels, and dividing by this scale
    // turns its distances into picture pixels.
    const double scale = picture->width() / 640.0;
    ASSERT_LT(scale, 1.0) << "fitted";

    // A click without a drag marks nothing; a drag marks its rectangle.
    Mouse(picture, QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton);
    Mouse(picture, QEvent::MouseButtonRelease, {30, 30}, Qt::NoButton);
    EXPECT_TRUE(dialog.Selection().isEmpty());
    Mouse(picture, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    Mouse(picture, QEvent::MouseMove, {50, 40}, Qt::LeftButton);
    Mouse(picture, QEvent::MouseMove, {80, 60}, Qt::LeftButton);
    Mouse(picture, QEvent::MouseButtonRelease, {80, 60}, Qt::NoButton);
    // A QRect made from two corners includes both, so 20 to 80 is 61 pixels wide and 20 to 60 is
    // 41 high. The sums below use these numbers.
    EXPECT_EQ(dialog.Selection(), QRect(QPoint(20, 20), QPoint(80, 60)));
    EXPECT_EQ(dialog.Zoom(), 0.0) << "marking does not zoom";

    // This click falls inside the marked rectangle, and that is what makes it zoom. The click at
    // the start had no rectangle to fall into.
    Mouse(picture, QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton);
    Mouse(picture, QEvent::MouseButtonRelease, {50, 40}, Qt::NoButton);
    EXPECT_TRUE(dialog.Selection().isEmpty()) << "the rectangle goes with the click";
    // Taken after the click, so it is the room the view has at the new zoom.
    const QSize room = incoming->viewport()->size();
    const double width = 61 / scale, height = 41 / scale;
    // The tighter side decides, with one picture pixel to spare. At a scale of 0.5 the rectangle
    // is 122 by 82 picture pixels; a view 300 wide and 400 high allows 300 / 123 = 2.44 across and
    // 400 / 83 = 4.82 down, so the zoom is 2.44.
    const double expected = std::min(room.height() / (height + 1), room.width() / (width + 1));
    EXPECT_NEAR(dialog.Zoom(), expected, 1e-9);
    ASSERT_GT(dialog.Zoom(), 1.0);
    // The rectangle's centre is in the middle of the view, and the other picture is at the same place.
    const double centreX = (20 / scale + width / 2) * dialog.Zoom();
    // From the picture's edge to the rectangle is 20 / scale, then half its height. At a scale of
    // 0.5 that is 40 + 41 = 81 picture pixels, and the zoom turns them into the pixels in which
    // the scroll bar counts.
    const double centreY = (20 / scale + height / 2) * dialog.Zoom();
    EXPECT_NEAR(incoming->horizontalScrollBar()->value() + room.width() / 2.0, centreX, 2.0);
    EXPECT_NEAR(incoming->verticalScrollBar()->value() + room.height() / 2.0, centreY, 2.0);
    // The existing picture is half as large, so its scroll range ends sooner. It follows the
    // incoming one as far as it can: with the incoming at 300 and a maximum of 200 it stands at
    // 200.
    EXPECT_EQ(existing->horizontalScrollBar()->value(),
              std::min(incoming->horizontalScrollBar()->value(), existing->horizontalScrollBar()->maximum()));
    EXPECT_EQ(existing->verticalScrollBar()->value(),
              std::min(incoming->verticalScrollBar()->value(), existing->verticalScrollBar()->maximum()));
}

TEST_F(ReplaceFileViewMenu, TheZoomButtonsStepBySquareRootOfTwoAndStopAtTheirLimits)
{
    ReplaceFileDlg dialog(nullptr, question, ReplaceFileSettings{});
    dialog.resize(700, 500);
    dialog.show();
    std::vector<ReplaceFilePicture*> shown = ShownPictures(dialog);
    ASSERT_EQ(shown.size(), 2u);
    QPushButton* in = Button(dialog, ReplaceFileDlg::kIdZoomIn);
    QPushButton* out = Button(dialog, ReplaceFileDlg::kIdZoomOut);
    ASSERT_TRUE(in && out);
    // While the pictures are fitted Zoom() is 0, so the scale really used has to come from
    // ShownZoom().
    const double fitted = dialog.ShownZoom();
    ASSERT_GT(fitted, 0.0);
    ASSERT_LT(fitted, 1.0) << "the incoming picture is fitted into its pane";

    // The first step goes on from the fitted scale, not from the pictures' own size.
    in->click();
    EXPECT_NEAR(dialog.Zoom(), fitted * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(shown[1]->width(), 640 * dialog.Zoom(), 1.0);

    int presses = 0;
    // The limit of 40 keeps the test from running forever if the button never greys. It is ample:
    // from a scale of 0.5 to 100 is a factor of 200, which 16 steps of the square root of two
    // cover.
    while (in->isEnabled() && presses < 40) {
        in->click();
        ++presses;
    }
    EXPECT_FALSE(in->isEnabled()) << "zoom in greys at the largest zoom";
    // Compared exactly, as the last step must end on the limit itself and not on the nearest power
    // of the square root of two.
    EXPECT_EQ(dialog.Zoom(), ReplaceFileDlg::kMaxZoom);
    EXPECT_TRUE(out->isEnabled());
    // At a hundred times the incoming picture is as wide as that, drawn only where it shows.
    EXPECT_EQ(shown[1]->width(), 64000);
    // Lets the dialog paint while the picture is 64000 pixels wide, before zooming out changes the
    // size again.
    QApplication::processEvents();

    presses = 0;
    while (out->isEnabled() && presses < 60) {
        out->click();
        ++presses;
    }
    EXPECT_FALSE(out->isEnabled()) << "zoom out greys at the smallest zoom";
    // The smallest zoom is reached exactly as well, although the steps down from the largest need
    // not meet it.
    EXPECT_EQ(dialog.Zoom(), ReplaceFileDlg::kMinZoom);
    EXPECT_TRUE(in->isEnabled());

    Button(dialog, ReplaceFileDlg::kIdZoomFit)->click();
    EXPECT_EQ(dialog.Zoom(), 0.0);
    // The many steps leave no trace: fitting works out the scale from the pane again and gives the
    // one the dialog opened with.
    EXPECT_NEAR(dialog.ShownZoom(), fitted, 1e-9);
    EXPECT_TRUE(in->isEnabled());
    EXPECT_TRUE(out->isEnabled());
}

TEST_F(ReplaceFileViewMenu, TheMenusChoiceIsKeptInTheOptionsAndHelpOpensItsPage)
{
    const std::u16string key = u"Software\\ZEL Systems\\Orquil Vantor\\ReplaceViewTest";
    {
        // Saved and destroyed before the dialog opens, which has to read these values from the
        // registry. They differ from the 2 and 0 expected at the end, so finding those proves that
        // the dialog wrote them.
        CMoveCopyOptions options{key};
        options.MoveCopyShowImages = 1;
        options.MoveCopyScrollUnison = 1;
        options.Save();
    }
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope{&prompts};
    // The help folder is empty, so pressing Help brings a message box instead of a page. The
    // scripted service answers it.
    orquil::test::ScopedTempDir help;
    orquil::dialogs::SetHelpFolder(help.path());
    // ShowReplaceFileDialog() builds its dialog itself and blocks, so the test holds no pointer to
    // it. The timer fires inside its event loop and finds it as the active modal window.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<ReplaceFileDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // No page for it here: the user is told which one is missing.
        Button(*dialog, ReplaceFileDlg::kIdHelp)->click();
        dialog->OnViewCommand(ReplaceFileDlg::kIdPicturesOwnSize);
        // The command switches over: the option was saved as 1, so one call turns scrolling
        // together off.
        dialog->OnViewCommand(ReplaceFileDlg::kIdScrollTogether);
        dialog->Answer(kReplaceFileSkip);
    });
    // The file is skipped, yet the view settings are kept: they are saved whatever becomes of the
    // file.
    EXPECT_EQ(ShowReplaceFileDialog(nullptr, question, key), kReplaceFileSkip);
    // The help folder is set for the whole process, so it is reset here, before the temporary
    // folder it names is removed.
    orquil::dialogs::SetHelpFolder({});
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(orquil::text::Utf16ToUtf8(prompts.Questions().front().text).find("500"), std::string::npos);
    // A new object reads the registry again, so what is checked is what was stored and not what
    // the dialog held in memory.
    const CMoveCopyOptions kept{key};
    EXPECT_EQ(kept.MoveCopyShowImages, 2u);
    EXPECT_EQ(kept.MoveCopyScrollUnison, 0u);
    // The key belongs to this test alone and goes with everything below it, so no value is left
    // behind for the next run.
    RegDeleteKeyTree(HKEY_CURRENT_USER, key.c_str());
}

} // namespace
