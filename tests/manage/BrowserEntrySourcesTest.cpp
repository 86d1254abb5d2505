// The entry sources 0-9 and the selection summaries over fake panes, for every focused pane, with
// the optional panes made and absent.

#include "FrameTestEntries.h"
#include "browser/CSelectionProperties.h"
#include "browser/IBrowser.h"
#include "manage/CBrowserEntrySources.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using orquil::browser::CBrowserEntrySources;
using orquil::browser::IBrowserPanes;
using orquil::browser::IEntryListPane;
using orquil::browser::IEntryTreePane;
using orquil::test::MakeNamedEntry;
using orquil::test::NameOf;
using orquil::test::NamesOf;

// A fake list pane built from plain names, so a case can state its contents in one line. The same
// entry object is shared by the full list, the selection and the focus, as a real list would share
// its rows.
class SrcListPane final : public IEntryListPane {
public:
    // Walks `names` once and derives the other two sets from it, so the selection keeps list
    // order, not the order of `selected`. A selected or focused name that is absent from `names`
    // is silently dropped, and the focus then stays null. With {"f1", "f2"}, {"f2"}, "f2", the
    // list holds two entries, while the selection and the focus both refer to the second.
    SrcListPane(std::vector<std::string> names, std::vector<std::string> selected, std::string focused,
                CSelectionProperties* properties)
        : m_properties(properties)
    {
        for (const std::string& name : names) {
            const DirEntryRefCountPtr entry = MakeNamedEntry(name);
            m_all.Add(entry);
            for (const std::string& chosen : selected)
                if (chosen == name)
                    m_selected.Add(entry);
            if (name == focused)
                m_focused = entry;
        }
    }
    // Appends to `entries` without clearing it. Callers can therefore gather several panes in one
    // table, and a caller that wants a single pane's entries must pass an empty one.
    void GetEntries(CDirRefTable& entries, bool selectedOnly) override
    {
        const CDirRefTable& from = selectedOnly ? m_selected : m_all;
        for (int i = 0; i < from.GetCount(); ++i)
            entries.Add(from.GetAt(i));
    }
    int GetItemCount() override { return m_all.GetCount(); }
    int GetSelectedCount() override { return m_selected.GetCount(); }
    DirEntryRefCountPtr GetFocusedEntry() override { return m_focused; }
    bool IsVisible() override { return m_visible; }
    CSelectionProperties* GetSelectionProperties() override { return m_properties; }

    // Empties the list, the selection and the focus together but leaves `m_visible` alone, so a
    // test can tell an empty pane from a hidden one.
    void Clear()
    {
        m_all.RemoveAll();
        m_selected.RemoveAll();
        m_focused = DirEntryRefCountPtr();
    }

    // Public so that a test can hide the pane while it keeps its entries.
    bool m_visible = true;

private:
    CDirRefTable m_all;
    CDirRefTable m_selected;
    DirEntryRefCountPtr m_focused;
    // Not owned. Null stands for a pane that has no selection summary.
    CSelectionProperties* m_properties;
};

// A fake tree pane with exactly one current item, set at construction and never null. A missing
// tree is modelled by `GetTree` returning null, not by a tree without an item.
class SrcTreePane final : public IEntryTreePane {
public:
    SrcTreePane(const std::string& current, CSelectionProperties* properties)
        : m_current(MakeNamedEntry(current)), m_properties(properties)
    {
    }
    DirEntryRefCountPtr GetCurrentItem() override { return m_current; }
    CSelectionProperties* GetSelectionProperties() override { return m_properties; }

private:
    DirEntryRefCountPtr m_current;
    CSelectionProperties* m_properties;
};

/// A frame's panes. Made "full": every pane, the comparator open and a current folder. Made
/// "bare": no baskets, no private folders, no category tree, no comparator, no current folder.
class SrcPanes final : public IBrowserPanes {
public:
    // Fills every table and the current folder whatever `full` says. The accessors below do the
    // hiding, so a bare frame differs only in what it hands out.
    explicit SrcPanes(bool full) : m_full(full)
    {
        for (const char* name : {"s1", "s2", "s3"})
            m_scope.Add(MakeNamedEntry(name));
        m_comparator.Add(MakeNamedEntry("c1"));
        m_currentFolder = MakeNamedEntry("C");
    }
    IEntryListPane* GetFileList() override { return &m_fileList; }
    IEntryListPane* GetImageBasket() override { return m_full ? &m_imageBasket : nullptr; }
    IEntryListPane* GetBurnBasket() override { return m_full ? &m_burnBasket : nullptr; }
    // The default branch answers null for panes that are not trees, such as the file list, the
    // baskets and the calendar. Callers must check the result even on a full frame.
    IEntryTreePane* GetTree(int pane) override
    {
        switch (pane) {
        case kPaneFolderTree: return &m_folderTree;
        case kPaneFavorites: return &m_favorites;
        case kPanePrivateFolders: return m_full ? &m_privateFolders : nullptr;
        case kPaneCategories: return m_full ? &m_categories : nullptr;
        default: return nullptr;
        }
    }
    int GetFocusedPane() override { return m_focusedPane; }
    DirEntryRefCountPtr GetCurrentFolder() override { return m_full ? m_currentFolder : DirEntryRefCountPtr(); }
    // Does not depend on `m_full`, which is why each row of the case table expects s1,s2,s3 for
    // source 5.
    void CopyScopeEntries(CDirRefTable& entries) override
    {
        for (int i = 0; i < m_scope.GetCount(); ++i)
            entries.Add(m_scope.GetAt(i));
    }
    // False means the comparator is closed, and `entries` is then left as it was.
    bool GetComparatorEntries(CDirRefTable& entries) override
    {
        if (!m_full)
            return false;
        entries.Add(m_comparator.GetAt(0));
        return true;
    }

    // Turns a summary pointer into a label by comparing addresses, so a failed check prints "tree"
    // or "file" instead of a raw pointer. Null has its own label, and "?" marks an object that
    // belongs to none of these panes.
    std::string PropertiesName(const CSelectionProperties* properties) const
    {
        const std::map<const CSelectionProperties*, std::string> names{{&m_fileProperties, "file"},
                                                                       {&m_imageProperties, "image"},
                                                                       {&m_treeProperties, "tree"},
                                                                       {&m_favoritesProperties, "fav"},
                                                                       {&m_privateProperties, "priv"},
                                                                       {&m_categoryProperties, "cat"},
                                                                       {nullptr, "null"}};
        const auto found = names.find(properties);
        return found == names.end() ? "?" : found->second;
    }

    bool m_full;
    // Read afresh through `GetFocusedPane`, so a test may change it after the sources object has
    // been built.
    int m_focusedPane = kPaneFileList;
    CSelectionProperties m_fileProperties;
    CSelectionProperties m_imageProperties;
    CSelectionProperties m_treeProperties;
    CSelectionProperties m_favoritesProperties;
    CSelectionProperties m_privateProperties;
    CSelectionProperties m_categoryProperties;
    // Selection and focus are chosen to differ where possible: the image basket selects i2 but
    // focuses i1, and the burn basket selects b1 but focuses b2. A mix-up of the two would show in
    // the results.
    SrcListPane m_fileList{{"f1", "f2"}, {"f2"}, "f2", &m_fileProperties};
    SrcListPane m_imageBasket{{"i1", "i2"}, {"i2"}, "i1", &m_imageProperties};
    // The burn basket's list control is not made yet: it has no selection summary.
    SrcListPane m_burnBasket{{"b1", "b2"}, {"b1"}, "b2", nullptr};
    SrcTreePane m_folderTree{"T", &m_treeProperties};
    SrcTreePane m_favorites{"V", &m_favoritesProperties};
    SrcTreePane m_privateFolders{"P", &m_privateProperties};
    SrcTreePane m_categories{"K", &m_categoryProperties};
    CDirRefTable m_scope;
    CDirRefTable m_comparator;
    DirEntryRefCountPtr m_currentFolder;
};

// One row of expectations: the focused pane and the frame kind are the input, the rest is the
// expected output. The array index is the source number.
struct SourcesCase {
    int pane;
    bool full;
    std::array<const char*, 10> entries; ///< GetEntries(source, all) for sources 0-9
    // Need not equal the number of names in `entries`. Source 0 lists f1,f2 but counts 1, its
    // selection.
    std::array<int, 10> counts;          ///< GetSelectedCount
    std::array<const char*, 10> focused; ///< GetFocusedEntry ("-" null)
    const char* properties;              ///< GetSelectionProperties(0)
    // Asked to leave trees out, a focused tree yields the file list's summary, while a focused
    // image basket keeps its own.
    const char* propertiesNoTree;        ///< GetSelectionProperties(1)
};

// Expected names in pane order, joined by commas. They must follow the names given to the panes in
// `SrcPanes`.
constexpr const char* F = "f1,f2";
constexpr const char* I = "i1,i2";
constexpr const char* B = "b1,b2";
constexpr const char* S = "s1,s2,s3";
// Source 1 counts all items of the image basket, hence 2 although only i2 is selected. Source 3
// counts the current folder as 1, and source 6 gives 1 for f2 in the file list.
constexpr std::array<int, 10> kFullCounts{1, 2, 0, 1, 0, 0, 1, 0, 0, 0};
// Differs from the full counts only at sources 1 and 3, since the basket and the current folder
// are absent.
constexpr std::array<int, 10> kBareCounts{1, 0, 0, 0, 0, 0, 1, 0, 0, 0};

// clang-format off
const SourcesCase kSourcesCases[] = {
    // The file list (and the panes that are no source: calendar, search, properties) focused.
    {kPaneFileList, true, {F, I, B, "C", "", S, F, F, "c1", F}, kFullCounts,
     {"f2", "i1", "b2", "-", "-", "-", "f2", "f2", "-", "-"}, "file", "file"},
    {kPaneFileList, false, {F, "", "", "", "", S, F, F, "", F}, kBareCounts,
     {"f2", "-", "-", "-", "-", "-", "f2", "f2", "-", "-"}, "file", "file"},
    {kPaneCalendar, true, {F, I, B, "C", "", S, F, F, "c1", F}, kFullCounts,
     {"f2", "i1", "b2", "-", "-", "-", "f2", "f2", "-", "-"}, "file", "file"},
    {kPaneSearch, false, {F, "", "", "", "", S, F, F, "", F}, kBareCounts,
     {"f2", "-", "-", "-", "-", "-", "f2", "f2", "-", "-"}, "file", "file"},
    // The folder tree: the active view is its folder, except for source 7.
    {kPaneFolderTree, true, {F, I, B, "C", "T", S, "T", F, "c1", "T"}, kFullCounts,
     {"T", "T", "T", "T", "T", "T", "T", "f2", "T", "T"}, "tree", "file"},
    {kPaneFolderTree, false, {F, "", "", "", "T", S, "T", F, "", "T"}, kBareCounts,
     {"T", "T", "T", "T", "T", "T", "T", "f2", "T", "T"}, "tree", "file"},
    {kPaneFavorites, true, {F, I, B, "C", "V", S, "V", F, "c1", "V"}, kFullCounts,
     {"V", "V", "V", "V", "V", "V", "V", "V", "V", "V"}, "fav", "file"},
    {kPaneFavorites, false, {F, "", "", "", "V", S, "V", F, "", "V"}, kBareCounts,
     {"V", "V", "V", "V", "V", "V", "V", "V", "V", "V"}, "fav", "file"},
    {kPanePrivateFolders, true, {F, I, B, "C", "P", S, "P", F, "c1", "P"}, kFullCounts,
     {"P", "P", "P", "P", "P", "P", "P", "P", "P", "P"}, "priv", "file"},
    // Without private folders the focused pane gives nothing, and no summary.
    {kPanePrivateFolders, false, {F, "", "", "", "", S, "", F, "", ""}, kBareCounts,
     {"-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}, "null", "file"},
    {kPaneCategories, true, {F, I, B, "C", "", S, F, F, "c1", F}, kFullCounts,
     {"f2", "i1", "b2", "-", "-", "-", "f2", "f2", "-", "-"}, "cat", "file"},
    {kPaneCategories, false, {F, "", "", "", "", S, F, F, "", F}, kBareCounts,
     {"f2", "-", "-", "-", "-", "-", "f2", "f2", "-", "-"}, "file", "file"},
    // The image basket focused: the active view is the basket.
    {kPaneImageBasket, true, {F, I, B, "C", "", S, I, I, "c1", I}, {1, 2, 0, 1, 0, 0, 2, 0, 0, 0},
     {"f2", "i1", "b2", "-", "-", "-", "i1", "i1", "-", "-"}, "image", "image"},
    {kPaneImageBasket, false, {F, "", "", "", "", S, F, F, "", F}, kBareCounts,
     {"f2", "-", "-", "-", "-", "-", "f2", "f2", "-", "-"}, "file", "file"},
    // The burn basket focused: source 9 takes it; its missing list gives the file list's summary.
    {kPaneBurnBasket, true, {F, I, B, "C", "", S, F, F, "c1", B}, kFullCounts,
     {"f2", "i1", "b2", "-", "-", "-", "b2", "b2", "-", "-"}, "file", "file"},
    {kPaneBurnBasket, false, {F, "", "", "", "", S, F, F, "", F}, kBareCounts,
     {"f2", "-", "-", "-", "-", "-", "f2", "f2", "-", "-"}, "file", "file"},
};
// clang-format on

TEST(BrowserEntrySourcesTest, SourcesByFocusedPane)
{
    for (const SourcesCase& test : kSourcesCases) {
        // Built anew for each row, so no state passes between cases.
        SrcPanes panes(test.full);
        panes.m_focusedPane = test.pane;
        CBrowserEntrySources sources(panes);
        for (int source = 0; source < 10; ++source) {
            // Names the row and source in a failure message, as all rows share the same checks.
            // The trace ends with each pass of the loop.
            SCOPED_TRACE("pane " + std::to_string(test.pane) + (test.full ? " full" : " bare") + ", source " +
                         std::to_string(source));
            // Must be fresh for each source because the panes append to it.
            CDirRefTable entries;
            sources.GetEntries(source, entries, false);
            EXPECT_EQ(NamesOf(entries), test.entries[static_cast<std::size_t>(source)]);
            EXPECT_EQ(sources.GetSelectedCount(source), test.counts[static_cast<std::size_t>(source)]);
            EXPECT_EQ(NameOf(sources.GetFocusedEntry(source)), test.focused[static_cast<std::size_t>(source)]);
        }
        SCOPED_TRACE("pane " + std::to_string(test.pane) + (test.full ? " full" : " bare"));
        EXPECT_EQ(panes.PropertiesName(sources.GetSelectionProperties(false)), test.properties);
        EXPECT_EQ(panes.PropertiesName(sources.GetSelectionProperties(true)), test.propertiesNoTree);
    }
}

TEST(BrowserEntrySourcesTest, BasketsCountOnlyWhenVisibleAndNotEmpty)
{
    SrcPanes panes(true);
    CBrowserEntrySources sources(panes);
    CDirRefTable selected;
    sources.GetEntries(kSourceFileList, selected, true);
    // Adds to the same table on purpose: f2 from the first call stays, and i2 follows it.
    sources.GetEntries(kSourceImageBasket, selected, true);
    EXPECT_EQ(NamesOf(selected), "f2,i2");

    // A hidden image basket, focused, is not the active view and counts nothing as source 1.
    panes.m_focusedPane = kPaneImageBasket;
    // The basket still holds i1 and i2, so visibility alone causes the changes below: source 1
    // drops from 2 to 0, and the active view returns to the file list with its one selected entry.
    panes.m_imageBasket.m_visible = false;
    CDirRefTable active;
    sources.GetEntries(kSourceActiveView, active, false);
    EXPECT_EQ(NamesOf(active), F);
    EXPECT_EQ(sources.GetSelectedCount(kSourceImageBasket), 0);
    EXPECT_EQ(sources.GetSelectedCount(kSourceActiveView), 1);
    EXPECT_EQ(NameOf(sources.GetFocusedEntry(kSourceActiveView)), "f2");

    // An empty burn basket, focused and visible, leaves source 9 to the active view.
    SrcPanes emptyBurn(true);
    emptyBurn.m_focusedPane = kPaneBurnBasket;
    // Also drops the focus on b2, while the pane stays visible and focused. With entries present,
    // this focus would give b1,b2 for source 9 and b2 as the active view's focused entry; now both
    // come from the file list.
    emptyBurn.m_burnBasket.Clear();
    CBrowserEntrySources burnSources(emptyBurn);
    CDirRefTable burnOrActive;
    burnSources.GetEntries(kSourceBurnBasketOrActiveView, burnOrActive, false);
    EXPECT_EQ(NamesOf(burnOrActive), F);
    EXPECT_EQ(NameOf(burnSources.GetFocusedEntry(kSourceActiveView)), "f2");
}

} // namespace
