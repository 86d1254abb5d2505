#pragma once
// A grouped entry list: the entries of a browse result in groups by the value of one metadata
// tag, each group with a label, a class and a value that place it, and its sorted entries.

#include "filemodel/CDirRefTable.h"
#include "metadata/CMetadataGrouper.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IEntryDataManager;

/// Group classes, in list order whatever the direction.
enum GroupClass : std::int32_t { kGroupUngrouped = 0, kGroupFolders = 1, kGroupValue = 2, kGroupNoValue = 3 };

class CGroup {
public:
    CGroup() = default;
    CGroup(const CGroup& other);
    CGroup(std::u16string label, std::int32_t tag, std::int32_t groupClass, bool descending, std::uint64_t value);
    virtual ~CGroup() = default;
    CGroup& operator=(const CGroup&) = delete;

    bool IsSameGroup(const CGroup& other) const;
    bool IsLess(const CGroup& other) const;
    void CopyValues(const CGroup& other);

    const std::u16string& GetLabel() const { return m_label; }
    void SetLabel(std::u16string label) { m_label = std::move(label); }
    std::int32_t GetClass() const { return m_class; }
    void SetClass(std::int32_t groupClass) { m_class = groupClass; }
    std::uint64_t GetValue() const { return m_value; }
    void SetValue(std::uint64_t value) { m_value = value; }
    bool GetDescending() const { return m_descending; }
    void SetDescending(bool descending) { m_descending = descending; }
    std::int32_t GetTag() const { return m_tag; }
    void SetTag(std::int32_t tag) { m_tag = tag; }

    DirEntryRefCountPtr GetEntryAt(int index) const;
    void AddEntry(const DirEntryRefCountPtr& entry) { m_entries.Add(entry); }
    void InsertEntryAt(int index, const DirEntryRefCountPtr& entry) { m_entries.InsertAt(index, entry); }
    void RemoveEntryAt(int index);
    void SetEntryAt(int index, const DirEntryRefCountPtr& entry) { m_entries.SetAt(index, entry); }
    int GetEntryCount(bool includeFolders) const;
    void AddEntries(const CDirRefTable& list);
    void AppendEntriesTo(CDirRefTable& list) const;
    CDirRefTable& Entries() { return m_entries; }
    void SortEntries(IEntryDataManager* dataManager, int key, bool descending, int folderTestArgument,
                     bool foldersFirst, bool customOrder, bool categoryOrder, int readMode);

private:
    std::u16string m_label;
    CDirRefTable m_entries;
    std::int32_t m_class = kGroupValue;
    std::uint64_t m_value = 0;
    bool m_descending = false;
    std::int32_t m_tag = -1;
};

class CGroupTable {
public:
    CGroupTable() = default;
    CGroupTable(std::int32_t tag, std::int32_t dateMode, bool descending);
    virtual ~CGroupTable() = default;
    CGroupTable(const CGroupTable&) = delete;
    CGroupTable& operator=(const CGroupTable&) = delete;

    void AddEntry(const DirEntryRefCountPtr& entry);
    void AddEntriesQuick(const CDirRefTable& list);
    void AddEntriesToCatchAll(const CDirRefTable& list);
    void InsertEntry(int group, int index, const DirEntryRefCountPtr& entry);
    void RemoveEntry(int group, int index);
    /// Removes the entries from the groups and from those a view filter held back.
    void RemoveEntries(const CDirRefTable& list);
    bool ReplaceEntry(const DirEntryRefCountPtr& oldEntry, const DirEntryRefCountPtr& newEntry);
    bool RefreshEntry(const DirEntryRefCountPtr& entry, IEntryDataManager* dataManager);
    bool ContainsEntry(const DirEntryRefCountPtr& entry);
    int GetGroupCount();
    bool GetGroupLabel(int group, std::u16string& label);
    int GetGroupEntryCount(int group, bool includeFolders);
    int GetTotalEntryCount(bool includeFolders);
    DirEntryRefCountPtr GetEntry(int group, int index);
    void GetGroupPreview(int group, CDirRefTable& list);
    void CollectAllEntries(CDirRefTable& list);
    /// Under one hold of the table's lock, in list order: onGroup(entry count) for each group, then
    /// onEntry(reference) for each of its slots. The calls must not come back into the table.
    template <class GroupVisit, class EntryVisit> void VisitEntries(GroupVisit&& onGroup, EntryVisit&& onEntry);
    void CollectUniqueEntries(CDirRefTable& list);
    void SortGroups(IEntryDataManager* dataManager, int key, bool descending, int folderTestArgument,
                    bool customOrder, bool categoryOrder, int readMode);
    void SetDescending(bool descending);
    void SetTag(std::int32_t tag);
    void SetDateMode(std::int32_t dateMode);
    void StoreDescending(bool descending);
    std::int32_t GetTag();
    bool IsGrouped();
    /// Drops every group and the entries a view filter held back.
    void RemoveAllGroups();
    /// Entries of the listing that a view filter keeps out of the groups; a later filter may let
    /// them back in, a new listing (RemoveAllGroups) forgets them.
    void HoldBackEntry(const DirEntryRefCountPtr& entry);
    /// Moves the held-back entries to the end of list.
    void TakeHeldBackEntries(CDirRefTable& list);
    /// Copies the held-back entries to the end of list; the table keeps them.
    void CollectHeldBackEntries(CDirRefTable& list);
    void CopyFrom(CGroupTable& other);
    std::uint64_t GetTotalFileSize();

private:
    /// -1 when sought goes before group, 0 when they are the same group, +1 otherwise.
    static int CompareGroups(const CGroup& sought, const CGroup& group);
    CGroup& FindOrCreate(const CGroup& sought);
    void InsertInOrder(std::unique_ptr<CGroup> group);
    CGroup& FolderGroup();
    CGroup& NoValueGroup();

    std::recursive_mutex m_lock;
    std::vector<std::unique_ptr<CGroup>> m_groups;
    CDirRefTable m_heldBack;
    CMetadataGrouper m_grouper;
    std::int32_t m_tag = -1;
    std::int32_t m_dateMode = -1;
    bool m_descending = false;
};

template <class GroupVisit, class EntryVisit> void CGroupTable::VisitEntries(GroupVisit&& onGroup, EntryVisit&& onEntry)
{
    std::lock_guard guard(m_lock);
    for (const auto& group : m_groups) {
        const CDirRefTable& entries = group->Entries();
        onGroup(entries.GetCount());
        for (const DirEntryRefCountPtr& entry : entries)
            onEntry(entry);
    }
}
