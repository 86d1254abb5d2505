// The favourites and private-folder trees offscreen over real folders: favourites browse their
// targets (dead ones left out, the keyboard after its rest), drops make favourites and refuse
// archive members, and the private folder's menus, passwords and drops.

#include "FolderPanesTestSupport.h"
#include "browser/CCutPasteDataSource.h"
#include "browser/CFavoritesTreeCtrl.h"
#include "browser/FileListCommandServices.h"
#include "browser/FileNameCheck.h"
#include "imageio/NewFolderAndShortcut.h"
#include "browser/CPrivateFolderDialogs.h"
#include "browser/ShellContextMenu.h"
#include "core/Volumes.h"
#include "platform/base/StoreFolders.h"
#include "filemodel/folders/ArchiveServices.h"
#include "filemodel/folders/CPrivateFolderRoot.h"
#include "ui/bars/MenuResource.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <fstream>
#include <set>

namespace orquil::test {
namespace {

using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;
using Names = std::vector<std::string>;

std::set<int> MenuCommands(QMenu* menu)
{
    std::set<int> commands;
    for (QAction* action : menu->actions())
        if (int command = orquil::ui::GetActionCommand(action))
            commands.insert(command);
    return commands;
}

/// A fixed disk at / and a removable one at a folder of the test.
class TestVolumes final : public VolumeProvider {
public:
    explicit TestVolumes(const fs::path& removable) : m_removable(removable.u16string()) {}
    std::vector<VolumeInfo> GetVolumes() override
    {
        VolumeInfo fixed;
        fixed.root = u"/";
        VolumeInfo stick;
        stick.root = m_removable;
        stick.removable = true;
        return {fixed, stick};
    }

private:
    std::u16string m_removable;
};

template <class Tree> class PaneTreeFixture : public FolderTreeFixture {
protected:
    void SetUp() override
    {
        FolderTreeFixture::SetUp();
        m_frame.SetDataManager(m_data.get());
        m_parent.Create(u"FavouritesTestParent", RECT{0, 0, 400, 500}, nullptr, 0);
        m_previousHost = SetArchivePlugInHost(&m_archivePlugIns);
    }
    void TearDown() override
    {
        m_tree.reset();
        m_model.reset();
        m_parent.DestroyHandle();
        SetArchivePlugInHost(m_previousHost);
        FolderTreeFixture::TearDown();
    }
    Tree& MakeTree()
    {
        m_model = std::make_unique<CFolderTree>(m_data->GetRootEntry(), 0, 1, 0, 0);
        m_tree = std::make_unique<Tree>(&m_frame, m_model.get(), &m_parent);
        EXPECT_TRUE(m_tree->CreateTree(RECT{0, 0, 360, 480}, &m_parent, 1692));
        m_tree->show();
        m_parent.show();
        m_tree->OnFirstShow(FALSE);
        return *m_tree;
    }
    Names ItemNames(HTREEITEM parent)
    {
        Names names;
        for (HTREEITEM i = parent ? m_tree->GetChildItem(parent) : m_tree->GetRootItem(); i;
             i = m_tree->GetNextSiblingItem(i))
            names.push_back(Utf8(m_tree->GetItemText(i)));
        return names;
    }
    HTREEITEM Item(HTREEITEM parent, const std::string& name)
    {
        for (HTREEITEM i = parent ? m_tree->GetChildItem(parent) : m_tree->GetRootItem(); i;
             i = m_tree->GetNextSiblingItem(i))
            if (Utf8(m_tree->GetItemText(i)) == name)
                return i;
        return nullptr;
    }
    /// The top item expanded, waiting until its children include name.
    HTREEITEM TopChild(const std::string& name)
    {
        PumpTree([&] { return m_tree->GetRootItem() != nullptr; });
        HTREEITEM top = m_tree->GetRootItem();
        if (!top)
            return nullptr;
        m_tree->Expand(top, TVE_EXPAND);
        PumpTree([&] { return Item(top, name) != nullptr; }, std::chrono::seconds(20));
        return Item(top, name);
    }
    QPoint LabelPoint(HTREEITEM item)
    {
        RECT r{};
        m_tree->GetItemRect(item, &r, TRUE);
        return QPoint(r.left + 4, (r.top + r.bottom) / 2);
    }
    POINT Below() { return POINT{100, 470}; }
    void Click(HTREEITEM item) { QTest::mouseClick(m_tree->GetViewport(), Qt::LeftButton, {}, LabelPoint(item)); }
    /// Shift as the delete reads it: held, it deletes for good rather than to the Trash.
    void HoldShift(bool held)
    {
        if (!held) {
            orquil::widgets::SetKeyStateProvider({});
            return;
        }
        orquil::widgets::SetKeyStateProvider(
            [](int vk) -> SHORT { return vk == VK_SHIFT ? static_cast<SHORT>(0x8000) : SHORT{0}; });
    }
    /// The local paths the clipboard holds.
    static Names ClipboardPaths()
    {
        Names paths;
        if (const QMimeData* data = QApplication::clipboard()->mimeData())
            for (const QUrl& url : data->urls())
                paths.push_back(url.toLocalFile().toStdString());
        return paths;
    }

    ZipPlugIn m_zip;
    CManagerArchivePlugInHost m_archivePlugIns{ThePlugInManager()};
    IArchivePlugInHost* m_previousHost = nullptr;
    BrowseRecordingFrame m_frame;
    CWnd m_parent;
    std::unique_ptr<Tree> m_tree;
};

class FavouritesPane : public PaneTreeFixture<CFavoritesTreeCtrl> {
protected:
    fs::path Favourites() { return fs::path(Utf8(m_data->GetAppDataRoot()->GetPath())); }
};

TEST_F(FavouritesPane, FavouritesBrowseTheirTargetsAndDeadOnesAreLeftOut)
{
    Dirs({"Trips/Italy", "Work"});
    ASSERT_FALSE(m_data->GetAppDataRoot().IsNull());
    fs::create_directory_symlink(Root() / "Trips", Favourites() / "Trips.lnk");
    fs::create_directory_symlink(Root() / "Work", Favourites() / "Work.lnk");
    fs::create_directory_symlink(Root() / "Gone", Favourites() / "Gone.lnk");
    CFavoritesTreeCtrl& tree = MakeTree();
    HTREEITEM trips = TopChild("Trips");
    ASSERT_TRUE(trips) << ::testing::PrintToString(ItemNames(tree.GetRootItem()));
    ASSERT_TRUE(Item(tree.GetRootItem(), "Work"));
    // The tree's only top item is the favourites folder.
    EXPECT_EQ(ItemNames(nullptr), Names{Utf8(orquil::lang::LoadString(17159))});
    EXPECT_EQ(Item(tree.GetRootItem(), "Gone"), nullptr);

    // A click browses the folder the favourite points to, not the favourites folder.
    Click(trips);
    ASSERT_EQ(m_frame.requests.size(), 1u);
    EXPECT_EQ(m_frame.requests[0].paths, Names{(Root() / "Trips").string()});
    EXPECT_EQ(m_frame.requests[0].multi, 0);

    // The keyboard browses nothing until the caret has rested; then the favourite under it.
    m_frame.requests.clear();
    orquil::window::HoldTimers(true);
    QTest::keyClick(tree.GetView(), Qt::Key_Down);
    const HTREEITEM caret = tree.GetSelectedItem();
    ASSERT_TRUE(caret);
    EXPECT_TRUE(m_frame.requests.empty());
    tree.OnTimerEvent(CFavoritesTreeCtrl::kTimerKeyboardBrowse);
    orquil::window::HoldTimers(false);
    ASSERT_EQ(m_frame.requests.size(), 1u);
    EXPECT_EQ(m_frame.requests[0].multi, 1);
    const std::string expected =
        Utf8(tree.GetItemText(caret)) == "Work" ? (Root() / "Work").string() : (Root() / "Trips").string();
    EXPECT_EQ(m_frame.requests[0].paths, Names{expected});

    // A favourite whose target is gone is left out of the browse request.
    fs::remove_all(Root() / "Work");
    m_frame.requests.clear();
    HTREEITEM work = Item(tree.GetRootItem(), "Work");
    if (work) {
        Click(work);
        for (const auto& request : m_frame.requests)
            EXPECT_TRUE(request.paths.empty() || request.paths[0] != (Root() / "Work").string());
    }
}

TEST_F(FavouritesPane, DropsOnEmptySpaceMakeFavouritesAndArchiveMembersAreRefused)
{
    Dirs({"Trips", "Work"});
    fs::create_directory_symlink(Root() / "Trips", Favourites() / "Trips.lnk");
    CFavoritesTreeCtrl& tree = MakeTree();
    HTREEITEM trips = TopChild("Trips");
    ASSERT_TRUE(trips);
    const HTREEITEM top = tree.GetRootItem();
    const std::u16string work = (Root() / "Work").u16string();
    const POINT onTop{LabelPoint(top).x(), LabelPoint(top).y()};
    struct Case {
        const char* where;
        POINT point;
        DWORD keys;
        DROPEFFECT effect;
    };
    for (const Case& c : {Case{"empty space", Below(), 0, DROPEFFECT_LINK},
                          Case{"empty space with Ctrl", Below(), MK_CONTROL, DROPEFFECT_LINK},
                          Case{"favourites item", onTop, 0, DROPEFFECT_LINK},
                          Case{"favourites item with Shift", onTop, MK_SHIFT, DROPEFFECT_NONE}})
        EXPECT_EQ(tree.DragOverPaths({work}, c.keys, c.point), c.effect) << c.where;
    EXPECT_EQ(tree.DragOverPaths({}, 0, Below()), DROPEFFECT_NONE) << "no data";

    if (m_zip.Loaded()) {
        // Items from inside an archive cannot become favourites.
        const fs::path archive = Root() / "Album.zip";
        RunProgram({"/usr/bin/python3", "-c",
                    "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('inner/a.jpg', 'x')",
                    archive.string()});
        ASSERT_TRUE(fs::exists(archive));
        // The archive's folder as the folder model lists it.
        CFolderTree archives(Entry(Root()), 1, 1, 0, 0);
        const auto fill = [&](CFolderTreeNode* node) {
            return archives.FillChildren(node, 0, CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread()));
        };
        const auto child = [&](CFolderTreeNode* parent, const std::string& name) -> CFolderTreeNode* {
            std::lock_guard guard(archives.GetLock());
            for (CFolderTreeNode* c = parent->FirstChild(); c; c = c->NextSibling())
                if (Utf8(c->displayName) == name)
                    return c;
            return nullptr;
        };
        CFolderTreeNode* root = archives.GetRootNode();
        ASSERT_TRUE(fill(root));
        CFolderTreeNode* album = child(root, "Album.zip");
        ASSERT_NE(album, nullptr);
        ASSERT_TRUE(fill(album));
        CFolderTreeNode* inner = child(album, "inner");
        ASSERT_NE(inner, nullptr);
        CDirRefTable member;
        member.Add(archives.GetNodeEntry(inner));
        EXPECT_FALSE(CFavoritesTreeCtrl::EntriesOutsideArchives(member));
        CDirRefTable plain;
        plain.Add(Entry(Root() / "Work"));
        EXPECT_TRUE(CFavoritesTreeCtrl::EntriesOutsideArchives(plain));
        plain.Add(archives.GetNodeEntry(inner));
        EXPECT_FALSE(CFavoritesTreeCtrl::EntriesOutsideArchives(plain));
        const std::u16string memberPath = archives.GetNodeEntry(inner)->GetPath();
        EXPECT_EQ(tree.DragOverPaths({memberPath}, 0, Below()), DROPEFFECT_NONE);
        EXPECT_FALSE(tree.DropPaths({memberPath}, DROPEFFECT_LINK, Below()));
    }

    // A folder dropped on empty space becomes a link shown as its target folder.
    ASSERT_TRUE(tree.DropPaths({work}, DROPEFFECT_LINK, Below()));
    const fs::path made = Favourites() / "Work.lnk";
    ASSERT_TRUE(fs::is_symlink(made));
    EXPECT_EQ(fs::read_symlink(made), Root() / "Work");
    EXPECT_TRUE(PumpTree([&] { return Item(top, "Work") != nullptr; }, std::chrono::seconds(20)))
        << ::testing::PrintToString(ItemNames(top));
    // The same folder again takes the next free name, never replacing a favourite.
    ASSERT_TRUE(tree.DropPaths({work}, DROPEFFECT_LINK, Below()));
    EXPECT_TRUE(fs::is_symlink(Favourites() / "Work (2).lnk"));
}

TEST_F(FavouritesPane, ADragRestingAtTheBottomEdgeScrollsThePane)
{
    for (int i = 0; i < 60; ++i) {
        const std::string name = "F" + std::to_string(100 + i);
        fs::create_directories(Root() / name);
        fs::create_directory_symlink(Root() / name, Favourites() / (name + ".lnk"));
    }
    std::ofstream(Root() / "F100" / "a.jpg") << "a";
    CFavoritesTreeCtrl& tree = MakeTree();
    ASSERT_TRUE(TopChild("F159"));
    EXPECT_GT(ScrollOfARestingDrag(tree.GetView(), Root() / "F100" / "a.jpg", std::chrono::seconds(30)), 0);
    EXPECT_EQ(CMyDropTargetHandler::GetActiveScrollHandler(), nullptr) << "the leave stops it";
}

TEST_F(FavouritesPane, FilesDraggedOntoAFavouriteGoIntoTheFolderItPointsTo)
{
    Dirs({"Trips", "Inbox"});
    for (const FileDragCase& c : kMoveAndCopyDrags)
        std::ofstream(Root() / "Inbox" / c.file) << c.file;
    fs::create_directory_symlink(Root() / "Trips", Favourites() / "Trips.lnk");
    CFavoritesTreeCtrl& tree = MakeTree();
    HTREEITEM trips = TopChild("Trips");
    ASSERT_TRUE(trips);
    for (const FileDragCase& c : kMoveAndCopyDrags) {
        SCOPED_TRACE(c.file);
        const FileDragAnswer answer = DragFileOnto(tree.GetViewport(), LabelPoint(trips), Root() / "Inbox" / c.file, c.keys);
        EXPECT_TRUE(answer.moveTaken);
        EXPECT_EQ(answer.moveAction, c.answered);
        EXPECT_TRUE(answer.dropTaken);
        EXPECT_TRUE(fs::exists(Root() / "Trips" / c.file));
        EXPECT_EQ(fs::exists(Root() / "Inbox" / c.file), c.sourceStays);
        EXPECT_FALSE(fs::exists(Favourites() / c.file)) << "nothing lands beside the favourites";
        EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    }
}

TEST_F(FavouritesPane, FavouritesMadeFromEntriesTakeTheirNames)
{
    Dirs({"Trips"});
    {
        std::ofstream(Root() / "Photo.jpg") << "x";
    }
    struct Case {
        const char* item;
        const char* name;
        const char* shortcut;
    };
    for (const Case& c : {Case{"Trips", "", "Trips.lnk"}, Case{"Trips", "Holiday", "Holiday.lnk"},
                          Case{"Photo.jpg", "", "Photo.lnk"}, Case{"Photo.jpg", "Holiday.lnk", "Holiday (2).lnk"}}) {
        const std::u16string made = CreateFavourite(m_data.get(), Entry(Root() / c.item), U16(c.name));
        EXPECT_EQ(fs::path(Utf8(made)).filename().string(), c.shortcut) << c.item << " " << c.name;
        EXPECT_EQ(fs::read_symlink(fs::path(Utf8(made))), Root() / c.item);
    }
    EXPECT_TRUE(CreateFavourite(m_data.get(), {}, u"x").empty());
}

TEST_F(FavouritesPane, TheContextMenuIsTheFavouritesMenuUnchangedOverAnItemAndNoneElsewhere)
{
    Dirs({"Trips"});
    fs::create_directory_symlink(Root() / "Trips", Favourites() / "Trips.lnk");
    CFavoritesTreeCtrl& tree = MakeTree();
    HTREEITEM trips = TopChild("Trips");
    ASSERT_TRUE(trips);
    std::vector<std::set<int>> shown;
    std::vector<std::vector<std::u16string>> shellMenus;
    SetContextMenuRunner([&](QMenu& menu, QPoint) -> QAction* {
        shown.push_back(MenuCommands(&menu));
        return nullptr;
    });
    SetShellContextMenuHook(
        [&](HWND, const std::vector<std::u16string>& paths, int, int) { shellMenus.push_back(paths); });
    tree.ShowContextMenu(POINT{LabelPoint(trips).x(), LabelPoint(trips).y()});
    tree.ShowContextMenu(Below());
    SetContextMenuRunner({});
    SetShellContextMenuHook({});
    ASSERT_EQ(shown.size(), 1u);
    std::unique_ptr<QMenu> resource = orquil::ui::LoadMenuResource(CFavoritesTreeCtrl::kFavouritesMenu);
    ASSERT_TRUE(resource);
    EXPECT_EQ(shown[0], MenuCommands(orquil::ui::GetSubMenu(resource.get(), 0)));
    EXPECT_TRUE(shellMenus.empty());
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
}

TEST_F(FavouritesPane, AddToFavouritesAsksTheNameAndMakesTheShortcut)
{
    Dirs({"Trips"});
    {
        std::ofstream(Root() / "Photo.jpg") << "x";
    }
    ModalScript script;
    script.Then([](QDialog* d) {
        Type(d, 3805, QStringLiteral("Holiday"));
        Press(d, IDOK);
    });
    script.Then([](QDialog* d) { Press(d, IDOK); }); // the folder keeps its proposed name
    CDirRefTable entries;
    entries.Add(Entry(Root() / "Photo.jpg"));
    entries.Add(Entry(Root() / "Trips"));
    EXPECT_EQ(AddEntriesToFavourites(&m_frame, nullptr, entries), 2);
    EXPECT_EQ(fs::read_symlink(Favourites() / "Holiday.lnk"), Root() / "Photo.jpg");
    EXPECT_EQ(fs::read_symlink(Favourites() / "Trips.lnk"), Root() / "Trips");
    // Cancel makes nothing and asks no more.
    script.Then([](QDialog* d) { Press(d, IDCANCEL); });
    EXPECT_EQ(AddEntriesToFavourites(&m_frame, nullptr, entries), 0);
    EXPECT_EQ(script.Shown(), 3);
}

TEST_F(FavouritesPane, DeletingAFavouriteRemovesItsShortcutAndNeverItsFolder)
{
    Dirs({"Trips/Italy", "Work"});
    fs::create_directory_symlink(Root() / "Trips", Favourites() / "Trips.lnk");
    fs::create_directory_symlink(Root() / "Work", Favourites() / "Work.lnk");
    CFavoritesTreeCtrl& tree = MakeTree();
    HTREEITEM trips = TopChild("Trips");
    ASSERT_TRUE(trips);
    const HTREEITEM top = tree.GetRootItem();

    // The favourites folder itself is neither deleted nor renamed; nothing current, nothing.
    tree.Select(top, TVGN_CARET);
    EXPECT_FALSE(tree.CanDeleteCurrent());
    EXPECT_FALSE(tree.CanRenameCurrent());
    EXPECT_FALSE(tree.CanCutCurrent());
    tree.Select(nullptr, TVGN_CARET);
    EXPECT_FALSE(tree.CanDeleteCurrent());
    tree.DeleteCurrent();

    tree.Select(trips, TVGN_CARET);
    ASSERT_TRUE(tree.CanDeleteCurrent());
    EXPECT_TRUE(tree.CanRenameCurrent());
    // Shift deletes the shortcut for good (not to the Trash), after the question.
    CScriptedPromptService prompts;
    CScopedPromptService scoped(&prompts);
    prompts.QueueAnswer(IDYES);
    HoldShift(true);
    tree.DeleteCurrent();
    HoldShift(false);
    EXPECT_EQ(prompts.Questions().size(), 1u);
    std::error_code error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(Favourites() / "Trips.lnk", error)));
    EXPECT_TRUE(fs::is_directory(Root() / "Trips" / "Italy")) << "the folder it pointed to stays";
    EXPECT_TRUE(fs::is_symlink(Favourites() / "Work.lnk"));
    EXPECT_TRUE(PumpTree([&] { return Item(top, "Trips") == nullptr; }, std::chrono::seconds(20)))
        << ::testing::PrintToString(ItemNames(top));
}

TEST_F(FavouritesPane, RenamingAFavouriteKeepsItAShortcut)
{
    Dirs({"Trips"});
    fs::create_directory_symlink(Root() / "Trips", Favourites() / "Trips.lnk");
    GetFileListCommandServices().validateFileName = [](HWND, std::u16string_view name) {
        return orquil::browser::IsAcceptableFileName(name);
    };
    CFavoritesTreeCtrl& tree = MakeTree();
    HTREEITEM trips = TopChild("Trips");
    ASSERT_TRUE(trips);
    tree.Select(trips, TVGN_CARET);
    ASSERT_TRUE(tree.CanRenameCurrent());
    tree.RenameCurrent();
    QLineEdit* editor = tree.GetEditControl();
    ASSERT_NE(editor, nullptr);
    // The label shows the favourite's name without the shortcut's extension.
    EXPECT_EQ(editor->text(), QStringLiteral("Trips"));
    editor->setText(QStringLiteral("Holiday"));
    CScriptedPromptService prompts;
    CScopedPromptService scoped(&prompts);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(prompts.Questions().empty()) << "the extension stays: nothing to ask";
    GetFileListCommandServices().validateFileName = {};
    std::error_code error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(Favourites() / "Trips.lnk", error)));
    ASSERT_TRUE(fs::is_symlink(Favourites() / "Holiday.lnk"));
    EXPECT_EQ(fs::read_symlink(Favourites() / "Holiday.lnk"), Root() / "Trips");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Favourites() / "Holiday", error)));
}

TEST_F(FavouritesPane, CopyAndPasteActOnTheFolderAFavouritePointsToAndPasteBrowsesNothing)
{
    Dirs({"Trips", "Source/Inner"});
    fs::create_directory_symlink(Root() / "Trips", Favourites() / "Trips.lnk");
    CFavoritesTreeCtrl& tree = MakeTree();
    HTREEITEM trips = TopChild("Trips");
    ASSERT_TRUE(trips);
    tree.Select(trips, TVGN_CARET);
    // A favourite is copied as its folder, and never cut (that would move the folder).
    ASSERT_TRUE(tree.CanCopyCurrent());
    EXPECT_FALSE(tree.CanCutCurrent());
    EXPECT_FALSE(tree.CopyCurrent(true));
    ASSERT_TRUE(tree.CopyCurrent(false));
    EXPECT_EQ(ClipboardPaths(), Names{(Root() / "Trips").string()});

    // A folder copied elsewhere is pasted into the folder the favourite points to.
    CDirRefTable source;
    source.Add(Entry(Root() / "Source"));
    ASSERT_TRUE(PutEntriesOnClipboard(nullptr, source, false, false));
    m_frame.requests.clear();
    ASSERT_TRUE(tree.CanPasteIntoCurrent());
    EXPECT_TRUE(tree.PasteIntoCurrent());
    EXPECT_TRUE(fs::is_directory(Root() / "Trips" / "Source" / "Inner"));
    EXPECT_TRUE(fs::is_directory(Root() / "Source" / "Inner"));
    EXPECT_TRUE(fs::is_symlink(Favourites() / "Trips.lnk"));
    EXPECT_TRUE(m_frame.requests.empty()) << "a paste does not browse again";
    QApplication::clipboard()->clear();
    EXPECT_FALSE(tree.CanPasteIntoCurrent());
}

std::vector<std::u16string>& WizardRuns()
{
    static std::vector<std::u16string> runs;
    return runs;
}

TEST_F(FavouritesPane, ANewShortcutIsMadeInTheFolderAFavouritePointsTo)
{
    Dirs({"Trips"});
    fs::create_directory_symlink(Root() / "Trips", Favourites() / "Trips.lnk");
    CFavoritesTreeCtrl& tree = MakeTree();
    HTREEITEM trips = TopChild("Trips");
    ASSERT_TRUE(trips);
    WizardRuns().clear();
    const NewShortcutWizard previous = SetNewShortcutWizard([](HWND, const std::u16string& placeholder) {
        WizardRuns().push_back(placeholder);
        std::ofstream(fs::path(Utf8(placeholder))) << "made";
    });
    tree.Select(nullptr, TVGN_CARET);
    EXPECT_FALSE(tree.NewShortcut());
    tree.Select(trips, TVGN_CARET);
    ASSERT_TRUE(tree.CanCreateItems());
    EXPECT_TRUE(tree.NewShortcut());
    SetNewShortcutWizard(previous);
    ASSERT_EQ(WizardRuns().size(), 1u);
    EXPECT_EQ(fs::path(Utf8(WizardRuns()[0])).parent_path(), Root() / "Trips");
    EXPECT_TRUE(fs::is_symlink(Favourites() / "Trips.lnk"));
}

class PrivateFolderPane : public PaneTreeFixture<CPrivateFolderTreeCtrl> {
protected:
    void SetUp() override
    {
        SetVolumeProvider(std::make_shared<TestVolumes>(Stick()));
        PaneTreeFixture::SetUp();
        m_previousPrompts = SetPrivateFolderPrompts(&PrivateFolderDialogPrompts());
    }
    void TearDown() override
    {
        SetPrivateFolderPrompts(m_previousPrompts);
        PaneTreeFixture::TearDown();
        SetVolumeProvider(nullptr);
    }
    fs::path Stick() { return m_dir.path() / "stick"; }
    DirEntryRefCountPtr RootEntry() { return m_data->GetPrivateFolderRoot(); }
    /// Makes a private folder with the password and leaves it locked.
    void CreateLocked(const QString& password)
    {
        ModalScript script;
        script.Then([&](QDialog* d) {
            Type(d, 12078, password);
            Type(d, 12079, password);
            Press(d, IDOK);
        });
        RootEntry()->CreatePrivateFolder();
        ASSERT_TRUE(RootEntry()->IsPrivateFolderUnlocked());
        RootEntry()->LockPrivateFolder();
        ASSERT_FALSE(RootEntry()->IsPrivateFolderUnlocked());
    }
    /// Makes a private folder with the password and opens it again by typing the password.
    void CreateUnlocked(const QString& password)
    {
        CreateLocked(password);
        ModalScript script;
        script.Then([&](QDialog* d) {
            Type(d, 12078, password);
            Press(d, IDOK);
        });
        RootEntry()->UnlockPrivateFolder();
        ASSERT_TRUE(RootEntry()->IsPrivateFolderUnlocked());
    }

    IPrivateFolderPrompts* m_previousPrompts = nullptr;
};

TEST_F(PrivateFolderPane, PasswordDialogsLimitTheLengthAndRefuseACaseOnlyMismatch)
{
    CScriptedPromptService prompts;
    CScopedPromptService scoped(&prompts);
    prompts.QueueAnswer(IDOK);
    prompts.QueueAnswer(IDOK);
    ModalScript script;
    int typedLength = 0;
    bool passwordHidden = false;
    script.Then([&](QDialog* d) {
        Type(d, 12078, QString(39, QLatin1Char('p')));
        typedLength = static_cast<int>(Edit(d, 12078)->text().size());
        passwordHidden = Edit(d, 12078)->echoMode() == QLineEdit::Password;
        Type(d, 12078, QStringLiteral("Secret"));
        Type(d, 12079, QStringLiteral("secret"));
        Press(d, IDOK);
        EXPECT_TRUE(d->isVisible());
        Type(d, 12078, QString());
        Press(d, IDOK);
        EXPECT_TRUE(d->isVisible());
        Type(d, 12078, QString(38, QLatin1Char('p')));
        Type(d, 12079, QString(38, QLatin1Char('p')));
        Press(d, IDOK);
    });
    CCreatePrivateFolderDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(typedLength, 38);
    EXPECT_TRUE(passwordHidden);
    const auto questions = prompts.Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, orquil::lang::LoadString(2997));
    EXPECT_EQ(questions[1].text, orquil::lang::LoadString(12239));
    std::string password = dialog.TakePassword();
    EXPECT_EQ(password, std::string(38, 'p'));
    // Handed over once: the dialog keeps no copy.
    EXPECT_TRUE(dialog.TakePassword().empty());

    // The create-new button answers an empty password with the flag set.
    script.Then([](QDialog* d) {
        Type(d, 12078, QStringLiteral("typed"));
        Press(d, CIncorrectPrivateFolderPasswordDlg::kCreateNewId);
    });
    CIncorrectPrivateFolderPasswordDlg incorrect;
    ASSERT_EQ(incorrect.DoModal(), IDOK);
    EXPECT_TRUE(incorrect.GetCreateNew());
    EXPECT_TRUE(incorrect.TakePassword().empty());
}

TEST_F(PrivateFolderPane, WrongPasswordsAskAgainEachTimeAndALockedFolderBrowsesNothing)
{
    if (!m_zip.Loaded())
        GTEST_SKIP() << "no zip plug-in in this build";
    ASSERT_FALSE(RootEntry().IsNull());
    CreateLocked(QStringLiteral("right"));
    CPrivateFolderTreeCtrl& tree = MakeTree();
    ASSERT_TRUE(PumpTree([&] { return tree.GetRootItem() != nullptr; }));

    // The menu follows the lock state.
    struct MenuCase {
        bool unlocked;
        std::set<int> present;
        std::set<int> absent;
    };
    const auto menuNow = [&] {
        std::unique_ptr<QMenu> menu = tree.BuildContextMenu();
        return menu ? MenuCommands(orquil::ui::GetSubMenu(menu.get(), 0)) : std::set<int>{};
    };
    {
        const std::set<int> locked = menuNow();
        EXPECT_TRUE(locked.count(21256) && locked.count(21258));
        EXPECT_FALSE(locked.count(21257));
    }

    CScriptedPromptService prompts;
    CScopedPromptService scoped(&prompts);
    prompts.QueueAnswer(IDYES);
    prompts.QueueAnswer(IDYES);
    prompts.QueueAnswer(IDNO);
    ModalScript script;
    for (const char* wrong : {"wrong1", "Right", "wrong3"})
        script.Then([wrong](QDialog* d) {
            Type(d, 12078, QString::fromLatin1(wrong));
            Press(d, IDOK);
        });
    m_frame.requests.clear();
    tree.SetSelectedItem(tree.GetRootItem(), FALSE);
    tree.BrowseFavourites(0);
    EXPECT_EQ(script.Shown(), 3);
    const auto questions = prompts.Questions();
    ASSERT_EQ(questions.size(), 3u);
    for (const auto& question : questions)
        EXPECT_EQ(question.text, orquil::lang::LoadString(17295));
    EXPECT_FALSE(RootEntry()->IsPrivateFolderUnlocked());
    ASSERT_EQ(m_frame.requests.size(), 1u);
    EXPECT_TRUE(m_frame.requests[0].paths.empty());

    // The right password opens it; the menu then offers close only.
    script.Then([](QDialog* d) {
        Type(d, 12078, QStringLiteral("right"));
        Press(d, IDOK);
    });
    EXPECT_TRUE(tree.EnsureUnlocked());
    const std::set<int> open = menuNow();
    EXPECT_TRUE(open.count(21257));
    EXPECT_FALSE(open.count(21256) || open.count(21258));
}

TEST_F(PrivateFolderPane, AMoveFromARemovableVolumeCopiesAndOneFromAFixedDiskMoves)
{
    if (!m_zip.Loaded())
        GTEST_SKIP() << "no zip plug-in in this build";
    fs::create_directories(Stick());
    {
        std::ofstream(Stick() / "card.jpg") << "from the card";
    }
    {
        std::ofstream(Root() / "disk.jpg") << "from the disk";
    }
    CreateLocked(QStringLiteral("pw"));
    CPrivateFolderTreeCtrl& tree = MakeTree();
    ASSERT_TRUE(PumpTree([&] { return tree.GetRootItem() != nullptr; }));
    const std::u16string card = (Stick() / "card.jpg").u16string();
    const std::u16string disk = (Root() / "disk.jpg").u16string();
    EXPECT_EQ(tree.EffectForSources({card}, DROPEFFECT_MOVE), DROPEFFECT_COPY);
    EXPECT_EQ(tree.EffectForSources({disk}, DROPEFFECT_MOVE), DROPEFFECT_MOVE);
    EXPECT_EQ(tree.EffectForSources({disk, card}, DROPEFFECT_MOVE), DROPEFFECT_COPY);
    // Empty space takes nothing.
    EXPECT_EQ(tree.DragOverPaths({disk}, 0, Below()), DROPEFFECT_NONE);
    EXPECT_FALSE(tree.DropPaths({disk}, DROPEFFECT_MOVE, Below()));

    ModalScript script;
    script.Then([](QDialog* d) {
        Type(d, 12078, QStringLiteral("pw"));
        Press(d, IDOK);
    });
    const POINT onRoot{LabelPoint(tree.GetRootItem()).x(), LabelPoint(tree.GetRootItem()).y()};
    // One item from the card makes the whole drop a copy.
    ASSERT_TRUE(tree.DropPaths({card, disk}, DROPEFFECT_MOVE, onRoot));
    EXPECT_TRUE(fs::exists(Stick() / "card.jpg")) << "the card keeps its file";
    EXPECT_TRUE(fs::exists(Root() / "disk.jpg")) << "copied with the card's file";
    // From the fixed disk alone the file moves in (the folder is open now: no question).
    {
        std::ofstream(Root() / "other.jpg") << "second";
    }
    ASSERT_TRUE(tree.DropPaths({(Root() / "other.jpg").u16string()}, DROPEFFECT_MOVE, onRoot));
    EXPECT_FALSE(fs::exists(Root() / "other.jpg"));
    EXPECT_EQ(script.Shown(), 1);
}

TEST_F(PrivateFolderPane, AStoredFolderDeletedFromTheTreeLeavesItsContainerAfterTheQuestion)
{
    if (!m_zip.Loaded())
        GTEST_SKIP() << "no zip plug-in in this build";
    Dirs({"trip"});
    {
        std::ofstream(Root() / "trip" / "x.jpg") << "x";
    }
    CreateUnlocked(QStringLiteral("pw"));
    ASSERT_EQ(RootEntry()->AddToPrivateFolder((Root() / "trip").u16string(), false), 0);
    CPrivateFolderTreeCtrl& tree = MakeTree();
    HTREEITEM trip = TopChild("trip");
    ASSERT_TRUE(trip) << ::testing::PrintToString(ItemNames(tree.GetRootItem()));
    const std::u16string stored = tree.GetItemEntry(trip)->GetPath(false);
    ASSERT_TRUE(RootEntry()->HoldsPrivateItem(stored));
    tree.Select(trip, TVGN_CARET);
    ASSERT_TRUE(tree.CanDeleteCurrent());
    EXPECT_FALSE(tree.CanRenameCurrent()) << "the containers' items are not renamed from the tree";

    CScriptedPromptService prompts;
    CScopedPromptService scoped(&prompts);
    prompts.QueueAnswer(IDNO);
    tree.DeleteCurrent();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(17125));
    EXPECT_EQ(RootEntry()->DeleteFromPrivateFolder(stored + u"/none.jpg"), -5);
    EXPECT_NE(Item(tree.GetRootItem(), "trip"), nullptr) << "No keeps it";

    prompts.QueueAnswer(IDYES);
    tree.DeleteCurrent();
    EXPECT_EQ(prompts.Questions().size(), 2u);
    EXPECT_TRUE(PumpTree([&] { return Item(tree.GetRootItem(), "trip") == nullptr; }, std::chrono::seconds(20)));
    // Gone from its container: nothing is left to restore.
    EXPECT_EQ(RootEntry()->RestoreFromPrivateFolder(stored, Root().u16string()), -5);
    EXPECT_FALSE(fs::exists(Root() / "trip" / "x.jpg"));
}

// A drop onto the private folder's root is checked against the items it holds, and neither its
// root nor the off-line media root is ever dropped into a folder.
TEST_F(PrivateFolderPane, ItsOwnItemsAndTheSpecialRootsAreNotDroppedAgain)
{
    if (!m_zip.Loaded())
        GTEST_SKIP() << "no zip plug-in in this build";
    {
        std::ofstream(Root() / "kept.jpg") << "kept";
        std::ofstream(Root() / "new.jpg") << "new";
    }
    CreateUnlocked(QStringLiteral("pw"));
    ASSERT_EQ(RootEntry()->AddToPrivateFolder((Root() / "kept.jpg").u16string(), false), 0);

    constexpr DROPEFFECT all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const DropTargetFacts privateRoot = DropTargetFactsOf(RootEntry());
    ASSERT_EQ(privateRoot.checkedFolders.size(), 1u);
    const std::u16string stored = privateRoot.checkedFolders[0];
    EXPECT_TRUE(RootEntry()->HoldsPrivateItem(stored));
    const DropTargetFacts folder = DropTargetFactsOf(Entry(Root()));
    const std::u16string fresh = (Root() / "new.jpg").u16string();
    const std::u16string offline = m_data->GetOfflineMediaRoot()->GetPath(false);
    const std::u16string privatePath = RootEntry()->GetPath(false);
    struct Case {
        const char* what;
        const DropTargetFacts& target;
        std::u16string path;
        bool allowed;
    } cases[] = {
        {"an item already in the private folder", privateRoot, stored, false},
        {"a file from a folder goes in", privateRoot, fresh, true},
        {"the private folder's root into a folder", folder, privatePath, false},
        {"the off-line media root into a folder", folder, offline, false},
        {"its case does not matter", folder, orquil::text::ToUpper(offline), false},
        {"an ordinary file into a folder", folder, (Root() / "other" / "x.jpg").u16string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropMediaFacts media;
        media.paths = {c.path};
        EXPECT_EQ(GetAllowedDropEffects(c.target, media, all) != DROPEFFECT_NONE, c.allowed);
    }
}

TEST_F(PrivateFolderPane, DeletingTheRootAsksFirstAndYesDeletesTheWholePrivateFolder)
{
    if (!m_zip.Loaded())
        GTEST_SKIP() << "no zip plug-in in this build";
    {
        std::ofstream(Root() / "secret.jpg") << "secret";
    }
    CreateLocked(QStringLiteral("pw"));
    CPrivateFolderTreeCtrl& tree = MakeTree();
    ASSERT_TRUE(PumpTree([&] { return tree.GetRootItem() != nullptr; }));
    int closed = 0;
    CPrivateFolderTreeCtrl::SetPrivateFolderCloser([&] { ++closed; });
    tree.Select(tree.GetRootItem(), TVGN_CARET);
    // Locked: nothing is deleted or pasted.
    CDirRefTable source;
    source.Add(Entry(Root() / "secret.jpg"));
    ASSERT_TRUE(PutEntriesOnClipboard(nullptr, source, false, false));
    EXPECT_FALSE(tree.CanDeleteCurrent());
    EXPECT_FALSE(tree.CanPasteIntoCurrent());
    tree.DeleteCurrent();

    ModalScript script;
    script.Then([](QDialog* d) {
        Type(d, 12078, QStringLiteral("pw"));
        Press(d, IDOK);
    });
    ASSERT_TRUE(tree.EnsureUnlocked());
    ASSERT_EQ(RootEntry()->AddToPrivateFolder((Root() / "secret.jpg").u16string(), false), 0);
    // The storage folders: those that hold a password's proof.
    const auto storages = [] {
        std::set<fs::path> found;
        std::error_code error;
        const fs::path data = orquil::store::DataFolder() / "ZEL Systems" / "data";
        for (fs::recursive_directory_iterator it(data, error), end; !error && it != end; it.increment(error))
            if (it->path().filename() == "Restore.zip")
                found.insert(it->path().parent_path());
        return found;
    };
    const std::set<fs::path> before = storages();
    ASSERT_FALSE(before.empty());
    tree.Select(tree.GetRootItem(), TVGN_CARET);
    ASSERT_TRUE(tree.CanDeleteCurrent());

    CScriptedPromptService prompts;
    CScopedPromptService scoped(&prompts);
    // No changes nothing.
    prompts.QueueAnswer(IDNO);
    tree.DeleteCurrent();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(2018));
    EXPECT_EQ(storages(), before);
    EXPECT_TRUE(RootEntry()->IsPrivateFolderUnlocked());
    EXPECT_EQ(closed, 0);
    // Yes deletes it all and closes it in every frame.
    prompts.QueueAnswer(IDYES);
    tree.DeleteCurrent();
    EXPECT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(storages().size() + 1, before.size());
    EXPECT_FALSE(RootEntry()->IsPrivateFolderUnlocked());
    EXPECT_EQ(closed, 1);
    CPrivateFolderTreeCtrl::SetPrivateFolderCloser({});
    QApplication::clipboard()->clear();
}

} // namespace
} // namespace orquil::test
