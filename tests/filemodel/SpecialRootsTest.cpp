// The tree's special roots: built once by Init in their slots, each of its kind below the parent
// the tree gives it; the top of the tree lists the Desktop, favourites, "Offline Media" and the
// private folder; online paths resolve below the online root, every entry of the online kind.

#include "FakeFolderServices.h"
#include "filemodel/folders/COfflineFolders.h"
#include "filemodel/folders/SpecialShellFolders.h"
#include "filemodel/roots/CRootDataManager.h"
#include "platform/base/SpecialFolders.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Builds the folder tree's special roots in a controlled home directory and checks their kinds,
// parents, listings and path lookups. The fixture prepares the user's folders, fills the shell
// slots and replaces the volume provider before a manager is made; each test then calls Init
// itself, because the roots are null until then. Tests reach the tree by asking the roots manager
// for an entry, then for that entry's folder object, then for its listing. The last test swaps in
// a manager whose catalogue knows two discs, so that offline media can be listed with no drive.
class SpecialRootsTest : public ::testing::Test {
protected:
    // m_previous is read in the initialiser list, before the body replaces the provider; reading
    // it later would save the test's own provider. The variables need m_dir, so it stays declared
    // first.
    SpecialRootsTest()
        : m_home("HOME", m_dir.path().string()), m_config("XDG_CONFIG_HOME", (m_dir.path() / ".config").string()),
          m_previous(GetVolumeProvider())
    {
        fs::create_directories(m_dir.path() / ".config");
        WriteFile(m_dir.path() / ".config" / "user-dirs.dirs",
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                  "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
        for (const char* name : {"Schreibtisch", "Dokumente", "Bilder"})
            fs::create_directory(m_dir.path() / name);
        // Has to follow the directories above, since the slots are filled from what exists at this
        // moment.
        InitShellSpecialFolders();
        VolumeInfo system;
        system.root = u"/";
        // A single volume at "/" keeps the results independent of the drives on the machine
        // running the test.
        SetVolumeProvider(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{system}));
    }
    // The manager goes first, while the volume provider it worked with is still installed; after
    // that the previous provider returns.
    ~SpecialRootsTest() override
    {
        m_manager.reset();
        SetVolumeProvider(m_previous);
        InitShellSpecialFolders();
    }
    // This is in SetUp and not the constructor because ASSERT_TRUE returns from the function,
    // which a constructor does not allow. Init is left to the tests, as some check the state
    // before it or prepare more first.
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_manager = std::make_unique<CRootDataManager>();
    }
    CRootManager& Roots() { return m_manager->Roots(); }
    std::u16string Path(const char* name) const { return U16(m_dir.path() / name); }

    ScopedTempDir m_dir;
    ScopedEnv m_home;
    ScopedEnv m_config;
    std::shared_ptr<VolumeProvider> m_previous;
    std::unique_ptr<CRootDataManager> m_manager;
};

TEST_F(SpecialRootsTest, InitBuildsEachRootOnceBelowItsParent)
{
    // Before Init the getters give null entries, so callers have to expect that.
    EXPECT_TRUE(Roots().GetRootEntry().IsNull());
    EXPECT_TRUE(Roots().GetDesktopRoot().IsNull());
    Roots().Init();

    const DirEntryRefCountPtr top = Roots().GetRootEntry();
    const DirEntryRefCountPtr desktop = Roots().GetDesktopRoot();
    const DirEntryRefCountPtr profile = Roots().GetProfileRoot();
    ASSERT_FALSE(top.IsNull());
    ASSERT_FALSE(desktop.IsNull());
    ASSERT_FALSE(profile.IsNull());
    const std::u16string favorites =
        U16(orquil::SpecialFolderPath(orquil::SpecialFolder::AppData) / "Favorites");
    struct Case {
        const char* what;
        DirEntryRefCountPtr entry;
        std::int32_t kind;
        std::u16string path;
        DirEntryRefCountPtr parent;
    };
    // The parents form a chain: top, then desktop, then profile, then documents and pictures. Top
    // and online have none, and for them the comparison below is between two null entries.
    const Case cases[] = {
        {"top", top, kEntryTopRoot, kTopRootText, {}},
        {"online", Roots().GetOnlineRoot(), kEntryOnline, kOnlineRootText, {}},
        {"favourites", Roots().GetFavoritesRoot(), kEntryFavorites, favorites, top},
        {"offline media", Roots().GetOfflineMediaRoot(), kEntryOfflineMedia, kOfflineMediaText, top},
        {"private folder", Roots().GetPrivateFolderRoot(), kEntryPrivateRoot, u"Private Folder", top},
        {"desktop", desktop, kEntryDesktop, Path("Schreibtisch"), top},
        {"profile", profile, kEntryProfile, U16(m_dir.path()), desktop},
        {"documents", Roots().GetDocumentsRoot(), kEntryDocuments, Path("Dokumente"), profile},
        {"pictures", Roots().GetPicturesRoot(), kEntryPictures, Path("Bilder"), profile},
        {"computer", Roots().GetComputerRoot(), kEntryComputer, {}, desktop},
        {"network", Roots().GetNetworkRoot(), kEntryNetwork, {}, desktop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.entry.IsNull());
        EXPECT_EQ(c.entry->GetKind(), c.kind);
        // Computer and network have an empty path in the table, which means that their path is not
        // compared.
        if (!c.path.empty()) {
            EXPECT_EQ(c.entry->GetPath(), c.path);
        }
        EXPECT_TRUE(c.entry->GetParent() == c.parent);
    }
    // The fixture creates no favourites directory, yet after Init it has to be there for the root
    // to list.
    EXPECT_TRUE(fs::is_directory(fs::path(orquil::text::Utf16ToUtf8(favorites))));
    EXPECT_TRUE(Roots().GetFavoritesRoot()->IsRootKind6());
    EXPECT_TRUE(profile->IsRootKind9());
    EXPECT_TRUE(Roots().GetPicturesRoot()->IsRootKind10());
    EXPECT_TRUE(desktop->IsRootKind1());
    EXPECT_EQ(desktop->GetNamespaceFlag(), 1);
    EXPECT_EQ(profile->GetNamespaceFlag(), 0);
    // No libraries here.
    EXPECT_TRUE(Roots().GetLibrariesRoot().IsNull());

    // A second Init changes nothing.
    Roots().Init();
    // The same entries must come back, not equal new ones, because code that kept an entry
    // compares it by identity.
    EXPECT_TRUE(Roots().GetRootEntry() == top);
    EXPECT_TRUE(Roots().GetDesktopRoot() == desktop);

    // The Desktop reached through its own folder is another entry of the same location.
    const DirEntryRefCountPtr plain = Roots().GetDirEntryFromPath(Path("Schreibtisch"));
    ASSERT_FALSE(plain.IsNull());
    // Two entries can stand for one location: they differ in identity and kind but share the
    // asset. To ask whether two entries mean the same place, compare the assets, not the entries.
    EXPECT_FALSE(plain == desktop);
    EXPECT_EQ(plain->GetKind(), kEntryOrdinary);
    EXPECT_EQ(plain->GetAsset(), desktop->GetAsset());
}

TEST_F(SpecialRootsTest, TheTopOfTheTreeListsItsFourChildren)
{
    Roots().Init();
    const DirEntryRefCountPtr top = Roots().GetRootEntry();
    ASSERT_FALSE(top.IsNull());
    VirtualFolderPtr folder = Roots().GetFolder(kTopRootText, {}, kEntryTopRoot);
    ASSERT_TRUE(folder);
    // Asking twice gives the same folder object, so whatever it keeps is shared by its callers.
    EXPECT_TRUE(folder == Roots().GetFolder(kTopRootText, {}, kEntryTopRoot));
    auto* root = dynamic_cast<CRootFolder*>(folder.get());
    ASSERT_NE(root, nullptr);
    CDirRefTable table;
    ASSERT_TRUE(root->ListContents(top, table, {}, nullptr));
    // The positions matter as well as the count: the Desktop comes first, then favourites, offline
    // media and the private folder.
    ASSERT_EQ(table.GetCount(), 4);
    EXPECT_TRUE(table.GetAt(0) == Roots().GetDesktopRoot());
    EXPECT_TRUE(table.GetAt(1) == Roots().GetFavoritesRoot());
    EXPECT_TRUE(table.GetAt(2) == Roots().GetOfflineMediaRoot());
    EXPECT_TRUE(table.GetAt(3) == Roots().GetPrivateFolderRoot());
}

// The Desktop at the top of the tree holds the computer, the home folder and the network before
// its own folders; without a desktop directory it is still there and still holds them, so the
// folder trees never come up with Offline Media alone.
TEST_F(SpecialRootsTest, TheDesktopHoldsComputerHomeAndNetwork)
{
    fs::create_directory(m_dir.path() / "Schreibtisch" / "Ablage");
    struct Case {
        const char* what;
        bool desktopDirectory;
        std::vector<std::u16string> names;
    };
    // The order of the cases matters. The second one deletes the desktop directory that the first
    // still needs, and nothing brings it back.
    const Case cases[] = {
        {"with a desktop directory", true, {u"Computer", m_dir.path().filename().u16string(), u"Network", u"Ablage"}},
        {"without one", false, {u"Computer", m_dir.path().filename().u16string(), u"Network"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.desktopDirectory) {
            fs::remove_all(m_dir.path() / "Schreibtisch");
            // Filling the slots again makes the Desktop slot empty; without this call it would
            // still hold the deleted path.
            InitShellSpecialFolders();
        }
        // A new manager is needed for each case, because a second Init on the old one changes
        // nothing.
        m_manager = std::make_unique<CRootDataManager>();
        Roots().Init();
        const DirEntryRefCountPtr desktop = Roots().GetDesktopRoot();
        // The root is there in both cases, even when its directory is not.
        ASSERT_FALSE(desktop.IsNull());
        EXPECT_EQ(desktop->GetKind(), kEntryDesktop);
        EXPECT_TRUE(desktop->GetParent() == Roots().GetRootEntry());
        EXPECT_TRUE(Roots().GetComputerRoot()->GetParent() == desktop);
        EXPECT_TRUE(Roots().GetNetworkRoot()->GetParent() == desktop);

        CDirRefTable top;
        auto* topFolder = dynamic_cast<CVirtualFolder*>(Roots().GetFolder(kTopRootText, {}, kEntryTopRoot).get());
        ASSERT_NE(topFolder, nullptr);
        ASSERT_TRUE(topFolder->ListContents(Roots().GetRootEntry(), top, {}, nullptr));
        ASSERT_GT(top.GetCount(), 0);
        EXPECT_TRUE(top.GetAt(0) == desktop);

        // The shared pointer is kept in held because folder below is a plain pointer into the same
        // object.
        VirtualFolderPtr held = Roots().GetFolder(desktop->GetAsset()->GetSourcePath(),
                                                  desktop->GetAsset()->GetStoredPath(), kEntryDesktop);
        auto* folder = dynamic_cast<CVirtualFolder*>(held.get());
        ASSERT_NE(folder, nullptr);
        CDirRefTable listed;
        ASSERT_TRUE(folder->ListContents(desktop, listed, {}, nullptr));
        std::vector<std::u16string> names;
        // Computer and network are recognised by kind and given fixed words, so the expected list
        // does not rest on what GetName returns for them. Other entries, such as Ablage, go in
        // under their own names.
        for (const DirEntryRefCountPtr& entry : listed)
            names.push_back(entry->GetKind() == kEntryComputer  ? u"Computer"
                            : entry->GetKind() == kEntryNetwork ? u"Network"
                                                                : entry->GetName(false));
        EXPECT_EQ(names, c.names);
        // Still true without a desktop directory, since the three fixed children count as
        // subfolders.
        EXPECT_TRUE(folder->HasSubfolders(desktop, false, false, false));
    }
}

// The program reads the user's folders nowhere else: the roots read them before they are made,
// and give the computer and the network their names.
TEST_F(SpecialRootsTest, InitReadsTheUsersFoldersWhenNothingDidBefore)
{
    // The fixture's constructor has already filled the slots. Forgetting them makes Init do the
    // reading itself; without this line the test would pass on the earlier result.
    ForgetShellSpecialFolders();
    Roots().Init();
    ASSERT_FALSE(Roots().GetDesktopRoot().IsNull());
    EXPECT_EQ(Roots().GetDesktopRoot()->GetPath(), Path("Schreibtisch"));
    ASSERT_FALSE(Roots().GetProfileRoot().IsNull());
    EXPECT_EQ(Roots().GetProfileRoot()->GetPath(), U16(m_dir.path()));
    ASSERT_FALSE(Roots().GetPicturesRoot().IsNull());
    // These names belong to the shell slots, so they also show that the slots were read before the
    // two roots were made.
    EXPECT_EQ(Roots().GetComputerRoot()->GetDisplayNameCached(), u"Computer");
    EXPECT_EQ(Roots().GetNetworkRoot()->GetDisplayNameCached(), u"Network");
}

// The roots that stand for no folder of their own exist while the program runs: a folder tree's
// refresh, which drops the rows of folders that went, keeps them and the branches open below them.
TEST_F(SpecialRootsTest, TheRootsOfNoFolderOfTheirOwnExist)
{
    Roots().Init();
    const std::pair<const char*, DirEntryRefCountPtr> roots[] = {
        {"top", Roots().GetRootEntry()},
        {"desktop", Roots().GetDesktopRoot()},
        {"computer", Roots().GetComputerRoot()},
        {"network", Roots().GetNetworkRoot()},
        {"offline media", Roots().GetOfflineMediaRoot()},
    };
    for (const auto& [what, root] : roots) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(root.IsNull());
        // Both values of the argument are asked, since these roots have to exist whichever way a
        // caller puts the question.
        EXPECT_TRUE(root->Exists(true));
        EXPECT_TRUE(root->Exists(false));
    }
}

TEST_F(SpecialRootsTest, TypedNamesOfTheWellKnownFoldersAndThePrivateFolderResolve)
{
    Roots().Init();
    // Made after Init on purpose: typed names are resolved against the disk when asked, not
    // against what was there when the roots were built.
    fs::create_directories(m_dir.path() / "Bilder" / "Urlaub");
    WriteFile(m_dir.path() / "Bilder" / "Urlaub" / "a.jpg", "a");
    const DirEntryRefCountPtr privateRoot = Roots().GetPrivateFolderRoot();
    ASSERT_FALSE(privateRoot.IsNull());
    // Taken from the entry and not written out, so the test does not depend on how the folder is
    // named.
    const std::u16string privateName = privateRoot->GetDisplayNameCached();
    ASSERT_FALSE(privateName.empty());
    struct Case {
        const char* what;
        std::u16string typed;
        std::u16string path; // empty: nothing resolves
    };
    // The first part of the typed text is matched with a well-known folder and the rest is
    // followed below it: "bilder/Urlaub" finds the Pictures folder Bilder whatever the case, then
    // its subfolder Urlaub. A trailing slash adds nothing, so "Dokumente/" is Documents itself.
    const Case cases[] = {
        {"a well-known folder by its name", u"Bilder", Path("Bilder")},
        {"its letter case does not matter", u"bilder/Urlaub", Path("Bilder") + u"/Urlaub"},
        {"a file below it", u"Bilder/Urlaub/a.jpg", Path("Bilder") + u"/Urlaub/a.jpg"},
        {"a trailing slash", u"Dokumente/", Path("Dokumente")},
        {"nothing there below it", u"Bilder/none.jpg", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DirEntryRefCountPtr entry = Roots().GetDirEntryFromPath(c.typed);
        if (c.path.empty()) {
            EXPECT_TRUE(entry.IsNull());
            // Leaves before the checks below, which go through the entry and need one that is not
            // null.
            continue;
        }
        ASSERT_FALSE(entry.IsNull());
        EXPECT_EQ(entry->GetPath(), c.path);
        // A typed name must not lead to a second entry for a folder that its full path already
        // reaches.
        EXPECT_TRUE(entry == Roots().GetDirEntryFromPath(c.path)) << "the same entry as by its real path";
    }
    // The private folder's name gives the private folder, whatever follows it.
    EXPECT_TRUE(Roots().GetDirEntryFromPath(privateName) == privateRoot);
    // The rest is ignored here even though no such item exists, unlike a well-known folder, where
    // "Bilder/none.jpg" gives nothing.
    EXPECT_TRUE(Roots().GetDirEntryFromPath(privateName + u"/anything") == privateRoot);
}

TEST_F(SpecialRootsTest, OnlinePathsResolveBelowTheOnlineRoot)
{
    const std::u16string root(kOnlineRootText);
    EXPECT_TRUE(Roots().GetDirEntryFromPath(root + u"/album/a.jpg").IsNull()); // no online root before Init
    Roots().Init();
    const DirEntryRefCountPtr online = Roots().GetOnlineRoot();

    // No album exists on the disk: online entries are made from the text of the path alone, and
    // the missing parents are made with them.
    const DirEntryRefCountPtr picture = Roots().GetDirEntryFromPath(root + u"/album/a.jpg");
    ASSERT_FALSE(picture.IsNull());
    EXPECT_EQ(picture->GetKind(), kEntryOnline);
    EXPECT_EQ(picture->GetPath(), root + u"/album/a.jpg");
    const DirEntryRefCountPtr album = picture->GetParent();
    ASSERT_FALSE(album.IsNull());
    EXPECT_EQ(album->GetKind(), kEntryOnline);
    // The chain runs from a.jpg to album to the online root, which has no parent of its own.
    EXPECT_TRUE(album->GetParent() == online);
    // The folder spelled with a trailing slash gives the entry that the picture already has as its
    // parent, not a second one.
    EXPECT_TRUE(Roots().GetOnlineDirEntry(root + u"/album/", {}, true) == album);
    EXPECT_TRUE(Roots().GetDirEntryFromPath(root + u"/album/a.jpg") == picture);
    EXPECT_TRUE(Roots().GetDirEntryFromPath(root) == online);

    const std::u16string head = root + u"/";
    struct Case {
        const char* what;
        std::u16string path;
        bool resolves;
    };
    // The filler brings the first path to exactly kMaxOnlinePath characters, as head.size() plus
    // the remainder, and the second to one more, so the limit itself is still allowed. In the
    // third the root text is followed by "x", not a slash, so a matching beginning is not enough.
    // The fourth has one leading slash.
    const Case cases[] = {
        {"longest", head + std::u16string(kMaxOnlinePath - head.size(), u'n'), true},
        {"one too long", head + std::u16string(kMaxOnlinePath + 1 - head.size(), u'n'), false},
        {"another name", root + u"x/a.jpg", false},
        {"no prefix", u"/orquil-online-root/a.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DirEntryRefCountPtr entry = Roots().GetOnlineDirEntry(c.path, {}, false);
        EXPECT_EQ(!entry.IsNull(), c.resolves);
        if (!entry.IsNull()) {
            EXPECT_EQ(entry->GetKind(), kEntryOnline);
        }
    }
}

/// Two catalogued discs as the open catalogue keeps them: Holiday with a DCIM folder, Work with
/// nothing catalogued yet.
class TwoDiscCatalogue final : public IFolderRootCatalog, public IVaultrineCatalog {
public:
    // This lookup and the four functions after it answer false, meaning no such record or nothing
    // written; the discs are served by the functions further down.
    bool GetFolderRootRec(std::int64_t, FolderRootRecord&) override { return false; }
    bool GetFolderRootByDBPath(const std::u16string&, FolderRootRecord&) override { return false; }
    bool GetVaultrineRootByName(const std::u16string&, FolderRootRecord&) override { return false; }
    bool AddFolderRoot(FolderRootRecord&) override { return false; }
    bool EditFolderRoot(const FolderRootRecord&) override { return false; }

    bool GetVaultrineRoots(std::vector<VaultrineRoot>& roots) override
    {
        // Assigning replaces whatever the caller's vector held. The first number of each root is
        // the id from which GetFolderID works out its folder ids.
        roots = {{11, u"Holiday", u"00AB-12CD", u"HOLIDAY"}, {12, u"Work", u"0000-0001", u"WORK"}};
        return true;
    }
    bool GetFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId) override
    {
        // The top folder of a disc gets ten times its root id: 11 gives 110 and 12 gives 120.
        // Another location gives 0 with a result of true, so the question was answered but no such
        // folder is catalogued.
        folderId = location == u"/" ? rootId * 10 : 0;
        return true;
    }
    bool GetChildFolders(std::int64_t folderId, std::vector<std::u16string>& names) override
    {
        // Cleared first so that names from an earlier call do not show up under this folder. Only
        // 110, the top of Holiday, gets a child; Work's 120 succeeds with an empty list.
        names.clear();
        if (folderId == 110)
            names.push_back(u"DCIM");
        return true;
    }
    bool GetFolderAssets(std::int64_t, std::vector<VaultrineAsset>& assets) override
    {
        // No files are catalogued on either disc, so what a disc lists can come only from its
        // child folders.
        assets.clear();
        return true;
    }
};

class DiscCatalogueDataManager final : public CRootDataManager {
public:
    // The catalogue is a member of the manager, so the pointer handed out stays valid for as long
    // as the manager lives.
    IFolderRootCatalog* GetFolderRootCatalog() override { return &m_catalogue; }

private:
    TwoDiscCatalogue m_catalogue;
};

/// The folder object the roots manager gives an entry, as the trees and lists ask for it.
std::shared_ptr<CVirtualFolder> FolderOf(CRootManager& roots, const DirEntryRefCountPtr& entry)
{
    // A folder object is found by both of the asset's paths together with the entry's kind. The
    // cast gives null when there is no folder object or it is of another class, so callers test
    // the result.
    const AssetPtr& asset = entry->GetAsset();
    return std::dynamic_pointer_cast<CVirtualFolder>(
        roots.GetFolder(asset->GetSourcePath(), asset->GetStoredPath(), entry->GetKind()));
}

std::vector<std::u16string> ListedPaths(CRootManager& roots, const DirEntryRefCountPtr& folder)
{
    std::vector<std::u16string> paths;
    auto object = FolderOf(roots, folder);
    CDirRefTable table;
    // An empty result can mean no folder object, a failed listing or an empty folder. Where the
    // difference matters, the test checks HasFolderObject or calls ListContents itself.
    if (!object || !object->ListContents(folder, table, {}, nullptr))
        return paths;
    for (const DirEntryRefCountPtr& entry : table)
        paths.push_back(entry->GetPath(false));
    return paths;
}

// "Offline Media" lists one entry per disc the catalogue keeps, and each disc lists what was
// catalogued of it, all with no disc in a drive.
TEST_F(SpecialRootsTest, OfflineMediaListsTheCataloguedDiscsAndEachDiscItsFolders)
{
    // Replaces the fixture's manager before Init, so that the roots are built on the one with the
    // two discs.
    m_manager = std::make_unique<DiscCatalogueDataManager>();
    Roots().Init();
    const DirEntryRefCountPtr offline = Roots().GetOfflineMediaRoot();
    ASSERT_FALSE(offline.IsNull());
    ASSERT_TRUE(offline->HasFolderObject());
    EXPECT_EQ(offline->GetFolderKind(), kFolderOffline);
    // The expected paths are built from the entry's own path, so the test does not repeat the text
    // of the node.
    const std::u16string node = offline->GetPath(false);
    EXPECT_EQ(ListedPaths(Roots(), offline), (std::vector<std::u16string>{node + u"/Holiday", node + u"/Work"}));

    CDirRefTable discs;
    auto object = FolderOf(Roots(), offline);
    // Lists once more to get the entries themselves, which the checks on a single disc need;
    // ListedPaths gives just their paths.
    ASSERT_TRUE(object && object->ListContents(offline, discs, {}, nullptr));
    ASSERT_EQ(discs.GetCount(), 2);
    const DirEntryRefCountPtr holiday = discs.GetAt(0);
    ASSERT_TRUE(holiday->HasFolderObject());
    EXPECT_EQ(holiday->GetFolderKind(), kFolderOfflineDisc);
    // Holiday is root 11, its top folder is 110, and that has the one child DCIM. Work is root 12
    // with folder 120, which has none, so its list is empty.
    EXPECT_EQ(ListedPaths(Roots(), holiday), (std::vector<std::u16string>{node + u"/Holiday/DCIM"}));
    EXPECT_TRUE(ListedPaths(Roots(), discs.GetAt(1)).empty());

    // What a search over the disc asks: its entry again from its path, and its catalogue row.
    const DirEntryRefCountPtr again = m_manager->GetDirEntryFromPathString(node + u"/Holiday", {});
    ASSERT_FALSE(again.IsNull());
    std::int64_t folderId = 0;
    EXPECT_TRUE(again->EnsureFolderCatalogID(folderId, false));
    EXPECT_EQ(folderId, 110);
    // folderId still holds 110 from the check above, so 120 afterwards shows that this call wrote
    // its own answer.
    EXPECT_TRUE(discs.GetAt(1)->EnsureFolderCatalogID(folderId, true));
    EXPECT_EQ(folderId, 120);
}

} // namespace
} // namespace orquil::test
