/*
 * Merges the metadata of a selection on a worker thread and posts one result per field to a
 * window. A request waits in a single slot under m_requestLock; a newer one overwrites it, raises
 * the request number and sets m_cancel so that the running merge gives up. The worker copies the
 * slot, loads the entries' metadata, merges field by field into a map of its own and posts the map
 * with its number. List fields come out as rich text with the values that only some entries hold
 * in italics. StartWorker must come before any result can arrive, and StopWorker is final.
 */
#include "properties/CPropsDataRequestManager.h"

#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "platform/base/Text.h"
#include "platform/window/WindowFunctions.h"

#include <algorithm>

namespace {

constexpr int kCatalogueChunk = 50;
constexpr DWORD kStopWaitMs = 3000;
constexpr DWORD kMergeJoinForever = 0xFFFFFFFF;
constexpr METADATA_TAG kCategoriesTag = 23;
constexpr METADATA_TAG kMergedKeywordsTag = 22;

// Drops the null slots and keeps the order. The merges compare against the size of this list, so a
// null slot never makes a value look partial.
std::vector<DirEntryRefCountPtr> HeldEntries(const CDirRefTable& entries)
{
    std::vector<DirEntryRefCountPtr> held;
    for (int i = 0; i < entries.GetCount(); ++i)
        if (!entries.GetAt(i).IsNull())
            held.push_back(entries.GetAt(i));
    return held;
}

// Whether a read value counts as a value, by the field's value type.
bool HasValue(MetadataValue& value, bool read, std::int32_t type)
{
    // Types 1, 7 and 11 count as present as soon as the read succeeds, even with empty text. For 8
    // and 9 the first item must have text; for the others the display text must not be empty.
    switch (type) {
    case 1:
    case 7:
    case 11:
        return read;
    case 8:
    case 9: {
        MetadataValue::LookupItemList list;
        return read && value.GetStringList(list) && !list.empty() && !list.front().value.empty();
    }
    default: {
        std::u16string text;
        return read && value.GetDisplayText(text) && !text.empty();
    }
    }
}

// A missing list and an empty first item both give an empty string, so MergeFieldValue treats them
// as equal.
std::u16string FirstItemText(const MetadataValue& value)
{
    MetadataValue::LookupItemList list;
    if (!value.GetStringList(list) || list.empty())
        return {};
    return list.front().value;
}

// Marks a value partial when its count differs from the number of entries: with 3 entries, sea
// counted 3 times gets 0 and sun counted twice gets 1. The map has no order; JoinAsRichText sorts.
std::vector<MergedListValue> RecordsFromCounts(const std::unordered_map<std::u16string, int>& counts, int entries)
{
    std::vector<MergedListValue> values;
    for (const auto& [text, count] : counts)
        if (!text.empty())
            values.push_back({text, count != entries ? 1 : 0});
    return values;
}

// Backslash and braces are RTF syntax, so a value such as a{b is written as a\{b. Left bare, the
// brace would open a group and break the frame around the whole list.
void EscapeInto(std::u16string& out, std::u16string_view text)
{
    for (const char16_t c : text) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\';
        out += c;
    }
}

std::vector<std::u16string> ListTexts(const DirEntryRefCountPtr& entry, METADATA_TAG tag)
{
    MetadataValue value;
    std::vector<std::u16string> texts;
    if (!entry->GetMetadata(tag, value, 3, false))
        return texts;
    MetadataValue::LookupItemList list;
    value.GetStringList(list);
    for (const MetadataLookupItem& item : list)
        texts.push_back(item.value);
    return texts;
}

std::vector<std::int64_t> IdsOf(const DirEntryRefCountPtr& entry, METADATA_TAG tag)
{
    MetadataValue value;
    std::vector<std::int64_t> ids;
    if (!entry->GetMetadata(tag, value, 3, false))
        return ids;
    // rows is a bare pointer obtained from value, so the ids are copied out while value is still
    // alive.
    const MetadataIDEntry* rows = nullptr;
    std::int64_t count = 0;
    const bool ok = tag == kMergedKeywordsTag ? value.GetKeywordIDs(rows, count) : value.GetCategoryIDs(rows, count);
    if (ok)
        for (std::int64_t i = 0; i < count; ++i)
            ids.push_back(rows[i].id);
    return ids;
}

} // namespace

CPropsDataRequestManager::CPropsDataRequestManager(CDataManager* data) : m_data(data) {}

CPropsDataRequestManager::~CPropsDataRequestManager()
{
    if (!m_stopped.load())
        StopWorker();
}

bool CPropsDataRequestManager::StartWorker(HWND target)
{
    // Refuses a second worker, and refuses to start again once StopWorker has run.
    if (m_worker != 0 || m_stopped.load())
        return false;
    // The target is set before the thread exists, because WorkerLoop reads it without a lock.
    m_target = target;
    m_worker = ThreadLib::CreateThread(&CPropsDataRequestManager::WorkerEntry, this);
    if (m_worker == 0)
        return false;
    ThreadLib::SetThreadName(m_worker, u"CPropsDataRequestManager-worker");
    ThreadLib::ResumeThread(m_worker);
    std::lock_guard guard(m_requestLock);
    m_opened = true;
    return true;
}

BOOL CPropsDataRequestManager::PostRequest(const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags)
{
    std::lock_guard guard(m_requestLock);
    if (m_stopped.load())
        return FALSE;
    // Done even for an empty request: the running merge is cancelled and its number outdated,
    // though no work is signalled. A request posted before StartWorker stays pending, and the
    // worker finds it on its first wait.
    m_cancel.store(true);
    m_requestNumber.fetch_add(1);
    m_requestEntries = entries;
    m_requestTags = tags;
    if (m_requestEntries.GetCount() > 0 && !m_requestTags.empty()) {
        m_workPending = true;
        m_workSignal.notify_one();
    }
    return TRUE;
}

BOOL CPropsDataRequestManager::CancelRequest()
{
    if (m_stopped.load())
        return FALSE;
    // Empties the slot as well as cancelling, so neither a running merge nor a waiting request
    // goes on.
    std::lock_guard guard(m_requestLock);
    m_cancel.store(true);
    m_requestEntries.RemoveAll();
    m_requestTags.clear();
    m_workPending = false;
    return TRUE;
}

void CPropsDataRequestManager::StopWorker()
{
    {
        // The flag is set under the lock so that the worker cannot test its wait condition, miss
        // the signal and then sleep. The lock is released before the join, because the worker
        // needs it to leave its wait; joining with it held would block both. The exchange lets
        // only the first caller go on.
        std::lock_guard guard(m_requestLock);
        if (m_stopped.exchange(true))
            return;
        m_cancel.store(true);
        m_workSignal.notify_all();
    }
    if (m_worker != 0) {
        // A worker deep in a catalogue request is asked to end; it is never left running.
        if (!ThreadLib::JoinThread(m_worker, kStopWaitMs)) {
            ThreadLib::KillThread(m_worker);
            ThreadLib::JoinThread(m_worker, kMergeJoinForever);
        }
        m_worker = 0;
    }
    std::lock_guard guard(m_requestLock);
    m_requestEntries.RemoveAll();
    m_requestTags.clear();
}

DWORD CPropsDataRequestManager::WorkerEntry(void* self)
{
    static_cast<CPropsDataRequestManager*>(self)->WorkerLoop();
    return 0;
}

void CPropsDataRequestManager::WorkerLoop()
{
    while (!m_stopped.load()) {
        {
            std::unique_lock lock(m_requestLock);
            // The condition covers wake-ups without cause and signals sent before the wait began.
            m_workSignal.wait(lock, [this] { return m_workPending || m_stopped.load(); });
            m_workPending = false;
        }
        if (m_stopped.load())
            break;
        CDirRefTable entries;
        std::vector<METADATA_TAG> tags;
        DWORD number = 0;
        // A request posted after the wait ended is taken here although it set m_workPending again.
        // The next pass then finds the slot empty, gets false and goes back to waiting.
        if (!TakeRequest(entries, tags, number))
            continue;
        // Each request gets a map of its own, which is handed over with the message, so merging
        // needs no lock.
        auto map = std::make_unique<PropsResultMap>();
        MergeInto(entries, tags, *map, m_cancel);
        // A newer request may come between this test and the post: the number lets the owner
        // drop what answers an older one.
        if (!Abandoned(m_cancel))
            orquil::window::PostOwnedMessage(m_target, WM_PROPS_MERGED_VALUES, number, std::move(map));
    }
}

// Number, entries and tags are copied under one lock, so they belong to the same request. m_cancel
// is cleared under that lock too: cleared later, it could wipe out the cancellation set by a newer
// PostRequest.
bool CPropsDataRequestManager::TakeRequest(CDirRefTable& entries, std::vector<METADATA_TAG>& tags, DWORD& number)
{
    std::lock_guard guard(m_requestLock);
    if (m_stopped.load())
        return false;
    number = m_requestNumber.load();
    entries = m_requestEntries;
    tags = m_requestTags;
    m_requestEntries.RemoveAll();
    m_requestTags.clear();
    m_cancel.store(false);
    return entries.GetCount() > 0 && !tags.empty();
}

// Brings the metadata of all entries up to date before anything is merged. Entries are sorted into
// those the catalogue can answer for and those whose file has to be read; an entry whose first
// read gives zero or more is done and joins neither list. The callback is asked between entries,
// so one call already under way still runs to its end.
void LoadEntryMetadata(CDataManager* data, const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags,
                       const std::function<bool()>& abandoned)
{
    CMetadataHandler* handler = data ? data->GetMetadataHandler() : nullptr;
    std::vector<DirEntryRefCountPtr> catalogued;
    std::vector<DirEntryRefCountPtr> others;
    // A catalogued file whose scan has not run yet has nothing in the catalogue to load. A file
    // the catalogue lacks is read at once, so that the question that found it missing answers the
    // read's own.
    for (const DirEntryRefCountPtr& entry : HeldEntries(entries)) {
        if (abandoned())
            return;
        const AssetPtr asset = entry->GetAsset();
        if (!asset) {
            others.push_back(entry);
            continue;
        }
        bool thrown = false;
        if (asset->ReadMetadataUnlessCatalogued(false, nullptr, thrown) < 0)
            (asset->IsMetadataScanned() ? catalogued : others).push_back(entry);
    }

    if (handler && !catalogued.empty()) {
        // The catalogue load takes a bit mask for fields that have one and a list of ids for the
        // others. A derived field is replaced by its sources, since those are what must be loaded.
        // Two tags can share a source, hence the test that keeps each id in the list once.
        std::uint64_t mask = 0;
        std::vector<std::int64_t> fieldIds;
        for (const METADATA_TAG tag : tags) {
            std::vector<METADATA_TAG> parts;
            if (!CMetadataHandler::GetDerivedFieldSources(tag, parts))
                parts = {tag};
            for (const METADATA_TAG part : parts) {
                const MetadataField* field = handler->GetField(part);
                if (!field)
                    continue;
                if (field->GetAssetInfoMask() != 0)
                    mask |= field->GetAssetInfoMask();
                else if (field->GetExtra() > 0 &&
                         std::find(fieldIds.begin(), fieldIds.end(), field->GetExtra()) == fieldIds.end())
                    fieldIds.push_back(field->GetExtra());
            }
        }
        // 120 entries go as 0 to 49, 50 to 99 and 100 to 119; std::min cuts the last chunk short.
        // Each asset still has its own call, with the same ids and mask.
        for (std::size_t start = 0; start < catalogued.size() && !abandoned(); start += kCatalogueChunk) {
            const std::size_t end = std::min(catalogued.size(), start + kCatalogueChunk);
            for (std::size_t i = start; i < end && !abandoned(); ++i)
                if (AssetPtr asset = catalogued[i]->GetAsset())
                    asset->LoadFromCatalog(fieldIds, mask);
        }
    }
    for (const DirEntryRefCountPtr& entry : others) {
        if (abandoned())
            break;
        bool thrown = false;
        entry->ReadMetadataFromFile(false, nullptr, thrown);
    }
}

// Binds the shared loader to this manager's stop test, so that a newer request also ends the
// loading.
void CPropsDataRequestManager::LoadEntries(const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags,
                                           const std::atomic<bool>& cancel)
{
    LoadEntryMetadata(m_data, entries, tags, [&] { return Abandoned(cancel); });
}

void CPropsDataRequestManager::MergeInto(const CDirRefTable& entries, const std::vector<METADATA_TAG>& tags,
                                         PropsResultMap& map, const std::atomic<bool>& cancel)
{
    // Must come first: the merges below read values through GetMetadata and rely on what was
    // loaded here.
    LoadEntries(entries, tags, cancel);
    // A null first slot leaves the map empty for the whole request, while null slots further on
    // are merely skipped.
    if (entries.GetCount() == 0 || entries.GetAt(0).IsNull())
        return;
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    for (const METADATA_TAG tag : tags) {
        // Leaves a map with only some of the tags. WorkerLoop asks the same test before it posts,
        // so a cancelled merge is dropped.
        if (Abandoned(cancel))
            return;
        const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
        SingleResult result;
        // The two id-based fields are picked by tag before the editor kind is looked at, because
        // they are counted by id and not by text. A tag without a field still gets an empty result
        // in the map.
        if (field) {
            if (tag == kCategoriesTag)
                result.text = MergeCategories(entries, cancel);
            else if (tag == kMergedKeywordsTag)
                result.text = MergeKeywords(entries, cancel);
            else if (field->GetEditKind() == 3)
                result.text = MergeListField(tag, entries, cancel);
            else
                result = MergeFieldValue(*field, tag, entries, cancel);
        }
        map[tag] = std::move(result);
    }
}

// Compares the other entries with the first and stops at the first difference. The value is handed
// back only when none differs: a value in one entry and none in the next is mixed, while no value
// anywhere gives neither a value nor the mixed mark.
SingleResult CPropsDataRequestManager::MergeFieldValue(const MetadataField& field, METADATA_TAG tag,
                                                       const CDirRefTable& entries, const std::atomic<bool>& cancel)
{
    SingleResult result;
    const std::vector<DirEntryRefCountPtr> held = HeldEntries(entries);
    if (held.empty())
        return result;
    const std::int32_t type = field.GetType();
    MetadataValue first;
    const bool firstRead = held.front()->GetMetadata(tag, first, 3, false);
    const bool firstHas = HasValue(first, firstRead, type);
    const std::u16string reference = type == 11 ? FirstItemText(first) : std::u16string();
    for (std::size_t i = 1; i < held.size() && !Abandoned(cancel); ++i) {
        // Types 1 and 7 are not compared at all: they are never mixed and the result carries no
        // value for them.
        if (type == 1 || type == 7)
            break;
        MetadataValue value;
        const bool read = held[i]->GetMetadata(tag, value, 3, false);
        // A date or text equal to the first shows the same text: no need to make it to see it is there.
        if (firstHas && read && (type == kFieldTypeDateTime || type == kFieldTypeString || type == kFieldTypeMemo) &&
            value.IsEqual(first))
            continue;
        bool different = false;
        // Type 11 compares the first item without regard to case: Red and red are not mixed, and
        // the first entry's spelling is the one returned.
        if (type == 11) {
            different = orquil::text::CompareNoCase(FirstItemText(value), reference) != 0;
        } else {
            const bool has = HasValue(value, read, type);
            different = firstHas ? (!has || !value.IsEqual(first)) : has;
        }
        if (different) {
            result.mixed = 1;
            break;
        }
    }
    if (!result.mixed && firstHas && type != 1 && type != 7)
        result.value = first;
    return result;
}

std::u16string CPropsDataRequestManager::MergeListField(METADATA_TAG tag, const CDirRefTable& entries,
                                                        const std::atomic<bool>& cancel)
{
    const std::vector<DirEntryRefCountPtr> held = HeldEntries(entries);
    if (held.empty())
        return {};
    // A single entry gives plain text, sorted and joined with ", ", not rich text. Callers must
    // therefore not take the result for RTF in every case.
    if (held.size() == 1) {
        std::vector<std::u16string> texts = ListTexts(held.front(), tag);
        std::sort(texts.begin(), texts.end());
        std::u16string joined;
        for (const std::u16string& text : texts) {
            if (!joined.empty())
                joined += u", ";
            joined += text;
        }
        return joined;
    }
    // Counts how often each text occurs over all entries; RecordsFromCounts turns the counts into
    // partial marks.
    std::unordered_map<std::u16string, int> counts;
    for (const DirEntryRefCountPtr& entry : held) {
        if (Abandoned(cancel))
            return {};
        for (const std::u16string& text : ListTexts(entry, tag))
            ++counts[text];
    }
    return JoinAsRichText(RecordsFromCounts(counts, static_cast<int>(held.size())), false);
}

// Counts ids first and looks up names at the end, once per id however many entries hold it. Two
// ids with the same name stay two values. An id with no record or an empty name is left out.
// Unlike the other list merges, one entry also gives rich text here.
std::u16string CPropsDataRequestManager::MergeKeywords(const CDirRefTable& entries, const std::atomic<bool>& cancel)
{
    const std::vector<DirEntryRefCountPtr> held = HeldEntries(entries);
    CKeywordManager* keywords = m_data ? m_data->GetKeywordManager() : nullptr;
    std::unordered_map<std::int64_t, int> counts;
    for (const DirEntryRefCountPtr& entry : held) {
        if (Abandoned(cancel))
            return {};
        for (const std::int64_t id : IdsOf(entry, kMergedKeywordsTag))
            ++counts[id];
    }
    std::vector<MergedListValue> values;
    for (const auto& [id, count] : counts) {
        KeywordRecord record;
        if (!keywords || !keywords->GetKeywordInfo(id, record) || record.NAME.empty())
            continue;
        values.push_back({record.NAME, count != static_cast<int>(held.size()) ? 1 : 0});
    }
    return JoinAsRichText(std::move(values), false);
}

std::u16string CPropsDataRequestManager::MergeCategories(const CDirRefTable& entries, const std::atomic<bool>& cancel)
{
    const std::vector<DirEntryRefCountPtr> held = HeldEntries(entries);
    // One entry needs no counting, so its display text is returned as plain text. Several entries
    // go by id as in MergeKeywords and give rich text.
    if (held.size() == 1) {
        MetadataValue value;
        std::u16string text;
        if (held.front()->GetMetadata(kCategoriesTag, value, 3, false))
            value.GetDisplayText(text);
        return text;
    }
    CCategoryManager* categories = m_data ? m_data->GetCategoryManager() : nullptr;
    std::unordered_map<std::int64_t, int> counts;
    for (const DirEntryRefCountPtr& entry : held) {
        if (Abandoned(cancel))
            return {};
        for (const std::int64_t id : IdsOf(entry, kCategoriesTag))
            ++counts[id];
    }
    std::vector<MergedListValue> values;
    for (const auto& [id, count] : counts) {
        CategoryRecord record;
        if (!categories || !categories->GetCategoryInfo(id, record) || record.NAME.empty())
            continue;
        values.push_back({record.NAME, count != static_cast<int>(held.size()) ? 1 : 0});
    }
    return JoinAsRichText(std::move(values), false);
}

// Sorts the values and frames them as RTF, with italics switched on and off around each partial
// one. Full sea and partial sun give {\rtf1 sea, \i sun\i0 }. The space after a control word only
// ends it and is not shown. Without values the result is empty, or the bare frame {\rtf1 } when
// alwaysFramed is set.
std::u16string CPropsDataRequestManager::JoinAsRichText(std::vector<MergedListValue> values, bool alwaysFramed)
{
    if (values.empty() && !alwaysFramed)
        return {};
    // The values mostly come from unordered maps, so without the sort the order could change
    // between merges. It goes by code unit: Zoo comes before apple.
    std::sort(values.begin(), values.end(),
              [](const MergedListValue& a, const MergedListValue& b) { return a.text < b.text; });
    std::u16string text = u"{\\rtf1 ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += u", ";
        if (values[i].partial)
            text += u"\\i ";
        EscapeInto(text, values[i].text);
        if (values[i].partial)
            text += u"\\i0 ";
    }
    text += u"}";
    return text;
}

// Counts how many times each keyword id occurs, and leaves in lastIds the ids of the last entry
// only, since each pass replaces them. Entries with 4, 7 and with 7 give the counts 4: 1 and 7: 2,
// and lastIds holds 7. With no entries both come back empty.
BOOL CPropsDataRequestManager::CountKeywordIds(const CDirRefTable& entries, std::vector<std::int64_t>& lastIds,
                                               std::unique_ptr<std::unordered_map<std::int64_t, int>>& counts)
{
    counts = std::make_unique<std::unordered_map<std::int64_t, int>>();
    lastIds.clear();
    for (const DirEntryRefCountPtr& entry : HeldEntries(entries)) {
        lastIds = IdsOf(entry, kMergedKeywordsTag);
        for (const std::int64_t id : lastIds)
            ++(*counts)[id];
    }
    return TRUE;
}

// Differs from MergeListField in that the text is framed as RTF even for one entry or none, and
// that the caller gets the counts and owns them.
BOOL CPropsDataRequestManager::BuildListRtf(METADATA_TAG tag, const CDirRefTable& entries, std::u16string& text,
                                            std::unique_ptr<std::unordered_map<std::u16string, int>>& counts)
{
    counts = std::make_unique<std::unordered_map<std::u16string, int>>();
    const std::vector<DirEntryRefCountPtr> held = HeldEntries(entries);
    // With one entry nothing can be partial, so each value gets the count 1 and no italics.
    if (held.size() == 1) {
        std::vector<MergedListValue> values;
        for (const std::u16string& value : ListTexts(held.front(), tag)) {
            (*counts)[value] = 1;
            values.push_back({value, 0});
        }
        text = JoinAsRichText(std::move(values), true);
        return TRUE;
    }
    for (const DirEntryRefCountPtr& entry : held)
        for (const std::u16string& value : ListTexts(entry, tag))
            ++(*counts)[value];
    text = JoinAsRichText(RecordsFromCounts(*counts, static_cast<int>(held.size())), true);
    return TRUE;
}
