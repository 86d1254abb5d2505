/*
 * Keeps the compared entries and the indexes that point into them: one per pane and one for the
 * context item. Setters turn an index outside the table into -1, and a removal shifts the stored
 * indexes together with the table. Rating and label commands act on the context item, so it must
 * be set before they are applied. Finishing goes through the same removal, which leaves panes and
 * context valid for the entries kept.
 */
#include "tools/compare/ComparisonSession.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "ui/bars/CColorLabelMapper.h"

#include <algorithm>

namespace orquil::compare {

CComparisonSession::CComparisonSession(const CDirRefTable& entries)
{
    // Null entries are dropped here; the loops below rely on that and use each entry without a
    // check.
    for (int i = 0; i < entries.GetCount(); ++i)
        if (const DirEntryRefCountPtr entry = entries.GetAt(i); !entry.IsNull())
            m_entries.Add(entry);
}

DirEntryRefCountPtr CComparisonSession::GetEntry(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries.GetAt(index) : DirEntryRefCountPtr();
}

int CComparisonSession::IndexOfId(std::int32_t id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries.GetAt(i)->GetUniqueID() == id)
            return i;
    return -1;
}

// Answers 0 when the index is outside the table.
std::int32_t CComparisonSession::IdAt(int index) const
{
    const DirEntryRefCountPtr entry = GetEntry(index);
    return entry.IsNull() ? 0 : entry->GetUniqueID();
}

std::u16string CComparisonSession::DisplayPath(const DirEntryRefCountPtr& entry)
{
    // The file's own path, shortcuts followed.
    return entry.IsNull() ? std::u16string() : entry->GetPath(true);
}

int CComparisonSession::FindEntryByPath(const std::u16string& path) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const std::u16string shown = DisplayPath(m_entries.GetAt(i));
        if (shown.empty())
            return -1;
        if (shown == path)
            return i;
    }
    return -1;
}

void CComparisonSession::SetPaneCount(int count)
{
    // Lowering the count does not clear the panes beyond it; they keep their entries and show up
    // again when the count grows.
    m_paneCount = std::clamp(count, 0, kMaxPanes);
}

int CComparisonSession::GetPaneEntry(int pane) const
{
    return pane >= 0 && pane < kMaxPanes ? m_paneEntries[static_cast<std::size_t>(pane)] : -1;
}

void CComparisonSession::SetPaneEntry(int pane, int entry)
{
    if (pane >= 0 && pane < kMaxPanes)
        m_paneEntries[static_cast<std::size_t>(pane)] = entry >= 0 && entry < GetCount() ? entry : -1;
}

std::vector<int> CComparisonSession::ShownElsewhere(int pane) const
{
    std::vector<int> shown;
    // Only panes below the pane count are looked at, so an entry left in a hidden pane does not
    // count as shown.
    for (int i = 0; i < m_paneCount; ++i)
        if (i != pane && m_paneEntries[static_cast<std::size_t>(i)] >= 0)
            shown.push_back(m_paneEntries[static_cast<std::size_t>(i)]);
    return shown;
}

void CComparisonSession::GetContextEntry(CDirRefTable& out) const
{
    if (const DirEntryRefCountPtr entry = GetEntry(m_contextItem); !entry.IsNull())
        out.Add(entry);
}

CComparisonSession::Removal CComparisonSession::RemoveEntryById(std::int32_t id)
{
    Removal removal;
    removal.index = IndexOfId(id);
    if (removal.index < 0)
        return removal;
    // All four panes are corrected, hidden ones too, so none is left with a stale index. With
    // panes {0, 2, 1, -1}, removing index 1 gives {0, 1, -1, -1} and reports pane 2 as cleared.
    for (int pane = 0; pane < kMaxPanes; ++pane) {
        int& shown = m_paneEntries[static_cast<std::size_t>(pane)];
        if (shown == removal.index) {
            shown = -1;
            removal.clearedPanes.push_back(pane);
        } else if (shown > removal.index) {
            --shown;
        }
    }
    if (m_contextItem == removal.index)
        m_contextItem = -1;
    else if (m_contextItem > removal.index)
        --m_contextItem;
    m_entries.DeleteAt(removal.index);
    return removal;
}

CDirRefTable CComparisonSession::Finish(const std::function<bool(std::int32_t id)>& ticked)
{
    // Runs from the end because a removal moves down only the later entries, which have been
    // handled by then.
    for (int i = GetCount() - 1; i >= 0; --i) {
        const DirEntryRefCountPtr entry = m_entries.GetAt(i);
        // Without a callback nothing counts as ticked: all entries are untagged and dropped.
        const bool keep = ticked && ticked(entry->GetUniqueID());
        if (const AssetPtr asset = entry->GetAsset())
            asset->SetTagged(keep, 0, true, false);
        if (!keep)
            RemoveEntryById(entry->GetUniqueID());
    }
    return m_entries;
}

int CComparisonSession::GetRating(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return 0;
    const AssetPtr asset = entry->GetAsset();
    // Values outside 0 to 5 are forced into the range, so a negative rating reads as 0, like an
    // entry without an asset.
    return asset ? std::clamp(asset->GetRating(0), 0, 5) : 0;
}

bool CComparisonSession::ApplyRatingCommand(int command)
{
    const DirEntryRefCountPtr entry = GetEntry(m_contextItem);
    if (entry.IsNull() || command < kRatingFirst || command > kRatingLast)
        return false;
    const AssetPtr asset = entry->GetAsset();
    // The offset from the first command is the rating: 2117 sets 3, and 2114 sets 0.
    return asset && asset->SetRating(command - kRatingFirst, 0, false);
}

int CComparisonSession::GetLabelIndex(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return 0;
    const AssetPtr asset = entry->GetAsset();
    std::u16string label;
    if (!asset || !asset->GetLabel(label, 0))
        return 0;
    // A name that is no label (-1) still shows, in the sixth label colour.
    return GetColorLabelMapper().GetLabelIndex(label);
}

// The offset is the label index, so 22325 applies label 2. False comes back without a context
// item, for an id outside the range, without an asset, or when setting the label fails.
bool CComparisonSession::ApplyLabelCommand(int command)
{
    const DirEntryRefCountPtr entry = GetEntry(m_contextItem);
    if (entry.IsNull() || command < kLabelFirst || command > kLabelLast)
        return false;
    const AssetPtr asset = entry->GetAsset();
    // Label 0 has no name: the empty name clears the label.
    return asset && asset->SetLabel(GetColorLabelMapper().GetLabelName(command - kLabelFirst), 0, false);
}

} // namespace orquil::compare
