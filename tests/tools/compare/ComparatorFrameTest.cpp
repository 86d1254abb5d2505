// The comparison window offscreen over five real pictures and a recording browser: panes, captions,
// the commands as one table over their update handlers, finishing, removal keeping the pairing of
// items and entries, ratings and labels on the context item, deletion to the Trash, Save As, and
// pictures that cannot be opened.

#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "core/LocaleFormat.h"
#include "platform/base/Text.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/Image.h"
#include "imageio/SaveAsRequest.h"
#include "options/COptions.h"
#include "ui/dialogs/HelpPages.h"
#include "options/ViewerOptions.h"
#include "options/CompareOptions.h"
#include "core/ui/DialogTemplates.h"
#include "ui/dialogs/CNoShowMessageBox.h"
#include "ui/dialogs/DialogServices.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/ModalScript.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tools/compare/CDlgComparePropsMain.h"
#include "tools/compare/CImageComparator.h"
#include "properties/editors/CPropertyListItem.h"
#include "tools/compare/CompareDelete.h"
#include "tools/compare/CompareMessages.h"
#include "imageio/CFileOperation.h"
#include "options/FileOperationOptions.h"
#include "platform/window/PromptService.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/ColorSchemes.h"
#include "platform/base/StoreFolders.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "properties/editors/CPropertyList.h"
#include "panes/CMagnifyBar.h"

#include <QDockWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QLabel>
#include <QSlider>
#include "imageview/ImageView.h"
#include "imaging/CDIB.h"
#include "imaging/filters/adjust/YCbCrRows.h"
#include "imageview/MagnifyWindow.h"
#include "viewer/CZoomToDlg.h"
#include "ui/sliders/HistogramDisplay.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QMenu>
#include <QContextMenuEvent>
#include <QTextCursor>
#include <QSlider>
#include "imageview/SurveyWindow.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifdef ZELSTD_PLUGIN_PATH

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::compare;

/// Records what the window tells the browser.
class RecordingBrowser : public FakeBrowserFrame {
public:
    // The table is stored by value, so a test can still read the selection after the window that
    // reported it has ended its comparison.
    void SelectEntries(const CDirRefTable& entries) override { selected = entries; }
    // Counts calls instead of setting a flag. A test can check that the count is still 0 right
    // after a click, and a second closing would show as 2.
    int OnComparatorClosed() override
    {
        ++closed;
        return 1;
    }
    CDirRefTable selected;
    int closed = 0;
};

// Holds everything a comparison window works on. Members are destroyed in reverse order of
// declaration, so the window goes first, then the options, browser and entries, then the data
// manager, and the temporary folder last. The window is given plain pointers to the manager,
// browser and options, so it must stay declared after them.
class ComparatorFrameTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The application has to exist before any widget
    // is created, so it comes first.
    static void SetUpTestSuite()
    {
        EnsureApplication();
        // A function-local static is initialised once per process, so the thread library is not
        // initialised again when the suite is repeated in the same run. The value itself is not
        // needed, and the cast keeps the compiler quiet about that.
        static const DWORD mainThread = ThreadLib::Initialize();
        (void)mainThread;
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        // The plug-ins live on the heap so that they end here, while the application still runs,
        // and not during the destruction of statics. The pointer is cleared so that a repeated
        // suite starts from null.
        delete plugIns;
        plugIns = nullptr;
    }
    // Makes p0.jpg to p4.jpg, all 240 high, with widths 320, 330, 340, 350 and 360. Tests rely on
    // the widths differing: p1 at 330, for example, stands for a picture of another size than one
    // of 320. A failed assertion here makes the framework skip the test body but still run
    // TearDown.
    void SetUp() override
    {
        fs::create_directories(Photos());
        manager = std::make_unique<CDataManager>((folder.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        manager->InitRootsAndOnline();
        // The folder must exist on disk before its entry is asked for, and this entry is then
        // passed as the parent when the pictures' entries are looked up, here and in the tests
        // that add files of their own.
        parent = manager->GetDirEntryFromPath(Photos().u16string(), {});
        for (int i = 0; i < 5; ++i) {
            const fs::path path = Photos() / ("p" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(WriteTestJpeg(path, 320 + 10 * i, 240, i * 20));
            entries.Add(manager->GetDirEntryFromPath(path.u16string(), parent));
        }
        // The mapper is shared by the whole process, so the names loaded here are cleared again in
        // TearDown.
        GetColorLabelMapper().LoadNames({u"Red", u"Yellow", u"Green", u"Blue", u"Purple"});
    }
    void TearDown() override
    {
        // The window goes first, while the manager, browser and options it points to are still
        // alive. After a failed SetUp the pointer is null, and resetting it does nothing.
        window.reset();
        // The runner is static, and the Save As tests leave theirs set with lambdas that capture
        // locals by reference. Emptying it here keeps a later test from calling into a test body
        // that has returned.
        CImageComparator::SetSaveAsRunner({});
        GetColorLabelMapper().Clear();
    }
    fs::path Photos() const { return folder.path() / "photos"; }
    // Opens a window over the given entries and brings it to the state the tests start from. The
    // returned reference is valid until the next call or until the window member is reset.
    CImageComparator& Open(const CDirRefTable& compared)
    {
        // The new window is built before the assignment destroys the old one, so for a moment both
        // exist. A test that needs the old one gone first resets the member itself, as the
        // deletion test does between its cases.
        window = std::make_unique<CImageComparator>(compared, manager.get(), &browser, &options, nullptr);
        // The window is sized and shown before the pictures are loaded, and the events are
        // processed afterwards, so that the panes have been laid out by the time a test asks for
        // zooms and scroll positions.
        window->resize(900, 700);
        window->show();
        window->LoadComparison();
        QCoreApplication::processEvents();
        // Fixed values keep the captions independent of the clock and the locale.
        window->SetBasicValuesProvider([](const DirEntryRefCountPtr& entry) {
            return BasicValues{entry->GetName(), u"10 KB", u"320 x 240", u"JPEG", u"1/1/2020"};
        });
        // Captions made during the load came from the window's own values. They are rebuilt here
        // so that they show the fixed ones.
        window->RefreshCaptions();
        return *window;
    }

    static DecoderPlugIns* plugIns;
    ScopedTempDir folder;
    std::unique_ptr<CDataManager> manager;
    DirEntryRefCountPtr parent;
    CDirRefTable entries;
    // Shared by every window a single test opens, so its count of closings adds up over them. The
    // tests that check it open one window each.
    RecordingBrowser browser;
    COptions options{u"Software\\Test\\Compare"};
    std::unique_ptr<CImageComparator> window;
};

DecoderPlugIns* ComparatorFrameTest::plugIns = nullptr;

// Four panes are the most the window shows, so p4 is in the list but in no pane. Among the shown
// pictures only the name differs, since the fixed values give all of them the same size,
// dimensions, type and date. That is why the name has bold marks around it and "10 KB" has none.
TEST_F(ComparatorFrameTest, FiveEntriesShowFourPanesAndCaptionsBoldOnlyWhatDiffers)
{
    CImageComparator& frame = Open(entries);
    EXPECT_EQ(frame.GetSession().GetPaneCount(), 4);
    EXPECT_EQ(frame.GetFileList().GetCount(), 5);
    for (int pane = 0; pane < 4; ++pane) {
        EXPECT_EQ(frame.GetSession().GetPaneEntry(pane), pane);
        ASSERT_NE(frame.GetImageBar().GetView(pane)->GetImage(), nullptr);
    }
    EXPECT_FALSE(frame.IsSingleImageMode());
    // With false as its second argument the text comes with its formatting marks. With true, as
    // other tests call it, it is plain text with tabs between the fields.
    const std::u16string caption = frame.BuildInfoText(0, false);
    EXPECT_NE(caption.find(u"\\b p0.jpg \\b0"), std::u16string::npos);
    EXPECT_EQ(caption.find(u"\\b 10 KB"), std::u16string::npos);
    // The caption's own plain text holds no marks, so the first six characters after trimming are
    // exactly "p0.jpg".
    EXPECT_EQ(frame.GetImageBar().GetCaption(0)->GetPlainText().trimmed().left(6), QStringLiteral("p0.jpg"));
    EXPECT_TRUE(frame.windowTitle().contains(QStringLiteral("p0.jpg")));
}

TEST_F(ComparatorFrameTest, TheCaptionsDateIsInTheUsersDateAndTimeFormats)
{
    // A copy and not a reference, because SetUserLocale replaces the data that UserLocale gives
    // access to.
    const orquil::locale::LocaleData before = *orquil::locale::UserLocale();
    struct Restore {
        const orquil::locale::LocaleData& data;
        // Restoring in a destructor also covers the assertions below, which return from the test
        // at once when they fail. Without it the German formats would reach the tests that follow.
        ~Restore() { orquil::locale::SetUserLocale(data); }
    } restore{before};
    orquil::locale::SetUserLocale(orquil::locale::LocaleDataFor("de_DE"));
    FILETIME modified{};
    ASSERT_TRUE(entries.GetAt(0)->GetModifiedTime(modified, 5)); // the file's date into its record
    CImageComparator& frame = Open(entries);
    // An empty provider removes the fixed values that Open set, so the caption takes the date from
    // the entry again.
    frame.SetBasicValuesProvider({});
    const std::u16string expected = FormatFileTimeLocal(modified, true, true);
    // An empty expected text would turn the search below into one for two tabs in a row, which an
    // empty field could satisfy, and the test would pass without proving anything.
    ASSERT_FALSE(expected.empty());
    const std::u16string text = frame.BuildInfoText(0, true);
    // The tabs on both sides make the date match as a whole field. A longer text that merely
    // contains it would not be found.
    EXPECT_NE(text.find(u"\t" + expected + u"\t"), std::u16string::npos) << orquil::text::Utf16ToUtf8(text);
}

// The name used here holds braces, an end-of-bold mark and a paragraph mark. Put into the
// caption's markup unescaped, it would close a group, switch bold off and break the line, so its
// characters would be missing from the plain text.
TEST_F(ComparatorFrameTest, MarkupInAFilesTextStaysTextInItsCaption)
{
    CImageComparator& frame = Open(entries);
    frame.SetBasicValuesProvider([](const DirEntryRefCountPtr& entry) {
        const bool first = entry->GetName() == u"p0.jpg";
        return BasicValues{first ? u"}{\\b0 \\par x" : u"plain", u"10 KB", u"320 x 240", u"JPEG", u"1/1/2020"};
    });
    frame.RefreshCaptions();
    const QString shown = frame.GetImageBar().GetCaption(0)->GetPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("}{\\b0 \\par x"))) << shown.toStdString();
    // Only the name differs, so only it is bold.
    QTextCursor cursor(&frame.GetImageBar().GetCaption(0)->GetDocument());
    // A text cursor's character format is that of the character before its position. One past the
    // index of "par" therefore reads the format of the letter p itself, and the same holds for the
    // J of "JPEG" below.
    cursor.setPosition(shown.indexOf(QStringLiteral("par")) + 1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(shown.indexOf(QStringLiteral("JPEG")) + 1);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
    // Captions stand centred in the scheme's caption colour.
    const COLORREF text = GetSchemeColor(143);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
    // The alignment also carries vertical flags, so it is masked down to its horizontal part
    // before the comparison.
    EXPECT_EQ(cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST_F(ComparatorFrameTest, ThePropertySettingsChangeWhatTheCaptionsAndThePanelShow)
{
    // A single entry keeps this test to one image, the mode in which the command for the
    // properties panel is enabled.
    CDirRefTable one;
    one.Add(entries.GetAt(0));
    CImageComparator& frame = Open(one);
    CDlgComparePropSetup::SetFieldPicker([] { return std::u16string(u"<1:2>"); });
    // The runner takes the place of showing the dialog: it works the pages as a user would and
    // returns true for an accepted dialog. It is static and has to be taken out again once the
    // command has run.
    CImageComparator::SetPropsDialogRunner([](CDlgComparePropsMain& dialog) {
        // The panel's page always names the fields and hides the switch.
        EXPECT_FALSE(dialog.GetPage(2)->GetFieldNamesCheck()->isVisibleTo(dialog.GetPage(2)));
        EXPECT_TRUE(dialog.GetPage(1)->GetFieldNamesCheck()->isVisibleTo(dialog.GetPage(1)));
        CDlgComparePropSetup& image = *dialog.GetPage(0);
        // Boxes 2 and 3 of the caption page stand for the dimensions and the type, as the expected
        // caption text further down shows.
        image.GetCheck(2)->setChecked(false);
        image.GetCheck(3)->setChecked(false);
        image.GetTemplateEdit()->clear();
        // The clear button follows the template edit: off when it is empty, on after a field has
        // been inserted, and off again once its own click has emptied the edit.
        EXPECT_FALSE(image.GetClearButton()->isEnabled());
        image.InsertFields(u"<3:4>");
        EXPECT_TRUE(image.GetClearButton()->isEnabled());
        image.GetClearButton()->click();
        EXPECT_TRUE(image.GetTemplateEdit()->text().isEmpty());
        EXPECT_FALSE(image.GetClearButton()->isEnabled());
        // The panel has a page of its own, so taking the name out here leaves it in the caption.
        // The two results below differ for that reason.
        dialog.GetPage(2)->GetCheck(0)->setChecked(false);
        dialog.accept();
        return true;
    });
    ASSERT_TRUE(frame.RunCommand(kCmdPropertiesToShow));
    CImageComparator::SetPropsDialogRunner({});
    CDlgComparePropSetup::SetFieldPicker({});
    // Each field keeps its place between the tabs even when it is switched off. After the name
    // come two empty fields for the dimensions and the type, then the size and the date, each
    // ended by a tab.
    EXPECT_EQ(frame.BuildInfoText(0, true), u"p0.jpg\t\t\t10 KB\t1/1/2020\t");
    frame.RunCommand(kCmdPropertiesPanel);
    // Name, size, dimensions, type, date less the name: four rows under the header.
    ASSERT_GE(frame.GetPropertyList()->GetRowCount(), 5);
    // Row 0 is the header. With the name switched off the size is the first value, so it stands in
    // row 1.
    EXPECT_EQ(frame.GetPropertyList()->GetRow(1)->GetText(), u"10 KB");
}

/// The language bundle for one test: the texts of the windows come from it.
struct BundleForTest {
    // A constructor cannot fail the test by itself, so the result is kept and each test asserts it
    // before it opens a window.
    BundleForTest() : loaded(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)) {}
    // Unloading in the destructor keeps the texts to this one test, even when an assertion ends it
    // early.
    ~BundleForTest() { orquil::lang::UnloadBundle(); }
    bool loaded;
};

// The panel's template ends in the label "Remarks:", which has no field behind it. The label must
// still get a row of its own, as the last one, with an empty value and the selection on it.
TEST_F(ComparatorFrameTest, APanelTextEndingInAFieldWithoutValueLeavesThatRowCurrent)
{
    const BundleForTest bundle;
    ASSERT_TRUE(bundle.loaded);
    CDirRefTable one;
    one.Add(entries.GetAt(0));
    CImageComparator& frame = Open(one);
    CImageComparator::SetPropsDialogRunner([](CDlgComparePropsMain& dialog) {
        CDlgComparePropSetup& panel = *dialog.GetPage(2);
        panel.GetTemplateEdit()->clear();
        // A label typed last, with no field after it.
        panel.InsertFields(u"<File:Name>\tRemarks:");
        dialog.accept();
        return true;
    });
    ASSERT_TRUE(frame.RunCommand(kCmdPropertiesToShow));
    CImageComparator::SetPropsDialogRunner({});
    frame.RunCommand(kCmdPropertiesPanel);
    const orquil::CPropertyList& list = *frame.GetPropertyList();
    // The last row is examined through the row count below, so the list has to be long enough for
    // that row to be neither the header nor the name.
    ASSERT_GE(list.GetRowCount(), 3);
    EXPECT_EQ(list.GetRow(list.GetRowCount() - 1)->GetLabel(), u"Remarks:");
    // Under the list: the histogram, survey and magnifier tabs, in the order their stored index counts.
    auto* tabs = frame.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs->tabText(i).toStdU16String(), orquil::lang::LoadString(std::array{1000u, 1001u, 999u}[i])) << i;
    EXPECT_EQ(list.GetRow(list.GetRowCount() - 1)->GetText(), u"");
    EXPECT_EQ(list.GetSelectedIndex(), list.GetRowCount() - 1);
}

// The steps run one after another on the same window, so each row starts from the state the rows
// before it left. Moving a row can change what the later ones must expect. The exposure warnings,
// for example, have to be switched on before the row that tries nearest-neighbour display.
TEST_F(ComparatorFrameTest, CommandsAsOneTableOverTheirUpdateHandlers)
{
    CImageComparator& frame = Open(entries);
    struct Step {
        // The command to run, then what it must return, the number of panes and the single-image
        // mode afterwards, and the states of the commands it affects. Commands that a row does not
        // list are not checked there.
        int command;
        bool runs;
        int panes;
        bool single;
        std::vector<std::pair<int, CommandState>> states;
    };
    // Builds the state of an enabled command. The rows give plain braces where the command is
    // unavailable, such as the tone curve with three panes or the properties panel with two. The
    // zoom lock and pan lock rows expect an unchecked item after one run because both locks start
    // switched on.
    const auto on = [](bool checked) { return CommandState{true, checked}; };
    const Step steps[] = {
        {kCmdFitWidth, true, 4, false, {{kCmdFitWidth, on(true)}, {kCmdFitImage, on(false)}}},
        {kCmdActualSize, true, 4, false, {{kCmdActualSize, on(true)}, {kCmdZoomIn, on(false)}, {kCmdZoomOut, on(false)}}},
        {kCmdZoomLock, true, 4, false, {{kCmdZoomLock, on(false)}}},
        {kCmdPanLock, true, 4, false, {{kCmdPanLock, on(false)}}},
        {kCmdTwoImages, true, 2, false, {{kCmdTwoImages, on(true)}, {kCmdToneCurve, on(false)}, {kCmdPropertiesPanel, {}}}},
        {kCmdThreeImages, true, 3, false, {{kCmdThreeImages, on(true)}, {kCmdToneCurve, {}}}},
        {kCmdOneImage, true, 1, true, {{kCmdOneImage, on(true)}, {kCmdPropertiesPanel, on(false)}}},
        {kCmdFourImages, true, 4, false, {{kCmdFourImages, on(true)}, {kCmdOneImage, on(false)}}},
        {kCmdCaptions, true, 4, false, {{kCmdCaptions, on(true)}}},
        // The buttons are on from the options' default.
        {kCmdPrevNextButtons, true, 4, false, {{kCmdPrevNextButtons, on(false)}}},
        {kCmdExposureWarnings, true, 4, false, {{kCmdExposureWarnings, on(true)}, {kCmdNearestNeighbour, on(false)}}},
        // The warnings paint every pixel themselves: nearest-neighbour display stays off.
        {kCmdNearestNeighbour, true, 4, false, {{kCmdNearestNeighbour, on(false)}}},
        {kCmdHistograms, true, 4, false, {{kCmdHistograms, on(true)}, {kCmdHistGrey, on(true)}}},
        {kCmdHistRed, true, 4, false, {{kCmdHistRed, on(true)}}},
    };
    for (const Step& step : steps) {
        // Names the command in each failure message, since all the rows share the same
        // expectations.
        SCOPED_TRACE(step.command);
        EXPECT_EQ(frame.RunCommand(step.command), step.runs);
        EXPECT_EQ(frame.GetSession().GetPaneCount(), step.panes);
        EXPECT_EQ(frame.IsSingleImageMode(), step.single);
        for (const auto& [command, expected] : step.states) {
            const CommandState state = frame.GetCommandState(command);
            EXPECT_EQ(state.enabled, expected.enabled) << command;
            EXPECT_EQ(state.checked, expected.checked) << command;
        }
    }
    // Going back to four panes shows the same four images again.
    for (int pane = 0; pane < 4; ++pane)
        EXPECT_EQ(frame.GetSession().GetPaneEntry(pane), pane);
    // Rating and label items act on the active entry; the items for 0 and none are never checked.
    EXPECT_TRUE(frame.RunCommand(kRatingFirst + 4));
    EXPECT_EQ(CComparisonSession::GetRating(frame.GetSession().GetEntry(0)), 4);
    EXPECT_TRUE(frame.GetCommandState(kRatingFirst + 4).checked);
    EXPECT_TRUE(frame.RunCommand(kRatingFirst));
    EXPECT_FALSE(frame.GetCommandState(kRatingFirst).checked);
}

// The zoom lock starts on, so the first toggle switches it off and the step from 1.0 to 1.5 stays
// in pane 1.
TEST_F(ComparatorFrameTest, ZoomStepsActOnTheActivePaneAndTheTitleFollows)
{
    CImageComparator& frame = Open(entries);
    frame.RunCommand(kCmdActualSize);
    frame.RunCommand(kCmdZoomLock);
    frame.SetActivePane(1);
    ASSERT_TRUE(frame.RunCommand(kCmdZoomIn));
    EXPECT_NEAR(frame.GetImageBar().GetZoom(1), 1.5, 1e-9);
    EXPECT_NEAR(frame.GetImageBar().GetZoom(0), 1.0, 1e-9);
    EXPECT_TRUE(frame.windowTitle().endsWith(QStringLiteral("(150.0%)")));
    // The zoom lock carries a step to every pane.
    frame.RunCommand(kCmdZoomLock);
    frame.RunCommand(kCmdZoomOut);
    // With the lock on, each pane steps down from its own zoom and does not take over that of the
    // active pane: pane 1 goes from 1.5 to 1.0 and pane 0 from 1.0 to 0.7.
    EXPECT_NEAR(frame.GetImageBar().GetZoom(1), 1.0, 1e-9);
    EXPECT_NEAR(frame.GetImageBar().GetZoom(0), 0.7, 1e-9);
}

// The developed state is set before the window opens. Picture 0 has no such result and is the
// counterexample: the same title without the star.
TEST_F(ComparatorFrameTest, TheTitleStarsAPictureWithADevelopedResult)
{
    entries.GetAt(1)->GetAsset()->SetDeveloped(true, kUpdateRecordOnly);
    CImageComparator& frame = Open(entries);
    frame.RunCommand(kCmdActualSize);
    struct Case {
        int pane;
        const char* shown;
    } const cases[] = {{0, " - p0.jpg (100.0%)"}, {1, " - p1.jpg* (100.0%)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        frame.SetActivePane(c.pane);
        EXPECT_TRUE(frame.windowTitle().endsWith(QString::fromLatin1(c.shown))) << frame.windowTitle().toStdString();
    }
}

// The lock is switched off first so that every pane can be given its own zoom. At 500 percent p0
// measures 1600 by 1200, more than its pane in a window of 900 by 700, so there is room to scroll.
TEST_F(ComparatorFrameTest, ScrollingTheActivePaneCarriesTheOthersWhileThePanLockIsOn)
{
    CImageComparator& frame = Open(entries);
    frame.RunCommand(kCmdZoomLock);
    frame.RunCommand(kCmdActualSize);
    for (int pane = 0; pane < 4; ++pane)
        frame.GetImageBar().SetZoom(500, pane);
    QCoreApplication::processEvents();
    ImageView* active = frame.GetImageBar().GetView(0);
    ImageView* other = frame.GetImageBar().GetView(1);
    ImageView* third = frame.GetImageBar().GetView(2);
    // Scrolled back to the top left first, each by itself.
    for (ImageView* view : {active, other, third}) {
        const POINT at = view->GetScrollPosition();
        POINT ignored{};
        // The qualified name calls the base class's scrolling directly and passes by the override
        // that carries a scroll to the other panes. With the ordinary call the first view would
        // drag the others along.
        view->ImageView::ScrollBy(&ignored, -at.x, -at.y);
    }
    POINT applied{};
    active->ScrollBy(&applied, 40, 30);
    // The amount really scrolled can be smaller than the amount asked for when the picture's edge
    // is reached. The values checked for the other panes hold only if all 40 were applied.
    ASSERT_EQ(applied.x, 40);
    EXPECT_EQ(other->GetScrollPosition().x, 40);
    EXPECT_EQ(other->GetScrollPosition().y, 30);
    // A scroll of another pane than the active one moves only itself; so does any with the lock off.
    other->ScrollBy(&applied, 10, 0);
    EXPECT_EQ(active->GetScrollPosition().x, 40);
    frame.RunCommand(kCmdPanLock);
    active->ScrollBy(&applied, 20, 0);
    EXPECT_EQ(active->GetScrollPosition().x, 60);
    // The third pane is asked here because the second has moved by itself to 50. The third still
    // stands at the 40 it was carried to while the lock was on.
    EXPECT_EQ(third->GetScrollPosition().x, 40);
}

// The pan lock works with a centre recorded for each pane as a fraction of the picture's width and
// height. Fractions carry over between pictures of different sizes, here from p0 at 320 wide to p4
// at 360, where pixel positions would not.
TEST_F(ComparatorFrameTest, WithThePanLockOnANewPictureShowsThePartOfTheSceneShownBefore)
{
    CImageComparator& frame = Open(entries);
    // Every pane zooms together, so that each can scroll.
    if (!frame.GetCommandState(kCmdZoomLock).checked)
        frame.RunCommand(kCmdZoomLock);
    ASSERT_TRUE(frame.GetPanLock());
    frame.RunCommand(kCmdActualSize);
    // Zoom steps of the user: the next picture keeps the zoom.
    while (frame.GetImageBar().GetZoom(0) < 4.0)
        ASSERT_TRUE(frame.RunCommand(kCmdZoomIn));
    QCoreApplication::processEvents();
    CImageBar& bar = frame.GetImageBar();
    ImageView* active = bar.GetView(0);
    ImageView* other = bar.GetView(1);
    // Gives the middle of the view as a fraction of the picture. A view 400 wide, scrolled to 300
    // at zoom 4 over a picture 320 wide, gives (200 + 300) / 4 / 320, about 0.39. The half width
    // is a whole-number division, which the tolerance of 0.01 covers.
    const auto centreOf = [](ImageView* view) {
        const POINT scroll = view->GetScrollPosition();
        Image* image = view->GetImage();
        return std::pair<double, double>((view->width() / 2 + scroll.x) / view->GetZoom() / image->GetWidth(-1),
                                         (view->height() / 2 + scroll.y) / view->GetZoom() / image->GetHeight(-1));
    };
    POINT applied{};
    // ScrollBy takes a distance, so subtracting the present position makes 300 and 200 the place
    // to arrive at.
    active->ScrollBy(&applied, 300 - active->GetScrollPosition().x, 200 - active->GetScrollPosition().y);
    const auto [x, y] = bar.GetRecordedCentre(0);
    EXPECT_NEAR(x, centreOf(active).first, 0.01);
    EXPECT_NEAR(y, centreOf(active).second, 0.01);
    EXPECT_GT(x, 0.1);
    // The next picture comes in at the same point of its scene, not at its corner.
    const int shown = frame.GetSession().GetPaneEntry(0);
    frame.ShowNextImage(0, true);
    // Without a change of picture the centre would stay where it is anyway, and the two checks
    // that follow would mean nothing.
    ASSERT_NE(frame.GetSession().GetPaneEntry(0), shown);
    EXPECT_NEAR(centreOf(active).first, x, 0.01);
    EXPECT_NEAR(centreOf(active).second, y, 0.01);

    // The survey window moves only the pane it shows, pan lock or not.
    const POINT otherBefore = other->GetScrollPosition();
    // The other pane has to stand beyond 10. If it did not, following the active pane to 10 could
    // go unnoticed.
    ASSERT_GT(otherBefore.x, 10);
    POINT to{10, 10};
    // The message carries the address of a local point, so it has to be sent, which returns after
    // it has been handled, and not posted.
    SendMessage(active->GetSafeHwnd(), WM_IMAGEVIEW_SCROLL_TO, 0, reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(active->GetScrollPosition().x, 10);
    EXPECT_EQ(other->GetScrollPosition().x, otherBefore.x);
    EXPECT_LT(bar.GetRecordedCentre(0).first, x);

    // Turning the pan lock on takes each pane's centre from where it stands at that moment.
    frame.RunCommand(kCmdPanLock);
    ASSERT_FALSE(frame.GetPanLock());
    // Scrolling through the base class with the lock off leaves the recorded centre behind the
    // view's real position. That stale value is read next, and switching the lock on must replace
    // it with the current one.
    other->ImageView::ScrollBy(&applied, 250 - other->GetScrollPosition().x, 0);
    const double before = bar.GetRecordedCentre(1).first;
    frame.RunCommand(kCmdPanLock);
    ASSERT_TRUE(frame.GetPanLock());
    EXPECT_NE(bar.GetRecordedCentre(1).first, before);
    EXPECT_NEAR(bar.GetRecordedCentre(1).first, centreOf(other).first, 0.01);
}

// Each pane has its own row of buttons. They have to act on that pane even while another is
// active, so the test makes a different pane active before most of the clicks.
TEST_F(ComparatorFrameTest, EachPanesOwnButtonsActOnThatPane)
{
    CImageComparator& frame = Open(entries);
    CImageBar& bar = frame.GetImageBar();
    frame.RunCommand(kCmdActualSize);
    // With the zoom lock off the button zooms its pane alone.
    if (frame.GetCommandState(kCmdZoomLock).checked)
        frame.RunCommand(kCmdZoomLock);
    frame.SetActivePane(0);
    for (const int command : {kCmdZoomIn, kCmdZoomOut, kCmdToggleKeep, kCmdRemove, kCmdDelete, kCmdSaveAs})
        ASSERT_NE(bar.GetPaneButton(2, command), nullptr) << command;
    // A pane's zoom button makes that pane active first and zooms it alone.
    const double zoom = bar.GetZoom(2);
    bar.GetPaneButton(2, kCmdZoomIn)->click();
    EXPECT_EQ(frame.GetSession().GetActivePane(), 2);
    EXPECT_GT(bar.GetZoom(2), zoom);
    EXPECT_DOUBLE_EQ(bar.GetZoom(0), 1.0);
    // At the ends of the zoom table the buttons go out.
    bar.SetZoom(10000, 1);
    bar.SetZoom(1, 3);
    bar.UpdatePaneButtons();
    EXPECT_FALSE(bar.GetPaneButton(1, kCmdZoomIn)->isEnabled());
    EXPECT_TRUE(bar.GetPaneButton(1, kCmdZoomOut)->isEnabled());
    EXPECT_FALSE(bar.GetPaneButton(3, kCmdZoomOut)->isEnabled());
    // The keep button ticks the pane's item in the list and shows it ticked.
    frame.SetActivePane(1);
    const int listIndex = frame.GetFileList().GetFirstSelected();
    ASSERT_GE(listIndex, 0);
    frame.SetActivePane(0);
    const bool ticked = frame.GetFileList().IsItemTicked(listIndex);
    bar.GetPaneButton(1, kCmdToggleKeep)->click();
    EXPECT_EQ(frame.GetFileList().IsItemTicked(listIndex), !ticked);
    EXPECT_EQ(bar.GetPaneButton(1, kCmdToggleKeep)->isChecked(), !ticked);
    // Remove takes the pane's picture out of the comparison.
    const int count = frame.GetFileList().GetCount();
    // Comes last because removing a picture changes the list and empties a pane.
    bar.GetPaneButton(3, kCmdRemove)->click();
    EXPECT_EQ(frame.GetFileList().GetCount(), count - 1);
}

TEST_F(ComparatorFrameTest, ThePanelsHistogramTabOpensWithTheStoredChannels)
{
    {
        auto group = options.GetCompareOptions();
        auto guard = group.GetGuard();
        CCompareOptions* values = guard.Lock();
        values->CompareHistGrey = 0;
        values->CompareHistRed = 1;
        values->CompareHistBlue = 1;
    }
    CImageComparator& frame = Open(entries);
    auto* tabs = frame.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    auto* histogram = dynamic_cast<HistogramDisplay*>(tabs->widget(0));
    ASSERT_NE(histogram, nullptr);
    // Red and blue are switched on and grey off, which makes two channels. Green is left as
    // stored, so the count also relies on it being off.
    EXPECT_EQ(histogram->GetChannelCount(), 2);
}

// For the centre to stay put, the scroll position has to change with the zoom. In a view 400 wide
// scrolled to 200 at 500 percent, the centre lies on picture column (200 + 200) / 5 = 80. At 700
// percent the scroll must become 80 * 7 - 200 = 360.
TEST_F(ComparatorFrameTest, AZoomStepKeepsThePointAtTheViewsCentre)
{
    CImageComparator& frame = Open(entries);
    ImageView* view = frame.GetImageBar().GetView(0);
    frame.GetImageBar().SetZoom(500, 0);
    POINT applied{};
    view->ImageView::ScrollBy(&applied, 200 - view->GetScrollPosition().x, 150 - view->GetScrollPosition().y);
    const auto centre = [view] {
        const POINT scroll = view->GetScrollPosition();
        return std::pair<double, double>((scroll.x + view->width() / 2.0) / view->GetZoom(),
                                         (scroll.y + view->height() / 2.0) / view->GetZoom());
    };
    const auto [x, y] = centre();
    frame.GetImageBar().SetZoom(700, 0);
    // Scroll positions are whole pixels, so the centre may shift slightly. One picture pixel is
    // allowed.
    EXPECT_NEAR(centre().first, x, 1.0);
    EXPECT_NEAR(centre().second, y, 1.0);
}

TEST_F(ComparatorFrameTest, PanesSharpenReducedPicturesAsTheViewerOptionAsks)
{
    // The option is written before each window opens, so each pass shows what a new window takes
    // from it.
    for (const DWORD sharpen : {0u, 1u}) {
        SCOPED_TRACE(sharpen);
        {
            auto group = options.GetViewerOptions();
            auto guard = group.GetGuard();
            CViewerOptions* values = guard.Lock();
            ASSERT_NE(values, nullptr);
            values->ViewerSharpen = sharpen;
        }
        CImageComparator& frame = Open(entries);
        for (int pane = 0; pane < 4; ++pane)
            EXPECT_EQ(frame.GetImageBar().GetView(pane)->IsDisplayFilterOn(), sharpen != 0) << pane;
        // The first window is gone before the second pass changes the option, so no two windows
        // share the options with different expectations.
        window.reset();
    }
}

TEST_F(ComparatorFrameTest, APanesButtonBarRunsFromTheSchemesTopColourToItsBottomColour)
{
    CImageComparator& frame = Open(entries);
    auto* bar = frame.findChild<QWidget*>(QStringLiteral("PaneButtonBar0"));
    ASSERT_NE(bar, nullptr);
    // In a bar of one or two rows the top and bottom colours could not be told apart.
    ASSERT_GT(bar->height(), 2);
    const QImage drawn = bar->grab().toImage();
    const auto colour = [](int entry) {
        const COLORREF c = GetSchemeColor(entry);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    // The left margin holds no button.
    const QColor top = drawn.pixelColor(0, 0);
    const QColor bottom = drawn.pixelColor(0, drawn.height() - 1);
    // The first and last rows of a gradient need not be exactly its end colours, so each channel
    // may differ by up to 12.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
               std::abs(a.blue() - b.blue()) <= 12;
    };
    EXPECT_TRUE(near(top, colour(145))) << top.name().toStdString() << " " << colour(145).name().toStdString();
    EXPECT_TRUE(near(bottom, colour(146))) << bottom.name().toStdString() << " " << colour(146).name().toStdString();
}

// With the focus on the window itself the general topic 9000 is given. With the focus inside a
// panel tab, the topic is that of the tab.
TEST_F(ComparatorFrameTest, HelpOpensThePageOfThePanelTabHoldingTheFocus)
{
    CImageComparator& frame = Open(entries);
    QTabWidget* tabs = frame.GetPanelTabs();
    ASSERT_NE(tabs, nullptr);
    frame.activateWindow();
    frame.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.GetHelpTopic(), u"9000");
    // Histogram, survey and magnifier, each with its own topic.
    const std::u16string topics[] = {u"11510", u"11530", u"11520"};
    ASSERT_EQ(tabs->count(), 3);
    for (int tab = 0; tab < 3; ++tab) {
        tabs->setCurrentIndex(tab);
        QWidget* page = tabs->widget(tab);
        QWidget* focus = page;
        // The focus goes to a child where the page has one, so the topic has to be found from a
        // widget inside the page and not just from the page.
        if (QWidget* inner = page->findChild<QWidget*>())
            focus = inner;
        focus->setFocusPolicy(Qt::StrongFocus);
        focus->setFocus();
        QCoreApplication::processEvents();
        // If the focus did not arrive, the topic would be that of some other widget and the next
        // check would blame the wrong thing.
        ASSERT_EQ(QApplication::focusWidget(), focus) << tab;
        EXPECT_EQ(frame.GetHelpTopic(), topics[tab]) << tab;
    }
    // The three bars are the viewer's own, so their topics open the page that describes them there.
    const fs::path help = fs::path(ORQUIL_LANGUAGE_BUNDLE).parent_path().parent_path().parent_path() / "help";
    // The topics themselves have been checked by now. Only the look-up of their pages depends on
    // the help folder being there.
    if (!fs::exists(help / "topics.map"))
        GTEST_SKIP() << "no help pages beside the programs";
    orquil::dialogs::SetHelpFolder(help);
    for (const std::u16string& topic : topics)
        EXPECT_EQ(orquil::dialogs::HelpPageOf(topic).filename(), "view.html");
    // The help folder is a setting of the whole process, so it is emptied again for the tests that
    // follow.
    orquil::dialogs::SetHelpFolder({});
}

// Each switch is run twice. The first run must turn the stored value over and the second must
// bring it back, so the test leaves the options as it found them, whatever they were.
TEST_F(ComparatorFrameTest, AHistogramSwitchIsStoredAtOnce)
{
    CImageComparator& frame = Open(entries);
    const auto stored = [](int command) {
        // A second option set reads what the registry holds now, not the window's copy.
        COptions fresh{u"Software\\Test\\Compare"};
        auto group = fresh.GetCompareOptions();
        auto guard = group.GetGuard();
        const CCompareOptions* v = guard.Lock();
        return command == kCmdHistograms ? v->CompareHistogram
               : command == kCmdHistGrey ? v->CompareHistGrey
               : command == kCmdHistRed  ? v->CompareHistRed
               : command == kCmdHistGreen ? v->CompareHistGreen
                                          : v->CompareHistBlue;
    };
    for (const int command : {kCmdHistograms, kCmdHistGrey, kCmdHistRed, kCmdHistGreen, kCmdHistBlue}) {
        SCOPED_TRACE(command);
        const DWORD before = stored(command);
        ASSERT_TRUE(frame.RunCommand(command));
        EXPECT_EQ(stored(command), before ? 0u : 1u);
        ASSERT_TRUE(frame.RunCommand(command));
        EXPECT_EQ(stored(command), before);
    }
}

// The thresholds are stored before the window opens, and every pane must have taken them over. The
// histograms have to be hidden at the start, since the commands below are toggles and would
// otherwise work the wrong way round.
TEST_F(ComparatorFrameTest, HistogramsAndExposureWarningsReachEveryPane)
{
    {
        auto group = options.GetCompareOptions();
        auto guard = group.GetGuard();
        CCompareOptions* values = guard.Lock();
        ASSERT_NE(values, nullptr);
        values->CompareUEThreshold = 20;
        values->CompareOEThreshold = 230;
    }
    CImageComparator& frame = Open(entries);
    for (int pane = 0; pane < 4; ++pane) {
        EXPECT_EQ(frame.GetImageBar().GetView(pane)->GetUnderExposureThreshold(), 20) << pane;
        EXPECT_EQ(frame.GetImageBar().GetView(pane)->GetOverExposureThreshold(), 230) << pane;
    }
    ASSERT_FALSE(frame.GetImageBar().GetShowHistograms());
    frame.RunCommand(kCmdHistograms);
    QCoreApplication::processEvents();
    for (int pane = 0; pane < 4; ++pane) {
        EXPECT_TRUE(frame.GetImageBar().GetHistogram(pane)->isVisible()) << pane;
        EXPECT_GT(frame.GetImageBar().GetHistogram(pane)->GetChannelCount(), 0) << pane;
    }
    frame.RunCommand(kCmdExposureWarnings);
    for (int pane = 0; pane < 4; ++pane)
        EXPECT_EQ(frame.GetImageBar().GetView(pane)->GetExposureWarning(), 1) << pane;
    frame.RunCommand(kCmdHistograms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.GetImageBar().GetHistogram(0)->isVisible());
    frame.RunCommand(kCmdExposureWarnings);
    // The options are kept in the registry, where another option set over the same key reads them.
    // Putting the thresholds back keeps 20 and 230 from reaching a later test.
    auto group = options.GetCompareOptions();
    auto guard = group.GetGuard();
    if (CCompareOptions* values = guard.Lock()) {
        values->CompareUEThreshold = 0;
        values->CompareOEThreshold = 255;
    }
}

// The cases build on each other. 250 with the keep box ticked zooms both panes to 2.5, and 0
// changes nothing. 40 without the box changes the active pane alone, so pane 1 stays at 2.5. Mode
// 0 brings both to 1.0. A typed percentage leaves the fit-image mode checked, while mode 0 ends
// it.
TEST_F(ComparatorFrameTest, TheZoomDialogSetsAModeOrATypedZoom)
{
    CImageComparator& frame = Open(entries);
    struct Case {
        int mode;
        const char* text;
        bool keep;
        double zoom0;
        double zoom1;
        bool fitImageChecked;
    };
    const Case cases[] = {
        {CZoomToDlg::kPercentMode, "250", true, 2.5, 2.5, true},
        {CZoomToDlg::kPercentMode, "0", true, 2.5, 2.5, true},
        {CZoomToDlg::kPercentMode, "40", false, 0.4, 2.5, true},
        {0, "", true, 1.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CImageComparator::SetZoomDialogRunner([&](CZoomToDlg& dialog) {
            dialog.m_nZoomMode = c.mode;
            dialog.m_strZoom = QString::fromUtf8(c.text);
            dialog.m_bKeepZoom = c.keep ? TRUE : FALSE;
            return true;
        });
        frame.SetActivePane(0);
        ASSERT_TRUE(frame.RunCommand(kCmdZoomTo));
        EXPECT_NEAR(frame.GetImageBar().GetZoom(0), c.zoom0, 1e-9);
        EXPECT_NEAR(frame.GetImageBar().GetZoom(1), c.zoom1, 1e-9);
        EXPECT_EQ(frame.GetCommandState(kCmdFitImage).checked, c.fitImageChecked);
    }
    // The runner captures the loop's case by reference, so it has to go before this test returns.
    CImageComparator::SetZoomDialogRunner({});
}

TEST_F(ComparatorFrameTest, TheMagnifierFollowsTheActivePaneAtTheStoredPower)
{
    {
        auto group = options.GetCompareOptions();
        auto guard = group.GetGuard();
        guard.Lock()->MagnifyingGlassPower = 60;
    }
    CImageComparator& frame = Open(entries);
    frame.RunCommand(kCmdActualSize);
    ASSERT_NE(frame.GetMagnifier(), nullptr);
    // The stored value is the strip's slider position, in tenths of the power.
    EXPECT_DOUBLE_EQ(frame.GetMagnifier()->GetPower(), 6.0);
    ASSERT_NE(frame.GetMagnifierSettings(), nullptr);
    EXPECT_EQ(frame.GetMagnifierSettings()->Slider()->value(), 60);
    // Moving the slider by hand goes the other way: 125 becomes a power of 12.5, and 125 is what
    // the options store, in the same tenths as before.
    frame.GetMagnifierSettings()->Slider()->setValue(125);
    EXPECT_DOUBLE_EQ(frame.GetMagnifier()->GetPower(), 12.5);
    {
        auto group = options.GetCompareOptions();
        auto guard = group.GetGuard();
        EXPECT_EQ(guard.Lock()->MagnifyingGlassPower, 125u);
    }
    frame.SetActivePane(1);
    // The point is given in the view's coordinates. The magnifier's centre is in those of the
    // zoomed picture, so the scroll position is added.
    frame.FollowMagnifier(1, QPoint(30, 20));
    const POINT centre = frame.GetMagnifier()->GetCentre();
    const POINT scroll = frame.GetImageBar().GetView(1)->GetScrollPosition();
    EXPECT_EQ(centre.x, 30 + scroll.x);
    EXPECT_EQ(centre.y, 20 + scroll.y);
    // Another pane than the active one leaves it where it is.
    frame.FollowMagnifier(2, QPoint(90, 90));
    EXPECT_EQ(frame.GetMagnifier()->GetCentre().x, centre.x);
}

// Entry 4 is the one picture that no pane shows at the start, so finding it in pane 2 can only
// come from the drop.
TEST_F(ComparatorFrameTest, AnImageDroppedOnAPaneOrPickedInTheListShowsThere)
{
    CImageComparator& frame = Open(entries);
    CDirRefTable dragged;
    dragged.Add(entries.GetAt(4));
    // Two files dropped at once change nothing.
    CDirRefTable two;
    two.Add(entries.GetAt(4));
    two.Add(entries.GetAt(0));
    const int before = frame.GetSession().GetPaneEntry(2);
    frame.GetImageBar().DropOnPane(2, two);
    EXPECT_EQ(frame.GetSession().GetPaneEntry(2), before);
    frame.GetImageBar().DropOnPane(2, dragged);
    EXPECT_EQ(frame.GetSession().GetPaneEntry(2), 4);
    EXPECT_EQ(frame.GetSession().GetActivePane(), 2);
    // Message 1431 with pane -1 shows the path in the active pane.
    frame.SetActivePane(1);
    const std::u16string path = entries.GetAt(0)->GetPath();
    // The message carries a pointer to a local string, which stays valid because sending returns
    // only after the message has been handled. Pane 0 already shows entry 0, and that does not
    // keep pane 1 from showing it too.
    SendMessage(frame.GetSafeHwnd(), WM_COMPARE_SHOW_IMAGE, reinterpret_cast<WPARAM>(&path), -1);
    EXPECT_EQ(frame.GetSession().GetPaneEntry(1), 0);
    // A path that is not compared changes nothing.
    const std::u16string stranger = u"/nowhere/else.jpg";
    SendMessage(frame.GetSafeHwnd(), WM_COMPARE_SHOW_IMAGE, reinterpret_cast<WPARAM>(&stranger), -1);
    EXPECT_EQ(frame.GetSession().GetPaneEntry(1), 0);
}

// The slider counts in tenths of the zoom: 20 is 200 percent, 10 is 100 percent and 200 is 2000
// percent. The zoom lock is switched off first so that the value reaches the active pane alone.
TEST_F(ComparatorFrameTest, TheSurveysZoomSliderActsOnTheViews)
{
    CImageComparator& frame = Open(entries);
    frame.RunCommand(kCmdZoomLock);
    frame.SetActivePane(1);
    frame.SetZoomFromSlider(20);
    EXPECT_NEAR(frame.GetImageBar().GetZoom(1), 2.0, 1e-9);
    EXPECT_NE(frame.GetImageBar().GetZoom(0), 2.0);
    // A zoom by hand keeps the pane's zoom across a change of image.
    frame.ShowNextImage(1, true);
    EXPECT_NEAR(frame.GetImageBar().GetZoom(1), 2.0, 1e-9);
    frame.RunCommand(kCmdOneImage);
    frame.RunCommand(kCmdActualSize);
    frame.UpdateSurvey();
    EXPECT_EQ(frame.GetZoomSlider()->value(), 10);
    EXPECT_EQ(frame.GetZoomLabel()->text(), QStringLiteral("100%"));
    // The slider reaches 2000 %, its label always a multiple of ten.
    frame.GetZoomSlider()->setValue(200);
    EXPECT_EQ(frame.GetZoomSlider()->value(), 200);
    EXPECT_NEAR(frame.GetImageBar().GetZoom(0), 20.0, 1e-9);
    EXPECT_EQ(frame.GetZoomLabel()->text(), QStringLiteral("2000%"));
    // The survey may still be reducing the picture, so the test waits for that work before it ends
    // and the window goes.
    frame.GetSurvey()->WaitForReduction();
}

// The cache belongs to the one-image mode. It fills as the user steps, holds at most four pictures
// and is emptied when a second pane is shown.
TEST_F(ComparatorFrameTest, OneImageModeReusesTheLastFourPicturesAndLetsGoOfThemOnLeaving)
{
    CImageComparator& frame = Open(entries);
    ImageView* view = frame.GetImageBar().GetView(0);
    ASSERT_TRUE(frame.RunCommand(kCmdOneImage));
    ASSERT_TRUE(frame.GetImageBar().IsCaching());
    // Stepping through all five: each new picture is decoded once and kept, four at most.
    std::vector<Image*> shown;
    shown.push_back(view->GetImage());
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(frame.RunCommand(kCmdNextImage)) << step;
        shown.push_back(view->GetImage());
    }
    EXPECT_EQ(frame.GetImageBar().GetCachedCount(), 4);
    // Back one: the same document shows again, from the cache.
    ASSERT_TRUE(frame.RunCommand(kCmdPreviousImage));
    // Stepping back from the fifth picture gives the fourth, which has index 3. An equal pointer
    // shows that the same object came back and that nothing was loaded anew.
    EXPECT_EQ(view->GetImage(), shown[3]);
    EXPECT_TRUE(view->GetImage()->IsPageDecoded(-1));
    EXPECT_EQ(frame.GetImageBar().GetCachedCount(), 4);
    // A removed file's picture leaves the cache with it.
    const std::u16string removed = frame.GetSession().GetEntry(frame.GetSession().GetPaneEntry(0))->GetPath();
    ASSERT_TRUE(frame.RunCommand(kCmdRemove));
    EXPECT_EQ(frame.GetImageBar().FindCachedImage(removed), nullptr);
    EXPECT_LE(frame.GetImageBar().GetCachedCount(), 1);
    // Two panes: the cache is off and empty, and both panes show pictures.
    ASSERT_TRUE(frame.RunCommand(kCmdTwoImages));
    EXPECT_FALSE(frame.GetImageBar().IsCaching());
    EXPECT_EQ(frame.GetImageBar().GetCachedCount(), 0);
    EXPECT_NE(frame.GetImageBar().GetView(0)->GetImage(), nullptr);
    EXPECT_NE(frame.GetImageBar().GetView(1)->GetImage(), nullptr);
    // And back to one image and closing with cached pictures frees them (the sanitizers watch).
    ASSERT_TRUE(frame.RunCommand(kCmdOneImage));
    frame.RunCommand(kCmdNextImage);
    window.reset();
}

// A runner stands in for showing the menu. It receives the finished menu and returns the action
// the user would have chosen, and the window then carries that action out.
TEST_F(ComparatorFrameTest, APanesContextMenuRatesItsPictureAndStepsIt)
{
    CImageComparator& frame = Open(entries);
    // The menu's items by the command they carry, sub-menus included.
    std::function<QAction*(QMenu&, int)> find = [&](QMenu& menu, int command) -> QAction* {
        for (QAction* action : menu.actions()) {
            if (action->menu()) {
                if (QAction* inner = find(*action->menu(), command))
                    return inner;
            } else if (!action->isSeparator() && action->data().toInt() == command) {
                return action;
            }
        }
        return nullptr;
    };
    // Read by the runner through a reference when the menu opens, so a test step chooses its item
    // by setting this first.
    int pick = 0;
    std::vector<int> missing;
    CImageComparator::SetPaneMenuRunner([&](QMenu& menu, QPoint) {
        // Cleared on each call, so the list describes the menu shown last.
        missing.clear();
        for (int command : std::initializer_list<int>{kCmdFitImage, kCmdZoomIn, kCmdNextImage, kCmdPreviousImage, kRatingFirst + 5,
                            kLabelFirst + 1, kCmdRemove, kCmdDelete, kCmdSaveAs})
            if (!find(menu, command))
                missing.push_back(command);
        return find(menu, pick);
    });
    // A right click in pane 2 makes it active and rates its picture from the menu.
    pick = kRatingFirst + 5;
    QWidget* view = frame.GetImageBar().GetView(2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(view, &click);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(frame.GetSession().GetActivePane(), 2);
    EXPECT_EQ(frame.GetSession().GetContextItem(), frame.GetSession().GetPaneEntry(2));
    EXPECT_EQ(CComparisonSession::GetRating(entries.GetAt(frame.GetSession().GetPaneEntry(2))), 5);
    EXPECT_EQ(CComparisonSession::GetRating(entries.GetAt(0)), 0);

    // Next image from the menu shows the fifth picture in pane 2.
    pick = kCmdNextImage;
    frame.ShowPaneMenu(QPoint(0, 0));
    // Pane 2 steps from entry 2. Entry 3 is already in pane 3, so it is passed over and entry 4
    // comes in.
    EXPECT_EQ(frame.GetSession().GetPaneEntry(2), 4);
    CImageComparator::SetPaneMenuRunner({});
}

// At the start the panes show 0 to 3, so the only free picture after entry 0 is 4. Once pane 0
// shows it, entry 0 is free. From pane 1 everything after entry 1 is taken, which gives -1, and
// the search does not wrap round to 0. Going backwards finds 0.
TEST_F(ComparatorFrameTest, NextAndPreviousNeverShowAnImageTwice)
{
    CImageComparator& frame = Open(entries);
    EXPECT_EQ(frame.FindOtherImage(0, true), 4);
    frame.ShowNextImage(0, true);
    EXPECT_EQ(frame.GetSession().GetPaneEntry(0), 4);
    // Every other image is shown elsewhere now.
    EXPECT_EQ(frame.FindOtherImage(1, true), -1);
    EXPECT_EQ(frame.FindOtherImage(1, false), 0);
    // Pane 0 is active and shows the last entry, so there is nothing after it and the command is
    // unavailable.
    EXPECT_FALSE(frame.GetCommandState(kCmdNextImage).enabled);
}

// Picture 3 is tagged before the window opens and therefore starts ticked. It is then unticked,
// and 1 and 4 are ticked. Finishing must both add tags and take the old one away, so that the tags
// end up equal to the ticks.
TEST_F(ComparatorFrameTest, FinishTagsTheTickedSelectsThemAndShowsTheBrowser)
{
    entries.GetAt(3)->GetAsset()->SetTagged(true, 0, true, false);
    CImageComparator& frame = Open(entries);
    CAddFileView& list = frame.GetFileList();
    // The pane's thumbnails sit in boxes of 100 by 80 with a margin of 9.
    EXPECT_EQ(list.GetMetrics().thumbWidth, 100);
    EXPECT_EQ(list.GetMetrics().thumbHeight, 80);
    EXPECT_EQ(list.GetMetrics().margin, 9);
    EXPECT_TRUE(list.IsItemTicked(3));
    list.SetItemTicked(3, false, false);
    list.SetItemTicked(1, true, false);
    list.SetItemTicked(4, true, false);
    // The finish button posts: the comparison ends after the click has returned.
    auto* finish = frame.findChild<QPushButton*>(QStringLiteral("control23081"));
    ASSERT_NE(finish, nullptr);
    finish->click();
    // Checked before any event is processed. A window that ended the comparison inside its own
    // click handler would already have raised the count.
    EXPECT_EQ(browser.closed, 0);
    ASSERT_TRUE(PumpUntil([&] { return browser.closed == 1; }));
    ASSERT_EQ(browser.selected.GetCount(), 2);
    EXPECT_EQ(browser.selected.GetAt(0)->GetName(), u"p1.jpg");
    EXPECT_EQ(browser.selected.GetAt(1)->GetName(), u"p4.jpg");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(entries.GetAt(i)->GetAsset()->IsTagged(0), i == 1 || i == 4) << i;
}

// Button 23079 ticks every item, 23080 unticks every item and 23082 closes. Picture 2 is tagged
// beforehand and must keep its tag after closing, although its tick has been taken away and
// picture 0 ticked instead.
TEST_F(ComparatorFrameTest, TheStatusButtonsTickAllUntickAllAndCloseWithoutTheTicks)
{
    entries.GetAt(2)->GetAsset()->SetTagged(true, 0, true, false);
    CImageComparator& frame = Open(entries);
    CAddFileView& list = frame.GetFileList();
    const auto button = [&](int id) {
        auto* found = frame.findChild<QPushButton*>(QStringLiteral("control%1").arg(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    };
    const auto ticked = [&] {
        std::vector<int> items;
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.IsItemTicked(i))
                items.push_back(i);
        return items;
    };
    button(23079)->click();
    EXPECT_EQ(ticked(), (std::vector<int>{0, 1, 2, 3, 4}));
    button(23080)->click();
    EXPECT_TRUE(ticked().empty());
    // Close leaves every tag as it was, whatever the ticks say now.
    list.SetItemTicked(0, true, false);
    button(23082)->click();
    ASSERT_TRUE(PumpUntil([&] { return browser.closed == 1; }));
    // An empty table shows that closing this way hands no selection to the browser.
    EXPECT_EQ(browser.selected.GetCount(), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(entries.GetAt(i)->GetAsset()->IsTagged(0), i == 2) << i;
}

// With p0 inserted a second time the comparison gets six entries for five list items, so an item's
// index and an entry's index need not agree. The window has to match them by the entry's id.
TEST_F(ComparatorFrameTest, ARemovedItemKeepsItemsAndEntriesPaired)
{
    // The same picture twice: the list shows it once, and removing it leaves every other item with
    // its own entry.
    CDirRefTable withDuplicate = entries;
    withDuplicate.InsertAt(1, entries.GetAt(0));
    CImageComparator& frame = Open(withDuplicate);
    CAddFileView& list = frame.GetFileList();
    EXPECT_EQ(list.GetCount(), 5);
    // Item 2 of the list is p2, because the second p0 has no item of its own.
    list.SelectItem(2);
    list.RemoveSelected(0);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(frame.GetSession().IndexOfId(entries.GetAt(2)->GetUniqueID()), -1);
    // Ticking what the list shows tags exactly those entries.
    list.SetItemTicked(list.ItemOfId(entries.GetAt(3)->GetUniqueID()), true, false);
    frame.RunCommand(kCmdFinish);
    ASSERT_TRUE(PumpUntil([&] { return browser.closed == 1; }));
    ASSERT_EQ(browser.selected.GetCount(), 1);
    EXPECT_EQ(browser.selected.GetAt(0)->GetName(), u"p3.jpg");
}

// Panes hold indexes into the list of entries, and a removal moves the later ones down by one.
// Pane 2 still shows p2, now as entry 1, and pane 3 still shows p3, now as entry 2. Pane 1 becomes
// empty and is not filled with the picture that no pane shows.
TEST_F(ComparatorFrameTest, RemovalClearsThePanesOfTheEntryAndShiftsLaterOnes)
{
    CImageComparator& frame = Open(entries);
    frame.GetFileList().SelectItem(1);
    frame.GetFileList().RemoveSelected(0);
    EXPECT_EQ(frame.GetSession().GetCount(), 4);
    EXPECT_EQ(frame.GetSession().GetPaneEntry(1), -1);
    EXPECT_EQ(frame.GetImageBar().GetView(1)->GetImage(), nullptr);
    EXPECT_EQ(frame.GetSession().GetPaneEntry(2), 1);
    EXPECT_EQ(frame.GetSession().GetPaneEntry(3), 2);
}

// Ratings and labels are set by command number: 2117 gives 3 and 2119 gives 5, while 22325 gives
// label 2 and 22323 takes it away. Asking with -1 means the selected item, any other number the
// item with that index.
TEST_F(ComparatorFrameTest, RatingsAndLabelsGoToTheContextItem)
{
    CImageComparator& frame = Open(entries);
    const HWND hwnd = frame.GetSafeHwnd();
    frame.GetFileList().SelectItem(2);
    EXPECT_EQ(SendMessage(hwnd, WM_COMPARE_GET_RATING, static_cast<WPARAM>(-1), 0), 0);
    struct Case {
        UINT message;
        int command;
        UINT ask;
        LRESULT expected;
    };
    // The rows run in order on the same item. The last one expects 5 because 2120 lies past the
    // range and must leave the rating that 2119 set.
    const Case cases[] = {
        {WM_COMPARE_SET_RATING, 2117, WM_COMPARE_GET_RATING, 3},
        {WM_COMPARE_SET_RATING, 2119, WM_COMPARE_GET_RATING, 5},
        {WM_COMPARE_SET_LABEL, 22325, WM_COMPARE_GET_LABEL, 2},
        {WM_COMPARE_SET_LABEL, 22323, WM_COMPARE_GET_LABEL, 0},
        // Outside the range nothing changes.
        {WM_COMPARE_SET_RATING, 2120, WM_COMPARE_GET_RATING, 5},
    };
    for (const Case& c : cases) {
        SendMessage(hwnd, c.message, static_cast<WPARAM>(c.command), 0);
        EXPECT_EQ(SendMessage(hwnd, c.ask, 2, 0), c.expected) << c.command;
    }
    EXPECT_EQ(CComparisonSession::GetRating(entries.GetAt(2)), 5);
    EXPECT_EQ(CComparisonSession::GetRating(entries.GetAt(0)), 0);
    // Nothing selected: the questions answer 0.
    frame.GetFileList().DeselectAllItems();
    EXPECT_EQ(SendMessage(hwnd, WM_COMPARE_GET_RATING, static_cast<WPARAM>(-1), 0), 0);
}

// Each case sets the two options, deletes the picture of pane 1 and compares the question asked,
// the file, the Trash and the window. When the file goes, the item, the entry and the pane's
// picture go with it. When the answer is No, all of them stay.
TEST_F(ComparatorFrameTest, DeleteAsksThenMovesTheFileToTheTrashOrRemovesItAsTheOptionsSay)
{
    struct Case {
        const char* name;
        DWORD useTrash;
        DWORD confirm;
        int answer; // 0: no question expected
        bool gone;
        bool inTrash;
    };
    const Case cases[] = {
        {"asked, yes, to the Trash", 1, 1, IDYES, true, true},
        {"asked, no: the file and its pane stay", 1, 1, IDNO, false, false},
        {"for good, asked", 0, 1, IDYES, true, false},
        {"not asked", 1, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a data folder of its own, named after its position in the table. The Trash
        // lies below it, so a p1.jpg put there by an earlier case cannot be mistaken for this
        // one's.
        const fs::path data = folder.path() / ("data-" + std::to_string(&c - cases));
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        {
            auto group = options.GetFileOperationOptions();
            auto guard = group.GetGuard();
            CFileOperationOptions* values = guard.Lock();
            ASSERT_NE(values, nullptr);
            values->UseRecycleBin = c.useTrash;
            values->ConfirmDelete = c.confirm;
        }
        const fs::path file = Photos() / "p1.jpg";
        // A case that deleted the picture leaves none for the next, so it is written again with
        // the values SetUp used. An existing file is left alone.
        ASSERT_TRUE(fs::exists(file) || WriteTestJpeg(file, 330, 240, 20));
        window.reset();
        // Fresh entries: the data manager may have dropped the deleted file's entry.
        CDirRefTable compared;
        for (int i = 0; i < 5; ++i)
            compared.Add(manager->GetDirEntryFromPath((Photos() / ("p" + std::to_string(i) + ".jpg")).u16string(), parent));
        CImageComparator& frame = Open(compared);
        frame.SetActivePane(1);
        orquil::window::CScriptedPromptService prompts;
        // Declared after the service it installs, so it is destroyed first and the service is
        // never in use after its end.
        orquil::window::CScopedPromptService scope(&prompts);
        if (c.answer != 0)
            prompts.QueueAnswer(c.answer);
        ASSERT_TRUE(frame.RunCommand(kCmdDelete));
        ::unsetenv("XDG_DATA_HOME");
        const auto questions = prompts.Questions();
        // Zero questions are expected when confirmation is off. The assertion also guards the
        // access to the first question below.
        ASSERT_EQ(questions.size(), c.answer != 0 ? 1u : 0u);
        if (!questions.empty()) {
            // The wording has to tell the user which of the two will happen, since only the Trash
            // can give the file back.
            EXPECT_NE(questions[0].text.find(c.useTrash ? u"Trash" : u"for good"), std::u16string::npos);
        }
        EXPECT_EQ(fs::exists(file), !c.gone);
        EXPECT_EQ(fs::exists(data / "Trash" / "files" / "p1.jpg"), c.inTrash);
        EXPECT_EQ(frame.GetFileList().GetCount(), c.gone ? 4 : 5);
        EXPECT_EQ(frame.GetSession().GetCount(), c.gone ? 4 : 5);
        EXPECT_EQ(frame.GetSession().GetPaneEntry(1), c.gone ? -1 : 1);
        if (!c.gone) {
            EXPECT_NE(frame.GetImageBar().GetView(1)->GetImage(), nullptr);
        }
    }
    // Puts both options back to 1, because they are kept in the registry beyond this test and the
    // last case switched the confirmation off.
    auto group = options.GetFileOperationOptions();
    auto guard = group.GetGuard();
    if (CFileOperationOptions* values = guard.Lock()) {
        values->UseRecycleBin = 1;
        values->ConfirmDelete = 1;
    }
}

// The same key has two meanings, decided by where the focus is. In the list it concerns the file
// on disk and asks first. In a pane it only takes the picture out of the comparison.
TEST_F(ComparatorFrameTest, TheDeleteKeyDeletesInTheListAndRemovesInAPane)
{
    CImageComparator& frame = Open(entries);
    frame.activateWindow();
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    // In the list: the selected picture's file, after the question (answered No here).
    prompts.QueueAnswer(IDNO);
    frame.GetFileList().SelectItem(1);
    QWidget* list = frame.GetFileList().GetViewport() ? frame.GetFileList().GetViewport()->parentWidget() : nullptr;
    ASSERT_NE(list, nullptr);
    list->setFocus();
    // The key goes to the widget that really has the focus, as a key press would. The list is used
    // only when no widget has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : list, Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_TRUE(fs::exists(Photos() / "p1.jpg"));
    EXPECT_EQ(frame.GetFileList().GetCount(), 5);
    // In a pane: the pane's picture leaves the comparison, its file stays, nothing is asked.
    frame.SetActivePane(2);
    QWidget* pane = frame.GetImageBar().GetView(2);
    pane->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : pane, Qt::Key_Delete);
    QCoreApplication::processEvents();
    // The count still includes the question asked from the list. Had the pane asked as well, it
    // would now be 2.
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(frame.GetFileList().GetCount(), 4);
    EXPECT_TRUE(fs::exists(Photos() / "p2.jpg"));
}

// A plain test without the fixture, as the flags are computed without a window. The options use a
// key of their own, so the values written here do not reach the window tests.
TEST(CompareDeleteFlags, OptionsAndHeldKeysChooseTheTrashAndTheQuestion)
{
    using orquil::compare::DeleteFlags;
    COptions options{u"Software\\Test\\CompareDeleteFlags"};
    // Without options everything is on: the Trash, asked, read-only files asked.
    EXPECT_EQ(DeleteFlags(nullptr, {}), 0u);
    // The second argument describes the held keys: the first one bypasses the Trash and the second
    // one the question. Each adds its flag by itself.
    EXPECT_EQ(DeleteFlags(nullptr, {true, false}), CFileOperation::kNoUndo);
    EXPECT_EQ(DeleteFlags(nullptr, {false, true}), CFileOperation::kNoFileConfirmation);
    {
        auto group = options.GetFileOperationOptions();
        auto guard = group.GetGuard();
        CFileOperationOptions* values = guard.Lock();
        ASSERT_NE(values, nullptr);
        values->UseRecycleBin = 0;
        values->ConfirmDelete = 0;
        values->ConfirmReadOnly = 0;
    }
    // Each option set to 0 adds one flag, so the three together give all three flags with no key
    // held.
    EXPECT_EQ(DeleteFlags(&options, {}),
              CFileOperation::kNoUndo | CFileOperation::kNoFileConfirmation | CFileOperation::kNoReadOnlyConfirmation);
}

// The runner looks at the request and returns false, as a cancelled dialog would. The command
// still counts as run. The name offered is the file's name without its folder, and the request
// must bring the picture and its metadata list while no target path has been fixed.
TEST_F(ComparatorFrameTest, SaveAsOffersTheActivePanesPicture)
{
    CImageComparator& frame = Open(entries);
    frame.SetActivePane(2);
    std::u16string offered;
    bool hadFile = false;
    CImageComparator::SetSaveAsRunner([&](SaveAsRequest& request) {
        offered = request.targetPath;
        hadFile = request.sourceImage != nullptr && request.metadataList != nullptr && request.useTargetPath == 0;
        return false;
    });
    ASSERT_TRUE(frame.RunCommand(kCmdSaveAs));
    EXPECT_EQ(offered, u"p2.jpg");
    EXPECT_TRUE(hadFile);
}

// The copy is the file as it stands: its EXIF, IPTC and XMP go with it.
TEST_F(ComparatorFrameTest, SaveAsKeepsTheFilesMetadata)
{
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "needs exiftool";
    const fs::path source = Photos() / "p1.jpg";
    // The metadata is written before the window opens, so the picture is loaded from the file that
    // already holds it.
    RunProgram({"/usr/bin/exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Ann Field",
                "-IPTC:Keywords=harbour", "-XMP-dc:Title=Evening tide", source.string()});
    // Proves that the metadata really got into the source. Otherwise a failure on the copy could
    // not be told from a failure to write the source. The program ends its output with a line
    // feed, which is why the expected values have one.
    ASSERT_EQ(RunProgram({"/usr/bin/exiftool", "-s3", "-EXIF:Artist", source.string()}), "Ann Field\n");
    CImageComparator& frame = Open(entries);
    frame.SetActivePane(1);
    const fs::path copy = Photos() / "copy.jpg";
    // This runner passes the request on to the real save routine, with the target filled in and
    // the progress display off, so that the copy is written without anyone at the screen.
    CImageComparator::SetSaveAsRunner([&](SaveAsRequest& request) {
        request.targetPath = copy.u16string();
        request.useTargetPath = 1;
        request.showProgress = 0;
        return RunSaveAsDialog(request);
    });
    ASSERT_TRUE(frame.RunCommand(kCmdSaveAs));
    ASSERT_TRUE(fs::exists(copy));
    const struct {
        const char* tag;
        const char* value;
    } kept[] = {{"-EXIF:Artist", "Ann Field\n"}, {"-IPTC:Keywords", "harbour\n"}, {"-XMP-dc:Title", "Evening tide\n"}};
    for (const auto& tag : kept)
        EXPECT_EQ(RunProgram({"/usr/bin/exiftool", "-s3", tag.tag, copy.string()}), tag.value) << tag.tag;
}

// Two ways of failing are covered: p1 exists but cannot be decoded, and p2 is missing. Both files
// are spoilt before the window opens, while their entries come from SetUp.
TEST_F(ComparatorFrameTest, PicturesThatCannotBeOpenedLeaveTheirPaneEmptyAndLeaveTheList)
{
    {
        std::ofstream out(Photos() / "p1.jpg", std::ios::binary | std::ios::trunc);
        // The two bytes are a JPEG file's opening marker, so the file begins like a picture and
        // fails later. The space after them is needed: without it the letters d and a would be
        // read as part of the hexadecimal escape.
        out << "\xFF\xD8 damaged";
    }
    fs::remove(Photos() / "p2.jpg");
    CImageComparator& frame = Open(entries);
    EXPECT_EQ(frame.GetImageBar().GetView(1)->GetImage(), nullptr);
    EXPECT_EQ(frame.GetImageBar().GetView(2)->GetImage(), nullptr);
    EXPECT_NE(frame.GetImageBar().GetView(3)->GetImage(), nullptr);
    // The thumbnails that do not decode take their items and entries out of the comparison.
    frame.GetFileList().GetViewport()->repaint();
    // Thumbnails are made while events are processed, so the list shrinks some time after the
    // repaint. Two of the five items go, which leaves three.
    ASSERT_TRUE(PumpUntil([&] { return frame.GetFileList().GetCount() == 3; }));
    EXPECT_EQ(frame.GetSession().GetCount(), 3);
}

TEST_F(ComparatorFrameTest, ToneCurveOfTwoPanesWritesItsFile)
{
    CDirRefTable two;
    two.Add(entries.GetAt(0));
    // Fills the second place until the copy exists on disk. SetAt below then replaces it with the
    // copy's own entry.
    two.Add(manager->GetDirEntryFromPath((Photos() / "p0.jpg").u16string(), parent));
    const fs::path copy = Photos() / "copy.jpg";
    fs::copy_file(Photos() / "p0.jpg", copy);
    two.SetAt(1, manager->GetDirEntryFromPath(copy.u16string(), parent));
    CImageComparator& frame = Open(two);
    // The curve goes to the program's data folder, never to whatever folder is current.
    const fs::path previous = fs::current_path();
    // The current folder is moved to an empty place of the test's own, so a curve written relative
    // to it would be found there by the check below.
    fs::current_path(folder.path());
    ::setenv("XDG_DATA_HOME", (folder.path() / "data").c_str(), 1);
    EXPECT_TRUE(frame.RunCommand(kCmdToneCurve));
    // The path is worked out while the variable still points to the test's data folder. After it
    // is unset the same call could name another place.
    const fs::path written = orquil::store::DataFolder() / "Curve.txt";
    ::unsetenv("XDG_DATA_HOME");
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(folder.path() / "Curve.txt"));
    std::ifstream in(written);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    EXPECT_EQ(lines, 255);
}

// p4 is the picture that comes next in pane 0, and it is damaged after its thumbnail was made.
// Each attempt to show it must fail and leave the pane's picture in place, whether or not the
// message is shown.
TEST_F(ComparatorFrameTest, APictureThatNoLongerOpensIsToldUntilTheBoxIsTicked)
{
    const BundleForTest bundle;
    ASSERT_TRUE(bundle.loaded);
    CImageComparator& frame = Open(entries);
    // The list's thumbnail is made first: the list itself drops items that fail to decode.
    const std::u16string damaged = (Photos() / "p4.jpg").u16string();
    ASSERT_TRUE(PumpUntil([&] {
        frame.GetFileList().GetViewport()->repaint();
        ImageInfo* record = nullptr;
        return frame.GetFileList().GetCache().Lookup(damaged, &record) && record != nullptr;
    }));
    {
        std::ofstream out(Photos() / "p4.jpg", std::ios::binary | std::ios::trunc);
        out << "\xFF\xD8 damaged";
    }
    orquil::test::ModalScript script;
    QString message;
    // Returns a handler that stands for the user: it keeps the message's text, ticks the box if
    // asked to, and accepts the dialog.
    const auto answer = [&](bool tick) {
        return [&message, tick](QDialog* dialog) {
            message = orquil::dialogs::ControlText(orquil::ui::FindDialogControl(dialog, CNoShowMessageBox::kMessageId));
            if (tick)
                qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog, CNoShowMessageBox::kCheckBoxId))
                    ->click();
            dialog->accept();
        };
    };
    struct Step {
        bool tick;
        int shownAfter;
    } const steps[] = {{false, 1}, {true, 2}, {false, 2}};
    // The first attempt shows the box and leaves it unticked, so the second shows it again, and
    // that one is ticked. The third attempt fails in silence and the count stays at 2.
    for (const Step& step : steps) {
        script.Then(answer(step.tick));
        frame.ShowNextImage(0, true);
        EXPECT_EQ(script.Shown(), step.shownAfter);
        EXPECT_NE(frame.GetSession().GetPaneEntry(0), 4);
    }
    EXPECT_EQ(message.toStdU16String(), orquil::lang::LoadString(1511));
}

// The line needs exactly two panes with pictures of the same size. A picture and its copy must
// report zeros, and two different pictures must not. With p1, which is 330 wide and not 320, or
// with a third pane, there is no value and no line.
TEST_F(ComparatorFrameTest, TheSecondOfTwoPanesTellsHowItsMeanColourDiffersFromTheFirst)
{
    const BundleForTest bundle;
    ASSERT_TRUE(bundle.loaded);
    // Pictures of one size: a, its copy, and b of other colours; p1 is of another size.
    ASSERT_TRUE(WriteTestJpeg(Photos() / "a.jpg", 320, 240, 0));
    ASSERT_TRUE(WriteTestJpeg(Photos() / "b.jpg", 320, 240, 90));
    fs::copy_file(Photos() / "a.jpg", Photos() / "copy.jpg");
    const auto entry = [&](const char* name) {
        return manager->GetDirEntryFromPath((Photos() / name).u16string(), parent);
    };
    // Always writes the sign, so no difference reads "+0.0 %", the form the checks below look for.
    const auto percent = [](float value) { return QString::asprintf("%+.1f %%", static_cast<double>(value)); };
    struct Case {
        const char* what;
        std::vector<const char*> files;
        bool reported;
    };
    const Case cases[] = {
        {"a picture against its copy", {"a.jpg", "copy.jpg"}, true},
        {"two pictures of other colours", {"a.jpg", "b.jpg"}, true},
        {"pictures of different sizes", {"a.jpg", "p1.jpg"}, false},
        {"three panes", {"a.jpg", "b.jpg", "copy.jpg"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDirRefTable compared;
        for (const char* file : c.files)
            compared.Add(entry(file));
        CImageComparator& frame = Open(compared);
        ASSERT_EQ(frame.GetSession().GetPaneCount(), static_cast<int>(c.files.size()));
        const QString first = frame.GetImageBar().GetCaption(0)->GetPlainText();
        const QString second = frame.GetImageBar().GetCaption(1)->GetPlainText();
        EXPECT_FALSE(first.contains(QStringLiteral("Mean color")));
        EXPECT_EQ(frame.GetColourDifference().has_value(), c.reported);
        if (!c.reported) {
            EXPECT_FALSE(second.contains(QStringLiteral("Mean color")));
            continue;
        }
        const CDIBPtr a = frame.GetImageBar().GetView(0)->GetImage()->GetPageDIB(-1);
        const CDIBPtr b = frame.GetImageBar().GetView(1)->GetImage()->GetPageDIB(-1);
        float saturation = 0, lightness = 0, hue = 0;
        // The second pane's picture is passed first, because the line tells how it differs from
        // the first. Swapping the two would turn the signs round.
        ASSERT_TRUE(CompareMeanHSL(b->GetHeader(), b->GetBits(), a->GetHeader(), a->GetBits(), &saturation,
                                   &lightness, &hue));
        const QString line = QStringLiteral("Mean color against a.jpg: hue %1, saturation %2, lightness %3")
                                 .arg(percent(hue), percent(saturation), percent(lightness));
        // On a line of its own: the plain text shows the line separator as a line feed.
        const qsizetype at = second.indexOf(line);
        // Must be greater than 0 and not just found, since the character before the line is read
        // next.
        ASSERT_GT(at, 0) << second.toStdString();
        EXPECT_TRUE(second[at - 1] == QLatin1Char('\n') || second[at - 1] == QChar(0x2028));
        // One side is a std::string so that the characters are compared. Two plain pointers would
        // compare their addresses.
        if (c.files[1] == std::string("copy.jpg"))
            EXPECT_TRUE(second.contains(QStringLiteral("hue +0.0 %, saturation +0.0 %, lightness +0.0 %")));
        else
            EXPECT_FALSE(second.contains(QStringLiteral("hue +0.0 %, saturation +0.0 %, lightness +0.0 %")));
    }
}

// With two panes the third file waits in the list. Stepping pane 1 from the copy to b.jpg must
// measure the pair again, so the zeros have to disappear while the line still names a.jpg.
TEST_F(ComparatorFrameTest, StepThePairAndTheColourLineFollowsTheNewPicture)
{
    const BundleForTest bundle;
    ASSERT_TRUE(bundle.loaded);
    ASSERT_TRUE(WriteTestJpeg(Photos() / "a.jpg", 320, 240, 0));
    fs::copy_file(Photos() / "a.jpg", Photos() / "copy.jpg");
    ASSERT_TRUE(WriteTestJpeg(Photos() / "b.jpg", 320, 240, 90));
    CDirRefTable compared;
    for (const char* file : {"a.jpg", "copy.jpg", "b.jpg"})
        compared.Add(manager->GetDirEntryFromPath((Photos() / file).u16string(), parent));
    CImageComparator& frame = Open(compared);
    ASSERT_TRUE(frame.RunCommand(kCmdTwoImages));
    const QString zero = QStringLiteral("hue +0.0 %, saturation +0.0 %, lightness +0.0 %");
    EXPECT_TRUE(frame.GetImageBar().GetCaption(1)->GetPlainText().contains(zero));
    frame.ShowNextImage(1, true);
    ASSERT_EQ(frame.GetSession().GetPaneEntry(1), 2);
    const QString stepped = frame.GetImageBar().GetCaption(1)->GetPlainText();
    EXPECT_TRUE(stepped.contains(QStringLiteral("Mean color against a.jpg")));
    EXPECT_FALSE(stepped.contains(zero)) << stepped.toStdString();
    // Saves a picture of the window for a person to look at, and only when the variable names a
    // file. The checks do not depend on it.
    if (qEnvironmentVariableIsSet("ORQUIL_COMPARE_SHOT")) {
        frame.RunCommand(kCmdCaptions);
        frame.grab().save(qEnvironmentVariable("ORQUIL_COMPARE_SHOT"));
    }
    // One image: nothing to measure against.
    ASSERT_TRUE(frame.RunCommand(kCmdOneImage));
    EXPECT_FALSE(frame.GetColourDifference().has_value());
}

// Closing the window stores the panel's layout in the registry. The stored values are read back
// directly first, and then a new window has to open with them.
TEST_F(ComparatorFrameTest, ThePanelsSplitterAndTabAndTheDockingStateSurviveAReopen)
{
    CDirRefTable one;
    one.Add(entries.GetAt(0));
    {
        CImageComparator& frame = Open(one);
        EXPECT_TRUE(frame.IsSingleImageMode());
        frame.RunCommand(kCmdPropertiesPanel);
        QCoreApplication::processEvents();
        frame.GetPanelSplitter()->setSizes({140, 300});
        QCoreApplication::processEvents();
        frame.close();
    }
    // Closing only hides the window, as the fixture still owns it, so the list's height can be
    // read afterwards and compared with the stored one.
    const int stored = window->GetPropertyList()->height();
    window.reset();
    const auto read = [](const char16_t* name) {
        HKEY key = nullptr;
        // Returned when the key or the value is missing. It differs from both expected results, so
        // a value that was not stored cannot pass as 0.
        DWORD value = 12345;
        DWORD size = sizeof value;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil Vantor\\70\\Comparator", 0, KEY_READ,
                          &key) == ERROR_SUCCESS) {
            RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
            RegCloseKey(key);
        }
        return value;
    };
    EXPECT_EQ(read(u"SplitterPos"), static_cast<DWORD>(stored));
    EXPECT_EQ(read(u"ActiveTab"), 0u);
    // Reopened, the panel's list takes the stored height while the panel is shown.
    CImageComparator& again = Open(one);
    again.RunCommand(kCmdPropertiesPanel);
    QCoreApplication::processEvents();
    EXPECT_GT(again.GetPanelSplitter()->sizes().front(), 0);
}

// Three stored values are spoilt before the window opens: a docking state of plain text, a tab
// index far beyond the three tabs, and a window rectangle that lies off the screen. Each must be
// replaced by its default: the usual docks, the first tab and a maximised window.
TEST_F(ComparatorFrameTest, ADamagedDockingStateOrRectangleGivesTheDefaults)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil Vantor\\70\\Comparator", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char junk[] = "not a docking state";
    // The size includes the text's closing zero, as sizeof counts the whole array.
    RegSetValueExW(key, u"DockingState", 0, REG_BINARY, reinterpret_cast<const BYTE*>(junk), sizeof junk);
    const DWORD huge = 0xFFFFFFFF;
    RegSetValueExW(key, u"ActiveTab", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&huge), sizeof huge);
    RegCloseKey(key);
    {
        auto group = options.GetCompareOptions();
        auto guard = group.GetGuard();
        guard.Lock()->SetWindowRect(RECT{-5000, -5000, -4000, -4000});
    }
    CImageComparator& frame = Open(entries);
    EXPECT_TRUE(frame.OpensMaximized());
    EXPECT_TRUE(frame.GetFilePaneDock()->isVisible());
    EXPECT_FALSE(frame.GetPropertiesDock()->isVisible());
    EXPECT_EQ(frame.GetPanelTabs()->currentIndex(), 0);
}

} // namespace
} // namespace orquil::test

#endif
