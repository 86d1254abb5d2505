/*
 * Turns the text typed for a multi-valued field into ids, and the ids into metadata values written
 * to the selected files. TokenizeValues and TokenizeKeywords come first and yield ids, each marked
 * as partial or not. BuildEntryValue then works out what a single file gets, and ApplyToEntries
 * writes it file by file. Lookup values go through the cached list m_values, which
 * ReloadLookupList fills and which is read again after an add, rename or delete. Keywords bypass
 * that list and are resolved by the keyword manager.
 */
#include "properties/editors/CMultiValueOwner.h"

#include "browser/IBrowser.h"
#include "core/MessageBoxes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <algorithm>
#include <array>

namespace {

constexpr UINT IDS_METADATA_WRITE_FAILED = 870;

// Returns a view into text, so the caller must keep text alive. Text made up of nothing but chars
// gives an empty view.
std::u16string_view TrimChars(std::u16string_view text, std::u16string_view chars)
{
    const std::size_t first = text.find_first_not_of(chars);
    if (first == std::u16string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

// Searches again from the place of the replacement, so "<<<" shrinks to "<" in one call. The
// replacement must not contain what, or the loop would not end. changed is set but not cleared
// here; that is up to the caller.
void ReplaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with, bool& changed)
{
    for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at)) {
        text.replace(at, what.size(), with);
        changed = true;
    }
}

bool HoldsId(const std::vector<std::int64_t>& ids, std::int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool HoldsAssigned(const AssignedMultiValues& values, std::int64_t id)
{
    return std::any_of(values.begin(), values.end(), [id](const AssignedMultiValue& v) { return v.id == id; });
}

} // namespace

// Id 0 stands for no stored value and counts as unused. Whenever the question can't be answered,
// because the catalogue or field is missing or the query fails, the value counts as used.
bool CMultiValueOwner::IsLookupValueUnused(CDataManager* data, std::int64_t valueId)
{
    if (valueId == 0)
        return true;
    CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
    CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
    const MetadataField* field = handler ? handler->GetField(m_tag) : nullptr;
    if (!catalog || !field)
        return false;
    // Unused only when a query for the assets whose field holds the value runs and finds none.
    constexpr std::int32_t kAnyOf = 8; // the catalogue's phrase "holds any of the values"
    CDBQueryPhraseRec phrase;
    phrase.Set(orquil::text::Utf8ToUtf16(std::to_string(field->GetExtra())), kAnyOf,
               orquil::text::Utf8ToUtf16(std::to_string(valueId)), nullptr, nullptr);
    std::vector<std::int64_t> holding;
    return catalog->QueryAssets({phrase}, holding) && holding.empty();
}

// Without a data manager the cached list stays as it is and the call succeeds. Otherwise the old
// list is dropped first, so a failed read leaves it empty with m_listLoaded set and m_listReadable
// clear. TokenizeValues relies on that pair to tell an unreadable list from an empty one.
bool CMultiValueOwner::ReloadLookupList(CDataManager* data)
{
    if (!data)
        return true;
    m_values.clear();
    m_listLoaded = true;
    m_listReadable = false;
    CMetadataHandler* handler = data->GetMetadataHandler();
    CCatalogAccess* catalog = data->GetCatalogGateway();
    if (!handler || !catalog)
        return false;
    std::int64_t listId = 0;
    handler->GetFieldDBID(m_tag, listId);
    MetadataStringList items;
    // A field without a list id has an empty list, which still counts as readable.
    if (listId != 0 && !catalog->GetLookupListItemList(listId, items))
        return false;
    m_values = std::move(items);
    std::sort(m_values.begin(), m_values.end(), [](const MetadataLookupItem& a, const MetadataLookupItem& b) {
        return orquil::text::CompareNoCase(a.value, b.value) < 0;
    });
    m_listReadable = true;
    return true;
}

// Returns the new item's id, or 0 when nothing was added. The reload replaces m_values, so
// iterators into it don't survive this call.
std::int64_t CMultiValueOwner::AddLookupValue(std::u16string_view text, CDataManager* data)
{
    if (!data || !data->GetMetadataHandler())
        return 0;
    MetadataLookupItem item;
    const bool added = data->GetMetadataHandler()->AddLookupListItem(m_tag, text, &item);
    ReloadLookupList(data);
    return added ? item.itemId : 0;
}

int CMultiValueOwner::RenameLookupValue(std::int64_t valueId, std::u16string_view text, CDataManager* data)
{
    if (!data || !data->GetMetadataHandler())
        return 0;
    const int result = data->GetMetadataHandler()->SetLookupListItemValue(valueId, text);
    // Reloading also restores the sort order, which a new name can change.
    ReloadLookupList(data);
    return result;
}

bool CMultiValueOwner::DeleteLookupValue(std::int64_t valueId, CDataManager* data)
{
    if (!data || !data->GetMetadataHandler())
        return false;
    const bool deleted = data->GetMetadataHandler()->DeleteLookupListItem(valueId);
    ReloadLookupList(data);
    return deleted;
}

// Runs of separators count as one and empty pieces are not returned: "a;;b" split at ";" gives "a"
// and "b". Pieces of blanks do come through, so callers trim and test them.
std::vector<std::u16string> CMultiValueOwner::SplitAtSeparators(std::u16string_view text,
                                                                std::u16string_view separators)
{
    std::vector<std::u16string> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(separators, at);
        if (start == std::u16string_view::npos)
            break;
        // find_first_of gives npos for the last piece; min turns that into the end of the text.
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        at = end;
    }
    return pieces;
}

// Appends to out without clearing it, and values already there count as duplicates. Without a data
// manager, texts are matched against the cached list and unknown ones get id 0.
bool CMultiValueOwner::TokenizeValues(std::u16string_view text, const std::vector<std::u16string>* mixedTexts,
                                      AssignedMultiValues& out, CDataManager* data, std::u16string_view separators)
{
    if (data && !m_listLoaded)
        ReloadLookupList(data);
    // With an unreadable list every text would look new and be added to the lookup list again, so
    // this stops before touching out.
    if (data && !m_listReadable) {
        ReportWriteFailure(data);
        return false;
    }
    for (const std::u16string& piece : SplitAtSeparators(text, separators)) {
        const std::u16string_view item = TrimChars(piece, u" ");
        if (item.empty())
            continue;
        // The match respects case although the list is sorted without it, so "Cat" does not find
        // "cat".
        const auto known = std::find_if(m_values.begin(), m_values.end(),
                                        [item](const MetadataLookupItem& value) { return value.value == item; });
        if (known != m_values.end()) {
            if (HoldsAssigned(out, known->itemId))
                continue;
            const bool partial =
                mixedTexts && std::find(mixedTexts->begin(), mixedTexts->end(), item) != mixedTexts->end();
            out.push_back({known->itemId, partial ? 1 : 0});
            continue;
        }
        // A new value is never partial: no file holds it yet, so it is meant for all of them. Once
        // added and reloaded, a repeat of it later in the text is found above and skipped.
        out.push_back({data ? AddLookupValue(item, data) : 0, 0});
    }
    return true;
}

// A keyword manager passed in takes precedence over the data manager's. False means there is no
// manager at all; pieces that can't be resolved are skipped and the result is still true.
bool CMultiValueOwner::TokenizeKeywords(std::u16string_view text, const std::vector<std::int64_t>* mixedIds,
                                        AssignedMultiValues& out, CDataManager* data, std::u16string_view separators,
                                        CKeywordManager* keywords)
{
    if (!keywords && data)
        keywords = data->GetKeywordManager();
    if (!keywords)
        return false;
    for (const std::u16string& piece : SplitAtSeparators(text, separators)) {
        // Control characters have no place in a keyword name: they are cut out.
        std::u16string clean;
        for (const char16_t c : piece)
            if (c >= 0x20 && c != 0x7F)
                clean.push_back(c);
        std::u16string item(TrimChars(clean, u" <"));
        if (item.empty())
            continue;
        // Repeats until a pass changes nothing, since one replacement can make room for another.
        // "a  < b" becomes "a <b" in the first pass and "a<b" in the second. With the ends trimmed
        // above, no level can be empty afterwards.
        for (bool changed = true; changed;) {
            changed = false;
            ReplaceAll(item, u" <", u"<", changed);
            ReplaceAll(item, u"< ", u"<", changed);
            ReplaceAll(item, u"<<", u"<", changed);
        }
        // The typed path names the keyword first; the keyword manager walks from the top down.
        std::vector<std::u16string> levels;
        for (std::size_t start = 0;;) {
            const std::size_t end = item.find(u'<', start);
            std::u16string level = item.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
            // A level that is too long is cut to the limit, while a path that is too deep is
            // dropped as a whole below.
            if (level.size() > static_cast<std::size_t>(kKeywordLevelLimit))
                level.resize(kKeywordLevelLimit);
            levels.push_back(std::move(level));
            // Stops one level past the limit, which is enough for the test after the loop to see
            // that the path is too deep.
            if (end == std::u16string::npos || levels.size() > static_cast<std::size_t>(kKeywordDepthLimit))
                break;
            start = end + 1;
        }
        if (levels.size() > static_cast<std::size_t>(kKeywordDepthLimit))
            continue;
        // "Oak<Tree<Plant" becomes "Plant|Tree|Oak".
        std::u16string topDown;
        for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
            if (!topDown.empty())
                topDown += u'|';
            topDown += *level;
        }
        std::int64_t id = 0;
        if (!keywords->FindOrAddKeywordPath(topDown, id, nullptr) || id == 0)
            continue;
        // Duplicates are judged by id, so two spellings that lead to the same keyword give one
        // entry.
        if (HoldsAssigned(out, id))
            continue;
        out.push_back({id, mixedIds && HoldsId(*mixedIds, id) ? 1 : 0});
    }
    return true;
}

// Gives one record per assigned value, in the same order. An id that isn't in the cached list gets
// an empty record, so the list must be loaded before this is called.
void CMultiValueOwner::GetAssignedRecords(const AssignedMultiValues& assigned, MetadataStringList& out) const
{
    out.clear();
    for (const AssignedMultiValue& value : assigned) {
        const auto known = std::find_if(m_values.begin(), m_values.end(),
                                        [&](const MetadataLookupItem& item) { return item.itemId == value.id; });
        out.push_back(known != m_values.end() ? *known : MetadataLookupItem{});
    }
}

void CMultiValueOwner::GetRecordsForIDs(const CDirRefTable& entries, bool multi, const AssignedMultiValues& ids,
                                        MetadataStringList& out) const
{
    // With multi set and a count other than one, out is left untouched, not cleared.
    if (multi && entries.GetCount() != 1)
        return;
    GetAssignedRecords(ids, out);
}

std::vector<MetadataIDEntry> CMultiValueOwner::MakeKeywordPairs(const AssignedMultiValues& ids)
{
    std::vector<MetadataIDEntry> pairs;
    pairs.reserve(ids.size());
    for (const AssignedMultiValue& value : ids)
        pairs.push_back({value.id, 2});
    return pairs;
}

// Builds the complete new value for one file, so anything the file holds that isn't in assigned is
// dropped. With mixed set, a partial value goes only to files that already hold it. If 5 is
// partial and 7 is not, a file holding 5 gets both, and a file holding 9 gets just 7.
bool CMultiValueOwner::BuildEntryValue(bool mixed, const DirEntryRefCountPtr& entry,
                                       const AssignedMultiValues& assigned, CDataManager* data,
                                       MetadataValue& out) const
{
    CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(m_tag) : nullptr;
    if (!field || entry.IsNull())
        return false;
    AssignedMultiValues kept;
    if (!mixed) {
        kept = assigned;
    } else {
        MetadataValue current;
        // Without the current value there is no telling which partial values the file holds. Going
        // on would strip them, so no value is built.
        if (!entry->GetMetadata(m_tag, current, 0, true))
            return false;
        std::vector<std::int64_t> held;
        if (m_tag == kKeywordsTag) {
            const MetadataIDEntry* ids = nullptr;
            std::int64_t count = 0;
            if (current.GetKeywordIDs(ids, count))
                for (std::int64_t i = 0; i < count; ++i)
                    held.push_back(ids[i].id);
        } else {
            MetadataStringList list;
            current.GetStringList(list);
            for (const MetadataLookupItem& item : list)
                held.push_back(item.itemId);
        }
        for (const AssignedMultiValue& value : assigned)
            if (!value.partial || HoldsId(held, value.id))
                kept.push_back(value);
    }
    if (m_tag == kKeywordsTag)
        return out.SetKeywords(field, MakeKeywordPairs(kept), handler->GetCatalog());
    MetadataStringList records;
    GetAssignedRecords(kept, records);
    out = MetadataValue(field, std::move(records));
    return out.IsSet();
}

// Returns 1 when a value was built and 0 otherwise. A null frame leaves no data manager and so
// gives 0.
int CMultiValueOwner::BuildValueForEntry(bool mixed, const DirEntryRefCountPtr& entry,
                                         const AssignedMultiValues& assigned, IBrowser* frame,
                                         MetadataValue& out) const
{
    return BuildEntryValue(mixed, entry, assigned, frame ? frame->GetDataManager() : nullptr, out) ? 1 : 0;
}

int CMultiValueOwner::BuildKeywordValueForEntry(bool mixed, const DirEntryRefCountPtr& entry,
                                                const AssignedMultiValues& assigned, IBrowser* frame,
                                                MetadataValue& out) const
{
    // For a field other than the keywords this gives 0 and leaves out unchanged.
    if (m_tag != kKeywordsTag)
        return 0;
    return BuildValueForEntry(mixed, entry, assigned, frame, out);
}

// Files that are null, can't be read or refuse the write are passed over, and the rest are still
// handled.
void CMultiValueOwner::ApplyToEntries(bool mixed, const CDirRefTable& entries, const AssignedMultiValues& assigned,
                                      IBrowser* frame)
{
    CDataManager* data = frame ? frame->GetDataManager() : nullptr;
    if (!data || entries.GetCount() == 0)
        return;
    // The loop below must leave a file with continue, not return, or folder watching would stay
    // suspended.
    frame->SuspendFolderWatching();
    const bool single = entries.GetCount() == 1;
    for (int i = 0; i < entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        if (entry.IsNull())
            continue;
        MetadataValue value;
        // A single file takes every assigned value, partial or not, as there are no other files to
        // differ from.
        if (!BuildEntryValue(mixed && !single, entry, assigned, data, value))
            continue;
        if (!entry->SetMetadata(m_tag, value, 0, false)) {
            // A message appears just for a single file; a large selection would otherwise raise
            // one box per failure.
            if (single)
                ReportWriteFailure(data);
            continue;
        }
        // Reached after a successful write, so a refused one does not flag or save the record.
        if (IsEmbeddedMetadataField(m_tag)) {
            MetadataValue scratch;
            entry->GetMetadata(10, scratch, 5, false);
            entry->FlagRecordChanged();
            entry->SaveRecord(false, false);
        }
    }
    frame->ResumeFolderWatching();
}

// Also used by TokenizeValues when the lookup list can't be read. Without a metadata handler the
// message is formatted with an empty field name.
void CMultiValueOwner::ReportWriteFailure(CDataManager* data) const
{
    std::u16string name;
    if (data && data->GetMetadataHandler())
        data->GetMetadataHandler()->GetFieldName(m_tag, name);
    // Zero-filled, so the buffer is a terminated string even if nothing is loaded into it.
    std::array<char16_t, 512> text{};
    LoadFormatString(text, orquil::lang::GetResourceHandle(), IDS_METADATA_WRITE_FAILED, name.c_str());
    MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.data()), nullptr, MB_OK | MB_ICONEXCLAMATION);
}
