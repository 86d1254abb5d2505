#include "core/RegistrySettings.h"
#include "edit/CBatchViewTabManager.h"
#include "edit/CBlendRow.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CEditModePage.h"
#include "edit/CEditPanelFaces.h"
#include "edit/CFilterDlg.h"
#include "edit/CTabCtrlSetColors.h"
#include "edit/CViewTabManager.h"
#include "edit/EditRegistry.h"
#include "edit/IHostAppCB.h"
#include "edit/IEditTimerWindow.h"
#include "platform/registry/Registry.h"

#include "EditTestSupport.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "core/CFeatureTable.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"
#include "ui/frame/COrquilVisualStyle.h"
#include "ui/frame/CTasksPane.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/HistogramDisplay.h"
#include "imageview/SurveyWindow.h"

#include <QComboBox>
#include <array>
#include <set>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

/// The application and its language bundle, before a view tab manager is made.
void PrepareTabs()
{
    // Widgets need the application object first. The bundle is loaded just when no earlier test
    // has done so, which lets a test run alone or after others.
    orquil::test::EnsureApplication();
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
}

/// The manager on the screen at that size, laid out.
void ShowTabs(CViewTabManager& tabs, int width, int height)
{
    // Visibility, scroll limits and zoom-to-fit depend on real sizes, so the pending show and
    // layout events must be processed before a test reads them.
    tabs.resize(width, height);
    tabs.show();
    QCoreApplication::processEvents();
}

// Host that answers from plain fields and records each request. A test sets the undo and format
// fields to steer the menus and reads the lists to see what the session asked for, in order.
class StepsHost : public IHostAppCB {
public:
    int GetUndoCount(int) override { return undoCount; }
    std::u16string GetUndoName() override { return undoName; }
    bool CanSaveCurrentFormat() override { return canSaveFormat; }
    // The image and three of the numbers are dropped. The request is recorded before the result is
    // chosen, so a save that reports failure still shows up in the lists. Both lists grow
    // together: entry i of one belongs to entry i of the other.
    BOOL SaveEditedImage(int saveInPlace, std::u16string settings, CDIBPtr*, int, int, int, int makeCurrent,
                         int saveCopy) override
    {
        saves.push_back({saveInPlace, makeCurrent, saveCopy});
        savedSettings.push_back(settings);
        return saveSucceeds ? TRUE : FALSE;
    }
    void ExportImage(const std::u16string& settings) override
    {
        ++exports;
        exportedSettings = settings;
    }
    int CopyEditedImageToClipboard(const CDIBPtr& image) override
    {
        // Keeping the image lets a test prove that a real picture arrived and not just that the
        // call was made.
        copied = image;
        return 1;
    }
    int ExitEditMode(int value) override
    {
        exits.push_back(value);
        return 1;
    }
    int undoCount = 0;
    std::u16string undoName;
    bool canSaveFormat = true;
    std::vector<int> exits;
    /// {in place, make current, copy} of each save asked for, and the develop settings each carried.
    std::vector<std::array<int, 3>> saves;
    std::vector<std::u16string> savedSettings;
    // Off by default, so a test that depends on a successful save has to turn it on.
    bool saveSucceeds = false;
    int exports = 0;
    std::u16string exportedSettings;
    CDIBPtr copied;
};

/// A develop session that only says whether it keeps settings for the picture.
class HeldDevelop : public IDevelopSessionLink {
public:
    int DevelopCommand(int, void*) override { return 0; }
    CDIBPtr GetDevelopedImage(const SIZE*, SIZE*, int*, int) override { return {}; }
    void SetBackgroundOptions(bool, bool) override {}
    bool HoldsDevelopSettings() const override { return holds; }
    // Answers with the text just while holds is set, so flipping that one flag changes both what
    // the session is told and what settings it can obtain.
    std::u16string KeptDevelopSettings() const override { return holds ? kept : std::u16string(); }
    bool holds = false;
    std::u16string kept = u"Exposure.Value=0.5";
};

/// The item of the command: -1 when the menu lacks it, else whether it is enabled.
int SaveMenuItemState(const QMenu& menu, int command)
{
    // Folds presence and state into one number so that a single comparison tells removed (-1) from
    // grey (0) and enabled (1). A menu is searched by command and not by text, which keeps the
    // check independent of the language.
    for (const QAction* action : menu.actions()) {
        if (orquil::ui::GetActionCommand(action) == command)
            return action->isEnabled() ? 1 : 0;
    }
    return -1;
}

// Smallest sheet the session can open. It hands the source picture back unchanged, reports no
// changes, and remembers the page last selected; its key alone decides whether it counts as the
// develop sheet.
class OpenedSheet : public IFilterBase {
public:
    // Inside the parentheses the name means the parameter, outside them the member; the body would
    // see the emptied parameter after the move.
    explicit OpenedSheet(std::u16string key) : key(std::move(key)) {}
    std::u16string GetKey() const override { return key; }
    void GetCapabilities(SheetCaps& caps) override
    {
        caps.a = 6;
        caps.b = 7;
    }
    std::u16string GetPageTitle() const override { return u"Hue / Saturation"; }
    std::u16string GetParameterText() const override { return {}; }
    int HasChanges(int) override { return 0; }
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr&, const RECT&, int, int,
                                const SheetRenderProgress&, SheetRenderRequest&) override
    {
        return source;
    }
    void SelectPage(int value) override { page = value; }
    // Opening a tool under the key DEVELOP is therefore enough to switch the dialog to its develop
    // layout, while COLOR keeps the ordinary one.
    int IsDevelopSheet() const override { return key == u"DEVELOP" ? 1 : 0; }
    std::u16string key;
    int page = -1;
};

// Fixture with a session, its view, its host and the two panel faces. Members are destroyed in
// reverse order of declaration, so the faces go before the session they are attached to, and the
// session before the view and host it was given. Keep that order when adding members.
class EditPanel : public ::testing::Test {
protected:
    // The panel reads its tool menu from the bundle when it is made, before SetUp runs.
    static void SetUpTestSuite()
    {
        // The application comes first because the style and the widgets rely on it. Style and
        // bundle are installed once and then shared by the tests that follow.
        orquil::test::EnsureApplication();
        EnsureSchemeTables();
        if (!COrquilVisualStyle::Active())
            COrquilVisualStyle::Install();
        if (!orquil::lang::IsBundleLoaded())
            orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    }
    void SetUp() override
    {
        // Skipping here also skips the test body, so the bodies may rely on the wiring below being
        // complete.
        if (!orquil::lang::IsBundleLoaded())
            GTEST_SKIP() << "the language bundle is not built";
        // Replaces real tool sheets. Each opening notes the key and page the session asked for,
        // which is how a test sees where a command number led. Capturing this is sound because the
        // session is a member of the same fixture.
        session.SetSheetMaker([this](const std::u16string& key, int page, int, int, CEditMgr&) {
            auto sheet = std::make_unique<OpenedSheet>(key);
            opened.push_back({key, page});
            return sheet;
        });
        faces.resize(260, 520);
        // The tool dialog takes the place of the session's timer window here; the zoom test passes
        // a recorder in the same position.
        session.Attach(&view, faces.GetFilterDlg(), &host, 0);
        faces.AttachManager(&session);
        // A valid working image is the normal starting point: without one the save menu greys its
        // items.
        session.SetImage(edit_test::MakeImage(64, 48, 90), CDIBPtr(), 0, 0);
    }
    StepsHost host;
    CEditDIBView view;
    CEditMgr session;
    CEditPanelFaces faces;
    std::vector<std::pair<std::u16string, int>> opened;
};

} // namespace

// The groups are fixed at eight, while the number of tools is a lower bound. Looking one command
// up by number then shows that the menu's text and command stay paired.
TEST_F(EditPanel, TheToolMenuBuildsTheGroups)
{
    CTasksPane* tasks = faces.GetEditModePage()->GetTasks();
    ASSERT_EQ(tasks->GetGroupCount(), 8);
    int rows = 0;
    for (int group = 0; group < tasks->GetGroupCount(); ++group)
        rows += tasks->GetTaskCount(group);
    EXPECT_GE(rows, 27); // features of the installation may leave tools out
    int group = -1, task = -1;
    // Fills in group and task, which start at -1; the assertion stops the test before those are
    // used as indices for a command that was not found.
    ASSERT_TRUE(tasks->FindTaskByCommand(27283, group, task));
    EXPECT_EQ(tasks->GetTaskText(group, task), QStringLiteral("Hue / Saturation"));
}

// Follows a command from the page through the session to the sheet maker: 27283 arrives as key
// COLOR with page 6. Opening brings the tool dialog to the front, and closing the tool brings the
// page back.
TEST_F(EditPanel, AToolCommandOpensItsPage)
{
    faces.GetEditModePage()->OnToolCommand(27283);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair<std::u16string, int>{u"COLOR", 6}));
    EXPECT_EQ(faces.currentWidget(), faces.GetFilterDlg());
    session.CloseTool(1);
    EXPECT_EQ(faces.currentWidget(), faces.GetEditModePage());
}

TEST_F(EditPanel, ColourDepthIsNeverAvailable)
{
    CEditModePage* page = faces.GetEditModePage();
    for (int format : {40, 48, 72, 80, 0})
        EXPECT_FALSE(page->OnUpdateToolCommand(27313)) << format;
    page->SetPixelFormat(40);
    // Counterpart to the refusals above: the same query says yes to another command, so a page
    // that refused everything would fail here.
    EXPECT_TRUE(page->OnUpdateToolCommand(27283));
}

TEST_F(EditPanel, TheUndoButtonFollowsTheSteps)
{
    CEditModePage* page = faces.GetEditModePage();
    // The button takes its state from the host when this is called. Changing the host's fields has
    // no effect on the expectations until the next refresh, so each change is followed by one.
    page->RefreshUndoRedo();
    QPushButton* undo = page->GetButton(CEditModePage::IDC_UNDO);
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isHidden());
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo"));
    host.undoCount = 1;
    host.undoName = u"Black & White";
    page->RefreshUndoRedo();
    EXPECT_FALSE(undo->isHidden());
    EXPECT_EQ(undo->text(), QStringLiteral("Black && White")); // shows one ampersand
    // A tool tip treats an ampersand as an ordinary character, so the name is not doubled here as
    // it is in the button's text.
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo: Black & White"));
}

TEST_F(EditPanel, TheSaveMenuFollowsTheFilesFormatTheStepsAndTheHeldDevelopSettings)
{
    // A local object that the session merely points to. The session belongs to the fixture and
    // lives longer, so the link is taken off again at the end of the test.
    HeldDevelop develop;
    session.SetDevelopSession(&develop);
    CEditModePage* page = faces.GetEditModePage();
    struct Case {
        const char* what;
        bool canSaveFormat;
        bool holdsDevelop;
        int undoCount;
        const char16_t* undoName;
        int save; // -1 removed, 0 grey, 1 enabled
    };
    // Save is removed when the format cannot be written, unless develop settings are held and no
    // step was applied. Where it remains, it is enabled by a step or by held settings. So a RAW
    // file with held settings gives 1 at count 0 but -1 at count 1, while a JPEG with nothing held
    // goes from 0 to 1.
    const Case cases[] = {
        {"a JPEG with no step yet", true, false, 0, u"", 0},
        {"a JPEG with a named step", true, false, 1, u"Crop", 1},
        {"a RAW file with a named step", false, false, 1, u"Crop", -1},
        {"a RAW file whose develop settings are held", false, true, 0, u"", 1},
        {"a RAW file with held settings and a named step", false, true, 1, u"Crop", -1},
        {"a JPEG whose develop settings are held", true, true, 0, u"", 1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        host.canSaveFormat = each.canSaveFormat;
        develop.holds = each.holdsDevelop;
        host.undoCount = each.undoCount;
        host.undoName = each.undoName;
        // The menu is a snapshot of the host's answers at this moment and belongs to the caller,
        // so it is built anew for each case after the fields are set.
        const std::unique_ptr<QMenu> menu = page->BuildSaveMenu();
        EXPECT_EQ(SaveMenuItemState(*menu, CEditModePage::ID_SAVE), each.save);
        // The other three choices do not depend on the format, the steps or the held settings, so
        // they stay enabled in each row of the table.
        for (int other : {CEditModePage::ID_SAVEAS, CEditModePage::ID_SAVECOPY, CEditModePage::ID_EXPORT})
            EXPECT_EQ(SaveMenuItemState(*menu, other), 1) << other;
    }

    // Without a working image nothing can be saved; without the export feature there is no Export.
    host.canSaveFormat = true;
    host.undoCount = 1;
    // The last case left the develop settings held, and the format and count also allow saving, so
    // the grey items below can come just from the missing image.
    session.SetImage(CDIBPtr(), CDIBPtr(), 0, 0);
    std::unique_ptr<QMenu> menu = page->BuildSaveMenu();
    for (int command : {CEditModePage::ID_SAVE, CEditModePage::ID_SAVEAS, CEditModePage::ID_SAVECOPY,
                        CEditModePage::ID_EXPORT})
        EXPECT_EQ(SaveMenuItemState(*menu, command), 0) << command;
    // The feature switch lasts beyond this test, so its value is saved first and put back as soon
    // as the menu is built. The expectations read the finished menu, which no longer depends on
    // the switch. A switched-off feature removes Export (-1), whereas the missing image merely
    // greys Save As (0).
    const BOOL exportOn = IsFeatureEnabled(43);
    SetFeatureEnabled(43, FALSE);
    menu = page->BuildSaveMenu();
    SetFeatureEnabled(43, exportOn);
    EXPECT_EQ(SaveMenuItemState(*menu, CEditModePage::ID_EXPORT), -1);
    EXPECT_EQ(SaveMenuItemState(*menu, CEditModePage::ID_SAVEAS), 0);
    session.SetDevelopSession(nullptr);
}

// Over an open tool the develop row stands in for the tool's buttons only for the develop sheet;
// its Save menu never writes over the file (the develop saves a new one) and follows the steps
// and the file's format for any other sheet.
TEST_F(EditPanel, TheToolDialogsDevelopRowHasASaveMenuThatSavesTheDevelopmentAsANewFile)
{
    HeldDevelop develop;
    session.SetDevelopSession(&develop);
    CFilterDlg* dialog = faces.GetFilterDlg();
    // The controls that appear together in the develop layout and are hidden together in the
    // ordinary one.
    const int developRow[] = {CFilterDlg::IDC_SAVEMENU, CFilterDlg::IDC_PREVIOUS, CFilterDlg::IDC_DEVELOP_DONE,
                              CFilterDlg::IDC_NEXT, CFilterDlg::IDC_DEVELOP_CANCEL};
    session.OpenTool(u"COLOR", 0, 0, 0);
    ASSERT_EQ(faces.currentWidget(), dialog);
    EXPECT_FALSE(dialog->IsDevelopLayout());
    // The panel is not on the screen here, so a plain visibility query would be false for each
    // button. Asking relative to the dialog tells whether the button itself is hidden.
    for (int id : developRow)
        EXPECT_FALSE(dialog->GetButton(id)->isVisibleTo(dialog)) << id;
    struct Case {
        const char* what;
        bool canSaveFormat;
        int undoCount;
        int save; // -1 removed, 0 grey, 1 enabled
    };
    const Case cases[] = {
        {"a JPEG with no step yet", true, 0, 0},
        {"a JPEG with a step", true, 1, 1},
        {"a RAW file with a step", false, 1, -1},
    };
    // For an ordinary sheet the dialog's menu gives the same three results as the page's: grey
    // without a step, enabled with one, removed for a format that cannot be written.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        host.canSaveFormat = each.canSaveFormat;
        host.undoCount = each.undoCount;
        const std::unique_ptr<QMenu> menu = dialog->BuildSaveMenu();
        EXPECT_EQ(SaveMenuItemState(*menu, CEditModePage::ID_SAVE), each.save);
    }
    // Closing the ordinary sheet first means the develop layout checked next has to come from the
    // new sheet.
    session.CloseTool(1);

    // With these values the ordinary sheet offered Save enabled, so its absence below is due to
    // the develop sheet alone.
    host.canSaveFormat = true;
    host.undoCount = 1;
    session.OpenTool(u"DEVELOP", 0, 0, 0);
    ASSERT_EQ(faces.currentWidget(), dialog);
    EXPECT_TRUE(dialog->IsDevelopLayout());
    for (int id : developRow)
        EXPECT_TRUE(dialog->GetButton(id)->isVisibleTo(dialog)) << id;
    // The ordinary buttons give way to the develop row; both sets showing at once would fail here.
    for (int id : {CFilterDlg::IDC_DONE, CFilterDlg::IDC_APPLY, CFilterDlg::IDC_CANCEL})
        EXPECT_FALSE(dialog->GetButton(id)->isVisibleTo(dialog)) << id;
    std::unique_ptr<QMenu> menu = dialog->BuildSaveMenu();
    EXPECT_EQ(SaveMenuItemState(*menu, CEditModePage::ID_SAVE), -1);
    for (int other : {CEditModePage::ID_SAVEAS, CEditModePage::ID_SAVECOPY, CEditModePage::ID_EXPORT})
        EXPECT_EQ(SaveMenuItemState(*menu, other), 1) << other;

    // Save As saves at once; Export waits for the session's short timer.
    using Save = std::array<int, 3>;
    dialog->OnSaveCommand(CEditModePage::ID_SAVEAS);
    ASSERT_EQ(host.saves.size(), 1u);
    // Reads as not in place, make the new file current, not a copy. Save Copy below turns the last
    // two round: the current file stays and a copy is made.
    EXPECT_EQ(host.saves[0], (Save{0, 1, 0}));
    dialog->OnSaveCommand(CEditModePage::ID_SAVECOPY);
    ASSERT_EQ(host.saves.size(), 2u);
    EXPECT_EQ(host.saves[1], (Save{0, 0, 1}));
    dialog->OnSaveCommand(CEditModePage::ID_EXPORT);
    EXPECT_EQ(host.exports, 0);
    // Fires the session's timer 10 directly, so the test neither waits nor depends on the clock.
    // The zero before it and the one after it show that the command only scheduled the export.
    session.OnTimer(10);
    EXPECT_EQ(host.exports, 1);

    // Taking the picture away greys the three remaining choices even though the develop sheet is
    // still open.
    session.SetImage(CDIBPtr(), CDIBPtr(), 0, 0);
    menu = dialog->BuildSaveMenu();
    for (int command : {CEditModePage::ID_SAVEAS, CEditModePage::ID_SAVECOPY, CEditModePage::ID_EXPORT})
        EXPECT_EQ(SaveMenuItemState(*menu, command), 0) << command;
    // The variable both asks for pictures and names the folder they go to.
    if (qEnvironmentVariableIsSet("ORQUIL_EDIT_SCREENSHOTS")) {
        faces.show();
        QCoreApplication::processEvents();
        faces.grab().save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/develop-row.png");
    }
    // The tool is closed while the develop link is still in place; the link to the local object is
    // removed last.
    session.CloseTool(1);
    session.SetDevelopSession(nullptr);
}

// Save and Save Copy reach the host at once, while Save As and Export from the page wait for
// timers 9 and 10. The host refuses the saves by default, but records them all the same.
TEST_F(EditPanel, EachSaveMenuChoiceSavesOrExportsAsItSays)
{
    CEditModePage* page = faces.GetEditModePage();
    using Save = std::array<int, 3>;
    page->OnSaveCommand(CEditModePage::ID_SAVE);
    page->OnSaveCommand(CEditModePage::ID_SAVECOPY);
    // Save writes in place and stays current {1, 1, 0}; Save Copy writes elsewhere and leaves the
    // current file alone {0, 0, 1}.
    EXPECT_EQ(host.saves, (std::vector<Save>{{1, 1, 0}, {0, 0, 1}}));
    // Save As and Export wait for the session's short timers.
    page->OnSaveCommand(CEditModePage::ID_SAVEAS);
    page->OnSaveCommand(CEditModePage::ID_EXPORT);
    // Still the two direct saves: neither waiting command has reached the host yet.
    EXPECT_EQ(host.saves.size(), 2u);
    EXPECT_EQ(host.exports, 0);
    session.OnTimer(9);
    session.OnTimer(10);
    EXPECT_EQ(host.saves.back(), (Save{0, 1, 0}));
    EXPECT_EQ(host.exports, 1);
    // Zero stands for a menu closed without choosing; the count stays at the three saves already
    // made.
    page->OnSaveCommand(0); // no choice
    EXPECT_EQ(host.saves.size(), 3u);
}

// A develop kept for the picture goes with a save while no step was applied since it was shown,
// and with an export; a step applied since saves the picture as it stands.
TEST_F(EditPanel, SavingAndExportingCarryTheDevelopKeptForThePicture)
{
    HeldDevelop develop;
    develop.holds = true;
    session.SetDevelopSession(&develop);
    host.saveSucceeds = true;
    // The two saves differ just in the undo count. At 0 the kept settings travel with the save; at
    // 1 the text is empty, because the step is already in the picture.
    session.Save();
    host.undoCount = 1;
    session.Save();
    EXPECT_EQ(host.savedSettings, (std::vector<std::u16string>{u"Exposure.Value=0.5", u""}));
    // The undo count is still 1, so this shows that an export carries the kept settings regardless
    // of steps, unlike the save just before it.
    session.ExportWithSettings();
    EXPECT_EQ(host.exportedSettings, u"Exposure.Value=0.5");
    develop.holds = false;
    session.ExportWithSettings();
    EXPECT_EQ(host.exportedSettings, u"");
    session.SetDevelopSession(nullptr);
}

TEST_F(EditPanel, CopyingPutsTheWorkingPictureOnTheClipboard)
{
    // The result is the host's own answer passed back through the session; the host's image starts
    // out empty, so its validity proves the picture was handed over.
    EXPECT_EQ(session.CopyToClipboard(), 1);
    EXPECT_TRUE(host.copied.IsValid());
}

TEST_F(EditPanel, DoneAndEscapeLeaveEditMode)
{
    CEditModePage* page = faces.GetEditModePage();
    QTest::mouseClick(page->GetButton(CEditModePage::IDC_DONE), Qt::LeftButton);
    QTest::keyClick(page, Qt::Key_Escape);
    // The two ways out differ in the value the host gets: the Done button sends 0 and Escape sends
    // 1. The order of the list is the order of the actions.
    EXPECT_EQ(host.exits, (std::vector<int>{0, 1}));
}

TEST_F(EditPanel, TheViewFitsASmallPictureAtFullSize)
{
    // The view is larger than the 64 by 48 picture on both sides. Fitting does not enlarge, so the
    // zoom comes out as 1/1.
    view.resize(400, 300);
    int n = 0, d = 0;
    view.GetZoom(n, d);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 1);
    view.SetImage(edit_test::MakeImage(4000, 10, 0)); // so wide the zoom is tiny, never 0
    view.GetZoom(n, d);
    // The zoom is a fraction of whole numbers. 4000 pixels in a view 400 wide is about a tenth, so
    // the numerator must not round down to 0 and must stay below the denominator.
    EXPECT_GE(n, 1);
    EXPECT_LT(n, d);
}

TEST_F(EditPanel, ScreenshotOfThePanel)
{
    if (!qEnvironmentVariableIsSet("ORQUIL_EDIT_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only on request";
    // A pixel format is set before the grab because availability of the tools is judged against
    // it.
    faces.GetEditModePage()->SetPixelFormat(40);
    faces.show();
    QCoreApplication::processEvents();
    faces.grab().save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/edit-page.png");
    // One step makes Save appear enabled in the pictured menu, since the host allows the format by
    // default.
    host.undoCount = 1;
    const std::unique_ptr<QMenu> saveMenu = faces.GetEditModePage()->BuildSaveMenu();
    // The menu is not popped up, so it has to be given its size by hand before it can be drawn.
    saveMenu->adjustSize();
    saveMenu->grab().save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/save-menu.png");
    faces.GetEditModePage()->OnToolCommand(27283);
    faces.grab().save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/filter-host.png");
}

// Tab indices are not constants: hiding the original tab sets its index to -1 and moves edited
// from 1 to 0 and preview from 2 to 1. Code must therefore read ViewTabIndices at the time of use
// and not keep a number across such a change.
TEST(ViewTabs, RemovingTheOriginalTabMovesTheIndices)
{
    orquil::test::EnsureApplication();
    CViewTabManager tabs;
    EXPECT_EQ(ViewTabIndices::original, 0);
    EXPECT_EQ(ViewTabIndices::edited, 1);
    EXPECT_EQ(ViewTabIndices::preview, 2);
    EXPECT_EQ(tabs.GetCurrentTab(), 1);
    tabs.ShowOriginalTab(false);
    EXPECT_EQ(ViewTabIndices::original, -1);
    EXPECT_EQ(ViewTabIndices::edited, 0);
    EXPECT_EQ(ViewTabIndices::preview, 1);
    EXPECT_EQ(tabs.GetTabs()->count(), 2);
    // Preview is now at index 1, the place edited had before. Checking the view and not the number
    // shows that the shifted index still leads to the right view.
    tabs.SelectViewTab(ViewTabIndices::preview);
    EXPECT_EQ(tabs.GetCurrentView(), tabs.GetPreviewView());
    // Putting the tab back inserts it at the front, so the preview moves from 1 to 2 while staying
    // the view on show.
    tabs.ShowOriginalTab(true);
    EXPECT_EQ(ViewTabIndices::original, 0);
    EXPECT_EQ(tabs.GetTabs()->count(), 3);
    EXPECT_EQ(tabs.GetCurrentView(), tabs.GetPreviewView());

    // The tab in front keeps naming the view in front, whichever way the indices move.
    tabs.ShowOriginalTab(false);
    EXPECT_EQ(tabs.GetCurrentTab(), ViewTabIndices::preview);
    EXPECT_EQ(tabs.GetCurrentView(), tabs.GetPreviewView());
    // Repeats the check with the edited view in front, whose index moves from 0 back to 1 when the
    // tab returns.
    tabs.SelectViewTab(ViewTabIndices::edited);
    tabs.ShowOriginalTab(true);
    EXPECT_EQ(tabs.GetCurrentTab(), ViewTabIndices::edited);
    EXPECT_EQ(tabs.GetCurrentView(), tabs.GetEditedView());
}

TEST(ViewTabs, TheDisplayRatioIsShownOverReferenceWidth)
{
    orquil::test::EnsureApplication();
    CViewTabManager tabs;
    tabs.SetTabImage(edit_test::MakeImage(500, 10, 0), 1000);
    // Picture width over reference width: 500 / 1000 = 0.5.
    EXPECT_DOUBLE_EQ(tabs.GetDisplayRatio(), 0.5);
    // A reference width of 0 means there is none; the ratio is then 1 and no division by zero
    // takes place.
    tabs.SetTabImage(edit_test::MakeImage(500, 10, 0), 0);
    EXPECT_DOUBLE_EQ(tabs.GetDisplayRatio(), 1.0);
    tabs.SetTabText(u"Sharpen", 0);
    EXPECT_EQ(tabs.GetTabs()->tabText(ViewTabIndices::edited), QStringLiteral("Edited (Sharpen)"));
}

// A page stores whether its groups are expanded, and the next page reads this back. The first page
// is gone before the registry is read, so nothing but the stored values can carry the state over.
TEST_F(EditPanel, GroupExpandStatesAreKeptByCaption)
{
    {
        CEditModePage page;
        CTasksPane* tasks = page.GetTasks();
        ASSERT_GT(tasks->GetGroupCount(), 2);
        tasks->SetGroupExpanded(1, false);
    }
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kGroupExpandStatesKey);
    // The default of -1 is neither of the stored states, so a missing value cannot pass for
    // collapsed (0) or expanded (1).
    EXPECT_EQ(ReadEditDword(settings, u"Repair", -1), 0);
    EXPECT_EQ(ReadEditDword(settings, u"Select", -1), 1);
    // A value of another type reads as the default: the group stays expanded.
    settings.WriteValue(u"Colour", u"0", 4, REG_SZ);
    CEditModePage again;
    // Group 1 is the one the first page collapsed; the others must not have been touched by it.
    EXPECT_TRUE(again.GetTasks()->IsGroupCollapsed(1));
    EXPECT_FALSE(again.GetTasks()->IsGroupCollapsed(0));
    EXPECT_FALSE(again.GetTasks()->IsGroupCollapsed(3));
}

TEST_F(EditPanel, EditValuesOfTheWrongTypeTakeTheirDefaults)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kEditRegistryKey);
    // Text where a number is expected has to be ignored: a reader that converted it would give 1,
    // not the expected 0. The next value has the right type and comes through as 1.
    settings.WriteValue(u"Disable Demosaik & DNG LENS BG Thread", u"1", 4, REG_SZ);
    settings.WriteInt(u"Demosaik Notify Message", 1);
    // Made after both values are written, so they are in place whenever this session reads them.
    CEditMgr fresh;
    EXPECT_EQ(fresh.GetDisableDevelopBackground(), 0);
    EXPECT_EQ(fresh.GetDevelopNotify(), 1);
}

TEST(ViewTabs, FittingShowsASmallPictureAtFullSizeAndALargeOneWhole)
{
    orquil::test::EnsureApplication();
    CViewTabManager tabs;
    tabs.resize(600, 500);
    tabs.show();
    QCoreApplication::processEvents();
    // 100 by 80 fits easily into the window, so the fit stops at 100 percent and does not enlarge.
    tabs.SetTabImage(edit_test::MakeImage(100, 80, 0), 0);
    tabs.ZoomToFit(3, 0);
    EXPECT_EQ(tabs.GetZoomPercent(), 100);
    tabs.SetTabImage(edit_test::MakeImage(4000, 1000, 0), 0);
    tabs.ZoomToFit(3, 0);
    const int percent = tabs.GetZoomPercent();
    // The views are at most 600 pixels wide, so 4000 pixels come to about 600 / 4000 = 15 percent
    // or less. The range leaves room for borders and scroll bars without fixing their size.
    EXPECT_GT(percent, 5);
    EXPECT_LT(percent, 20);
    const RECT visible = tabs.GetEditedView()->GetVisibleImageRect();
    EXPECT_EQ(visible.right - visible.left, 4000); // the whole width in view
    tabs.SetZoom(0, 100);                          // a zoom numerator of 0 is taken as 1
    int n = 0, d = 0;
    tabs.GetEditedView()->GetZoom(n, d);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(d, 100);
    tabs.SetZoom(1, 1);
    const RECT part = tabs.GetEditedView()->GetVisibleImageRect();
    EXPECT_LT(part.right - part.left, 4000); // at 100 % only a part shows
    // A left edge above 0 means the view did not jump to the picture's corner when the zoom grew.
    EXPECT_GT(part.left, 0);                 // around the middle
}

TEST(ViewTabs, ZoomStepsClimbAndDescendALadderFromTheZoomShown)
{
    struct Case {
        int from;
        bool in;
        int to;
    };
    // A step goes to the nearest rung in the asked direction, not by a fixed amount: 49 goes up to
    // 50 and 51 goes down to 50. The ends hold at 5 and 800, and a zoom from outside is brought
    // back to the near end, so 2 going in gives 5 and 5000 going out gives 800.
    for (const Case c : {Case{100, true, 150}, Case{100, false, 75}, Case{49, true, 50}, Case{51, false, 50},
                         Case{800, true, 800}, Case{5, false, 5}, Case{2, true, 5}, Case{5000, false, 800}})
        EXPECT_EQ(CViewTabManager::NextZoomPercent(c.from, c.in), c.to) << c.from << (c.in ? " in" : " out");

    orquil::test::EnsureApplication();
    CViewTabManager tabs;
    tabs.resize(600, 500);
    tabs.show();
    QCoreApplication::processEvents();
    tabs.SetTabImage(edit_test::MakeImage(4000, 1000, 0), 0);
    // Starts at 50 percent: one step in gives 67, and two steps out pass 50 again and reach 33.
    tabs.SetZoom(1, 2);
    tabs.ZoomStep(true);
    EXPECT_EQ(tabs.GetZoomPercent(), 67);
    tabs.ZoomStep(false);
    tabs.ZoomStep(false);
    EXPECT_EQ(tabs.GetZoomPercent(), 33);
    for (CEditDIBView* view : {tabs.GetOriginalView(), tabs.GetEditedView(), tabs.GetPreviewView()}) {
        int n = 0, d = 0;
        view->GetZoom(n, d);
        // Multiplying crosswise compares n/d with 33/100 in whole numbers, whatever fraction the
        // view uses.
        EXPECT_EQ(n * 100, 33 * d) << "every view keeps the zoom, so switching tabs keeps it";
    }
}

/// The frame as a zoom sees it: it keeps the manual-zoom flag and brings the result view back.
class ZoomHost : public IHostAppCB {
public:
    // The parameter hides the member of the same name, hence the explicit this.
    void SetManualZoom(int manual) override { this->manual = manual; }
    int IsManualZoom() override { return manual; }
    void ShowResultView() override
    {
        ++resultShown;
        // Does the frame's part of bringing the tool's result to the front; the later check on the
        // current tab depends on it.
        if (tabs)
            tabs->SelectViewTab(ViewTabIndices::preview);
    }
    int manual = 0;
    int resultShown = 0;
    // Not owned and empty until a test sets it; without it the call is just counted.
    CViewTabManager* tabs = nullptr;
};

// Timer window that notes which timers are armed and does not fire them. The interval is ignored,
// and arming one id twice leaves a single entry, so a count of 1 means armed and not how often.
class ZoomTimers : public IEditTimerWindow {
public:
    void SetTimer(int id, int) override { armed.insert(id); }
    void KillTimer(int id) override { armed.erase(id); }
    std::set<int> armed;
};

// Ordinary sheet whose second capability word is chosen by the test, so that one class serves both
// a tool that renders on each zoom and one that does not.
class ZoomSheet : public OpenedSheet {
public:
    explicit ZoomSheet(std::uint32_t capsB) : OpenedSheet(u"COLOR"), capsB(capsB) {}
    void GetCapabilities(SheetCaps& caps) override
    {
        caps.a = 6;
        caps.b = capsB;
    }
    std::uint32_t capsB;
};

// After a zoom by hand a tool whose preview does not follow every zoom shows the unfiltered
// picture at the new zoom at once and renders a second after the last zoom; a fitted zoom, or a
// tool that re-renders on zoom, renders at once.
TEST(ViewTabs, AZoomByHandShowsTheUnfilteredPictureFirstAndThePreviewASecondLater)
{
    orquil::test::EnsureApplication();
    struct Case {
        const char* what;
        bool byHand;
        std::uint32_t capsB;
        bool deferred;
    };
    // The first two cases share the capabilities 7 and differ in who zooms; the last two share the
    // zoom by hand and differ in the 0x800 bit. Just the middle one, by hand and without the bit,
    // is deferred.
    for (const Case c : {Case{"a zoom the program set", false, 7, false}, Case{"a zoom by hand", true, 7, true},
                         Case{"a tool that re-renders on zoom", true, 7 | 0x800, false}}) {
        SCOPED_TRACE(c.what);
        // Everything is made afresh for each case, so a timer or suspended preview from one cannot
        // leak into the next.
        CViewTabManager tabs;
        ShowTabs(tabs, 600, 400);
        ZoomHost host;
        host.tabs = &tabs;
        tabs.SetHost(&host);
        ZoomTimers timers;
        CEditMgr session;
        const std::uint32_t capsB = c.capsB;
        // The value is captured by copy, so the maker kept by the session does not depend on the
        // loop variable.
        session.SetSheetMaker([capsB](const std::u16string&, int, int, int, CEditMgr&) {
            return std::unique_ptr<IFilterBase>(std::make_unique<ZoomSheet>(capsB));
        });
        session.Attach(tabs.GetPreviewView(), &timers, &host, 0);
        // As the frame wires it: the preview view's zoom and scroll changes reach the session.
        tabs.GetPreviewView()->onViewChanged = [&session] { session.OnViewChanged(); };
        const CDIBPtr picture = edit_test::MakeImage(1200, 800, 90);
        tabs.SetTabImage(picture, 0);
        tabs.SetPreviewViewImage(picture);
        session.SetImage(picture, {}, 0, 0);
        ASSERT_EQ(session.OpenTool(u"COLOR", 0, 0, 0), 1);
        tabs.SelectViewTab(ViewTabIndices::preview);
        // Stands for a finished preview lying over the picture. The deferred case must drop it,
        // since it was made for the old zoom.
        tabs.GetPreviewView()->SetSecondaryImage(edit_test::MakeImage(1200, 800, 200));
        // Opening the tool and the set-up may arm timers and show the result, so both records are
        // emptied here. What is found later then comes from the zoom alone.
        timers.armed.clear();
        host.resultShown = 0;

        // Both branches ask for the same 200 percent, and the difference lies just in who asked.
        // The manual flag at the host is what records it.
        if (c.byHand)
            tabs.ZoomByHand(2, 1);
        else
            tabs.SetZoom(2, 1);
        QTimer* resume = tabs.GetResumePreviewTimer();
        ASSERT_NE(resume, nullptr);
        EXPECT_EQ(host.manual, c.byHand ? 1 : 0);
        int n = 0, d = 0;
        tabs.GetEditedView()->GetZoom(n, d);
        // The zoom is a fraction, so 200 percent is tested as n = 2d and not as the pair 2 and 1.
        EXPECT_EQ(n, 2 * d) << "the unfiltered picture shows at the new zoom";
        // Cases that render at once end here: timer 1 is armed, the preview stays in front and no
        // pause is running.
        if (!c.deferred) {
            EXPECT_EQ(timers.armed.count(1), 1u) << "the preview renders at once";
            EXPECT_EQ(tabs.GetCurrentTab(), ViewTabIndices::preview);
            EXPECT_FALSE(resume->isActive());
            continue;
        }
        // From here on the suspended case: no render is armed, the edited view is in front and the
        // single-shot pause timer runs for its full interval.
        EXPECT_EQ(timers.armed.count(1), 0u) << "no render while the user zooms";
        EXPECT_EQ(tabs.GetCurrentTab(), ViewTabIndices::edited);
        EXPECT_FALSE(tabs.GetPreviewView()->GetSecondaryImage().IsValid());
        EXPECT_TRUE(resume->isActive());
        EXPECT_TRUE(resume->isSingleShot());
        EXPECT_EQ(resume->interval(), CViewTabManager::kResumePreviewMs);
        if (qEnvironmentVariableIsSet("ORQUIL_EDIT_SCREENSHOTS"))
            tabs.grab().save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/zoom-by-hand.png");
        // Zooming on from the unfiltered picture keeps the preview waiting.
        tabs.ZoomStep(true);
        EXPECT_EQ(timers.armed.count(1), 0u);
        EXPECT_TRUE(resume->isActive());
        // Sheet changes wait too while the preview is suspended.
        session.RequestPreview(1, 0, 0, 0);
        EXPECT_EQ(timers.armed.count(1), 0u);

        // Restarting with 0 replaces the real pause, so the test need not wait it out. The
        // retrying check runs the event loop until the single-shot timer has fired.
        resume->start(0);
        QTRY_VERIFY(!resume->isActive());
        EXPECT_EQ(timers.armed.count(1), 1u) << "the pause resumes the preview";
        // The manager asks the host to bring the result back, and the host's answer selects the
        // preview tab checked next.
        EXPECT_GE(host.resultShown, 1);
        EXPECT_EQ(tabs.GetCurrentTab(), ViewTabIndices::preview);
    }
}

TEST(ViewTabs, TheNavigatorShowsForALargePictureAndItsFrameDragsTheView)
{
    orquil::test::EnsureApplication();
    CViewTabManager tabs;
    tabs.resize(600, 500);
    tabs.show();
    QCoreApplication::processEvents();
    // 300 by 200 at 100 percent fits inside the 600 by 500 window, so there is nothing to scroll
    // and the button stays away.
    tabs.SetTabImage(edit_test::MakeImage(300, 200, 0), 0);
    tabs.SetZoom(1, 1);
    EXPECT_FALSE(tabs.GetNavigatorButton()->isVisibleTo(&tabs)) << "the whole picture shows";
    tabs.OpenNavigator();
    ASSERT_EQ(tabs.GetSurveyWindow(), nullptr) << "nothing to navigate without the button";
    // Closing is called with no overview open, which must leave the manager fit for the rest of
    // the test.
    tabs.CloseNavigator();

    tabs.SetTabImage(edit_test::MakeImage(4000, 2000, 0), 0);
    tabs.SetZoom(1, 1);
    EXPECT_TRUE(tabs.GetNavigatorButton()->isVisibleTo(&tabs));
    CEditDIBView* view = tabs.GetCurrentView();
    ASSERT_NE(view, nullptr);
    const POINT before = view->GetScrollPosition();
    tabs.OpenNavigator();
    SurveyWindow* survey = tabs.GetSurveyWindow();
    ASSERT_NE(survey, nullptr);
    EXPECT_TRUE(survey->isVisible());
    // 4000 by 2000 is reduced by 20, which puts the longer side at 200 and keeps the 2:1 shape.
    EXPECT_EQ(survey->width(), 200) << "the picture's shape within 200 pixels";
    EXPECT_EQ(survey->height(), 100);
    // Dragging the frame to the overview's right edge scrolls the view to the picture's right.
    SendMessage(survey->GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(199, 50));
    const POINT after = view->GetScrollPosition();
    EXPECT_GT(after.x, before.x + 1000);
    POINT minimum{}, maximum{};
    view->GetScrollLimits(&minimum, &maximum);
    // The frame cannot leave the overview, so dragging to the edge ends exactly at the scroll
    // limit and not beyond it.
    EXPECT_EQ(after.x, maximum.x);
    QTest::mouseRelease(survey, Qt::LeftButton, {}, QPoint(199, 50));
    QCoreApplication::processEvents();
    // After the release the manager hands out no overview any more, so the survey pointer taken
    // earlier must not be used from here on.
    EXPECT_EQ(tabs.GetSurveyWindow(), nullptr) << "the overview goes with the button";
    EXPECT_FALSE(tabs.GetNavigatorButton()->isDown());
}

TEST(ViewTabs, TheOriginalButtonShowsTheUneditedPictureWhileHeld)
{
    PrepareTabs();
    CViewTabManager tabs;
    ShowTabs(tabs, 600, 500);
    QPushButton* button = tabs.GetOriginalButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Original"));
    EXPECT_FALSE(button->toolTip().isEmpty());

    // Held down, the button shows the original; without the original tab, the picture before the
    // tool.
    struct Case {
        const char* name;
        bool toolOpen;
        bool removeOriginal;
        const char* label;
    };
    for (const Case c : {Case{"no tool", false, false, "Original"}, Case{"a tool open", true, false, "Before"},
                         Case{"no original tab", true, true, "Before"}}) {
        SCOPED_TRACE(c.name);
        // One manager serves all the cases, so the original tab is put back first in case the
        // previous one removed it.
        tabs.ShowOriginalTab(true);
        if (c.removeOriginal)
            tabs.ShowOriginalTab(false);
        // The preview tab's text is what tells the manager that a tool is open; an empty text
        // means none.
        tabs.SetPreviewTabText(c.toolOpen ? u"Sharpen" : u"");
        tabs.SelectViewTab(c.toolOpen ? ViewTabIndices::preview : ViewTabIndices::edited);
        EXPECT_EQ(button->text(), QString::fromLatin1(c.label));
        CEditDIBView* shownBefore = tabs.GetCurrentView();
        // With the original tab removed there is no original view to show, so the hold falls back
        // to the edited view, which has the picture from before the tool.
        CEditDIBView* expectedHeld = c.removeOriginal ? tabs.GetEditedView() : tabs.GetOriginalView();
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_EQ(tabs.GetCurrentView(), expectedHeld);
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(tabs.GetCurrentView(), shownBefore) << "the release brings back what showed before";
    }
    tabs.ShowOriginalTab(true);

    // The frame decides what a press and the release show once it takes the button over.
    std::vector<bool> calls;
    // Once a handler is set, press and release are just reported to it, as true and then false.
    // The manager no longer switches views itself, so the edited view stays in front.
    tabs.SetOriginalButtonHandler([&calls](bool pressed) { calls.push_back(pressed); });
    tabs.SelectViewTab(ViewTabIndices::edited);
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(tabs.GetCurrentView(), tabs.GetEditedView());

    // The tool text is cleared first, so the label Before that follows is due to develop mode
    // alone.
    tabs.SetPreviewTabText(u"");
    tabs.SetDevelopMode(true);
    EXPECT_EQ(button->text(), QStringLiteral("Before"));
    tabs.SetDevelopMode(false);
    EXPECT_EQ(button->text(), QStringLiteral("Original"));
}

TEST(ViewTabs, SwitchingViewsKeepsTheZoomAndTheShownPart)
{
    PrepareTabs();
    CViewTabManager tabs;
    ShowTabs(tabs, 600, 500);
    // All three pictures have the same size, so a centre point in one view means the same place in
    // the others.
    tabs.SetOriginalImage(edit_test::MakeImage(4000, 2000, 10));
    tabs.SetTabImage(edit_test::MakeImage(4000, 2000, 200), 0);
    tabs.SetPreviewViewImage(edit_test::MakeImage(4000, 2000, 120));
    tabs.SelectViewTab(ViewTabIndices::edited);
    tabs.SetZoom(1, 2);
    tabs.GetEditedView()->SetCentre(QPointF(3000, 1500)); // the user panned the edited view
    tabs.SelectViewTab(ViewTabIndices::original);
    const QPointF centre = tabs.GetOriginalView()->GetCentre();
    // A tolerance of one pixel allows for the rounding between the picture's coordinates and whole
    // scroll positions.
    EXPECT_NEAR(centre.x(), 3000, 1);
    EXPECT_NEAR(centre.y(), 1500, 1);
    EXPECT_EQ(tabs.GetZoomPercent(), 50);

    // The preview view takes the shown part without coming to the front.
    tabs.GetOriginalView()->SetCentre(QPointF(1200, 800));
    // Copies the position into a view that stays hidden; the next check makes sure that the tab in
    // front did not change.
    tabs.SyncViewPosition(ViewTabIndices::preview);
    EXPECT_EQ(tabs.GetCurrentView(), tabs.GetOriginalView());
    EXPECT_NEAR(tabs.GetPreviewView()->GetCentre().x(), 1200, 1);
    EXPECT_NEAR(tabs.GetPreviewView()->GetCentre().y(), 800, 1);
    tabs.SyncViewPosition(ViewTabIndices::original); // the current view itself: nothing to do
    tabs.SyncViewPosition(7);                        // no such tab
    EXPECT_EQ(tabs.GetCurrentView(), tabs.GetOriginalView());

    // A fitted view hands on the fit, not a fixed zoom.
    tabs.ZoomToFit(3, 0);
    tabs.SelectViewTab(ViewTabIndices::edited);
    // The flag is tested and not the percentage: a copied zoom could show the same number and yet
    // no longer follow the window's size.
    EXPECT_TRUE(tabs.GetEditedView()->IsFitted());
}

TEST(ViewTabs, TheHistogramToggleCountsTheShownViewsPicture)
{
    PrepareTabs();
    CViewTabManager tabs;
    ShowTabs(tabs, 700, 500);
    tabs.SetOriginalImage(edit_test::MakeImage(4000, 2000, 10));
    tabs.SetTabImage(edit_test::MakeImage(80, 60, 200), 0);
    tabs.SelectViewTab(ViewTabIndices::edited);
    QPushButton* toggle = tabs.GetHistogramButton();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Show the histogram"));
    EXPECT_FALSE(tabs.IsHistogramShown());

    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(tabs.IsHistogramShown());
    EXPECT_TRUE(toggle->isChecked());
    HistogramSet* counts = tabs.GetHistogramDisplay()->GetHistogramSet();
    ASSERT_TRUE(counts->HasData());
    // 80 by 60 is under the 250 pixel limit, so all 4800 pixels are counted. The picture is one
    // flat value, which puts them all into bin 200.
    EXPECT_EQ(counts->GetPixelCount(), 80 * 60) << "a small picture is counted whole";
    EXPECT_EQ(counts->GetRedCounts()[200], 80 * 60);
    const QRect pane = tabs.GetHistogramPane()->geometry();
    EXPECT_TRUE(tabs.rect().contains(pane)) << "the pane lies over the views";

    // Another view: its picture is counted once the events settle, from a copy of at most 250
    // pixels on its longer side.
    tabs.SelectViewTab(ViewTabIndices::original);
    // The count is put off until the event loop runs, so each change of view or picture below is
    // followed by this call before the numbers are read.
    QCoreApplication::processEvents();
    // The longer side goes from 4000 to 250, a factor of 16, and the shorter from 2000 to 125.
    EXPECT_EQ(counts->GetPixelCount(), 250 * 125);
    EXPECT_EQ(counts->GetRedCounts()[10], 250 * 125);

    // A new picture in the shown view, however it arrives, is counted again; one in a hidden view
    // is not.
    tabs.GetOriginalView()->SetImage(edit_test::MakeImage(50, 50, 60));
    // Given right after the shown view's picture and before the events run; were it counted too,
    // the total would not be 50 by 50.
    tabs.GetPreviewView()->SetImage(edit_test::MakeImage(30, 30, 90));
    QCoreApplication::processEvents();
    EXPECT_EQ(counts->GetRedCounts()[60], 50 * 50);
    EXPECT_EQ(counts->GetPixelCount(), 50 * 50);

    // A tool's preview over the picture is what the view shows, so it is what is counted.
    tabs.GetOriginalView()->SetSecondaryImage(edit_test::MakeImage(40, 40, 140));
    QCoreApplication::processEvents();
    EXPECT_EQ(counts->GetRedCounts()[140], 40 * 40);
    // An empty overlay uncovers the picture beneath, and the count returns to it without that
    // picture being set again.
    tabs.GetOriginalView()->SetSecondaryImage({});
    QCoreApplication::processEvents();
    EXPECT_EQ(counts->GetRedCounts()[60], 50 * 50);

    tabs.SetOriginalImage({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(counts->HasData()) << "no picture, no histogram";

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(tabs.IsHistogramShown());
    EXPECT_FALSE(toggle->isChecked());

    // Develop mode offers no histogram: the toggle goes, and with it a shown pane.
    EXPECT_TRUE(tabs.ToggleHistogram());
    tabs.SetDevelopMode(true);
    EXPECT_FALSE(toggle->isVisibleTo(&tabs));
    EXPECT_FALSE(tabs.IsHistogramShown());
    tabs.SetDevelopMode(false);
    EXPECT_TRUE(toggle->isVisibleTo(&tabs));
}

TEST(ViewTabs, ScreenshotOfTheViewsWithTheHistogram)
{
    if (!qEnvironmentVariableIsSet("ORQUIL_EDIT_SCREENSHOTS"))
        GTEST_SKIP() << "screenshots only on request";
    PrepareTabs();
    CViewTabManager tabs;
    ShowTabs(tabs, 800, 560);
    CDIBPtr picture = edit_test::MakeImage(640, 480, 0);
    // Paints three different ramps, so the histogram has something to show in each channel. Rows
    // are reached by the stride, which may be more than the pixels need, and each pixel takes
    // three bytes. The divisors are the largest indices, with 1118 = 639 + 479, so each ramp runs
    // from 0 to exactly 255.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            BYTE* pixel = picture->GetBits() + y * picture->GetStride() + x * 3;
            pixel[0] = static_cast<BYTE>(x * 255 / 639);
            pixel[1] = static_cast<BYTE>(y * 255 / 479);
            pixel[2] = static_cast<BYTE>((x + y) * 255 / 1118);
        }
    tabs.SetOriginalImage(picture);
    tabs.SetTabImage(picture, 0);
    tabs.ZoomToFit(3, 0);
    tabs.ToggleHistogram();
    QCoreApplication::processEvents();
    tabs.grab().save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/view-tabs-histogram.png");
}

TEST(ViewTabs, TheBottomRowsButtonsSayWhatTheyDo)
{
    PrepareTabs();
    CViewTabManager tabs;
    struct Case {
        int id;
        const char* tip;
    };
    for (const Case c : {Case{CViewTabManager::IDC_FIT, "Fit to window"},
                         Case{CViewTabManager::IDC_ACTUAL, "Actual size"},
                         Case{CViewTabManager::IDC_NAVIGATOR, "Survey"},
                         Case{CViewTabManager::IDC_HISTOGRAM, "Show the histogram"},
                         Case{CViewTabManager::IDC_OUTLINE, "Hide the selection outline"}}) {
        QPushButton* found = nullptr;
        // Buttons are found by the control number kept as a property on each, which works for
        // those without an accessor of their own.
        for (QPushButton* button : tabs.findChildren<QPushButton*>())
            if (button->property("controlId").toInt() == c.id)
                found = button;
        // Stops here for a missing button, since the tool tip is read through the pointer next.
        ASSERT_NE(found, nullptr) << c.id;
        EXPECT_EQ(found->toolTip(), QString::fromLatin1(c.tip)) << c.id;
    }
}

TEST(ViewTabs, TheOutlineToggleHidesTheMarchingAntsOfLaterSelectionsToo)
{
    orquil::test::EnsureApplication();
    CViewTabManager tabs;
    tabs.resize(600, 500);
    tabs.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tabs.GetOutlineButton()->isVisibleTo(&tabs)) << "only while a tool is open";
    tabs.ShowSelectionOutlineButton(true);
    EXPECT_TRUE(tabs.GetOutlineButton()->isVisibleTo(&tabs));
    EXPECT_TRUE(tabs.IsSelectionOutlineChecked());
    CEditDIBView* edited = tabs.GetEditedView();
    edited->SetImage(edit_test::MakeImage(40, 30, 0));
    CDIBPtr mask = edit_test::MakeMask(40, 30, 0);
    // Selects rows 5 to 19 over the first 20 columns, leaving the rest of the mask at 0, so the
    // selection has an outline inside the picture.
    for (int y = 5; y < 20; ++y)
        std::fill_n(mask->GetScanLine(y), 20, BYTE{255});
    edited->ShowSelection(mask);
    LayerViewOptions options;
    // The options are filled in at the time of the call, so they are fetched again after each
    // change.
    edited->GetDisplayOptions(&options);
    EXPECT_TRUE(options.animateOutline);
    tabs.GetOutlineButton()->click();
    EXPECT_FALSE(tabs.IsSelectionOutlineChecked());
    edited->GetDisplayOptions(&options);
    EXPECT_FALSE(options.animateOutline);
    // The toggle acts on the views together: the preview view, which has been given no selection,
    // is switched as well.
    EXPECT_FALSE(tabs.GetPreviewView()->IsOutlineShown());
    edited->ShowSelection(mask);
    edited->GetDisplayOptions(&options);
    EXPECT_FALSE(options.animateOutline) << "a new selection keeps the user's choice";
    tabs.GetOutlineButton()->click();
    edited->GetDisplayOptions(&options);
    EXPECT_TRUE(options.animateOutline);
}

TEST(ViewTabs, TheBlendRowsSlidersAndModeReachTheSessionAndPairsAgree)
{
    orquil::test::EnsureApplication();
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    ASSERT_TRUE(orquil::lang::IsBundleLoaded()) << "the mode names come from the bundle";
    CViewTabManager tabs;
    tabs.resize(900, 500);
    tabs.show();
    QCoreApplication::processEvents();
    CBlendRow* row = tabs.GetBlendRow();
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isVisible()) << "only while a tool is open";
    // One log for all handlers, with a letter for the source, so that order and absence of calls
    // can be checked as well as values.
    std::vector<std::pair<char, int>> told;
    CBlendRow::Handlers handlers;
    handlers.blendMode = [&](int v) { told.push_back({'m', v}); };
    handlers.opacity = [&](int v) { told.push_back({'o', v}); };
    handlers.feather = [&](int v) { told.push_back({'f', v}); };
    handlers.selectionEnabled = [&](bool v) { told.push_back({'s', v ? 1 : 0}); };
    row->SetHandlers(handlers);
    tabs.ShowBlendRow(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->GetBlendCombo()->count(), CBlendRow::kModeCount);
    // An empty entry would mean a mode whose name was not found in the bundle.
    for (int k = 0; k < row->GetBlendCombo()->count(); ++k)
        EXPECT_FALSE(row->GetBlendCombo()->itemText(k).isEmpty()) << "mode " << k;

    row->GetBlendCombo()->setCurrentIndex(2);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair('m', 2));

    // Narrow or wide, moving one opacity or feather slider moves its twin.
    for (const bool wide : {true, false}) {
        CFancySlider* opacity = row->GetOpacitySlider(wide);
        opacity->SetValue(wide ? 40 : 70);
        // The change message is sent by hand after the value is set. It carries the slider's
        // window handle, by which the row can tell which of its sliders moved.
        row->WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(opacity->GetSafeHwnd()), 0);
        EXPECT_EQ(told.back(), std::make_pair('o', wide ? 40 : 70));
        EXPECT_EQ(row->GetOpacitySlider(!wide)->GetValue(), wide ? 40 : 70);
        CFancySlider* feather = row->GetFeatherSlider(wide);
        feather->SetValue(wide ? 25 : 90);
        row->WindowProc(kFancySliderChanged, reinterpret_cast<WPARAM>(feather->GetSafeHwnd()), 0);
        EXPECT_EQ(told.back(), std::make_pair('f', wide ? 25 : 90));
        EXPECT_EQ(row->GetFeatherSlider(!wide)->GetValue(), wide ? 25 : 90);
    }

    // Feather and the selection toggle stay folded away until the expand button is clicked. Even
    // then just one feather slider of the pair shows, the one that suits the current width.
    EXPECT_FALSE(row->GetSelectionToggle()->isVisible());
    EXPECT_FALSE(row->GetFeatherSlider(row->UsesWideSliders())->isVisible());
    row->GetExpandButton()->click();
    EXPECT_TRUE(row->GetSelectionToggle()->isVisible());
    EXPECT_TRUE(row->GetFeatherSlider(row->UsesWideSliders())->isVisible());
    EXPECT_FALSE(row->GetFeatherSlider(!row->UsesWideSliders())->isVisible());
    row->GetSelectionToggle()->click();
    EXPECT_EQ(told.back(), std::make_pair('s', 0));

    EXPECT_TRUE(row->UsesWideSliders());
    tabs.resize(420, 500);
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->UsesWideSliders()) << "a narrow window takes the narrow sliders";
    EXPECT_TRUE(row->GetOpacitySlider(false)->isVisible());
    EXPECT_FALSE(row->GetOpacitySlider(true)->isVisible());

    // The log is emptied so that it holds nothing but what the reset reports.
    told.clear();
    tabs.ResetBlendRow();
    EXPECT_EQ(row->GetBlendCombo()->currentIndex(), 0);
    EXPECT_EQ(row->GetOpacitySlider(true)->GetValue(), 100);
    EXPECT_EQ(row->GetOpacitySlider(false)->GetValue(), 100);
    // The reset tells the session of the mode and then the opacity, exactly once each; the feather
    // and the selection are not reported.
    EXPECT_EQ(told, (std::vector<std::pair<char, int>>{{'m', 0}, {'o', 100}}));
    tabs.ShowBlendRow(false);
    EXPECT_FALSE(row->isVisible());
    if (qEnvironmentVariableIsSet("ORQUIL_EDIT_SCREENSHOTS")) {
        tabs.resize(900, 500);
        tabs.ShowBlendRow(true);
        QCoreApplication::processEvents();
        tabs.grab().save(QString::fromLocal8Bit(qgetenv("ORQUIL_EDIT_SCREENSHOTS")) + "/blend-row.png");
    }
}

TEST_F(EditPanel, TheFilterHostFollowsTheToolAndTheSteps)
{
    // This local name hides the fixture's host, which is why the steps below are set through this.
    CFilterDlg* host = faces.GetFilterDlg();
    faces.GetEditModePage()->OnToolCommand(27283);
    ASSERT_EQ(faces.currentWidget(), host);
    EXPECT_FALSE(host->GetButton(CFilterDlg::IDC_UNDO)->isEnabled());
    this->host.undoCount = 2;
    this->host.undoName = u"Levels";
    // The dialog's undo button is brought up to date by this call after the host's fields change,
    // as on the page, but here it is disabled and not hidden when there is no step.
    host->RefreshUndoButtons();
    EXPECT_TRUE(host->GetButton(CFilterDlg::IDC_UNDO)->isEnabled());
    EXPECT_EQ(host->GetButton(CFilterDlg::IDC_UNDO)->toolTip(), QStringLiteral("Undo Levels"));
    EXPECT_EQ(host->GetLayoutFlag(2), 1);
    EXPECT_EQ(host->GetLayoutFlag(7), 1);
    host->GetButton(CFilterDlg::IDC_CANCEL)->click();
    // Cancel does more than switch pages: the session must have let go of its sheet as well.
    EXPECT_EQ(session.GetSheet(), nullptr);
    EXPECT_EQ(faces.currentWidget(), faces.GetEditModePage());
}

TEST_F(EditPanel, TheExposureWarningIsKeptForTheUser)
{
    // The setting outlasts a run, so the test starts from a known value instead of what was left
    // there.
    CFilterDlg::WriteExposureWarningState(0);
    faces.GetEditModePage()->OnToolCommand(27283);
    QPushButton* warning = faces.GetFilterDlg()->GetButton(CFilterDlg::IDC_EXPOSURE_WARNING);
    EXPECT_FALSE(warning->isChecked());
    warning->click();
    EXPECT_EQ(CFilterDlg::ReadExposureWarningState(), 1);
    // Closing and reopening the tool shows that the button's state is taken up again with the new
    // sheet.
    session.CloseTool(1);
    faces.GetEditModePage()->OnToolCommand(27283);
    EXPECT_TRUE(faces.GetFilterDlg()->GetButton(CFilterDlg::IDC_EXPOSURE_WARNING)->isChecked());
}

TEST_F(EditPanel, ColouredTabsDrawInTheEditColours)
{
    CTabCtrlSetColors strip;
    strip.addTab(QStringLiteral("Original"));
    strip.addTab(QStringLiteral("Edited"));
    strip.resize(300, strip.sizeHint().height());
    const EditTabColors colors = EditTabColors::FromCurrentScheme();
    QImage shot = strip.grab().toImage();
    // Right of the tabs lies the header strip in the dark panel colour.
    EXPECT_EQ(shot.pixelColor(shot.width() - 2, 2).rgb(), colors.panel.rgb());
    const QRect second = strip.tabRect(1);
    // Sampled two pixels below the tab's top, above the caption, so no letter is hit. The first
    // tab added is the current one, so the second is unselected.
    EXPECT_EQ(shot.pixelColor(second.center().x(), second.top() + 2).rgb(), colors.inactive.rgb());
    strip.SetUseColors(false);
    shot = strip.grab().toImage();
    // The same point without the edit colours must differ, which shows that the match above was
    // not the ordinary style's colour by chance.
    EXPECT_NE(shot.pixelColor(second.center().x(), second.top() + 2).rgb(), colors.inactive.rgb());
}

TEST_F(EditPanel, AStripTheProgramMakesDrawsItsTabsAsButtons)
{
    CTabCtrlSetColors strip;
    strip.addTab(QStringLiteral("Original"));
    strip.addTab(QStringLiteral("Edited"));
    strip.SetButtonStyle(true);
    strip.resize(300, strip.sizeHint().height());
    const EditTabColors colors = EditTabColors::FromCurrentScheme();
    const QImage shot = strip.grab().toImage();
    const QRect first = strip.tabRect(0);
    const QRect second = strip.tabRect(1);
    // The points near the tab's top left corner keep clear of the centred caption. In this style
    // the selected tab takes the colour that unselected ones have otherwise, and the rest take the
    // strip's own tab colour.
    EXPECT_EQ(shot.pixelColor(first.left() + 4, first.top() + 3).rgb(), colors.inactive.rgb()) << "selected";
    EXPECT_EQ(shot.pixelColor(second.left() + 4, second.top() + 3).rgb(), strip.GetTabColor().rgb());
    // No line runs under the row right of the tabs.
    EXPECT_EQ(shot.pixelColor(shot.width() - 2, first.bottom()).rgb(), colors.panel.rgb());

    // The strip under the batch preview is one the program makes.
    CBatchViewTabManager batch;
    batch.Initialize(true);
    auto* tabs = batch.findChild<CTabCtrlSetColors*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->HasButtonStyle());
}

TEST_F(EditPanel, AGroupStripHighlightsTheHoveredTabButNotWhileTheCursorIsOnItsArrows)
{
    CTabCtrlSetGroupColors strip;
    // Twelve captions cannot fit into 160 pixels, which makes the tab bar show its scroll arrows.
    for (int index = 0; index < 12; ++index)
        strip.addTab(QStringLiteral("Group %1").arg(index));
    strip.resize(160, strip.sizeHint().height());
    strip.show();
    ASSERT_TRUE(strip.SpinAdopted()) << "the strip's arrows are taken over on the first insertion";
    QToolButton* arrow = nullptr;
    // The arrows are tool buttons among the strip's children. Either one will do, so the last
    // visible one is kept.
    for (QToolButton* button : strip.findChildren<QToolButton*>())
        if (button->isVisible())
            arrow = button;
    ASSERT_NE(arrow, nullptr) << "more tabs than fit show the arrows";

    const QPoint overFirst = strip.tabRect(0).center();
    QMouseEvent move(QEvent::MouseMove, overFirst, strip.mapToGlobal(overFirst), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The event is sent directly to the strip, so the result does not depend on where the real
    // cursor is.
    QApplication::sendEvent(&strip, &move);
    EXPECT_EQ(strip.HoveredTab(), 0);
    // The arrows are the strip's children: entering them sends the strip no leave, only them an enter.
    QEnterEvent enter(QPointF(1, 1), arrow->mapTo(&strip, QPointF(1, 1)), arrow->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(arrow, &enter);
    // The hover set on tab 0 must be cleared by the arrow's enter alone, since no leave was sent
    // to the strip.
    EXPECT_EQ(strip.HoveredTab(), -1);
}

TEST_F(EditPanel, AColouredTabDrawsItsImageAtItsLeftVerticallyCentred)
{
    CTabCtrlSetColors strip;
    QPixmap red(12, 12);
    red.fill(Qt::red);
    strip.addTab(QIcon(red), QStringLiteral("Tune"));
    strip.addTab(QStringLiteral("Detail"));
    strip.setIconSize(QSize(12, 12));
    strip.resize(300, strip.sizeHint().height());
    const QImage shot = strip.grab().toImage();
    // The tab is drawn one pixel to the left of the rectangle the tab bar reports, so the sampling
    // point is moved with it.
    const QRect tab = strip.tabRect(0).adjusted(-1, 0, -1, 0);
    // An inset of 3 plus half of the 12 pixel image lands in the middle of the red square, and the
    // vertical centre confirms its height.
    EXPECT_EQ(shot.pixelColor(tab.left() + 3 + 6, tab.center().y()).rgb(), QColor(Qt::red).rgb());
}

TEST_F(EditPanel, ASingleFullWidthTabAndItsBodyDrawInThePanelColour)
{
    CTabCtrlSetColors strip;
    strip.setExpanding(true);
    strip.addTab(QStringLiteral("Only"));
    strip.resize(strip.sizeHint().width(), strip.sizeHint().height());
    // Precondition for the colour check: the tab must span the whole strip, or the case under test
    // would not arise.
    ASSERT_GE(strip.tabRect(0).width(), strip.width());
    const QImage shot = strip.grab().toImage();
    const QRect tab = strip.tabRect(0);
    // A lone tab that fills the strip blends into the panel, so it takes the panel colour even
    // though it is selected.
    EXPECT_EQ(shot.pixelColor(tab.left() + 4, tab.top() + 3).rgb(), EditTabColors::FromCurrentScheme().panel.rgb());
}
