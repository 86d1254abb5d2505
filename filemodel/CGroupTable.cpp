/*
 * Sorts entries into labelled groups by one metadata tag and keeps the groups in order. AddEntry
 * gets a label and value from the grouper, and FindOrCreate looks the group up by binary search,
 * which works only while m_groups is ordered by CGroup::IsLess. FindOrCreate, InsertInOrder,
 * FolderGroup and NoValueGroup take no lock and rely on the caller holding m_lock. Entries held
 * back sit in a separate list outside the groups.
 */
#include "filemodel/CGroupTable.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/DirEntryMetadataView.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>

namespace {

constexpr UINT kFoldersLabelId = 17246;
constexpr UINT kCatchAllLabelId = 17294;
constexpr char16_t kNullGroupLabel[] = u"NULL GROUP";

// For these tags the number decides which group is meant and where it goes. Two groups with the
// same label but different values stay apart.
bool OrdersByValue(std::int32_t tag) { return tag == 8 || tag == 47 || tag == 83; }

} // namespace

// The copy gets a list of its own, but its slots refer to the same entries.
CGroup::CGroup(const CGroup& other)
    : m_label(other.m_label), m_class(other.m_class), m_value(other.m_value), m_descending(other.m_descending),
      m_tag(other.m_tag)
{
    for (const DirEntryRefCountPtr& entry : other.m_entries)
        m_entries.Add(entry);
}

CGroup::CGroup(std::u16string label, std::int32_t tag, std::int32_t groupClass, bool descending, std::uint64_t value)
    : m_label(std::move(label)), m_class(groupClass), m_value(value), m_descending(descending), m_tag(tag)
{
}

bool CGroup::IsSameGroup(const CGroup& other) const
{
    // The class is compared first, so a keyword spelled like the no-value label does not fall into
    // the no-value group.
    if (m_class != other.m_class)
        return false;
    if (OrdersByValue(m_tag))
        return m_value == other.m_value;
    return orquil::text::EqualsNoCase(m_label, other.m_label);
}

bool CGroup::IsLess(const CGroup& other) const
{
    // Class order ignores m_descending: a lower class number comes first in both directions, and
    // only groups within one class are reversed.
    if (m_class != other.m_class)
        return m_class < other.m_class;
    int order = 0;
    if (OrdersByValue(m_tag))
        order = m_value < other.m_value ? -1 : (m_value > other.m_value ? 1 : 0);
    else if (m_tag == 22)
        order = m_label.compare(other.m_label);
    else
        order = orquil::text::CompareNoCase(m_label, other.m_label);
    // Equal groups are not less in either direction, as std::stable_sort requires of its
    // comparison.
    return m_descending ? order > 0 : order < 0;
}

void CGroup::CopyValues(const CGroup& other)
{
    m_label = other.m_label;
    m_class = other.m_class;
    m_entries = other.m_entries;
    m_descending = other.m_descending;
    m_value = other.m_value;
    m_tag = other.m_tag;
}

// An index out of range gives an empty reference. CGroupTable::GetEntry relies on this and passes
// its index on unchecked.
DirEntryRefCountPtr CGroup::GetEntryAt(int index) const
{
    if (index < 0 || index >= m_entries.GetCount())
        return {};
    return m_entries.GetAt(index);
}

void CGroup::RemoveEntryAt(int index)
{
    if (index >= 0 && index < m_entries.GetCount())
        m_entries.DeleteAt(index);
}

int CGroup::GetEntryCount(bool includeFolders) const
{
    if (includeFolders)
        return m_entries.GetCount();
    int count = 0;
    for (const DirEntryRefCountPtr& entry : m_entries)
        if (!entry->IsFolder(0, false))
            ++count;
    return count;
}

void CGroup::AddEntries(const CDirRefTable& list)
{
    for (const DirEntryRefCountPtr& entry : list)
        m_entries.Add(entry);
}

void CGroup::AppendEntriesTo(CDirRefTable& list) const
{
    for (const DirEntryRefCountPtr& entry : m_entries)
        list.Add(entry);
}

void CGroup::SortEntries(IEntryDataManager* dataManager, int key, bool descending, int folderTestArgument,
                         bool foldersFirst, bool customOrder, bool categoryOrder, int readMode)
{
    SortEntryList(m_entries, dataManager, key, descending, folderTestArgument, foldersFirst, customOrder,
                  categoryOrder, readMode);
}

CGroupTable::CGroupTable(std::int32_t tag, std::int32_t dateMode, bool descending)
    : m_tag(tag), m_dateMode(dateMode), m_descending(descending)
{
}

// Three-way answer for the binary search: negative when the sought group belongs before the given
// one, 0 when they are the same, positive when it belongs after.
int CGroupTable::CompareGroups(const CGroup& sought, const CGroup& group)
{
    if (sought.IsLess(group))
        return -1;
    return sought.IsSameGroup(group) ? 0 : 1;
}

void CGroupTable::InsertInOrder(std::unique_ptr<CGroup> group)
{
    // Appended, then moved forward past every group it goes before.
    std::size_t place = m_groups.size();
    // With groups A, C and D, a new B passes D and C and lands at place 1. It stops behind a group
    // that compares equal.
    while (place > 0 && group->IsLess(*m_groups[place - 1]))
        --place;
    m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(place), std::move(group));
}

// The sought group serves only as a key: a group made from it takes its label, tag, class,
// direction and value, but no entries. The returned reference survives later insertions because
// m_groups holds pointers, but not the erasing of that group.
CGroup& CGroupTable::FindOrCreate(const CGroup& sought)
{
    std::size_t low = 0, high = m_groups.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        const int order = CompareGroups(sought, *m_groups[mid]);
        if (order == 0)
            return *m_groups[mid];
        if (order < 0)
            high = mid;
        else
            low = mid + 1;
    }
    auto group = std::make_unique<CGroup>(sought.GetLabel(), sought.GetTag(), sought.GetClass(),
                                          sought.GetDescending(), sought.GetValue());
    // Taken before the pointer is moved away, since group is null afterwards.
    CGroup& made = *group;
    InsertInOrder(std::move(group));
    return made;
}

CGroup& CGroupTable::FolderGroup()
{
    return FindOrCreate(CGroup(orquil::lang::LoadString(kFoldersLabelId), m_tag, kGroupFolders, m_descending, 0));
}

CGroup& CGroupTable::NoValueGroup()
{
    std::u16string label;
    CMetadataGrouper::GetNoValueLabel(m_tag, label);
    return FindOrCreate(CGroup(std::move(label), m_tag, kGroupNoValue, m_descending, 0));
}

void CGroupTable::AddEntry(const DirEntryRefCountPtr& entry)
{
    std::lock_guard guard(m_lock);
    if (entry.IsNull())
        return;
    if (m_tag == -1) {
        FindOrCreate(CGroup(kNullGroupLabel, m_tag, kGroupUngrouped, m_descending, 0)).AddEntry(entry);
        return;
    }
    DirEntryMetadataView view(entry.GetEntryOrNull());
    if (m_tag == 22) {
        std::vector<std::u16string> keywords;
        // False from the grouper sends the entry to the folder group, while success without
        // keywords sends it to the no-value group. Otherwise the entry goes into one group per
        // keyword, so an entry with three different keywords is held three times.
        if (!m_grouper.GetKeywordGroups(view, keywords)) {
            FolderGroup().AddEntry(entry);
            return;
        }
        if (keywords.empty()) {
            NoValueGroup().AddEntry(entry);
            return;
        }
        for (auto& keyword : keywords)
            FindOrCreate(CGroup(std::move(keyword), m_tag, kGroupValue, m_descending, 0)).AddEntry(entry);
        return;
    }
    std::u16string label;
    std::int64_t value = 0;
    // Same rule as for keywords: false means the folder group, an empty label the no-value group.
    if (!m_grouper.GetGroupKey(view, label, m_tag, m_dateMode, value))
        FolderGroup().AddEntry(entry);
    else if (label.empty())
        NoValueGroup().AddEntry(entry);
    else
        FindOrCreate(CGroup(std::move(label), m_tag, kGroupValue, m_descending, static_cast<std::uint64_t>(value)))
            .AddEntry(entry);
}

// Places entries without asking the grouper for their keys, so everything that is not a folder
// lands in the no-value group, even if it has a value.
void CGroupTable::AddEntriesQuick(const CDirRefTable& list)
{
    std::lock_guard guard(m_lock);
    if (m_tag == -1) {
        // The ungrouped group is made even for an empty list, so front() has something to refer
        // to.
        if (m_groups.empty())
            FindOrCreate(CGroup(kNullGroupLabel, m_tag, kGroupUngrouped, m_descending, 0));
        m_groups.front()->AddEntries(list);
        return;
    }
    for (const DirEntryRefCountPtr& entry : list) {
        if (entry->IsFolder(1, true))
            FolderGroup().AddEntry(entry);
        else
            NoValueGroup().AddEntry(entry);
    }
}

void CGroupTable::AddEntriesToCatchAll(const CDirRefTable& list)
{
    std::lock_guard guard(m_lock);
    if (list.GetCount() == 0)
        return;
    if (m_tag == -1)
        FindOrCreate(CGroup(kNullGroupLabel, m_tag, kGroupUngrouped, m_descending, 0)).AddEntries(list);
    else
        FindOrCreate(CGroup(orquil::lang::LoadString(kCatchAllLabelId), m_tag, kGroupNoValue, m_descending, 0))
            .AddEntries(list);
}

void CGroupTable::InsertEntry(int group, int index, const DirEntryRefCountPtr& entry)
{
    std::lock_guard guard(m_lock);
    // A group number out of range means that the metadata decides the place, and index is then
    // ignored. AddEntry takes m_lock again on this thread, so the lock has to be one that allows
    // this.
    if (group < 0 || group >= static_cast<int>(m_groups.size())) {
        AddEntry(entry);
        return;
    }
    m_groups[static_cast<std::size_t>(group)]->InsertEntryAt(index, entry);
}

void CGroupTable::RemoveEntry(int group, int index)
{
    std::lock_guard guard(m_lock);
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return;
    CGroup& target = *m_groups[static_cast<std::size_t>(group)];
    target.RemoveEntryAt(index);
    // Empty groups are not kept. Erasing one shifts those behind it: once group 1 is gone, the
    // former group 2 answers to 1, so numbers held by callers go stale.
    if (target.GetEntryCount(true) == 0)
        m_groups.erase(m_groups.begin() + group);
}

void CGroupTable::RemoveEntries(const CDirRefTable& list)
{
    std::lock_guard guard(m_lock);
    for (const DirEntryRefCountPtr& removed : list) {
        // Walks backwards so that erasing a group does not move one still to be visited. Each
        // removed entry takes at most one slot from a group, but is looked for in all groups,
        // since keywords can put it in several.
        for (int g = static_cast<int>(m_groups.size()) - 1; g >= 0; --g) {
            CGroup& group = *m_groups[static_cast<std::size_t>(g)];
            for (int i = group.GetEntryCount(true) - 1; i >= 0; --i) {
                if (group.GetEntryAt(i)->IsSameAsset(removed)) {
                    group.RemoveEntryAt(i);
                    break;
                }
            }
            if (group.GetEntryCount(true) == 0)
                m_groups.erase(m_groups.begin() + g);
        }
        // Nor may a later filter bring it back.
        for (int i = m_heldBack.GetCount() - 1; i >= 0; --i)
            if (m_heldBack.GetAt(i)->IsSameAsset(removed))
                m_heldBack.DeleteAt(i);
    }
}

// Swaps the reference in place, at most once per group. The new entry keeps the old one's group
// and position even if its own metadata would sort it elsewhere.
bool CGroupTable::ReplaceEntry(const DirEntryRefCountPtr& oldEntry, const DirEntryRefCountPtr& newEntry)
{
    std::lock_guard guard(m_lock);
    bool replaced = false;
    for (auto& group : m_groups) {
        for (int i = 0; i < group->GetEntryCount(true); ++i) {
            if (group->GetEntryAt(i)->IsSameEntry(oldEntry)) {
                group->SetEntryAt(i, newEntry);
                replaced = true;
                break;
            }
        }
    }
    return replaced;
}

bool CGroupTable::RefreshEntry(const DirEntryRefCountPtr& entry, IEntryDataManager* dataManager)
{
    std::lock_guard guard(m_lock);
    if (entry.IsNull() || !dataManager)
        return false;
    bool replaced = false;
    for (auto& group : m_groups) {
        for (int i = 0; i < group->GetEntryCount(true); ++i) {
            DirEntryRefCountPtr found = group->GetEntryAt(i);
            if (!found->IsSameAsset(entry))
                continue;
            // Each group's copy is fetched with the parent of the entry it replaces. If no new
            // entry comes back, the old one stays and the other groups are still tried.
            DirEntryRefCountPtr fresh = dataManager->GetDirEntryFromPathString(entry->GetPath(false), found->GetParent());
            if (!fresh.IsNull()) {
                group->SetEntryAt(i, fresh);
                replaced = true;
            }
            break;
        }
    }
    return replaced;
}

bool CGroupTable::ContainsEntry(const DirEntryRefCountPtr& entry)
{
    std::lock_guard guard(m_lock);
    for (auto& group : m_groups)
        for (const DirEntryRefCountPtr& held : group->Entries())
            if (held->IsSameEntry(entry))
                return true;
    return false;
}

int CGroupTable::GetGroupCount()
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_groups.size());
}

// When the group number is out of range, label is left as it was.
bool CGroupTable::GetGroupLabel(int group, std::u16string& label)
{
    std::lock_guard guard(m_lock);
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return false;
    label = m_groups[static_cast<std::size_t>(group)]->GetLabel();
    return true;
}

int CGroupTable::GetGroupEntryCount(int group, bool includeFolders)
{
    std::lock_guard guard(m_lock);
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return 0;
    return m_groups[static_cast<std::size_t>(group)]->GetEntryCount(includeFolders);
}

// Adds up the groups, so an entry held under three keywords counts three times.
// CollectUniqueEntries gives each one once.
int CGroupTable::GetTotalEntryCount(bool includeFolders)
{
    std::lock_guard guard(m_lock);
    int total = 0;
    for (auto& group : m_groups)
        total += group->GetEntryCount(includeFolders);
    return total;
}

DirEntryRefCountPtr CGroupTable::GetEntry(int group, int index)
{
    std::lock_guard guard(m_lock);
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return {};
    return m_groups[static_cast<std::size_t>(group)]->GetEntryAt(index);
}

void CGroupTable::GetGroupPreview(int group, CDirRefTable& list)
{
    std::lock_guard guard(m_lock);
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return;
    const CGroup& source = *m_groups[static_cast<std::size_t>(group)];
    // Takes the first four at most, folders included; a group of two gives two.
    for (int i = 0; i < std::min(4, source.GetEntryCount(true)); ++i)
        list.Add(source.GetEntryAt(i));
}

void CGroupTable::CollectAllEntries(CDirRefTable& list)
{
    std::lock_guard guard(m_lock);
    for (auto& group : m_groups)
        group->AppendEntriesTo(list);
}

void CGroupTable::CollectUniqueEntries(CDirRefTable& list)
{
    std::lock_guard guard(m_lock);
    // The first occurrence in group order wins. Only the groups are compared, so entries already
    // in the caller's list can appear there again.
    CUniqueIDSet seen;
    for (auto& group : m_groups) {
        for (const DirEntryRefCountPtr& entry : group->Entries()) {
            if (seen.Contains(entry->GetUniqueID()))
                continue;
            seen.Add(entry->GetUniqueID());
            list.Add(entry);
        }
    }
}

// Reorders the entries inside each group, with folders first, and leaves the order of the groups
// alone.
void CGroupTable::SortGroups(IEntryDataManager* dataManager, int key, bool descending, int folderTestArgument,
                             bool customOrder, bool categoryOrder, int readMode)
{
    std::lock_guard guard(m_lock);
    for (auto& group : m_groups)
        group->SortEntries(dataManager, key, descending, folderTestArgument, true, customOrder, categoryOrder,
                           readMode);
}

void CGroupTable::SetDescending(bool descending)
{
    std::lock_guard guard(m_lock);
    m_descending = descending;
    // IsLess reads the direction from the group itself, so all groups must be switched before the
    // sort. The sort in turn restores the order that the binary search in FindOrCreate needs.
    for (auto& group : m_groups)
        group->SetDescending(descending);
    if (m_groups.size() > 1)
        std::stable_sort(m_groups.begin(), m_groups.end(),
                         [](const auto& a, const auto& b) { return a->IsLess(*b); });
}

// Groups already made keep their old tag and place. Empty the table and add the entries again for
// the new tag to take effect on them.
void CGroupTable::SetTag(std::int32_t tag)
{
    std::lock_guard guard(m_lock);
    m_tag = tag;
}

void CGroupTable::SetDateMode(std::int32_t dateMode)
{
    std::lock_guard guard(m_lock);
    m_dateMode = dateMode;
}

// Unlike SetDescending, this changes neither the existing groups nor their order; only groups made
// later carry the new direction. Use it when the table is about to be refilled, because groups of
// mixed direction would mislead the binary search.
void CGroupTable::StoreDescending(bool descending)
{
    std::lock_guard guard(m_lock);
    m_descending = descending;
}

std::int32_t CGroupTable::GetTag()
{
    std::lock_guard guard(m_lock);
    return m_tag;
}

bool CGroupTable::IsGrouped() { return GetTag() != -1; }

void CGroupTable::RemoveAllGroups()
{
    std::lock_guard guard(m_lock);
    m_groups.clear();
    // The held-back entries go too, so TakeHeldBackEntries cannot return entries from before the
    // reset.
    m_heldBack.RemoveAll();
}

void CGroupTable::HoldBackEntry(const DirEntryRefCountPtr& entry)
{
    std::lock_guard guard(m_lock);
    if (!entry.IsNull())
        m_heldBack.Add(entry);
}

// Hands the entries over once: they are appended to list and then forgotten here.
// CollectHeldBackEntries gives the same entries but keeps them.
void CGroupTable::TakeHeldBackEntries(CDirRefTable& list)
{
    std::lock_guard guard(m_lock);
    for (int i = 0; i < m_heldBack.GetCount(); ++i)
        list.Add(m_heldBack.GetAt(i));
    m_heldBack.RemoveAll();
}

void CGroupTable::CollectHeldBackEntries(CDirRefTable& list)
{
    std::lock_guard guard(m_lock);
    for (int i = 0; i < m_heldBack.GetCount(); ++i)
        list.Add(m_heldBack.GetAt(i));
}

void CGroupTable::CopyFrom(CGroupTable& other)
{
    // Without this test, copying a table onto itself would clear its groups before they were read.
    if (&other == this)
        return;
    // Takes both locks together, so two threads copying in opposite directions cannot block each
    // other for good.
    std::scoped_lock guard(m_lock, other.m_lock);
    m_groups.clear();
    m_heldBack = other.m_heldBack;
    m_tag = other.m_tag;
    m_dateMode = other.m_dateMode;
    m_descending = other.m_descending;
    for (const auto& group : other.m_groups)
        InsertInOrder(std::make_unique<CGroup>(*group));
}

std::uint64_t CGroupTable::GetTotalFileSize()
{
    std::lock_guard guard(m_lock);
    std::uint64_t total = 0;
    for (auto& group : m_groups) {
        for (const DirEntryRefCountPtr& entry : group->Entries()) {
            std::uint64_t size = 0;
            // An entry whose size cannot be had this way adds nothing. Sizes are summed per group,
            // so a 2 MB file held under three keywords adds 6 MB.
            if (entry->GetFileSize(size, kReadRecordOnly))
                total += size;
        }
    }
    return total;
}
