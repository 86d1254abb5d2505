// The browse state a family carries across a mode switch: what the capture keeps, what the viewer's
// last entry changes, and what the restore applies, over a browser that records what it is given.
#include "FrameTestEntries.h"

#include "manage/ModeHandOverState.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using orquil::browser::ModeHandOverState;
using orquil::test::NameOf;

namespace {

/// An entry below a parent, named for the comparisons; kind 8 folders are private ones.
class NamedEntry final : public CDirEntry {
public:
    NamedEntry(const std::u16string& path, const DirEntryRefCountPtr& parent, FolderKind kind)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, parent, nullptr, nullptr),
          m_kind(kind)
    {
    }
    // The kind comes from the constructor, so a test can build private folders without any real
    // ones on disk.
    FolderKind GetFolderKind() override { return m_kind; }

private:
    FolderKind m_kind;
};

// Builds the path from the parent's, so Make("a.jpg", photos) gets "/photos/a.jpg" and an entry
// without a parent starts at "/". The name is also registered under the entry's unique ID, which
// is how recorded IDs turn back into readable text. Characters are widened one by one, so names
// have to be plain ASCII.
DirEntryRefCountPtr Make(const std::string& name, const DirEntryRefCountPtr& parent = {}, FolderKind kind = kFolderNone)
{
    const std::u16string base = parent.IsNull() ? u"" : parent->GetPath();
    DirEntryRefCountPtr entry(new NamedEntry(base + u"/" + std::u16string(name.begin(), name.end()), parent, kind));
    orquil::test::FrameEntryNames()[entry->GetUniqueID()] = name;
    return entry;
}

/// A browser that hands out fixed parts and records what the restore gives back.
class RecordingBrowser final : public orquil::browser::IBrowseStateHost {
public:
    // What it holds when captured.
    std::set<std::int32_t> listRows;
    // IDs and not entries, because the captured selection is keyed by ID.
    std::vector<std::int32_t> selected;
    // -1 belongs to no named entry, so a test that leaves it alone has no focus to hand over.
    std::int32_t focused = -1;
    // While this is empty CaptureScope reports failure, so a test that wants a captured scope has
    // to add a folder first.
    CDirRefTable scope;
    bool hosted = false;
    bool hasCalendar = true;
    DirEntryRefCountPtr privateRoot;

    // What it was given.
    std::vector<std::string> applied;
    // Read with operator[] by the tests, so a tree that was not applied reads as "". A tree
    // applied with a null folder is recorded as "" too; the two cases look alike here.
    std::map<int, std::string> treeFolders;
    std::map<int, int> treeModes;
    std::string selection;
    std::string focus;
    bool keptMemory = false;
    std::string browsed;
    int historyRestores = 0;
    int pendingCleared = 0;

    // Gives a state for the folder tree alone. Other keys, the private folder tree among them,
    // answer null, so whatever the restore applies to those trees cannot come from the capture.
    std::shared_ptr<orquil::browser::TreeState> CaptureTreeState(int key) override
    {
        if (key != orquil::browser::kFolderTreeState)
            return nullptr;
        auto state = std::make_shared<orquil::browser::TreeState>();
        state->paneData = std::string("expanded");
        return state;
    }
    void ApplyTreeState(int key, const orquil::browser::TreeState& state) override
    {
        applied.push_back("tree" + std::to_string(key));
        treeFolders[key] = state.selectFolder.IsNull() ? "" : NameOf(state.selectFolder);
        treeModes[key] = state.applyMode;
    }
    // Marks the state valid even when nothing is selected, so an empty selection is still a
    // captured one.
    void CaptureListSelection(orquil::browser::ListSelectionState& state) override
    {
        for (std::int32_t id : selected)
            state.selection.ids[id] = id;
        state.selection.focus = focused;
        state.selection.valid = true;
    }
    // Flattens the selection into comma-separated names in the order the ids container yields
    // them, which the expected "a.jpg,b.jpg" relies on. A focus ID without a registered name is
    // recorded as "-".
    void ApplyListSelection(const orquil::browser::ListSelectionState& state, bool keepMemory) override
    {
        applied.push_back("list");
        selection.clear();
        for (const auto& [id, value] : state.selection.ids) {
            (void)value;
            selection += (selection.empty() ? "" : ",") + orquil::test::FrameEntryNames()[id];
        }
        const auto name = orquil::test::FrameEntryNames().find(state.selection.focus);
        focus = name == orquil::test::FrameEntryNames().end() ? "-" : name->second;
        keptMemory = keepMemory;
    }
    // Decides which way the restore goes: an entry with a row here can be selected in place, while
    // one without a row makes the browser follow it to its folder.
    bool ListShows(const DirEntryRefCountPtr& entry) override { return listRows.count(entry->GetUniqueID()) != 0; }
    // The return value and the valid flag say the same thing, so the caller may go by either.
    bool CaptureScope(orquil::browser::ScopeState& state) override
    {
        state.folders = scope;
        state.mode = 1;
        state.valid = scope.GetCount() > 0;
        return state.valid;
    }
    void ApplyScope(const orquil::browser::ScopeState& state) override
    {
        applied.push_back("scope:" + orquil::test::NamesOf(state.folders));
    }
    bool CaptureScopeControl(orquil::browser::ScopeControlState& state) override
    {
        state.text = u"scope text";
        return true;
    }
    void ApplyScopeControl(const orquil::browser::ScopeControlState&) override { applied.push_back("scope control"); }
    bool CaptureCategoryTree(std::any& state) override
    {
        state = 1;
        return true;
    }
    void ApplyCategoryTree(const std::any&) override { applied.push_back("categories"); }
    bool CaptureCalendar(std::any& state) override
    {
        if (!hasCalendar)
            return false;
        state = 2;
        return true;
    }
    void ApplyCalendar(const std::any&) override { applied.push_back("calendar"); }
    // The shared_ptr<void> still deletes its int correctly, since make_shared fixed the deleter
    // before the conversion.
    std::shared_ptr<void> CaptureSearchPane() override { return std::make_shared<int>(3); }
    void ApplySearchPane(const std::shared_ptr<void>&) override { applied.push_back("search"); }
    bool CaptureImageBasket(orquil::browser::ImageBasketState&) override { return true; }
    void ApplyImageBasket(const orquil::browser::ImageBasketState&) override { applied.push_back("basket"); }
    void ClearPendingSelection() override { ++pendingCleared; }
    bool IsHostedView() override { return hosted; }
    void BrowseFolderEntry(const DirEntryRefCountPtr& folder) override { browsed = NameOf(folder); }
    void InvokeEmptyHistory() override { ++historyRestores; }
    int GetFolderKind(const DirEntryRefCountPtr& folder) override { return folder->GetFolderKind(); }
    // Goes by the direct parent: with "private" as root, "vault" right below it maps to the root.
    // A folder elsewhere, or a browser without a private root, gets the folder back unchanged.
    DirEntryRefCountPtr MapPrivateFolderEntry(const DirEntryRefCountPtr& folder) override
    {
        return !privateRoot.IsNull() && folder->GetParent() == privateRoot ? privateRoot : folder;
    }
};

/// One round: the browser hands over, the viewer reports, the browser comes back.
struct Round {
    ModeHandOverState state;
    RecordingBrowser browser;

    void Leave(bool returnFlag) { state.HandOverFrom(browser, returnFlag); }
    /// The viewer's hand-back: no return entry asked for, then its last entry.
    void ViewerReturns(const DirEntryRefCountPtr& entry)
    {
        // Undoes what Leave(true) may have set, so the outcome depends on the recorded entry and
        // not on an earlier request. The entry may be null, for a viewer that closed without
        // showing anything.
        state.returnFlag = 0;
        state.returnEntry.Release();
        state.flags |= ModeHandOverState::kFlagReturnRequest;
        state.RecordViewerEntry(entry, 0, false);
    }
};

} // namespace

TEST(ModeHandOverStateTest, TheBrowserComesBackShowingWhatTheViewerShowedLast)
{
    const DirEntryRefCountPtr photos = Make("photos");
    const DirEntryRefCountPtr first = Make("a.jpg", photos);
    const DirEntryRefCountPtr second = Make("b.jpg", photos);
    const DirEntryRefCountPtr third = Make("c.jpg", photos);
    const DirEntryRefCountPtr trips = Make("trips");
    const DirEntryRefCountPtr beach = Make("beach.jpg", trips);

    struct Case {
        const char* name;
        // Must not be empty, because the first element also supplies the focus.
        std::vector<DirEntryRefCountPtr> selectedBefore;
        DirEntryRefCountPtr viewerEntry;
        std::string selection;
        std::string focus;
        // When empty, no scope text is looked for; the test still checks that the captured scope
        // was not applied again.
        std::string scopeApplied;
        std::string folderTree;
    };
    // All three rows start from the list of photos. c.jpg has a row there, so it replaces a single
    // selection but leaves a selection of two alone. beach.jpg has none, so scope and folder tree
    // move to its parent, trips.
    const Case cases[] = {
        {"the viewer's entry is in the list: it becomes the selection", {first}, third, "c.jpg", "c.jpg", "", ""},
        {"a multi-selection made before stays", {first, second}, third, "a.jpg,b.jpg", "a.jpg", "", ""},
        {"the viewer went to another folder: the browser follows",
         {first},
         beach,
         "beach.jpg",
         "beach.jpg",
         "scope:trips",
         "trips"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Round round;
        round.browser.listRows = {first->GetUniqueID(), second->GetUniqueID(), third->GetUniqueID()};
        for (const DirEntryRefCountPtr& entry : c.selectedBefore)
            round.browser.selected.push_back(entry->GetUniqueID());
        round.browser.focused = c.selectedBefore.front()->GetUniqueID();
        // Gives the capture a valid scope. Without it the later check that "scope:photos" is not
        // applied would hold for the wrong reason.
        round.browser.scope.Add(photos);
        round.Leave(true);
        EXPECT_TRUE(round.state.snapshot.Holds(orquil::browser::kPartListSelection));
        round.ViewerReturns(c.viewerEntry);
        round.state.RestoreBrowserState(round.browser, 0);

        EXPECT_EQ(round.browser.selection, c.selection);
        EXPECT_EQ(round.browser.focus, c.focus);
        const auto& applied = round.browser.applied;
        if (!c.scopeApplied.empty()) {
            EXPECT_EQ(std::count(applied.begin(), applied.end(), c.scopeApplied), 1);
        }
        // Holds for every row: either the browser still shows photos, or the viewer's folder has
        // taken its place.
        EXPECT_EQ(std::count(applied.begin(), applied.end(), "scope:photos"), 0);
        EXPECT_EQ(round.browser.treeFolders[orquil::browser::kFolderTreeState], c.folderTree);
        // The captured parts the browser still shows are not applied again.
        for (const char* kept : {"categories", "calendar", "search"})
            EXPECT_EQ(std::count(applied.begin(), applied.end(), kept), 0) << kept;
        // Everything is forgotten once restored.
        EXPECT_EQ(round.state.flags, 0);
        // Leftovers here would leak into the next mode switch, so the snapshot, the viewer's entry
        // and the capturing browser are each checked.
        EXPECT_TRUE(round.state.snapshot.IsEmpty());
        EXPECT_TRUE(round.state.viewerEntry.IsNull());
        EXPECT_EQ(round.state.capturedBy, nullptr);
    }
}

TEST(ModeHandOverStateTest, AViewerWithoutAnEntryLeavesTheSelectionAlone)
{
    const DirEntryRefCountPtr photos = Make("photos");
    const DirEntryRefCountPtr a = Make("a.jpg", photos);
    Round round;
    round.browser.listRows = {a->GetUniqueID()};
    round.browser.selected = {a->GetUniqueID()};
    round.browser.scope.Add(photos);
    round.Leave(false);
    // A null entry leaves nothing to select, so the restore must not touch the list even though a
    // selection was captured.
    round.ViewerReturns({});
    round.state.RestoreBrowserState(round.browser, 0);
    const auto& applied = round.browser.applied;
    EXPECT_EQ(std::count(applied.begin(), applied.end(), "list"), 0);
    // Unchanged: the trees are told so and the scope stays as the browser has it.
    EXPECT_EQ(round.browser.treeModes[orquil::browser::kFolderTreeState], 3);
    EXPECT_EQ(std::count(applied.begin(), applied.end(), "scope:photos"), 0);
    EXPECT_EQ(round.browser.pendingCleared, 1);
}

TEST(ModeHandOverStateTest, APrivateFolderEntryPositionsThePrivateFolderTree)
{
    const DirEntryRefCountPtr root = Make("private", {}, kFolderPrivateRoot);
    const DirEntryRefCountPtr vault = Make("vault", root, kFolderPrivateArchive);
    const DirEntryRefCountPtr secret = Make("secret.jpg", vault);
    // Has the same kind as vault but no parent, so it is private without lying below the private
    // root.
    const DirEntryRefCountPtr locked = Make("locked", {}, kFolderPrivateArchive);
    const DirEntryRefCountPtr other = Make("other.jpg", locked);

    struct Case {
        const char* name;
        DirEntryRefCountPtr privateRoot;
        DirEntryRefCountPtr entry;
        std::string privateTree;
    };
    // From secret.jpg the parent is vault, whose own parent is the root, so the tree shows
    // "private". From other.jpg the parent is locked, which has no parent to match and stays
    // itself.
    const Case cases[] = {
        {"a folder right below the private root is shown as the root", root, secret, "private"},
        {"any other private folder is selected itself", root, other, "locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Round round;
        round.browser.privateRoot = c.privateRoot;
        round.browser.scope.Add(Make("photos"));
        round.Leave(false);
        round.ViewerReturns(c.entry);
        round.state.RestoreBrowserState(round.browser, 0);
        EXPECT_EQ(round.browser.treeFolders[orquil::browser::kPrivateFolderTreeState], c.privateTree);
        // The ordinary folder tree must not be pointed at a private folder. The focus checked next
        // is the entry itself, not the folder chosen for the tree.
        EXPECT_EQ(round.browser.treeFolders[orquil::browser::kFolderTreeState], "");
        EXPECT_EQ(round.browser.focus, NameOf(c.entry));
    }
}

TEST(ModeHandOverStateTest, TheOriginDecidesWhetherTheCategoryCalendarAndSearchPartsComeBack)
{
    struct Case {
        const char* name;
        bool hosted;
        int restoreOrigin;
        bool reapplied;
    };
    // The parts come back when the capturing and the restoring origin differ. Same origin in rows
    // one and three means the panes still hold their own state, so applying it again is left out.
    const Case cases[] = {
        {"captured and restored by the Manage frame", false, 0, false},
        {"captured in the online frame, restored in the Manage frame", true, 0, true},
        {"captured in the online frame, restored there", true, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Round round;
        round.browser.hosted = c.hosted;
        round.browser.scope.Add(Make("photos"));
        round.Leave(false);
        EXPECT_EQ(round.state.origin, c.hosted ? ModeHandOverState::kHostedOrigin : 0);
        // No viewer step comes between, so the restore works from the capture alone.
        round.state.RestoreBrowserState(round.browser, c.restoreOrigin);
        const auto& applied = round.browser.applied;
        // Counts exactly, so a part applied twice fails as well as one left out.
        for (const char* part : {"categories", "calendar", "search"})
            EXPECT_EQ(std::count(applied.begin(), applied.end(), part), c.reapplied ? 1 : 0) << part;
        // The image basket always comes back.
        EXPECT_EQ(std::count(applied.begin(), applied.end(), "basket"), 1);
    }
}

TEST(ModeHandOverStateTest, APartThePaneDoesNotGiveIsNeitherHeldNorApplied)
{
    Round round;
    round.browser.hasCalendar = false;
    // Puts capture and restore in different origins, the case in which these parts are applied.
    // Otherwise the calendar's zero below would prove nothing; the category tree serves as the
    // control.
    round.browser.hosted = true;
    round.Leave(false);
    EXPECT_FALSE(round.state.snapshot.Holds(orquil::browser::kPartCalendar));
    EXPECT_TRUE(round.state.snapshot.Holds(orquil::browser::kPartCategoryTree));
    round.state.RestoreBrowserState(round.browser, 0);
    const auto& applied = round.browser.applied;
    EXPECT_EQ(std::count(applied.begin(), applied.end(), "calendar"), 0);
    EXPECT_EQ(std::count(applied.begin(), applied.end(), "categories"), 1);
}

TEST(ModeHandOverStateTest, AnEntryIsRebasedBelowTheNearestSpecialRoot)
{
    const DirEntryRefCountPtr top = Make("top");
    const DirEntryRefCountPtr home = Make("home", top);
    const DirEntryRefCountPtr album = Make("album", home);
    const DirEntryRefCountPtr picture = Make("p.jpg", album);
    std::vector<std::u16string> asked;
    // The keys are the full paths Make builds, for example "/top/home/album/p.jpg", and the
    // entries behind them are new ones. A result named "p again" can therefore have come only
    // through resolve.
    std::map<std::u16string, DirEntryRefCountPtr> known{
        {u"/top/home/album", Make("album again")},
        {u"/top/home/album/p.jpg", Make("p again")},
    };
    orquil::browser::EntryRebaseRoots roots;
    // An unknown path yields a null entry, which is how a resolver says it found nothing.
    roots.resolve = [&](const std::u16string& path) {
        asked.push_back(path);
        const auto found = known.find(path);
        return found == known.end() ? DirEntryRefCountPtr() : found->second;
    };

    struct Case {
        const char* name;
        std::vector<DirEntryRefCountPtr> roots;
        std::string entry;
        std::string folder;
    };
    // In the last row neither entry nor folder may keep its old value: without a root among the
    // ancestors both lose their names, shown as "-".
    const Case cases[] = {
        {"below the home root", {home}, "p again", "album again"},
        {"the nearest root wins", {top, home}, "p again", "album again"},
        {"no root on the way up", {Make("elsewhere")}, "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        roots.roots = c.roots;
        // The call changes both arguments in place, so each row starts from fresh copies of the
        // original pointers.
        DirEntryRefCountPtr entry = picture;
        DirEntryRefCountPtr folder = album;
        ModeHandOverState::RebaseEntryToRoot(entry, folder, roots);
        EXPECT_EQ(NameOf(entry), c.entry);
        EXPECT_EQ(NameOf(folder), c.folder);
    }
}
