// The viewer's basket and category commands in a window family of the application: the picture
// shown goes into the image and burn baskets of the family's Manage frame, and the Manage frame's
// category commands and keys turn its categories on and off in a real catalogue.

#include "BrowserFrameTestSupport.h"

#include "shell/services/CommandLine.h"
#include "browser/CFolderTreeDialogs.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CategoryDialogs.h"
#include "manage/CategoryMenuImages.h"
#include "manage/CBrowser.h"
#include "manage/CFramePaneBar.h"
#include "manage/CImageBasketBar.h"
#include "develop/page/CDevelopDlg.h"
#include "develop/page/CDevelopPage.h"
#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "edit/CEditMgr.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "imageio/SaveAsRequest.h"
#include "metadata/CCategory.h"
#include "output/burn/BurnBasketPane.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/COrquilMenuBar.h"
#include "viewer/Viewer.h"
#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "viewer/periphery/ViewerBaskets.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "properties/CPropertyBar2.h"
#include "properties/CPropertyTabCtrl.h"
#include "properties/CPropsMainDlg.h"
#include "properties/CPropsOrganizeDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
namespace pv = orquil::viewer;

// Gives each test a Manage frame with an open viewer on a.jpg, both backed by a real catalogue in
// a temporary directory. SetUp builds that chain and TearDown takes it apart. The helpers below it
// reach the viewer's periphery: Enabled and Checked read a command's state, Run executes it, and
// Baskets answers what the catalogue now says about the picture shown. Category tests also call
// MakeCategories, which must run before a category number such as 8000 means anything. Hooks
// installed on CBrowser are static and outlive a test unless they are cleared.
class ViewerBasketsTest : public BrowserFrameFixture {
protected:
    // Runs once per test suite, not once per test. ViewerBurnBasketTest inherits it, so the
    // plug-ins are created again for that suite; the null set at tear-down leaves no stale pointer
    // between the two.
    static void SetUpTestSuite() { plugIns = new DecoderPlugIns(); }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    static DecoderPlugIns* plugIns;

    // The order matters: the catalogue and its two pictures exist before the frame opens, and the
    // frame's data manager is tied to the catalogue before the viewer opens the pictures. An
    // ASSERT in here ends only this function, but GoogleTest then skips the test body and still
    // runs TearDown.
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // Drops popup services that an earlier test may have left, so a test starts without a
        // category tree unless it supplies one through MakeCategories.
        CBrowser::SetPopupMenuServices({});
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        CDataManager& data = m_catalog->Manager();
        const fs::path pictures = Pictures();
        fs::create_directories(pictures);
        for (const char* name : {"a.jpg", "b.jpg"}) {
            // The 64 by 48 size is relied on further down: the clipboard tests expect a bitmap of
            // exactly that size.
            ASSERT_TRUE(WriteTestJpeg(pictures / name, 64, 48, name[0]));
            std::int64_t folderId = 0;
            DirEntryRefCountPtr folder = data.GetDirEntryFromPath(pictures.u16string(), {});
            // The folder needs its catalogue id before a picture can be added, because AddAsset
            // files the picture under folderId.
            ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
            std::int64_t id = 0;
            ASSERT_TRUE(data.GetCatalogGateway()->AddAsset(orquil::text::Utf8ToUtf16(name), folderId, id, 2));
        }
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        // The cast is unchecked, so the frame must have been opened with the fixture's fake data
        // manager. It receives a plain pointer to the catalogue's manager, which is why the
        // catalogue has to outlive the frame.
        static_cast<FakeShellDataManager*>(m_browser->GetFrameDataManager())->dataSide = &data;
        // The order fixes the navigation: start index 0 shows a.jpg, NEXTIMAGE leads to b.jpg and
        // PREVIMAGE back again.
        const std::vector<std::u16string> paths = {(pictures / "a.jpg").u16string(), (pictures / "b.jpg").u16string()};
        ASSERT_TRUE(app->OpenInViewer(m_browser, paths, 0, 0, false));
        ProcessEvents();
        m_viewer = app->GetViewerOfBrowser(m_browser);
        ASSERT_NE(m_viewer, nullptr);
        ASSERT_FALSE(m_viewer->GetCurrentEntry().IsNull());
        ASSERT_EQ(m_viewer->GetCurrentEntry()->GetName(), u"a.jpg");
    }
    void TearDown() override
    {
        // The category services hold a lambda that captures this fixture and hands out m_tree, and
        // the sharing hooks may capture locals of a test body. Clearing both here covers a test
        // that left early through an ASSERT.
        CBrowser::SetPopupMenuServices({});
        CBrowser::SetShareOnlineHooks({});
        // The base class goes first because the frame's data manager still points into m_catalog.
        // Resetting the tree or the catalogue before it would leave the frame with dangling
        // pointers while it closes.
        BrowserFrameFixture::TearDown();
        m_tree.reset();
        m_catalog.reset();
        orquil::lang::UnloadBundle();
    }

    fs::path Pictures() const { return m_dir.path() / "volume" / "pics"; }

    pv::ViewerBaskets& Baskets() { return m_viewer->GetPeriphery()->GetBaskets(); }
    // Two answers come back here. The return value of GetCommandState says whether the periphery
    // answers for the command, and is expected to be true even for a disabled one; the flag says
    // whether the command is on. An unused category number such as 8002 is answered for, yet off.
    bool Enabled(WORD command)
    {
        bool enabled = false, checked = false;
        EXPECT_TRUE(m_viewer->GetPeriphery()->GetCommandState(command, enabled, checked)) << command;
        return enabled;
    }
    // Ignores whether the command was answered for, so a command the periphery does not know reads
    // as unticked.
    bool Checked(WORD command)
    {
        bool enabled = false, checked = false;
        m_viewer->GetPeriphery()->GetCommandState(command, enabled, checked);
        return checked;
    }
    /// Steps the viewer and waits for the picture of that name (a limit only ends a hung test).
    bool StepTo(WORD command, const std::u16string& name)
    {
        // Navigation goes through the viewer's own RunCommand, whereas Run below hands its command
        // to the periphery.
        m_viewer->RunCommand(command);
        QElapsedTimer limit;
        limit.start();
        // The null test has to come first, since there may be no current entry while the picture
        // changes and GetName would then be called on nothing. If the viewer lands on another
        // picture, the loop runs to its 30 second limit and returns false.
        while (m_viewer->GetCurrentEntry().IsNull() || m_viewer->GetCurrentEntry()->GetName() != name) {
            if (limit.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    void Run(WORD command)
    {
        // True means that the command was recognised, not that it changed something: commands that
        // are off are also expected to return true and do nothing. The events are pumped so that
        // work posted by the command is done before the test looks at the result.
        EXPECT_TRUE(m_viewer->GetPeriphery()->OnCommand(command)) << command;
        ProcessEvents();
    }

    /// Two category roots in the catalogue, numbered from 8000 by the Manage frame's menu; with a
    /// child, "Quay" under the first.
    std::vector<std::int64_t> MakeCategories(bool withChild = false)
    {
        CCategoryManager* categories = m_catalog->Manager().GetCategoryManager();
        std::vector<std::int64_t> ids;
        m_tree = std::make_unique<CCategoryTree>(nullptr);
        for (const char16_t* name : {u"Harbour", u"Mountains"}) {
            std::int64_t top = 0;
            EXPECT_TRUE(categories->AddCategoryRoot(name, kDefaultRootIcon, top, 0));
            CategoryRecord record;
            EXPECT_TRUE(categories->GetCategoryInfo(top, record));
            // A branch lists its root first and then the descendants. With a child the first call
            // to AddRootBranch gets Harbour and Quay, the second gets Mountains alone.
            std::vector<CategoryRecord> branch{record};
            // The ids vector is filled at the end of each pass, so it is empty only while Harbour
            // is being made. That is how Quay ends up under the first root and not under both.
            if (withChild && ids.empty()) {
                const CCategory parent(record.NAME, record.CAT_ROOTID, record.CAT_ID, record.ATTRIBS);
                std::int64_t rootId = record.CAT_ROOTID, child = 0;
                std::uint32_t attributes = 0;
                EXPECT_TRUE(categories->AddCategory(&parent, u"Quay", kDefaultRootIcon, rootId, child, attributes));
                CategoryRecord childRecord;
                EXPECT_TRUE(categories->GetCategoryInfo(child, childRecord));
                branch.push_back(childRecord);
                m_child = child;
            }
            m_tree->AddRootBranch(branch, 0);
            ids.push_back(top);
        }
        CBrowser::PopupMenuServices services;
        // The lambda reads m_tree when it is called, so it follows a later change of the pointer.
        // It captures this, which is why TearDown must clear the services.
        services.categoryTree = [this] { return m_tree.get(); };
        CBrowser::SetPopupMenuServices(services);
        // Comes last because the numbers are given out from the category tree: the tree has to be
        // filled and the services installed before the map is rebuilt.
        m_browser->RebuildCategoryCommandMap();
        return ids;
    }

    // Declared before m_data, whose initialiser uses its path. Members are destroyed in reverse,
    // so the environment variable is restored before the directory goes. Both exist before SetUp
    // runs, so the frame and the catalogue already see the redirected data folder.
    ScopedTempDir m_dir;
    // The favourites folder lies in the user's data folder.
    ScopedEnv m_data{"XDG_DATA_HOME", (m_dir.path() / "data").string()};
    std::unique_ptr<TestCatalogVolume> m_catalog;
    std::unique_ptr<CCategoryTree> m_tree;
    std::int64_t m_child = 0;
    orquil::window::CScriptedPromptService m_prompts;
    // Holds the address of m_prompts and must therefore stay declared after it, so that the scope
    // ends before the service it points to is destroyed.
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    // Plain pointers to windows that this fixture does not delete; closing the family is left to
    // the base class. SetUp fills both and checks them for null.
    CBrowser* m_browser = nullptr;
    Viewer* m_viewer = nullptr;
};

DecoderPlugIns* ViewerBasketsTest::plugIns = nullptr;

TEST_F(ViewerBasketsTest, ThePictureGoesIntoTheBasketsWhosePanesOpenFirst)
{
    CImageBasketBar* images = m_browser->GetImageBasketBar();
    CBurnBasketBar* burn = m_browser->GetBurnBasketBar();
    ASSERT_NE(images, nullptr);
    ASSERT_NE(burn, nullptr);
    // The reference keeps this entry usable after the viewer has stepped to another picture.
    const DirEntryRefCountPtr shown = m_viewer->GetCurrentEntry();
    QDockWidget* imagePane = m_browser->GetPane(VIEW_IMAGEBASKETBAR);
    ASSERT_NE(imagePane, nullptr);
    // Hidden on purpose, so that the add command has something to reopen. The checks use isHidden
    // and not isVisible, because Qt's isVisible also depends on the parent windows, while isHidden
    // reports only whether the pane itself was hidden.
    imagePane->hide();

    EXPECT_TRUE(Enabled(pv::VIEWER_EDIT_ADDTOIMAGEBASKET));
    EXPECT_FALSE(Enabled(pv::VIEWER_EDIT_REMOVEFROMIMAGEBASKET));
    Run(pv::VIEWER_EDIT_ADDTOIMAGEBASKET);
    EXPECT_TRUE(images->Contains(shown));
    // The pane was opened for it, though the Manage frame itself is behind the viewer.
    EXPECT_FALSE(imagePane->isHidden());
    EXPECT_FALSE(Enabled(pv::VIEWER_EDIT_ADDTOIMAGEBASKET));
    EXPECT_TRUE(Enabled(pv::VIEWER_EDIT_REMOVEFROMIMAGEBASKET));
    // A second add from a stale menu neither doubles the picture nor closes the pane again.
    Run(pv::VIEWER_EDIT_ADDTOIMAGEBASKET);
    EXPECT_EQ(images->GetEntries().size(), 1u);
    EXPECT_FALSE(imagePane->isHidden());

    Run(pv::VIEWER_EDIT_REMOVEFROMIMAGEBASKET);
    EXPECT_FALSE(images->Contains(shown));
    EXPECT_FALSE(imagePane->isHidden());
    EXPECT_TRUE(Enabled(pv::VIEWER_EDIT_ADDTOIMAGEBASKET));

    EXPECT_TRUE(Enabled(pv::VIEWER_EDIT_ADDTOBURNBASKET));
    EXPECT_FALSE(Enabled(pv::VIEWER_EDIT_REMOVEFROMBURNBASKET));
    Run(pv::VIEWER_EDIT_ADDTOBURNBASKET);
    EXPECT_TRUE(burn->Contains(shown));
    EXPECT_FALSE(Enabled(pv::VIEWER_EDIT_ADDTOBURNBASKET));
    EXPECT_TRUE(Enabled(pv::VIEWER_EDIT_REMOVEFROMBURNBASKET));
    Run(pv::VIEWER_EDIT_REMOVEFROMBURNBASKET);
    EXPECT_FALSE(burn->Contains(shown));
    // Added once more so that a basket has content when the viewer moves on. The image basket is
    // empty by now and a.jpg is in the burn basket, so the enabled burn command on b.jpg shows
    // that the state depends on the picture, not on whether the basket holds something.
    Run(pv::VIEWER_EDIT_ADDTOBURNBASKET);
    EXPECT_TRUE(burn->Contains(shown));
    // The next picture is not in either basket.
    ASSERT_TRUE(StepTo(NEXTIMAGE, u"b.jpg"));
    EXPECT_TRUE(Enabled(pv::VIEWER_EDIT_ADDTOIMAGEBASKET));
    EXPECT_TRUE(Enabled(pv::VIEWER_EDIT_ADDTOBURNBASKET));
}

TEST_F(ViewerBasketsTest, TheMenuBarsBasketItemsFollowThePictureAndRunTheCommands)
{
    CImageBasketBar* images = m_browser->GetImageBasketBar();
    ASSERT_NE(images, nullptr);
    // Looks only at the direct items of the top-level menus, not into submenus. It returns the
    // menu along with the action because the tests need that menu to announce that it is about to
    // open. An unknown command gives a pair of nulls.
    const auto item = [this](WORD command) -> std::pair<QMenu*, QAction*> {
        for (QAction* top : m_viewer->GetMenuBar()->actions())
            if (QMenu* menu = top->menu())
                for (QAction* action : menu->actions())
                    if (orquil::widgets::GetActionCommandId(action) == command)
                        return {menu, action};
        return {nullptr, nullptr};
    };
    auto [edit, add] = item(pv::VIEWER_EDIT_ADDTOIMAGEBASKET);
    QAction* remove = item(pv::VIEWER_EDIT_REMOVEFROMIMAGEBASKET).second;
    ASSERT_NE(add, nullptr);
    ASSERT_NE(remove, nullptr);
    // Stands for the user opening the menu, the moment at which its items take their current
    // state. It is sent again after each command below, since otherwise the flags of the previous
    // opening would be tested.
    Q_EMIT edit->aboutToShow();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    add->trigger();
    ProcessEvents();
    EXPECT_TRUE(images->Contains(m_viewer->GetCurrentEntry()));
    Q_EMIT edit->aboutToShow();
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    remove->trigger();
    ProcessEvents();
    EXPECT_FALSE(images->Contains(m_viewer->GetCurrentEntry()));
    Q_EMIT edit->aboutToShow();
    EXPECT_TRUE(item(pv::VIEWER_EDIT_ADDTOBURNBASKET).second->isEnabled());
}

TEST_F(ViewerBasketsTest, ThePropertiesKeysOpenThePaneAtItsKeywordFieldsAndStepItsTabs)
{
    CPropertyBar2* pane = m_viewer->GetPropertiesPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_FALSE(pane->isVisible());
    m_viewer->activateWindow();
    // QApplication::focusWidget is null while no window of the application is active, so the focus
    // checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_viewer));

    // Ctrl+K: the Organize tab with the focus in its keyword text.
    QTest::keyClick(m_viewer, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(pane->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCurrentTab() == CPropertyBar2::kTabOrganize; }));
    ASSERT_NE(pane->GetOrganizeTab(), nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(pane->GetOrganizeTab()->isAncestorOf(QApplication::focusWidget()));
    // Remembered so that the Alt+K step can show that the focus really moved to another widget,
    // and did not just stay in the Organize tab's field.
    QWidget* organizeFocus = QApplication::focusWidget();

    // Alt+K: the main tab, asked for its keywords field.
    QTest::keyClick(m_viewer, Qt::Key_K, Qt::AltModifier);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCurrentTab() == CPropertyBar2::kTabMain; }));
    ASSERT_NE(pane->GetMainTab(), nullptr);
    // The field has the focus, or takes it once the tab's values arrive.
    ASSERT_TRUE(PumpUntil([&] { return pane->GetMainTab()->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_NE(QApplication::focusWidget(), organizeFocus);

    // The tab keys step one tab each way, wherever the focus is.
    CPropertyTabCtrl* tabs = pane->GetTabCtrl();
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(tabs->GetTabCount(), 2);
    const int start = pane->GetCurrentTab();
    // Takes the focus out of the pane first, so that the tab keys are tested from the viewer
    // itself and not from a field inside the pane.
    m_viewer->setFocus();
    QTest::keyClick(m_viewer, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCurrentTab() != start; }));
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier set, so this is Ctrl+Shift+Tab.
    // It has to lead back to the tab that was current before the Ctrl+Tab.
    QTest::keyClick(m_viewer, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCurrentTab() == start; }));

    // A session has no View pane to send them to.
    ASSERT_TRUE(m_viewer->StartEditMode());
    m_viewer->RunCommand(EDIT_SETKEYWORDS);
    EXPECT_FALSE(pane->isVisible());
    // Ends the session the test started, so that tear-down does not meet a viewer that is still
    // editing.
    m_viewer->LeaveEditSession();
}

/// The same family with the program's burn basket in the Manage frame's pane.
class ViewerBurnBasketTest : public ViewerBasketsTest {
protected:
    void SetUp() override
    {
        // Must precede the base SetUp, which opens the Manage frame: a pane built before the
        // content is installed would come up without the program's basket. The test body checks
        // this through GetContent.
        InstallBurnBasket();
        ViewerBasketsTest::SetUp();
    }
    void TearDown() override
    {
        ViewerBasketsTest::TearDown();
        // The factory is static, so it is cleared for the tests that follow, and only after the
        // base class has closed the frame that used it.
        CBurnBasketBar::SetContentFactory({});
    }
};

TEST_F(ViewerBurnBasketTest, TheBurnBasketTakesThePictureAndGivesItBack)
{
    CBurnBasketBar* burn = m_browser->GetBurnBasketBar();
    ASSERT_NE(burn, nullptr);
    // Non-null content is what sets this test apart from the first one: the same commands now work
    // against the program's own basket.
    ASSERT_NE(burn->GetContent(), nullptr);
    const DirEntryRefCountPtr shown = m_viewer->GetCurrentEntry();
    ASSERT_TRUE(Enabled(pv::VIEWER_EDIT_ADDTOBURNBASKET));
    Run(pv::VIEWER_EDIT_ADDTOBURNBASKET);
    EXPECT_TRUE(burn->Contains(shown));
    EXPECT_FALSE(m_browser->GetPane(VIEW_BURNBASKETBAR)->isHidden());
    ASSERT_TRUE(Enabled(pv::VIEWER_EDIT_REMOVEFROMBURNBASKET));
    Run(pv::VIEWER_EDIT_REMOVEFROMBURNBASKET);
    EXPECT_FALSE(burn->Contains(shown));
    EXPECT_TRUE(Enabled(pv::VIEWER_EDIT_ADDTOBURNBASKET));
}

TEST_F(ViewerBasketsTest, AViewerWithoutAManageFrameHasNoBasketOrCategoryCommand)
{
    // The categories exist and are numbered, so the commands are off for want of a Manage frame
    // and not for want of categories.
    MakeCategories();
    Viewer* alone = app->NewViewerFrame(true);
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(alone, m_viewer);
    const std::vector<std::u16string> paths = {(Pictures() / "a.jpg").u16string()};
    ViewerOpenRequest request;
    // The request holds only a pointer to the vector, so paths must stay alive while the request
    // is in use.
    request.paths = &paths;
    request.listMode = ViewerOpenRequest::Replace;
    request.startIndex = 0;
    ASSERT_TRUE(alone->OnOpenRequest(request));
    ProcessEvents();
    ASSERT_FALSE(alone->GetCurrentEntry().IsNull());
    for (WORD command :
         {pv::VIEWER_EDIT_ADDTOIMAGEBASKET, pv::VIEWER_EDIT_REMOVEFROMIMAGEBASKET, pv::VIEWER_EDIT_ADDTOBURNBASKET,
          pv::VIEWER_EDIT_REMOVEFROMBURNBASKET, pv::kFirstViewerCategoryCommand, pv::VIEWER_UNCATEGORIZE}) {
        // Both flags start as true, so an implementation that leaves the outputs untouched fails
        // the check instead of passing by chance.
        bool enabled = true, checked = true;
        EXPECT_TRUE(alone->GetPeriphery()->GetCommandState(command, enabled, checked)) << command;
        EXPECT_FALSE(enabled) << command;
        // Run anyway, it does nothing.
        EXPECT_TRUE(alone->GetPeriphery()->OnCommand(command)) << command;
    }
    // The number is looked up through the Manage frame, which does know category 8000. The viewer
    // without a frame must still report that its picture does not carry it.
    EXPECT_FALSE(alone->GetPeriphery()->GetBaskets().HasCategory(m_browser->GetCategoryOfCommand(8000).value_or(0)));
}

TEST_F(ViewerBasketsTest, CategoryCommandsToggleTheShownPictureOnly)
{
    const std::vector<std::int64_t> ids = MakeCategories();
    // The lookup returns an optional. Comparing it directly with an id also fails when the number
    // has no category at all.
    ASSERT_EQ(m_browser->GetCategoryOfCommand(8000), ids[0]);
    ASSERT_EQ(m_browser->GetCategoryOfCommand(8001), ids[1]);
    struct Step {
        WORD command;
        bool harbour;
        bool mountains;
    };
    // Each row names a command and the state of both categories after it. The rows build on each
    // other: 8000 puts Harbour on, 8001 adds Mountains, 8000 takes Harbour off while Mountains
    // stays, 8000 puts it back, and the uncategorize command then clears both at once.
    const Step steps[] = {{8000, true, false},
                          {8001, true, true},
                          {8000, false, true},
                          {8000, true, true},
                          {pv::VIEWER_UNCATEGORIZE, false, false}};
    // What the viewer's own panes hear of each change.
    struct Heard final : Observer {
        std::vector<std::int32_t> codes;
        bool Update(Observable*, void* hint) override
        {
            // The hint is cast without a check, which relies on the viewer's hub sending
            // UpdateType objects.
            codes.push_back(static_cast<UpdateType*>(hint)->GetCode());
            return true;
        }
    } heard;
    m_viewer->GetNotificationHub().AddObserver(&heard);
    // The hub keeps a pointer to an observer on the stack, so it has to be removed on each way out
    // of the test, including a failed ASSERT. As leave is declared after heard, its destructor
    // runs while the observer still exists.
    struct Leave {
        Viewer* viewer;
        Observer* observer;
        ~Leave() { viewer->GetNotificationHub().RemoveObserver(observer); }
    } leave{m_viewer, &heard};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_TRUE(Enabled(step.command));
        // Cleared before each step so that the codes found afterwards belong to this command and
        // not to an earlier one.
        heard.codes.clear();
        Run(step.command);
        EXPECT_EQ(Baskets().HasCategory(ids[0]), step.harbour);
        EXPECT_EQ(Baskets().HasCategory(ids[1]), step.mountains);
        EXPECT_EQ(Checked(8000), step.harbour);
        EXPECT_EQ(Checked(8001), step.mountains);
        EXPECT_NE(std::find(heard.codes.begin(), heard.codes.end(), UpdateCode::EntriesChanged), heard.codes.end());
        EXPECT_NE(std::find(heard.codes.begin(), heard.codes.end(), UpdateCode::CategoryAssignmentsChanged),
                  heard.codes.end());
    }
    // A number the Manage frame gives no category does nothing and is off.
    EXPECT_FALSE(Enabled(8002));
    // The last row left a.jpg with no category, so this turns Harbour on again. Stepping to b.jpg
    // and back then shows that the assignment belongs to the one picture and survives the
    // navigation.
    Run(8000);
    ASSERT_TRUE(StepTo(NEXTIMAGE, u"b.jpg"));
    EXPECT_FALSE(Baskets().HasCategory(ids[0]));
    ASSERT_TRUE(StepTo(PREVIMAGE, u"a.jpg"));
    EXPECT_TRUE(Baskets().HasCategory(ids[0]));
}

// Saving the shown picture over its file without keeping the catalogue information clears all of
// it: the categories go with the caption and the rating.
TEST_F(ViewerBasketsTest, SavingWithoutTheCatalogueInformationTakesTheCategoriesOffToo)
{
    const std::vector<std::int64_t> ids = MakeCategories();
    Run(8000);
    ASSERT_TRUE(Baskets().HasCategory(ids[0]));
    const DirEntryRefCountPtr shown = m_viewer->GetCurrentEntry();
    ASSERT_TRUE(shown->GetAsset()->SetCaption(u"Harbour at dawn", kUpdateStore, false));
    // Takes the place of the real saving step: it switches off keeping the catalogue information
    // in the request and reports success. What the test observes is what the viewer does with the
    // catalogue afterwards.
    m_viewer->SetSaveRunner([](SaveAsRequest& request) {
        request.keepDatabaseInfo = 0;
        return true; // written over the file it was read from
    });
    ASSERT_TRUE(m_viewer->SaveEditedImage(0, {}, nullptr, 0, 0, 0, 1, 0));
    EXPECT_FALSE(Baskets().HasCategory(ids[0]));
    std::u16string caption;
    shown->GetAsset()->GetCaption(caption, kReadCatalogOnly);
    EXPECT_EQ(caption, u"");
}

TEST_F(ViewerBasketsTest, TheCategoriesComeFromTheCatalogueThoughTheCategoryPaneWasNeverOpened)
{
    // No tree of the test's own: the Manage frame's category pane reads the catalogue.
    std::int64_t top = 0;
    ASSERT_TRUE(m_catalog->Manager().GetCategoryManager()->AddCategoryRoot(u"Harbour", kDefaultRootIcon, top, 0));
    // Makes sure the premise holds: the tree that the pane would own has not been built, so the
    // category has to be found in another way.
    ASSERT_EQ(m_browser->GetCategoryPaneTree(), nullptr);
    std::optional<WORD> harbour;
    QMenu menu;
    // MakeCategories was not called, so nothing in this test has rebuilt the command map directly.
    // Filling a menu comes first, and the command is then searched for by category id instead of
    // being assumed to be 8000.
    Baskets().AddMenuItems(menu);
    for (const auto& [command, category] : m_browser->GetCategoryCommands())
        if (category == top)
            harbour = static_cast<WORD>(command);
    ASSERT_TRUE(harbour.has_value());
    EXPECT_TRUE(Enabled(*harbour));
    Run(*harbour);
    EXPECT_TRUE(Baskets().HasCategory(top));
}

TEST_F(ViewerBasketsTest, TheContextMenuListsTheCategoriesTickedAsThePictureCarriesThem)
{
    const std::vector<std::int64_t> ids = MakeCategories(true);
    ASSERT_NE(m_child, 0);
    // Ticks Mountains only, which gives the list below one ticked item among unticked ones.
    ASSERT_TRUE(Baskets().ToggleCategory(ids[1]));
    QMenu menu;
    Baskets().AddMenuItems(menu);
    QMenu* categories = nullptr;
    QStringList basketItems;
    // The category list is told apart from the plain basket commands by having a submenu.
    // Separators are skipped, so the joined text pins the wording and the order of the commands
    // but not where the menu is divided.
    for (QAction* action : menu.actions()) {
        if (action->menu())
            categories = action->menu();
        else if (!action->isSeparator())
            basketItems << action->text();
    }
    // The texts are the viewer's menu resource's.
    EXPECT_EQ(basketItems.join(u'|').toStdString(),
              "Add to Image &Basket|Remove from Image Bas&ket|Add to B&urn Basket|Remove from Burn Bask&et|"
              "Add to Fa&vourites|Share &Online");
    ASSERT_NE(categories, nullptr);
    // The Manage frame's menu: a category with children opens on itself and its children.
    QStringList names;
    std::vector<bool> ticks;
    QMenu* harbour = nullptr;
    for (QAction* action : categories->actions()) {
        if (action->isSeparator())
            continue;
        names << action->text();
        ticks.push_back(action->isChecked());
        if (action->menu())
            harbour = action->menu();
    }
    EXPECT_EQ(names.join(u'|').toStdString(), "Harbour|Mountains|&New Category...|&Remove from All Categories");
    // In the order of the names above: Harbour is off, Mountains is on from the toggle, and the
    // two commands at the end carry no tick.
    EXPECT_EQ(ticks, (std::vector<bool>{false, true, false, false}));
    // New Category carries the Manage frame's new-category image; the category items their ticks.
    std::vector<int> images;
    // An action without the menuImage property yields 0, because converting an invalid QVariant to
    // int gives 0. Zero therefore stands for no image in this list.
    for (QAction* action : categories->actions())
        if (!action->isSeparator())
            images.push_back(action->property("menuImage").toInt());
    EXPECT_EQ(images, (std::vector<int>{0, 0, static_cast<int>(CategoryMenuImage::NewCategory), 0}));
    EXPECT_FALSE(categories->actions().isEmpty());
    for (QAction* action : categories->actions())
        if (action->property("menuImage").toInt() != 0)
            EXPECT_FALSE(action->icon().isNull());
    ASSERT_NE(harbour, nullptr);
    QStringList inside;
    QAction* quay = nullptr;
    for (QAction* action : harbour->actions())
        if (!action->isSeparator()) {
            inside << action->text();
            if (action->text() == QStringLiteral("Quay"))
                quay = action;
        }
    // Harbour appears once more inside its own submenu, since the outer item only opens the
    // submenu. The inner item is the one that can be chosen to assign the parent.
    EXPECT_EQ(inside.join(u'|').toStdString(), "Harbour|Quay");
    ASSERT_NE(quay, nullptr);
    // Choosing an item runs it.
    quay->trigger();
    ProcessEvents();
    EXPECT_TRUE(Baskets().HasCategory(m_child));
    EXPECT_FALSE(Baskets().HasCategory(ids[0]));
}

TEST_F(ViewerBasketsTest, NewCategoryOpensTheManageFramesCreateDialogWithItsParentList)
{
    // The Manage frame's category pane has not been opened yet: its tree is built for it.
    ASSERT_TRUE(Enabled(pv::VIEWER_NEW_CATEGORY));
    int creates = 0;
    // Runs in place of showing a category dialog, so the test does not block. Only a
    // CCategoryCreateDlg is counted, which makes a different dialog fail the test. Rejected means
    // that no category is created.
    SetCategoryDialogRunner([&](QDialog& dialog) {
        // The create dialog, offering every category as the parent.
        if (dynamic_cast<CCategoryCreateDlg*>(&dialog))
            ++creates;
        return static_cast<int>(QDialog::Rejected);
    });
    Run(pv::VIEWER_NEW_CATEGORY);
    // The runner captures the local counter by reference and must be gone before the test returns.
    SetCategoryDialogRunner({});
    EXPECT_EQ(creates, 1);
    EXPECT_NE(m_browser->GetCategoryPaneTree(), nullptr);
}

TEST_F(ViewerBasketsTest, TheManageFramesCategoryKeysWorkInTheViewerButNotWhileTyping)
{
    const std::vector<std::int64_t> ids = MakeCategories();
    // SetAccelerators takes a whole table, so the frame's present keys are copied and the new one
    // is appended, keeping the others in place.
    std::vector<ACCEL> keys = m_browser->GetAccelerators();
    ACCEL harbour{};
    // FVIRTKEY makes the key field a virtual-key code, for which the capital letter K is the code
    // of the K key whatever the Shift state. The modifiers are asked for separately by the other
    // two flags.
    harbour.fVirt = FVIRTKEY | FCONTROL | FSHIFT;
    harbour.key = 'K';
    harbour.cmd = 8000;
    keys.push_back(harbour);
    m_browser->SetAccelerators(keys.data(), static_cast<int>(keys.size()));
    m_viewer->activateWindow();
    // Sends the key to the child that has the focus, as real typing would, or to the viewer itself
    // when no child has it.
    QWidget* target = m_viewer->focusWidget() ? m_viewer->focusWidget() : m_viewer;
    QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ProcessEvents();
    EXPECT_TRUE(Baskets().HasCategory(ids[0]));
    QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ProcessEvents();
    EXPECT_FALSE(Baskets().HasCategory(ids[0]));
    // Another key, or the same without Shift, is not the category's.
    QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    ProcessEvents();
    EXPECT_FALSE(Baskets().HasCategory(ids[0]));

    // A text box of the viewer keeps its keys.
    auto* box = new QLineEdit(m_viewer);
    box->show();
    box->setFocus();
    ProcessEvents();
    QTest::keyClick(box, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    ProcessEvents();
    EXPECT_FALSE(Baskets().HasCategory(ids[0]));
    // Removed by hand so that the text box, and the focus in it, do not stay in the viewer during
    // tear-down.
    delete box;
}

TEST_F(ViewerBasketsTest, TheEditorListsEditEntryOpensTheViewersOwnEditMode)
{
    // No hook stands in for the sessions: the frame's own Edit mode takes the picture.
    pv::GetViewerPeripheryHooks() = {};
    pv::ViewerEditorList& list = m_viewer->GetPeriphery()->GetEditors();
    // The list is replaced by a single entry, which makes kFirstEditorCommand, the command for
    // index 0, refer to exactly this one.
    list.editors = {{u"", u"Edit", 1, 0, 0}};
    list.defaultIndex = 0;
    ASSERT_FALSE((m_viewer->m_inEditMode != 0));
    Run(pv::kFirstEditorCommand);
    EXPECT_TRUE((m_viewer->m_inEditMode != 0));
    // Chosen again while editing, it starts nothing more.
    Run(pv::kFirstEditorCommand);
    EXPECT_TRUE((m_viewer->m_inEditMode != 0));
    // Leaves Edit mode again, which shows that the second choice did not start a further session
    // that would still be open.
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);
    ProcessEvents();
    EXPECT_FALSE((m_viewer->m_inEditMode != 0));
}

TEST_F(ViewerBasketsTest, ShareOnlineSharesThePictureShownThroughTheSignedInFamily)
{
    // Without the application's sharing the command is off.
    CBrowser::SetShareOnlineHooks({});
    EXPECT_FALSE(Enabled(pv::VIEWER_FILE_SHAREONLINE));
    // Run while the command is off: it must be accepted without calling a hook that is not there.
    Run(pv::VIEWER_FILE_SHAREONLINE);

    bool signedIn = false;
    std::vector<std::pair<CBrowser*, std::vector<std::u16string>>> shared;
    CBrowser::ShareOnlineHooks hooks;
    // The flag is captured by reference, so changing signedIn later takes effect without
    // installing the hooks again.
    hooks.sessionActive = [&](CBrowser&) { return signedIn; };
    // Records the family and the names it was asked to share. The test can then check that the
    // request reached the viewer's own Manage frame with just the picture shown, and not b.jpg as
    // well.
    hooks.share = [&](CBrowser& browser, const CDirRefTable& entries) {
        std::vector<std::u16string> names;
        for (const DirEntryRefCountPtr& entry : entries)
            names.push_back(entry->GetName());
        shared.emplace_back(&browser, names);
    };
    CBrowser::SetShareOnlineHooks(hooks);
    // Not signed in: off, and nothing is shared.
    EXPECT_FALSE(Enabled(pv::VIEWER_FILE_SHAREONLINE));
    Run(pv::VIEWER_FILE_SHAREONLINE);
    EXPECT_TRUE(shared.empty());
    signedIn = true;
    EXPECT_TRUE(Enabled(pv::VIEWER_FILE_SHAREONLINE));
    Run(pv::VIEWER_FILE_SHAREONLINE);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].first, m_browser);
    EXPECT_EQ(shared[0].second, std::vector<std::u16string>{u"a.jpg"});
    // Both hooks refer to locals of this test. They are cleared here, and TearDown does it again
    // for a run that stopped at an ASSERT.
    CBrowser::SetShareOnlineHooks({});
}

/// Waits for the condition; the limit only ends a hung test.
bool PumpUntil(const std::function<bool()>& done)
{
    // The condition is tested before the first pump, so a condition that already holds returns at
    // once without processing events. Each round waits up to 10 ms for events.
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

/// The size of the bitmap on the clipboard; empty without one.
QSize ClipboardBitmapSize()
{
    // None of the failures can pass for a picture: without a bitmap the result is the default
    // QSize of -1 by -1, and data that cannot be read leaves a null image of 0 by 0. Neither
    // equals the 64 by 48 that the callers expect.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QStringLiteral("image/bmp")))
        return {};
    QImage image;
    image.loadFromData(data->data(QStringLiteral("image/bmp")), "BMP");
    return image.size();
}

TEST_F(ViewerBasketsTest, DevelopModeCopiesItsPictureAndSteersThePagesGroups)
{
    m_viewer->resize(800, 600);
    // Waits for the complete decode first, so that the commands found to be off below are off for
    // lack of a session and not because the picture is still loading.
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    // Outside a session there is no session picture to copy and no page to steer.
    for (WORD command : {pv::VIEWER_COPY_SESSION_IMAGE, pv::VIEWER_EXPAND_DEVELOP_GROUPS,
                         pv::VIEWER_COLLAPSE_DEVELOP_GROUPS, pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS})
        EXPECT_FALSE(Enabled(command)) << command;
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CDevelopDlg* sheet = m_viewer->GetDevelopSheet();
    ASSERT_NE(sheet, nullptr);
    CDevelopPage* page = sheet->GetPage();
    ASSERT_NE(page, nullptr);

    // Auto-collapse: the tick is the page's, the page takes each toggle, twice is as before.
    const BOOL before = page->GetAutoCollapse();
    EXPECT_TRUE(Enabled(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS));
    EXPECT_EQ(Checked(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS), before != FALSE);
    Run(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS);
    EXPECT_EQ(page->GetAutoCollapse() != FALSE, before == FALSE);
    EXPECT_EQ(pv::ReadAutoCollapse(), before == FALSE);
    EXPECT_EQ(Checked(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS), before == FALSE);
    Run(pv::VIEWER_AUTOCOLLAPSE_DEVELOP_GROUPS);
    EXPECT_EQ(page->GetAutoCollapse(), before);
    EXPECT_EQ(pv::ReadAutoCollapse(), before != FALSE);

    // Expanding every group turns auto-collapse off, as the page's own menu does.
    page->SetAutoCollapse(TRUE, FALSE);
    EXPECT_TRUE(Enabled(pv::VIEWER_EXPAND_DEVELOP_GROUPS));
    Run(pv::VIEWER_EXPAND_DEVELOP_GROUPS);
    EXPECT_EQ(page->GetAutoCollapse(), FALSE);
    EXPECT_FALSE(pv::ReadAutoCollapse());
    EXPECT_TRUE(Enabled(pv::VIEWER_COLLAPSE_DEVELOP_GROUPS));
    Run(pv::VIEWER_COLLAPSE_DEVELOP_GROUPS);
    page->SetAutoCollapse(before, FALSE);

    // The developed picture goes onto the clipboard at its full size.
    QGuiApplication::clipboard()->setText(QStringLiteral("nothing"));
    EXPECT_TRUE(Enabled(pv::VIEWER_COPY_SESSION_IMAGE));
    Run(pv::VIEWER_COPY_SESSION_IMAGE);
    // The window was made 800 by 600, yet the copy has the picture's own 64 by 48 pixels, so it is
    // taken from the picture and not from its display.
    EXPECT_EQ(ClipboardBitmapSize(), QSize(64, 48));
}

TEST_F(ViewerBasketsTest, TheFilmstripsCopyInDevelopModeOffersTheGroupsOfWhatThePageShows)
{
    m_viewer->resize(800, 600);
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    ASSERT_TRUE(m_viewer->StartDevelopMode());
    CDevelopDlg* sheet = m_viewer->GetDevelopSheet();
    ASSERT_NE(sheet, nullptr);
    CDevelopPage* page = sheet->GetPage();
    ASSERT_NE(page, nullptr);
    // The page shows a change that is not stored yet.
    CDevelopParams shown(0);
    shown.Exposure.Active = 1;
    shown.Exposure.Exposure = 1.25;
    std::u16string text;
    WriteAllDevelopSettings(shown, text);
    page->SetXMLParameterString(text);
    int offered = 0;
    // Stands in for the user's choice of groups. It accepts the offered mask unchanged, and
    // refuses only when there is nothing in it, so an empty offer would end without a copy.
    pv::GetViewerPeripheryHooks().chooseDevelopGroups = [&](Viewer&, DevelopGroupMask& mask) {
        ++offered;
        return !mask.Empty();
    };
    // The hook captures the local counter, so it is removed on each way out, also after a failed
    // ASSERT. Being declared after the counter, this guard is destroyed before it.
    struct Forget {
        ~Forget() { pv::GetViewerPeripheryHooks().chooseDevelopGroups = {}; }
    } forget;
    CViewerThumbnailListWrapper* strip = m_viewer->GetFilmstrip();
    CRawProcessFileList* list = strip ? strip->GetListController() : nullptr;
    ASSERT_NE(list, nullptr);
    // The copy command works on the filmstrip's selection, so the test waits until the one picture
    // is selected there.
    ASSERT_TRUE(PumpUntil([&] { return list->GetSelectedCount() == 1; }));
    QGuiApplication::clipboard()->setText(QStringLiteral("nothing"));
    list->RunMenuCommand(CRawProcessFileList::ID_DEVELOP_COPYSETTINGS);
    EXPECT_EQ(offered, 1) << "the groups are offered";
    const std::optional<std::u16string> copied = PasteDevelopSettingsFromClipboard();
    ASSERT_TRUE(copied.has_value());
    CDevelopParams pasted(0);
    // Reads the clipboard text back into a fresh set of parameters and compares values, so the
    // test does not depend on how the text is laid out.
    ASSERT_NE(ParseDevelopSettings(*copied, pasted), 0);
    EXPECT_EQ(pasted.Exposure.Active, 1);
    EXPECT_DOUBLE_EQ(pasted.Exposure.Exposure, 1.25);
}

TEST_F(ViewerBasketsTest, EditModeCopiesItsWorkingPictureWhileNoToolIsOpen)
{
    ASSERT_TRUE(
        PumpUntil([&] { return m_viewer->GetCurrentImage() && m_viewer->GetCurrentImage()->IsDecodeComplete(); }));
    m_viewer->RunCommand(VIEWER_EDITMODE);
    ProcessEvents();
    ASSERT_NE(m_viewer->m_inEditMode, 0);
    ASSERT_NE(m_viewer->GetEditManager(), nullptr);
    // No sheet means that no tool is open, the condition under which the working picture itself
    // can be copied.
    ASSERT_EQ(m_viewer->GetEditManager()->GetSheet(), nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("nothing"));
    EXPECT_TRUE(Enabled(pv::VIEWER_COPY_SESSION_IMAGE));
    Run(pv::VIEWER_COPY_SESSION_IMAGE);
    EXPECT_EQ(ClipboardBitmapSize(), QSize(64, 48));
    // The group commands belong to Develop mode.
    EXPECT_FALSE(Enabled(pv::VIEWER_EXPAND_DEVELOP_GROUPS));
    m_viewer->RunCommand(VIEWER_EXITEDITMODE);
    ProcessEvents();
}

TEST_F(ViewerBasketsTest, ConfigureEditorsInTheViewerChangesTheManageFramesListToo)
{
    // The editor list is saved outside this frame too, so the former list and default are kept in
    // order to write them back at the end.
    const std::vector<CBrowser::ExternalEditor> before = m_browser->GetExternalEditors();
    const int beforeDefault = m_browser->GetDefaultEditorIndex();
    const fs::path program = m_dir.path() / "retoucher";
    WriteFile(program, "#!/bin/sh\n");
    // Gives the dummy program execute permission along with read and write, so it can pass for a
    // program that can be started.
    fs::permissions(program, fs::perms::owner_all);
    // Plays the part of the editor list dialog: it appends one editor and makes it the default.
    // With three editors already there, the new one gets index 3 and defaultIndex becomes 3.
    CBrowser::SetEditorListRunner([&](QWidget*, std::vector<CBrowser::ExternalEditor>& editors, int& defaultIndex) {
        editors.push_back({program.u16string(), u"Retoucher", false, 0, false});
        defaultIndex = static_cast<int>(editors.size()) - 1;
        return true;
    });
    Run(pv::CONFIGURE_EDITORS);
    // The runner refers to a local path, so it is taken out as soon as the command has run.
    CBrowser::SetEditorListRunner({});
    const auto named = [](const std::vector<CBrowser::ExternalEditor>& editors) {
        return std::any_of(editors.begin(), editors.end(),
                           [](const CBrowser::ExternalEditor& editor) { return editor.name == u"Retoucher"; });
    };
    EXPECT_TRUE(named(m_browser->GetExternalEditors()));
    const pv::ViewerEditorList& viewerList = m_viewer->GetPeriphery()->GetEditors();
    // Checked before the index is used, as a negative value would turn into a huge one when
    // converted to size_t.
    ASSERT_GE(viewerList.defaultIndex, 0);
    EXPECT_EQ(viewerList.editors[static_cast<std::size_t>(viewerList.defaultIndex)].name, u"Retoucher");
    // The stored list as it was; the editors found through their registration are not stored.
    std::vector<CBrowser::ExternalEditor> kept;
    int keptDefault = -1;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].builtIn)
            continue;
        // Skipping built-in editors shifts the positions, so the default has to be renumbered. If
        // the list holds one built-in editor and then two others, with default 2, the first of the
        // others is already in kept when i reaches 2, and the default becomes 1. When the default
        // was a built-in one it stays -1.
        if (static_cast<int>(i) == beforeDefault)
            keptDefault = static_cast<int>(kept.size());
        kept.push_back(before[i]);
    }
    CBrowser::SaveExternalEditors(kept, keptDefault);
}

/// Answers the next modal dialog: the name typed into the favourite's name box, then OK or Cancel.
class FavouriteNameScript {
public:
    // Has to be created before the dialog opens. The call that shows a modal dialog does not
    // return until it is closed, but its own event loop keeps the timer running, and that is how
    // Poll gets to answer it. The connection ends with the timer, which is a member.
    FavouriteNameScript(QString name, bool ok) : m_name(std::move(name)), m_ok(ok)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    // Lets a test check that exactly one dialog appeared, so a call that made or refused the link
    // without asking is noticed.
    int Shown() const { return m_shown; }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The cast gives null while nothing modal is open. A dialog already answered is left
        // alone, so one that takes a few milliseconds to close is neither counted nor clicked
        // twice.
        if (!dialog || dialog == m_seen)
            return;
        m_seen = dialog;
        ++m_shown;
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            // A widget without the controlId property gives 0 here. The edit box is matched by
            // both its type and its id, so other text boxes in the dialog stay as they are.
            const int id = widget->property("controlId").toInt();
            if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && id == CAddToFavoritesDlg::kNameId)
                edit->setText(m_name);
        }
        // The dialog's own button, so that it takes the name as the user's click does.
        for (QWidget* widget : dialog->findChildren<QWidget*>())
            if (auto* button = qobject_cast<QPushButton*>(widget);
                button && button->property("controlId").toInt() == (m_ok ? IDOK : IDCANCEL)) {
                // The search for the button is a second pass over the widgets, because the click
                // closes the dialog and the name must be in its box by then. Returning at once
                // also avoids touching the widgets afterwards.
                button->click();
                return;
            }
        // Reached only when the dialog has no button with the wanted id. It is then closed
        // directly, so that the test does not hang in the modal loop.
        m_ok ? dialog->accept() : dialog->reject();
    }

    QTimer m_timer;
    QString m_name;
    bool m_ok;
    // Used only for comparison with the current dialog and not dereferenced later, as the dialog
    // may be gone by then.
    QDialog* m_seen = nullptr;
    int m_shown = 0;
};

TEST_F(ViewerBasketsTest, AddToFavouritesMakesALinkToThePictureUnderTheTypedName)
{
    const DirEntryRefCountPtr root = m_catalog->Manager().GetAppDataRoot();
    ASSERT_FALSE(root.IsNull());
    const fs::path favourites(root->GetPath());
    // Iterating over a directory that does not exist would throw, so it is made first. Nothing
    // happens if it is already there.
    fs::create_directories(favourites);
    const auto links = [&] {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(favourites))
            names.push_back(item.path().filename().string());
        // The order of a directory iterator is unspecified. Sorting lets two listings be compared
        // as a whole.
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = links();
    ASSERT_TRUE(Enabled(pv::VIEWER_ADD_TO_FAVORITES));
    {
        // Cancelled: nothing is made.
        FavouriteNameScript script(QStringLiteral("Harbour trip"), false);
        EXPECT_FALSE(Baskets().AddToFavorites());
        EXPECT_EQ(script.Shown(), 1);
        EXPECT_EQ(links(), before);
    }
    FavouriteNameScript script(QStringLiteral("Harbour trip"), true);
    EXPECT_TRUE(Baskets().AddToFavorites());
    EXPECT_EQ(script.Shown(), 1);
    std::vector<std::string> after = links();
    // Exactly one new item, so the command leaves nothing else behind in the folder. The typed
    // name gets the .lnk extension.
    ASSERT_EQ(after.size(), before.size() + 1);
    ASSERT_NE(std::find(after.begin(), after.end(), "Harbour trip.lnk"), after.end());
    // A link to the picture itself.
    EXPECT_EQ(fs::read_symlink(favourites / "Harbour trip.lnk"), Pictures() / "a.jpg");
}

/// A folder of a chosen kind, as archives and the private folder report themselves.
class FavouriteKindFolder final : public CDirEntry {
public:
    // Built on an asset that has only a path, with the other links left null. What the entry
    // reports about its kind comes from the override below, so the folder on disk can be an
    // ordinary one.
    FavouriteKindFolder(const std::u16string& path, FolderKind kind)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, DirEntryRefCountPtr(), nullptr, nullptr),
          m_kind(kind)
    {
    }
    // Says that the entry is a folder with an object behind it, whatever the path holds, so that
    // its kind can be asked for.
    bool HasFolderObject() override { return true; }
    FolderKind GetFolderKind() override { return m_kind; }

private:
    FolderKind m_kind;
};

/// A picture in such a folder.
class FavouriteFolderEntry final : public CDirEntry {
public:
    FavouriteFolderEntry(const std::u16string& path, DirEntryRefCountPtr folder)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, DirEntryRefCountPtr(), nullptr, nullptr),
          m_folder(std::move(folder))
    {
    }
    // Answers with the given folder whatever the argument is. The counted reference in m_folder
    // keeps that folder alive as long as the picture's entry.
    DirEntryRefCountPtr GetParent(bool) override { return m_folder; }

private:
    DirEntryRefCountPtr m_folder;
};

TEST_F(ViewerBasketsTest, TheViewerExcludesFoldersThroughTheManageFramesFolderExclusion)
{
    // The options dialog opened in the viewer excludes folders through the viewer.
    struct Call {
        IBrowser* frame;
        int exclude;
        std::u16string path;
        int showMessages;
        int skipChecks;
    };
    std::vector<Call> calls;
    // Makes one record for each folder in a call, so a call with several folders would show up as
    // several records with the same flags.
    CBrowser::SetFolderExclusion(
        [&calls](IBrowser& frame, HWND, int exclude, const CDirRefTable& entries, int showMessages, int skipChecks) {
            for (int i = 0; i < entries.GetCount(); ++i)
                calls.push_back({&frame, exclude, entries.GetAt(i)->GetPath(false), showMessages, skipChecks});
            return true;
        });
    // The handler writes into the local vector, so it is taken out on each way out of the test,
    // before the vector is destroyed.
    struct Forget {
        ~Forget() { CBrowser::SetFolderExclusion({}); }
    } forget;
    const DirEntryRefCountPtr folder = m_catalog->Manager().GetDirEntryFromPath(Pictures().u16string(), {});
    ASSERT_FALSE(folder.IsNull());
    // The calls are made through the interface, since that is how a dialog knows the window it was
    // opened from. The same reference is later compared with the frame the handler received.
    IBrowser& frame = *m_viewer;
    EXPECT_TRUE(frame.ExcludeFolder(m_viewer->GetSafeHwnd(), 1, folder, 1, 0));
    CDirRefTable folders;
    folders.Add(folder);
    // The flags are the reverse of the first call: exclude 1, messages 1 and skip 0 become 0, 0
    // and 1. An argument that is swapped or fixed on the way to the handler would thus show in one
    // of the two records.
    EXPECT_TRUE(frame.ExcludeFolders(m_viewer->GetSafeHwnd(), 0, folders, 0, 1));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].frame, &frame);
    EXPECT_EQ(calls[0].exclude, 1);
    EXPECT_EQ(calls[0].path, Pictures().u16string());
    EXPECT_EQ(calls[0].showMessages, 1);
    EXPECT_EQ(calls[1].exclude, 0);
    EXPECT_EQ(calls[1].skipChecks, 1);
}

TEST_F(ViewerBasketsTest, AFavouriteIsOfferedForAPictureInAFolderAndNotInAnArchiveOrThePrivateFolder)
{
    ASSERT_FALSE(m_catalog->Manager().GetAppDataRoot().IsNull());
    // The picture's path and name are the same in each case, and only the kind reported by its
    // folder differs. A change in the command's state can therefore come from nothing but that
    // kind.
    const struct {
        const char* name;
        FolderKind kind;
        bool offered;
    } cases[] = {
        {"folder", kFolderFile, true},
        {"archive", kFolderArchive, false},
        {"private folder", kFolderPrivateRoot, false},
        {"private archive", kFolderPrivateArchive, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DirEntryRefCountPtr folder(new FavouriteKindFolder(Pictures().u16string(), c.kind));
        CDirRefTable entries;
        // The entry is wrapped in a counted pointer at once and the table holds it from there on.
        // It also keeps the folder of this case alive.
        entries.Add(DirEntryRefCountPtr(new FavouriteFolderEntry((Pictures() / "a.jpg").u16string(), folder)));
        ASSERT_TRUE(m_viewer->OpenEntries(entries, 0, 0, 0, 1));
        ProcessEvents();
        // The name is the same in each case, so this confirms that a picture is shown but cannot
        // tell one case from the next; SCOPED_TRACE adds the case to a failure message.
        ASSERT_EQ(m_viewer->GetCurrentEntry()->GetName(), u"a.jpg");
        EXPECT_EQ(Enabled(pv::VIEWER_ADD_TO_FAVORITES), c.offered);
    }
}

} // namespace
} // namespace orquil::test
