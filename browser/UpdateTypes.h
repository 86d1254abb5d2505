#pragma once
// The notifications that frames, panes, trees and dialogs pass to their observers (the hint of
// Observable::NotifyObservers): a code that says what happened and, in a subclass, the data that
// goes with it. A notification is built on the sender's stack and destroyed when the notifying
// call returns; receivers read it during Update and copy what they keep. Entry lists and entries
// in a notification hold their own references; pointers to a sender's records do not own them.

#include "catalog/interface/CDBRecords.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/CMetadataValueNode.h"
#include "filemodel/data/CCalendarDateRange.h"
#include "metadata/CCategory.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

class CCalDateCountSet;
class CFolderTreeNode;
class CHistoryItem;
class COptions;
class IBrowser;
class IFolderOperation;

/// The notification codes; the class a sender builds for each is named beside it.
namespace UpdateCode {
inline constexpr std::int32_t TreeNodeInserted = 1;              // TreeUT
inline constexpr std::int32_t TreeChildrenAdded = 2;             // TreeUT
inline constexpr std::int32_t TreeChildrenLoaded = 3;            // TreeUT
inline constexpr std::int32_t TreeNodeRemoving = 4;              // TreeUT
inline constexpr std::int32_t TreeBrowseFinished = 5;            // BrowseFinishedTreeUT
inline constexpr std::int32_t TreeChildStateChanged = 6;         // TreeUT
inline constexpr std::int32_t TreeRefreshFinished = 7;           // TreeUT
inline constexpr std::int32_t TreeNodeAnnounced = 8;             // TreeUT
inline constexpr std::int32_t TreeNodesChanged = 9;              // TreeUT
inline constexpr std::int32_t TreeSelectNodes = 10;              // TreeUT
inline constexpr std::int32_t SelectionChanged = 11;             // FolderChangedUT, or plain
inline constexpr std::int32_t CurrentFolderChanged = 12;         // FolderChangedUT
inline constexpr std::int32_t EntriesAdded = 13;                 // DirEntriesAddedUT
inline constexpr std::int32_t EntriesDeleted = 14;               // DirEntriesDeletedUT
inline constexpr std::int32_t EntriesUpdated = 15;               // DirEntriesChangedUT
inline constexpr std::int32_t EntrySwapped = 16;                 // DirEntrySwappedUT
inline constexpr std::int32_t EntriesChanged = 17;               // DirEntriesChangedUT
inline constexpr std::int32_t EntriesReplaced = 18;              // DirEntriesReplacedUT
inline constexpr std::int32_t FoldersUpdated = 19;               // FoldersUpdatedUT
inline constexpr std::int32_t FoldersRefresh = 20;               // FoldersRefreshUT
inline constexpr std::int32_t BrowseFinished = 21;               // plain
inline constexpr std::int32_t HistoryInvoked = 22;               // HistoryInvokedUT
inline constexpr std::int32_t CalendarMonthCountsSet = 23;       // CalendarDateCountSetUT
inline constexpr std::int32_t CalendarDayCountsSet = 24;         // CalendarDateCountSetUT
inline constexpr std::int32_t CalendarHourCountsSet = 25;        // CalendarDateCountSetUT
inline constexpr std::int32_t CalendarYearRange = 26;            // CalendarDateRangeUT
inline constexpr std::int32_t ScopeDateRangesSet = 27;           // CalendarSelDateRangesUpdatedUT
inline constexpr std::int32_t SelectedDateRangesChanged = 28;    // CalendarSelDateRangesUpdatedUT
inline constexpr std::int32_t CalendarDayResolved = 29;          // CalendarDateRangeUT
inline constexpr std::int32_t SearchUpdated = 30;                // SearchUpdatedUT
inline constexpr std::int32_t SimpleSearch = 31;                 // SimpleSearchUT
inline constexpr std::int32_t SearchResultsBatch = 32;           // SearchResultsUT
inline constexpr std::int32_t SearchEnded = 33;                  // plain
inline constexpr std::int32_t SearchResultsFinal = 34;           // SearchResultsUT
inline constexpr std::int32_t ScopeScanStarted = 35;             // plain
inline constexpr std::int32_t DatabaseAssetUpdated = 36;         // DatabaseAssetUpdatedUT
inline constexpr std::int32_t OptionsUpdated = 37;               // OptionsUpdatedUT (cross-mode)
inline constexpr std::int32_t CategoryTreeReload = 38;           // plain
inline constexpr std::int32_t CalendarCacheRefresh = 39;         // plain
inline constexpr std::int32_t ScopeRebrowsed = 40;               // plain
inline constexpr std::int32_t ScopeViewReset = 41;               // plain
inline constexpr std::int32_t SelectiveBrowsingCriteriaSet = 42; // CategoriesUpdatedUT
inline constexpr std::int32_t CategoryScopeSet = 43;             // CategoriesUpdatedUT
inline constexpr std::int32_t CategoriesRefresh = 44;            // CategoriesRefreshUT
inline constexpr std::int32_t CategoriesMerged = 45;             // CategoriesMergedUT
inline constexpr std::int32_t KeywordsMerged = 46;               // KeywordsMergedUT
inline constexpr std::int32_t CategoryAssignmentsChanged = 47;   // plain
inline constexpr std::int32_t PropertiesRefresh = 48;            // plain
inline constexpr std::int32_t PreviewRefresh = 49;               // plain
inline constexpr std::int32_t SavedSearch = 50;                  // SavedSearchUT
inline constexpr std::int32_t SearchStarts = 51;                 // plain
inline constexpr std::int32_t OnlineFirst = 52;                  // the online frame's change records, one code per kind
inline constexpr std::int32_t OnlineLast = 68;
inline constexpr std::int32_t FileListSync = 69;            // FileListSyncUT (cross-mode)
inline constexpr std::int32_t CalendarDescriptionSync = 70; // CalendarDescriptionSyncUT (cross-mode)
inline constexpr std::int32_t FolderTreeExpansionSync = 71; // FolderTreeExpansionSyncUT (cross-mode)
inline constexpr std::int32_t Reactivated = 72;             // plain
inline constexpr std::int32_t TreeExpandNodes = 73;         // TreeUT
inline constexpr std::int32_t TreeSetNodesSelected = 74;    // TreeUT
inline constexpr std::int32_t TreeSelectNode = 75;          // TreeUT
inline constexpr std::int32_t LabelsRefresh = 76;           // LabelsRefreshUT
} // namespace UpdateCode

/// A notification without payload, and the base of every other.
class UpdateType {
public:
    explicit UpdateType(std::int32_t code) : m_code(code) {}
    virtual ~UpdateType();
    std::int32_t GetCode() const { return m_code; }

private:
    std::int32_t m_code;
};

/// The entry the panes follow: the focused entry of the selection (11) or the frame's current
/// folder (12); it may be null.
class FolderChangedUT : public UpdateType {
public:
    FolderChangedUT(std::int32_t code, DirEntryRefCountPtr entry) : UpdateType(code), m_entry(std::move(entry)) {}
    const DirEntryRefCountPtr& GetEntry() const { return m_entry; }

private:
    DirEntryRefCountPtr m_entry;
};

/// Entries added under a folder of the scope (13); the select flag asks the list to select them.
class DirEntriesAddedUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::EntriesAdded;
    DirEntriesAddedUT(DirEntryRefCountPtr folder, const CDirRefTable& entries, bool select);
    const DirEntryRefCountPtr& GetFolder() const { return m_folder; }
    const CDirRefTable& GetEntries() const { return m_entries; }
    bool GetSelect() const { return m_select != 0; }

private:
    DirEntryRefCountPtr m_folder;
    CDirRefTable m_entries;
    std::int32_t m_select;
};

/// Entries removed (14).
class DirEntriesDeletedUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::EntriesDeleted;
    explicit DirEntriesDeletedUT(const CDirRefTable& entries);
    const CDirRefTable& GetEntries() const { return m_entries; }

private:
    CDirRefTable m_entries;
};

/// Entries updated (15: thumbnails and the selection's size too) or changed (17).
class DirEntriesChangedUT : public UpdateType {
public:
    DirEntriesChangedUT(std::int32_t code, const CDirRefTable& entries);
    const CDirRefTable& GetEntries() const { return m_entries; }

private:
    CDirRefTable m_entries;
};

/// Entries replaced by new files (18). The replacement record stays the sender's.
class DirEntriesReplacedUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::EntriesReplaced;
    explicit DirEntriesReplacedUT(const CDirRefTable& replaced) : UpdateType(kCode), m_replaced(&replaced) {}
    const CDirRefTable& GetEntries() const { return *m_replaced; }

private:
    const CDirRefTable* m_replaced;
};

/// One entry replaced by another (16): first the old, then the new.
class DirEntrySwappedUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::EntrySwapped;
    DirEntrySwappedUT(DirEntryRefCountPtr first, DirEntryRefCountPtr second)
        : UpdateType(kCode), m_first(std::move(first)), m_second(std::move(second))
    {
    }
    const DirEntryRefCountPtr& GetFirst() const { return m_first; }
    const DirEntryRefCountPtr& GetSecond() const { return m_second; }

private:
    DirEntryRefCountPtr m_first;
    DirEntryRefCountPtr m_second;
};

/// The scope's folder set changed (19): the folders and the two values of the scope change
/// (the folder trees read them as add-to-selection and clear-first).
class FoldersUpdatedUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::FoldersUpdated;
    FoldersUpdatedUT(const CDirRefTable& folders, std::int32_t first, std::int32_t second);
    const CDirRefTable& GetFolders() const { return m_folders; }
    std::int32_t GetFirst() const { return m_first; }
    std::int32_t GetSecond() const { return m_second; }

private:
    CDirRefTable m_folders;
    std::int32_t m_first;
    std::int32_t m_second;
};

/// The notifications that carry one 32-bit value: folders (20), categories (44) or colour labels
/// (76) must refresh.
template <std::int32_t Code> class ValueRefreshUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = Code;
    explicit ValueRefreshUT(std::int32_t value) : UpdateType(Code), m_value(value) {}
    std::int32_t GetValue() const { return m_value; }

private:
    std::int32_t m_value;
};
class FoldersRefreshUT : public ValueRefreshUT<UpdateCode::FoldersRefresh> {
public:
    using ValueRefreshUT::ValueRefreshUT;
};
class CategoriesRefreshUT : public ValueRefreshUT<UpdateCode::CategoriesRefresh> {
public:
    using ValueRefreshUT::ValueRefreshUT;
};
class LabelsRefreshUT : public ValueRefreshUT<UpdateCode::LabelsRefresh> {
public:
    using ValueRefreshUT::ValueRefreshUT;
};

/// A back or forward history record became the scope (22). The record stays the scope's.
class HistoryInvokedUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::HistoryInvoked;
    explicit HistoryInvokedUT(const CHistoryItem* history, std::int32_t flag = 1)
        : UpdateType(kCode), m_history(history), m_flag(flag)
    {
    }
    /// The folders of the restored scope, and whether the trees add them to their selection.
    HistoryInvokedUT(const CDirRefTable* folders, std::int32_t flag)
        : UpdateType(kCode), m_history(nullptr), m_flag(flag), m_folders(folders)
    {
    }
    const CHistoryItem* GetHistory() const { return m_history; }
    std::int32_t GetFlag() const { return m_flag; }
    /// Null when the record carries no folder table.
    const CDirRefTable* GetFolders() const { return m_folders; }

private:
    const CHistoryItem* m_history;
    std::int32_t m_flag;
    const CDirRefTable* m_folders = nullptr;
};

/// The scope's organize criteria (42 those it let go of, 43 its new selection). The lists do not
/// own their items: they point into the sender's.
class CategoriesUpdatedUT : public UpdateType {
public:
    explicit CategoriesUpdatedUT(std::int32_t code, std::int32_t flag = 0);
    Table<CCategory>& GetCategories() { return m_categories; }
    const Table<CCategory>& GetCategories() const { return m_categories; }
    Table<CKeyword>& GetKeywords() { return m_keywords; }
    const Table<CKeyword>& GetKeywords() const { return m_keywords; }
    /// Rating values.
    Table<int, int>& GetValues() { return m_values; }
    const Table<int, int>& GetValues() const { return m_values; }
    /// Colour label names.
    Table<CString>& GetTexts() { return m_texts; }
    const Table<CString>& GetTexts() const { return m_texts; }
    /// Metadata field values.
    Table<CMetadataValueNode>& GetMetadataValues() { return m_metadataValues; }
    const Table<CMetadataValueNode>& GetMetadataValues() const { return m_metadataValues; }
    std::int32_t GetFlag() const { return m_flag; }

private:
    Table<CCategory> m_categories;
    Table<CKeyword> m_keywords;
    Table<int, int> m_values;
    Table<CString> m_texts;
    Table<CMetadataValueNode> m_metadataValues;
    std::int32_t m_flag;
};

/// Two categories (45) or two keywords (46) were merged: the merged item and the one it went into.
template <std::int32_t Code> class ItemsMergedUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = Code;
    ItemsMergedUT(std::int64_t merged, std::int64_t into) : UpdateType(Code), m_merged(merged), m_into(into) {}
    std::int64_t GetMerged() const { return m_merged; }
    std::int64_t GetInto() const { return m_into; }

private:
    std::int64_t m_merged;
    std::int64_t m_into;
};
class CategoriesMergedUT : public ItemsMergedUT<UpdateCode::CategoriesMerged> {
public:
    using ItemsMergedUT::ItemsMergedUT;
};
class KeywordsMergedUT : public ItemsMergedUT<UpdateCode::KeywordsMerged> {
public:
    using ItemsMergedUT::ItemsMergedUT;
};

/// A search request (30). A new one has every table empty and not owning; whoever fills the
/// phrases or words with heap items makes that table owning.
class SearchUpdatedUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::SearchUpdated;
    SearchUpdatedUT();

    CString m_fileNamePattern;
    CDirRefTable m_folders;
    /// Not owning: the form keeps its categories.
    Table<CCategory> m_categories;
    Table<CCalendarDateRange> m_dateRanges;
    Table<CDBQueryPhraseRec> m_phrases;
    Table<CString> m_words;
    /// Catalogue field keys the words are looked for in.
    std::vector<std::int64_t> m_wordFields;
    /// The keyword field when words are looked for in keywords, else 0.
    std::int64_t m_keywordField = 0;
    std::uint16_t m_flags = 0;
};

/// A quick search started (31): the text and the quick-search option.
class SimpleSearchUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::SimpleSearch;
    SimpleSearchUT(CString text, std::int32_t options);
    const CString& GetText() const { return m_text; }
    std::int32_t GetOptions() const { return m_options; }

private:
    CString m_text;
    std::int32_t m_options;
};

/// A saved search was run or changed (50): its name, the second name (the new one of a rename),
/// what happened (1 saved as, 2 renamed, 3 deleted, 4 open, 5 new search, 6 changes saved), and
/// whether the category tree sent it.
class SavedSearchUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::SavedSearch;
    SavedSearchUT(CString name, CString newName, std::int32_t kind, std::int32_t fromTree);
    const CString& GetName() const { return m_name; }
    const CString& GetNewName() const { return m_newName; }
    std::int32_t GetKind() const { return m_kind; }
    std::int32_t GetFromTree() const { return m_fromTree; }

private:
    CString m_name;
    CString m_newName;
    std::int32_t m_kind;
    std::int32_t m_fromTree;
};

/// Search results (32 a batch, 34 the final set). The result table stays the sender's.
class SearchResultsUT : public UpdateType {
public:
    SearchResultsUT(std::int32_t code, const CDirRefTable& results) : UpdateType(code), m_results(&results) {}
    const CDirRefTable& GetEntries() const { return *m_results; }

private:
    const CDirRefTable* m_results;
};

/// Date counts of the calendar were set (23 month, 24 day, 25 hour). The set stays the cache's.
class CalendarDateCountSetUT : public UpdateType {
public:
    CalendarDateCountSetUT(std::int32_t code, const CCalDateCountSet* counts, std::int64_t value)
        : UpdateType(code), m_counts(counts), m_value(value)
    {
    }
    const CCalDateCountSet* GetCounts() const { return m_counts; }
    std::int64_t GetValue() const { return m_value; }

private:
    const CCalDateCountSet* m_counts;
    std::int64_t m_value;
};

/// A calendar date range was picked (26 the dated years, 29 a day's information).
class CalendarDateRangeUT : public UpdateType {
public:
    CalendarDateRangeUT(std::int32_t code, const CCalendarDateRange& range) : UpdateType(code), m_range(range) {}
    const CCalendarDateRange& GetRange() const { return m_range; }

private:
    CCalendarDateRange m_range;
};

/// The scope's calendar ranges were set (27) or the selected ones changed (28). The table does
/// not own its ranges: they point into the sender's.
class CalendarSelDateRangesUpdatedUT : public UpdateType {
public:
    CalendarSelDateRangesUpdatedUT(std::int32_t code, const Table<CCalendarDateRange>& ranges,
                                   const CCalendarDateRange& range);
    const Table<CCalendarDateRange>& GetRanges() const { return m_ranges; }
    const CCalendarDateRange& GetRange() const { return m_range; }

private:
    Table<CCalendarDateRange> m_ranges;
    CCalendarDateRange m_range;
};

/// A catalogue asset record was updated (36).
class DatabaseAssetUpdatedUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::DatabaseAssetUpdated;
    explicit DatabaseAssetUpdatedUT(std::int64_t value) : UpdateType(kCode), m_value(value) {}
    std::int64_t GetValue() const { return m_value; }

private:
    std::int64_t m_value;
};

/// A change of a folder-tree model (4, 6, 7, 9, 73, 74, 75). The notification owns the list of
/// nodes, not the nodes.
class TreeUT : public UpdateType {
public:
    explicit TreeUT(std::int32_t code) : UpdateType(code) {}

    CFolderTreeNode* m_parent = nullptr;
    CFolderTreeNode* m_node = nullptr;
    std::vector<CFolderTreeNode*> m_nodes;
    std::int32_t m_reserved = 0;
    std::int32_t m_addToSelection = 0;
    std::int32_t m_expandFlag = 0;
    std::int32_t m_moveFocus = 0;
};

/// A folder-tree model finished listing a node (5). The operation passes to the observer that
/// applies it, which deletes it; the notification never does.
class BrowseFinishedTreeUT : public UpdateType {
public:
    static constexpr std::int32_t kCode = UpdateCode::TreeBrowseFinished;
    BrowseFinishedTreeUT(CFolderTreeNode* node, IFolderOperation* operation)
        : UpdateType(kCode), m_node(node), m_operation(operation)
    {
    }
    CFolderTreeNode* GetNode() const { return m_node; }
    IFolderOperation* GetOperation() const { return m_operation; }
    /// The observer that carries the operation out takes it; one nobody took stays the sender's.
    IFolderOperation* TakeOperation() { return std::exchange(m_operation, nullptr); }

private:
    CFolderTreeNode* m_node;
    IFolderOperation* m_operation;
};

/// A batch preview thumbnail changed. Its one receiver reacts to any notification of the batch
/// dialog, so the code is 0.
class BPThumbnailUT : public UpdateType {
public:
    explicit BPThumbnailUT(DirEntryRefCountPtr entry) : UpdateType(0), m_entry(std::move(entry)) {}
    const DirEntryRefCountPtr& GetEntry() const { return m_entry; }

private:
    DirEntryRefCountPtr m_entry;
};

/// The notifications that may cross between the Manage frame and the online browser of one
/// family. A relayed copy is marked and never relayed again, so a notice travels one hop; the
/// source is the sending frame, so that a frame can ignore its own notice coming back.
class CrossModeUpdate : public UpdateType {
public:
    using UpdateType::UpdateType;
    ~CrossModeUpdate() override;
    bool IsRelayed() const { return m_relayed != 0; }
    void SetRelayed(bool relayed) { m_relayed = relayed ? 1 : 0; }
    /// A heap copy with the same code and payload (entries with new references) and the relayed
    /// flag clear: the relaying filter sets it. Null when memory runs out.
    virtual CrossModeUpdate* Clone() const = 0;

private:
    std::int32_t m_relayed = 0;
};

template <std::int32_t Code, class Self> class CrossModeUpdateOf : public CrossModeUpdate {
public:
    static constexpr std::int32_t kCode = Code;
    CrossModeUpdateOf() : CrossModeUpdate(Code) {}
    CrossModeUpdate* Clone() const override
    {
        auto* copy = new (std::nothrow) Self(static_cast<const Self&>(*this));
        if (copy)
            copy->SetRelayed(false);
        return copy;
    }
};

/// Options changed (37): which option groups changed, the sender's options and the sender.
class OptionsUpdatedUT : public CrossModeUpdateOf<UpdateCode::OptionsUpdated, OptionsUpdatedUT> {
public:
    explicit OptionsUpdatedUT(DWORD flags = 0, COptions* options = nullptr, IBrowser* source = nullptr)
        : m_flags(flags), m_options(options), m_source(source)
    {
    }
    /// The option-change bits (0x80000: thumbnails must be made again).
    DWORD GetFlags() const { return m_flags; }
    COptions* GetOptions() const { return m_options; }
    IBrowser* GetSource() const { return m_source; }

private:
    DWORD m_flags;
    COptions* m_options;
    IBrowser* m_source;
};

/// List settings changed in one frame of a family (69): 1 view mode and thumbnail size, 2 list
/// refresh, 4 column order.
class FileListSyncUT : public CrossModeUpdateOf<UpdateCode::FileListSync, FileListSyncUT> {
public:
    explicit FileListSyncUT(IBrowser* source = nullptr, std::int32_t flags = 0) : m_source(source), m_flags(flags) {}
    IBrowser* GetSource() const { return m_source; }
    std::int32_t GetFlags() const { return m_flags; }

private:
    IBrowser* m_source;
    std::int32_t m_flags;
};

/// A calendar description changed (70): the date range and its new text.
class CalendarDescriptionSyncUT
    : public CrossModeUpdateOf<UpdateCode::CalendarDescriptionSync, CalendarDescriptionSyncUT> {
public:
    explicit CalendarDescriptionSyncUT(IBrowser* source = nullptr, std::int64_t start = 0, std::int64_t end = 0,
                                       CString description = {})
        : m_source(source), m_start(start), m_end(end), m_description(std::move(description))
    {
    }
    IBrowser* GetSource() const { return m_source; }
    std::int64_t GetStart() const { return m_start; }
    std::int64_t GetEnd() const { return m_end; }
    const CString& GetDescription() const { return m_description; }

private:
    IBrowser* m_source;
    std::int64_t m_start;
    std::int64_t m_end;
    CString m_description;
};

/// A folder was expanded or collapsed in a folder tree (71).
class FolderTreeExpansionSyncUT
    : public CrossModeUpdateOf<UpdateCode::FolderTreeExpansionSync, FolderTreeExpansionSyncUT> {
public:
    explicit FolderTreeExpansionSyncUT(IBrowser* source = nullptr, DirEntryRefCountPtr entry = {},
                                       std::int32_t expanded = 0)
        : m_source(source), m_entry(std::move(entry)), m_expanded(expanded)
    {
    }
    IBrowser* GetSource() const { return m_source; }
    const DirEntryRefCountPtr& GetEntry() const { return m_entry; }
    bool IsExpanded() const { return m_expanded != 0; }

private:
    IBrowser* m_source;
    DirEntryRefCountPtr m_entry;
    std::int32_t m_expanded;
};
