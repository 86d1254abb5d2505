// The notification records: each code with the class its sender builds and the payload it
// carries, cross-mode copies taking their own references, destruction releasing them, and an
// observer that dispatches on the code.

#include "browser/UpdateTypes.h"
#include "core/Observable.h"
#include "filemodel/CDirEntryURL.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {

DirEntryRefCountPtr Entry(const char16_t* url)
{
    return DirEntryRefCountPtr(new CDirEntryURL(url));
}

/// A stand-in address for a record of another subsystem, never dereferenced.
template <class T> T* Marker(int& storage)
{
    return reinterpret_cast<T*>(&storage);
}

CCalendarDateRange Range(DWORD start, DWORD end)
{
    CCalendarDateRange range;
    range.SetStart(FILETIME{start, 0});
    range.SetEnd(FILETIME{end, 0});
    return range;
}

DWORD StartOf(const CCalendarDateRange& range)
{
    FILETIME time;
    range.GetStart(time);
    return time.dwLowDateTime;
}

class UpdateTypesTest : public ::testing::Test {
protected:
    UpdateTypesTest()
    {
        m_entries.Add(m_a);
        m_entries.Add(m_b);
    }

    DirEntryRefCountPtr m_a = Entry(u"http://example.invalid/a");
    DirEntryRefCountPtr m_b = Entry(u"http://example.invalid/b");
    CDirRefTable m_entries;
};

struct CodeCase {
    std::int32_t code;
    /// What the sender builds for the code.
    std::function<std::unique_ptr<UpdateType>()> make;
    std::type_index type;
    /// The payload as the receiver reads it.
    std::function<void(const UpdateType&)> check;
};

template <class Refresh> CodeCase RefreshCase()
{
    return {Refresh::kCode, [] { return std::make_unique<Refresh>(1); }, typeid(Refresh),
            [](const UpdateType& update) { EXPECT_EQ(static_cast<const Refresh&>(update).GetValue(), 1); }};
}

TEST_F(UpdateTypesTest, EveryCodeHasItsClassAndPayload)
{
    int history = 0;
    int counts = 0;
    int node = 0;
    int parent = 0;
    int operation = 0;
    int options = 0;
    int browser = 0;
    CCategory category(u"Holiday", 1, 7, 0);
    CKeyword keyword(u"sea", 9, 0);
    CString label(u"Red");
    CCalendarDateRange picked = Range(10, 20);
    Table<CCalendarDateRange> ranges;
    ranges.Add(&picked);

    const auto plain = [](std::int32_t code) -> CodeCase {
        return {code, [code] { return std::make_unique<UpdateType>(code); }, typeid(UpdateType),
                [](const UpdateType&) {}};
    };
    const auto tree = [&](std::int32_t code) -> CodeCase {
        return {code,
                [&, code] {
                    auto update = std::make_unique<TreeUT>(code);
                    update->m_parent = Marker<CFolderTreeNode>(parent);
                    update->m_node = Marker<CFolderTreeNode>(node);
                    update->m_nodes = {Marker<CFolderTreeNode>(node)};
                    update->m_expandFlag = 1;
                    return update;
                },
                typeid(TreeUT),
                [&](const UpdateType& update) {
                    const auto& record = static_cast<const TreeUT&>(update);
                    EXPECT_EQ(record.m_parent, Marker<CFolderTreeNode>(parent));
                    EXPECT_EQ(record.m_node, Marker<CFolderTreeNode>(node));
                    EXPECT_EQ(record.m_nodes, std::vector<CFolderTreeNode*>{Marker<CFolderTreeNode>(node)});
                    EXPECT_EQ(record.m_addToSelection, 0);
                    EXPECT_EQ(record.m_expandFlag, 1);
                }};
    };
    const auto folder = [&](std::int32_t code) -> CodeCase {
        return {code, [&, code] { return std::make_unique<FolderChangedUT>(code, m_a); }, typeid(FolderChangedUT),
                [&](const UpdateType& update) {
                    EXPECT_TRUE(static_cast<const FolderChangedUT&>(update).GetEntry() == m_a);
                }};
    };
    const auto changed = [&](std::int32_t code) -> CodeCase {
        return {code, [&, code] { return std::make_unique<DirEntriesChangedUT>(code, m_entries); },
                typeid(DirEntriesChangedUT),
                [&](const UpdateType& update) {
                    const CDirRefTable& entries = static_cast<const DirEntriesChangedUT&>(update).GetEntries();
                    ASSERT_EQ(entries.GetCount(), 2);
                    EXPECT_TRUE(entries.GetAt(0) == m_a);
                    EXPECT_TRUE(entries.GetAt(1) == m_b);
                }};
    };
    const auto dateCounts = [&](std::int32_t code) -> CodeCase {
        return {code,
                [&, code] {
                    return std::make_unique<CalendarDateCountSetUT>(code, Marker<CCalDateCountSet>(counts), 2009);
                },
                typeid(CalendarDateCountSetUT),
                [&](const UpdateType& update) {
                    const auto& record = static_cast<const CalendarDateCountSetUT&>(update);
                    EXPECT_EQ(record.GetCounts(), Marker<CCalDateCountSet>(counts));
                    EXPECT_EQ(record.GetValue(), 2009);
                }};
    };
    const auto dateRange = [&](std::int32_t code) -> CodeCase {
        return {code, [&, code] { return std::make_unique<CalendarDateRangeUT>(code, Range(3, 4)); },
                typeid(CalendarDateRangeUT),
                [](const UpdateType& update) {
                    EXPECT_EQ(StartOf(static_cast<const CalendarDateRangeUT&>(update).GetRange()), 3u);
                }};
    };
    const auto selectedRanges = [&](std::int32_t code) -> CodeCase {
        return {code, [&, code] { return std::make_unique<CalendarSelDateRangesUpdatedUT>(code, ranges, Range(5, 6)); },
                typeid(CalendarSelDateRangesUpdatedUT),
                [&](const UpdateType& update) {
                    const auto& record = static_cast<const CalendarSelDateRangesUpdatedUT&>(update);
                    ASSERT_EQ(record.GetRanges().GetCount(), 1);
                    EXPECT_EQ(record.GetRanges().GetAt(0), &picked);
                    EXPECT_FALSE(record.GetRanges().OwnsItems());
                    EXPECT_EQ(StartOf(record.GetRange()), 5u);
                }};
    };
    const auto results = [&](std::int32_t code) -> CodeCase {
        return {code, [&, code] { return std::make_unique<SearchResultsUT>(code, m_entries); }, typeid(SearchResultsUT),
                [&](const UpdateType& update) {
                    EXPECT_EQ(&static_cast<const SearchResultsUT&>(update).GetEntries(), &m_entries);
                }};
    };
    const auto categories = [&](std::int32_t code) -> CodeCase {
        return {code,
                [&, code] {
                    auto update = std::make_unique<CategoriesUpdatedUT>(code, 1);
                    update->GetCategories().Add(&category);
                    update->GetKeywords().Add(&keyword);
                    update->GetValues().Append(0);
                    update->GetValues().Append(5);
                    update->GetTexts().Add(&label);
                    return update;
                },
                typeid(CategoriesUpdatedUT),
                [&](const UpdateType& update) {
                    const auto& record = static_cast<const CategoriesUpdatedUT&>(update);
                    EXPECT_EQ(record.GetCategories().GetAt(0), &category);
                    EXPECT_EQ(record.GetKeywords().GetAt(0), &keyword);
                    ASSERT_EQ(record.GetValues().GetCount(), 2);
                    EXPECT_EQ(record.GetValues().GetAt(1), 5);
                    EXPECT_EQ(record.GetTexts().GetAt(0), &label);
                    EXPECT_EQ(record.GetFlag(), 1);
                    EXPECT_FALSE(record.GetCategories().OwnsItems() || record.GetTexts().OwnsItems());
                }};
    };
    const std::vector<CodeCase> cases = {
        tree(4),
        {5,
         [&] {
             return std::make_unique<BrowseFinishedTreeUT>(Marker<CFolderTreeNode>(node),
                                                           Marker<IFolderOperation>(operation));
         },
         typeid(BrowseFinishedTreeUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const BrowseFinishedTreeUT&>(update);
             EXPECT_EQ(record.GetNode(), Marker<CFolderTreeNode>(node));
             EXPECT_EQ(record.GetOperation(), Marker<IFolderOperation>(operation));
         }},
        tree(6),
        tree(7),
        tree(9),
        folder(11),
        folder(12),
        {13, [&] { return std::make_unique<DirEntriesAddedUT>(m_a, m_entries, true); }, typeid(DirEntriesAddedUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const DirEntriesAddedUT&>(update);
             EXPECT_TRUE(record.GetFolder() == m_a);
             EXPECT_EQ(record.GetEntries().GetCount(), 2);
             EXPECT_TRUE(record.GetSelect());
         }},
        {14, [&] { return std::make_unique<DirEntriesDeletedUT>(m_entries); }, typeid(DirEntriesDeletedUT),
         [&](const UpdateType& update) {
             EXPECT_TRUE(static_cast<const DirEntriesDeletedUT&>(update).GetEntries().GetAt(1) == m_b);
         }},
        changed(15),
        {16, [&] { return std::make_unique<DirEntrySwappedUT>(m_a, m_b); }, typeid(DirEntrySwappedUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const DirEntrySwappedUT&>(update);
             EXPECT_TRUE(record.GetFirst() == m_a);
             EXPECT_TRUE(record.GetSecond() == m_b);
         }},
        changed(17),
        {18, [&] { return std::make_unique<DirEntriesReplacedUT>(m_entries); }, typeid(DirEntriesReplacedUT),
         [&](const UpdateType& update) {
             EXPECT_EQ(&static_cast<const DirEntriesReplacedUT&>(update).GetEntries(), &m_entries);
         }},
        {19, [&] { return std::make_unique<FoldersUpdatedUT>(m_entries, 1, 0); }, typeid(FoldersUpdatedUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const FoldersUpdatedUT&>(update);
             EXPECT_EQ(record.GetFolders().GetCount(), 2);
             EXPECT_EQ(record.GetFirst(), 1);
             EXPECT_EQ(record.GetSecond(), 0);
         }},
        RefreshCase<FoldersRefreshUT>(),
        plain(21),
        {22, [&] { return std::make_unique<HistoryInvokedUT>(Marker<CHistoryItem>(history)); },
         typeid(HistoryInvokedUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const HistoryInvokedUT&>(update);
             EXPECT_EQ(record.GetHistory(), Marker<CHistoryItem>(history));
             EXPECT_EQ(record.GetFlag(), 1);
         }},
        dateCounts(23),
        dateCounts(24),
        dateCounts(25),
        dateRange(26),
        selectedRanges(27),
        selectedRanges(28),
        dateRange(29),
        {30,
         [&] {
             auto update = std::make_unique<SearchUpdatedUT>();
             update->m_fileNamePattern = u"*.jpg";
             update->m_folders = m_entries;
             update->m_categories.Add(&category);
             update->m_words.SetOwnsItems(true);
             update->m_words.Add(new CString(u"sea"));
             update->m_flags = 1;
             return update;
         },
         typeid(SearchUpdatedUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const SearchUpdatedUT&>(update);
             EXPECT_EQ(record.m_fileNamePattern, CString(u"*.jpg"));
             EXPECT_EQ(record.m_folders.GetCount(), 2);
             EXPECT_EQ(record.m_categories.GetAt(0), &category);
             EXPECT_EQ(*record.m_words.GetAt(0), CString(u"sea"));
             EXPECT_TRUE(record.m_dateRanges.IsEmpty() && record.m_phrases.IsEmpty());
             EXPECT_EQ(record.m_flags, 1);
         }},
        {31, [] { return std::make_unique<SimpleSearchUT>(CString(u"beach"), 2); }, typeid(SimpleSearchUT),
         [](const UpdateType& update) {
             const auto& record = static_cast<const SimpleSearchUT&>(update);
             EXPECT_EQ(record.GetText(), CString(u"beach"));
             EXPECT_EQ(record.GetOptions(), 2);
         }},
        results(32),
        plain(33),
        results(34),
        plain(35),
        {36, [] { return std::make_unique<DatabaseAssetUpdatedUT>(0x10); }, typeid(DatabaseAssetUpdatedUT),
         [](const UpdateType& update) {
             EXPECT_EQ(static_cast<const DatabaseAssetUpdatedUT&>(update).GetValue(), 0x10);
         }},
        {37,
         [&] { return std::make_unique<OptionsUpdatedUT>(0x20, Marker<COptions>(options), Marker<IBrowser>(browser)); },
         typeid(OptionsUpdatedUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const OptionsUpdatedUT&>(update);
             EXPECT_EQ(record.GetFlags(), 0x20u);
             EXPECT_EQ(record.GetOptions(), Marker<COptions>(options));
             EXPECT_EQ(record.GetSource(), Marker<IBrowser>(browser));
         }},
        plain(38),
        plain(39),
        plain(40),
        plain(41),
        categories(42),
        categories(43),
        RefreshCase<CategoriesRefreshUT>(),
        {45, [] { return std::make_unique<CategoriesMergedUT>(7, 3); }, typeid(CategoriesMergedUT),
         [](const UpdateType& update) {
             const auto& record = static_cast<const CategoriesMergedUT&>(update);
             EXPECT_EQ(record.GetMerged(), 7);
             EXPECT_EQ(record.GetInto(), 3);
         }},
        {46, [] { return std::make_unique<KeywordsMergedUT>(9, 4); }, typeid(KeywordsMergedUT),
         [](const UpdateType& update) {
             const auto& record = static_cast<const KeywordsMergedUT&>(update);
             EXPECT_EQ(record.GetMerged(), 9);
             EXPECT_EQ(record.GetInto(), 4);
         }},
        plain(47),
        plain(48),
        plain(49),
        {50, [] { return std::make_unique<SavedSearchUT>(CString(u"Old"), CString(u"New"), 2, 1); },
         typeid(SavedSearchUT),
         [](const UpdateType& update) {
             const auto& record = static_cast<const SavedSearchUT&>(update);
             EXPECT_EQ(record.GetName(), CString(u"Old"));
             EXPECT_EQ(record.GetNewName(), CString(u"New"));
             EXPECT_EQ(record.GetKind(), 2);
             EXPECT_EQ(record.GetFromTree(), 1);
         }},
        plain(51),
        {69, [&] { return std::make_unique<FileListSyncUT>(Marker<IBrowser>(browser), 4); }, typeid(FileListSyncUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const FileListSyncUT&>(update);
             EXPECT_EQ(record.GetSource(), Marker<IBrowser>(browser));
             EXPECT_EQ(record.GetFlags(), 4);
         }},
        {70,
         [&] {
             return std::make_unique<CalendarDescriptionSyncUT>(Marker<IBrowser>(browser), 100, 200, CString(u"Trip"));
         },
         typeid(CalendarDescriptionSyncUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const CalendarDescriptionSyncUT&>(update);
             EXPECT_EQ(record.GetSource(), Marker<IBrowser>(browser));
             EXPECT_EQ(record.GetStart(), 100);
             EXPECT_EQ(record.GetEnd(), 200);
             EXPECT_EQ(record.GetDescription(), CString(u"Trip"));
         }},
        {71, [&] { return std::make_unique<FolderTreeExpansionSyncUT>(Marker<IBrowser>(browser), m_b, 1); },
         typeid(FolderTreeExpansionSyncUT),
         [&](const UpdateType& update) {
             const auto& record = static_cast<const FolderTreeExpansionSyncUT&>(update);
             EXPECT_EQ(record.GetSource(), Marker<IBrowser>(browser));
             EXPECT_TRUE(record.GetEntry() == m_b);
             EXPECT_TRUE(record.IsExpanded());
         }},
        plain(72),
        tree(73),
        tree(74),
        tree(75),
        RefreshCase<LabelsRefreshUT>(),
    };

    std::set<std::int32_t> covered;
    for (const CodeCase& row : cases) {
        SCOPED_TRACE(row.code);
        const std::unique_ptr<UpdateType> made = row.make();
        const UpdateType& update = *made;
        EXPECT_EQ(update.GetCode(), row.code);
        EXPECT_TRUE(std::type_index(typeid(update)) == row.type) << typeid(update).name();
        EXPECT_EQ(dynamic_cast<const CrossModeUpdate*>(&update) != nullptr,
                  row.code == 37 || (row.code >= 69 && row.code <= 71));
        row.check(update);
        covered.insert(row.code);
    }
    // The online frame's own change records (52 to 68) are the only codes left out.
    std::set<std::int32_t> expected = {4, 5, 6, 7, 9};
    for (std::int32_t code = UpdateCode::SelectionChanged; code < UpdateCode::OnlineFirst; ++code)
        expected.insert(code);
    for (std::int32_t code = UpdateCode::FileListSync; code <= UpdateCode::LabelsRefresh; ++code)
        expected.insert(code);
    EXPECT_EQ(covered, expected);
}

TEST_F(UpdateTypesTest, EntryRecordsHoldTheirOwnReferencesUntilDestroyed)
{
    const int before = m_a.UseCount();
    {
        CDirRefTable sent;
        sent.Add(m_a);
        DirEntriesDeletedUT deleted(sent);
        DirEntriesChangedUT changed(17, sent);
        DirEntriesAddedUT added(m_a, sent, false);
        FoldersUpdatedUT folders(sent, 0, 0);
        FolderChangedUT focused(11, m_a);
        DirEntrySwappedUT swapped(m_a, m_b);
        BPThumbnailUT thumbnail(m_a);
        // One in the sender's list, eight in the records (the added record holds the folder too).
        EXPECT_EQ(m_a.UseCount(), before + 9);
        // The sender may empty its list while the record is out: the record keeps its copy.
        sent.RemoveAll();
        EXPECT_TRUE(deleted.GetEntries().GetAt(0) == m_a);
        EXPECT_TRUE(changed.GetEntries().GetAt(0) == m_a);
    }
    EXPECT_EQ(m_a.UseCount(), before);

    // Records that point at a sender's table take no references.
    {
        DirEntriesReplacedUT replaced(m_entries);
        SearchResultsUT found(34, m_entries);
        EXPECT_EQ(m_a.UseCount(), before);
    }
}

TEST_F(UpdateTypesTest, CrossModeCloneCopiesThePayloadWithNewReferences)
{
    int browser = 0;
    int options = 0;
    const int before = m_a.UseCount();

    OptionsUpdatedUT optionsUpdated(0x4000, Marker<COptions>(options), Marker<IBrowser>(browser));
    FileListSyncUT listSync(Marker<IBrowser>(browser), 1);
    CalendarDescriptionSyncUT description(Marker<IBrowser>(browser), 5, 6, CString(u"Party"));
    auto expansion = std::make_unique<FolderTreeExpansionSyncUT>(Marker<IBrowser>(browser), m_a, 1);
    const std::vector<CrossModeUpdate*> originals = {&optionsUpdated, &listSync, &description, expansion.get()};

    std::vector<std::unique_ptr<CrossModeUpdate>> clones;
    for (CrossModeUpdate* original : originals) {
        SCOPED_TRACE(original->GetCode());
        // A relayed original still gives a clone whose flag the relaying filter sets.
        original->SetRelayed(true);
        std::unique_ptr<CrossModeUpdate> clone(original->Clone());
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone.get(), original);
        EXPECT_EQ(clone->GetCode(), original->GetCode());
        const CrossModeUpdate& copy = *clone;
        EXPECT_TRUE(typeid(copy) == typeid(*original));
        EXPECT_FALSE(clone->IsRelayed());
        clones.push_back(std::move(clone));
    }

    const auto& optionsClone = static_cast<const OptionsUpdatedUT&>(*clones[0]);
    EXPECT_EQ(optionsClone.GetFlags(), 0x4000u);
    EXPECT_EQ(optionsClone.GetOptions(), Marker<COptions>(options));
    EXPECT_EQ(optionsClone.GetSource(), Marker<IBrowser>(browser));
    const auto& syncClone = static_cast<const FileListSyncUT&>(*clones[1]);
    EXPECT_EQ(syncClone.GetSource(), Marker<IBrowser>(browser));
    EXPECT_EQ(syncClone.GetFlags(), 1);
    const auto& descriptionClone = static_cast<const CalendarDescriptionSyncUT&>(*clones[2]);
    EXPECT_EQ(descriptionClone.GetStart(), 5);
    EXPECT_EQ(descriptionClone.GetEnd(), 6);
    EXPECT_EQ(descriptionClone.GetDescription(), CString(u"Party"));
    const auto& expansionClone = static_cast<const FolderTreeExpansionSyncUT&>(*clones[3]);
    EXPECT_TRUE(expansionClone.GetEntry() == m_a);
    EXPECT_TRUE(expansionClone.IsExpanded());
    EXPECT_EQ(expansionClone.GetSource(), Marker<IBrowser>(browser));

    // Original and clone each hold one reference, and each gives its own back.
    EXPECT_EQ(m_a.UseCount(), before + 2);
    expansion.reset();
    EXPECT_EQ(m_a.UseCount(), before + 1);
    EXPECT_TRUE(expansionClone.GetEntry() == m_a);
    clones.clear();
    EXPECT_EQ(m_a.UseCount(), before);
}

/// Acts on the codes it knows, by code, as the panes do.
class DispatchingObserver : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const auto* update = static_cast<const UpdateType*>(hint);
        switch (update->GetCode()) {
        case UpdateCode::EntriesDeleted:
            deleted += static_cast<const DirEntriesDeletedUT*>(update)->GetEntries().GetCount();
            return true;
        case UpdateCode::EntriesUpdated:
        case UpdateCode::EntriesChanged:
            changed += static_cast<const DirEntriesChangedUT*>(update)->GetEntries().GetCount();
            return true;
        case UpdateCode::OptionsUpdated: {
            const auto* options = static_cast<const OptionsUpdatedUT*>(update);
            optionFlags |= options->GetFlags();
            relayed += options->IsRelayed() ? 1 : 0;
            return true;
        }
        case UpdateCode::BrowseFinished: ++browseFinished; return true;
        default: ++ignored; return false;
        }
    }

    int deleted = 0;
    int changed = 0;
    DWORD optionFlags = 0;
    int relayed = 0;
    int browseFinished = 0;
    int ignored = 0;
};

TEST_F(UpdateTypesTest, AReceiverDispatchesOnTheCode)
{
    Observable hub;
    DispatchingObserver receiver;
    hub.AddObserver(&receiver);

    DirEntriesDeletedUT deleted(m_entries);
    DirEntriesChangedUT updated(UpdateCode::EntriesUpdated, m_entries);
    DirEntriesChangedUT changed(UpdateCode::EntriesChanged, m_entries);
    OptionsUpdatedUT options(0x20);
    UpdateType browseFinished(UpdateCode::BrowseFinished);
    FoldersRefreshUT unknownToIt(0);
    UpdateType unusedCode(99);
    for (UpdateType* update :
         std::vector<UpdateType*>{&deleted, &updated, &changed, &options, &browseFinished, &unknownToIt, &unusedCode})
        hub.NotifyObservers(update);

    EXPECT_EQ(receiver.deleted, 2);
    EXPECT_EQ(receiver.changed, 4);
    EXPECT_EQ(receiver.optionFlags, 0x20u);
    EXPECT_EQ(receiver.relayed, 0);
    EXPECT_EQ(receiver.browseFinished, 1);
    EXPECT_EQ(receiver.ignored, 2);
    hub.RemoveObserver(&receiver);
}

} // namespace
