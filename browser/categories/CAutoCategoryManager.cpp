/*
 * Holds two sets of metadata fields, the full list and the commonly used ones, and the value rows
 * below each field. Rows from value groups and lookup lists are built on demand by GetValueNodes.
 * Catalogue values take a longer way: RequestValues queues a request, a worker thread fetches the
 * values and posts them to a window, and TakeFetchedValues merges them into the rows. The lock
 * covers the queue, the fetcher and the quit flag, but not the field and value maps, which the
 * worker therefore never touches. Value tables are keyed by the address of their field node, so
 * they have to go when the node goes.
 */
#include "browser/categories/CAutoCategoryManager.h"

#include "browser/categories/assign/MetadataValueBlobs.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataGroupDefn.h"
#include "metadata/CMetadataHandler.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/PlugInManager.h"

#include <pthread.h>

#include <charconv>
#include <set>

namespace {

constexpr std::int32_t kTagImageType = 44;
constexpr std::uint32_t kTiffFormatId = 1179011412; // "TIFF" read as a little-endian number

/// One row of a field list: tag, text (0 = the field's own name), value source, sort values.
struct FieldListRow {
    std::int32_t tag;
    UINT textId;
    std::int32_t source;
    std::int32_t sort;
};

// A tag may stand here only once: LoadAllFields keys its map by tag, and a second row would
// replace the first.
constexpr FieldListRow kAllFields[] = {
    {8, 12097, 1, 0},  {17, 0, 2, 1},   {44, 179, 3, 0},  {72, 0, 3, 0},   {95, 0, 3, 0},   {94, 0, 3, 0},
    {93, 0, 3, 0},     {484, 0, 3, 0},  {488, 176, 3, 1}, {486, 177, 3, 1}, {55, 178, 2, 1}, {56, 180, 2, 1},
    {69, 0, 2, 1},     {505, 182, 2, 1}, {494, 0, 3, 1},  {507, 0, 3, 1},  {63, 0, 2, 1},   {485, 183, 3, 1},
    {496, 0, 2, 1},    {498, 0, 2, 1},  {500, 0, 2, 1},   {96, 186, 1, 0}, {123, 0, 3, 1},  {74, 0, 1, 0},
    {138, 0, 2, 0},    {481, 0, 2, 0},  {480, 0, 2, 0},   {70, 191, 1, 0}, {71, 192, 1, 0},
};

// Used while the options hold no stored set. Each row repeats the row of the same tag in
// kAllFields, so a change there is needed here as well.
constexpr FieldListRow kDefaultCommonFields[] = {
    {74, 0, 1, 0},  {17, 0, 2, 1},   {494, 0, 3, 1}, {44, 179, 3, 0},  {8, 12097, 1, 0},
    {70, 191, 1, 0}, {71, 192, 1, 0}, {96, 186, 1, 0}, {138, 0, 2, 0}, {480, 0, 2, 0},
};

std::u16string Decimal(std::int64_t value)
{
    // The longest result, the smallest 64-bit number, takes 20 characters with its sign, so the
    // conversion cannot run out of room and its error code can be ignored. No terminator is
    // written; the end pointer gives the length.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    return std::u16string(digits, end);
}

} // namespace

// ---- the rows ----

CMetadataFieldNode::CMetadataFieldNode(std::u16string displayName, MetadataField* field, std::int32_t tag,
                                       std::int32_t valueSource, std::int32_t sortValues, std::int32_t setFlag,
                                       std::int32_t image)
    : CCategoryTreeBaseItem(KindMetadataField, image, {}), m_displayName(std::move(displayName)), m_field(field),
      m_tag(tag), m_valueSource(valueSource), m_sortValues(sortValues), m_setFlag(setFlag)
{
}

// The node gets its own copies of the field's key, type and name, so it can be handed out and
// outlive the row. The range is only borrowed and must outlive the node.
CMetadataValueNode CMetadataFieldNode::MakeValue(const std::u16string& text, const std::u16string& value,
                                                 const CMetadataGroupDefn* range) const
{
    CMetadataValueNode node;
    node.fieldTag = GetTag();
    node.range = range;
    node.value = value;
    node.text = text;
    node.valueSource = m_valueSource;
    node.kind = m_valueSource == kValuesFromGroups ? kValueInRange
                : m_valueSource == kValuesFromLookupList ? kValueListItem
                                                         : kValueDisplayText;
    node.setFlag = m_setFlag;
    node.fieldKey = GetFieldKey();
    node.fieldType = GetFieldType();
    node.fieldName = m_displayName;
    return node;
}

CMetadataValueItem::CMetadataValueItem(CMetadataValueNode node, std::int32_t image)
    : CCategoryTreeBaseItem(KindMetadataValue, image, {}), m_node(std::move(node))
{
}

// ---- the manager ----

CAutoCategoryManager::CAutoCategoryManager(CDataManager* dataManager, COptions* options)
    : m_dataManager(dataManager), m_options(options)
{
    // Runs on the worker thread and asks for the gateway anew at each call. Without a data manager
    // or a gateway it reports failure. It captures the data manager rather than this object, so
    // the data manager has to live until the worker has been joined.
    m_fetcher = [dataManager](std::int64_t fieldKey, std::vector<std::u16string>& values, const std::atomic<bool>&) {
        CCatalogAccess* gateway = dataManager ? dataManager->GetCatalogGateway() : nullptr;
        return gateway && gateway->GetAutoCategoryItems(fieldKey, values);
    };
}

CAutoCategoryManager::~CAutoCategoryManager()
{
    {
        // The flags are set under the lock so that the worker cannot test them, miss the change
        // and then sleep through the notification. m_stopping is the flag handed to the fetcher,
        // which may use it to end early.
        std::lock_guard guard(m_lock);
        m_quit = true;
        m_stopping = true;
        // Requests not yet served are never answered.
        m_requests.clear();
    }
    m_wake.notify_all();
    // A fetch under way ends first; the loader touches nothing of ours after it sees the flag.
    if (m_worker.joinable())
        m_worker.join();
}

// The worker copies the fetcher for each request, so a fetch under way finishes with the old one.
void CAutoCategoryManager::SetValueFetcher(ValueFetcher fetcher)
{
    std::lock_guard guard(m_lock);
    m_fetcher = std::move(fetcher);
}

CMetadataHandler* CAutoCategoryManager::Handler() const
{
    return m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
}

std::unique_ptr<CMetadataFieldNode> CAutoCategoryManager::MakeField(std::int32_t tag, UINT textId,
                                                                    std::int32_t source, std::int32_t sort,
                                                                    std::int32_t setFlag) const
{
    // A missing handler or field still gives a node, with a null field and, when there is no text
    // id either, an empty name.
    CMetadataHandler* handler = Handler();
    MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    std::u16string name;
    if (textId != 0)
        name = orquil::lang::LoadString(textId);
    else if (field)
        field->GetName(name);
    return std::make_unique<CMetadataFieldNode>(std::move(name), field, tag, source, sort, setFlag, m_imageIndex);
}

void CAutoCategoryManager::LoadFieldSets()
{
    LoadAllFields();
    LoadCommonFields();
}

void CAutoCategoryManager::LoadAllFields()
{
    // The value tables go together with the nodes they are keyed by; a table left behind could be
    // taken for that of a new node at a reused address. Pointers to the old nodes and rows are
    // invalid afterwards.
    m_allFieldsValues.clear();
    m_allFields.clear();
    for (const FieldListRow& row : kAllFields)
        m_allFields[row.tag] = MakeField(row.tag, row.textId, row.source, row.sort, 0);
}

void CAutoCategoryManager::SetDefaultCommonFields()
{
    m_commonFieldsValues.clear();
    m_commonFields.clear();
    // The set flag of 1 marks the nodes as commonly used, which is what ValuesOf goes by to choose
    // the value map.
    for (const FieldListRow& row : kDefaultCommonFields)
        m_commonFields[row.tag] = MakeField(row.tag, row.textId, row.source, row.sort, 1);
}

void CAutoCategoryManager::LoadCommonFields()
{
    std::vector<BYTE> blob;
    // The bytes are copied out inside this block, so the options guard is released before the
    // records are parsed.
    if (m_options) {
        auto group = m_options->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        if (const CCategoryTreeOptions* values = guard.Lock())
            blob = values->CommonlyUsedSizeBytes;
    }
    // Only an empty value brings the defaults; a value without one whole record leaves the set
    // empty.
    if (blob.empty()) {
        SetDefaultCommonFields();
        return;
    }
    m_commonFieldsValues.clear();
    m_commonFields.clear();
    CMetadataHandler* handler = Handler();
    // A damaged value gives the records that lie whole inside it.
    for (const CommonFieldRecord& record : ReadCommonFieldsBlob(blob.data(), blob.size())) {
        const auto tag = static_cast<std::int32_t>(record.tag);
        // The tag comes from stored bytes, so it is checked against the range before the handler
        // is asked. A record with an unknown tag still gets a row, with its stored name and a null
        // field. Of two records with one tag the later wins.
        MetadataField* field = handler && tag >= 0 && tag < kMetadataTagCount ? handler->GetField(tag) : nullptr;
        m_commonFields[tag] = std::make_unique<CMetadataFieldNode>(record.name, field, tag, record.valueSource,
                                                                   record.sortValues, 1, m_imageIndex);
    }
}

void CAutoCategoryManager::SaveCommonFields()
{
    std::vector<CommonFieldRecord> records;
    // Nodes with the tag -1 stand for no metadata field and are not stored. The row's text goes in
    // with the tag, and LoadCommonFields shows that text instead of loading it by id.
    for (const auto& [tag, node] : m_commonFields)
        if (node && node->GetTag() != -1)
            records.push_back({static_cast<std::uint32_t>(node->GetTag()), node->GetValueSource(),
                               node->GetSortValues(), node->GetText()});
    const std::vector<std::uint8_t> blob = WriteCommonFieldsBlob(records);
    if (!m_options)
        return;
    auto group = m_options->GetCategoryTreeOptions();
    auto guard = group.GetGuard();
    if (CCategoryTreeOptions* values = guard.Lock())
        values->SetCommonlyUsed(blob.data(), static_cast<DWORD>(blob.size()));
}

std::map<const CMetadataFieldNode*, CAutoCategoryManager::ValueTable>&
CAutoCategoryManager::ValuesOf(const CMetadataFieldNode* field)
{
    return field->GetSetFlag() != 0 ? m_commonFieldsValues : m_allFieldsValues;
}

// Compares addresses only and never reads through the pointer, so it can be asked about a node
// that has already been deleted.
bool CAutoCategoryManager::OwnsField(const CMetadataFieldNode* field) const
{
    if (!field)
        return false;
    for (const FieldMap* map : {&m_allFields, &m_commonFields})
        for (const auto& [tag, node] : *map)
            if (node.get() == field)
                return true;
    return false;
}

CMetadataFieldNode* CAutoCategoryManager::FindField(std::int32_t tag, std::int32_t setFlag) const
{
    const FieldMap& map = setFlag != 0 ? m_commonFields : m_allFields;
    const auto found = map.find(tag);
    return found != map.end() ? found->second.get() : nullptr;
}

// The returned table lives in the value map and stays valid until the field's entry is erased or
// its set is loaded again. Null means there are no rows to show.
CAutoCategoryManager::ValueTable* CAutoCategoryManager::GetValueNodes(CMetadataFieldNode* field)
{
    if (!field)
        return nullptr;
    auto& values = ValuesOf(field);
    const auto found = values.find(field);
    // Catalogue values cannot be built here; the caller gets what TakeFetchedValues or
    // ReadSelectedValues has stored so far, or null before that.
    if (field->GetTag() == -1 || field->GetValueSource() == kValuesFromCatalogue)
        return found != values.end() ? &found->second : nullptr;
    if (found != values.end()) {
        // Rows made by ReadSelectedValues carry the image -1 and get the real one here.
        for (const auto& item : found->second)
            if (item->GetImage() != m_imageIndex)
                item->SetImage(m_imageIndex);
        return &found->second;
    }
    ValueTable table;
    if (field->GetValueSource() == kValuesFromGroups)
        AddGroupValues(*field, table, m_imageIndex);
    else if (field->GetValueSource() == kValuesFromLookupList)
        AddLookupListValues(*field, table, m_imageIndex);
    // An empty result is not stored, so the next call looks for values again.
    if (table.empty())
        return nullptr;
    return &(values[field] = std::move(table));
}

// The next GetValueNodes rebuilds group and list rows; a catalogue field needs a new
// RequestValues. Pointers to the dropped rows are invalid afterwards.
void CAutoCategoryManager::ResetValueNodes(CMetadataFieldNode* field)
{
    if (field)
        ValuesOf(field).erase(field);
}

void CAutoCategoryManager::AddGroupValues(const CMetadataFieldNode& field, ValueTable& table, std::int32_t image) const
{
    CMetadataGroupDefnStore* store = CMetadataGroupDefnStore::Get();
    const MetadataGroupDefnList* groups = store ? store->FindDefinitions(field.GetTag()) : nullptr;
    if (!groups)
        return;
    // The row's value stays empty, as the borrowed group definition says what it covers. That is
    // why FindOrCreateValueNode matches group rows by their text.
    for (const auto& group : *groups)
        table.push_back(std::make_unique<CMetadataValueItem>(field.MakeValue(group->GetName(), {}, group.get()), image));
}

void CAutoCategoryManager::AddLookupListValues(const CMetadataFieldNode& field, ValueTable& table,
                                               std::int32_t image) const
{
    // Tested before the field's own lookup list, because the image types come from a fixed format
    // list and need no metadata field.
    if (field.GetTag() == kTagImageType) {
        AddImageTypeValues(field, table, image);
        return;
    }
    const MetadataField* metadata = field.GetField();
    if (!metadata || !MetadataField::IsListType(metadata->GetType()) || !metadata->GetLookupItems())
        return;
    // The item's text is shown while its id in decimal is the value: an item with id 42 has the
    // value "42". Stored selections of list fields are matched by that id text.
    for (const MetadataLookupItem& item : *metadata->GetLookupItems())
        table.push_back(
            std::make_unique<CMetadataValueItem>(field.MakeValue(item.value, Decimal(item.itemId), nullptr), image));
}

void CAutoCategoryManager::AddImageTypeValues(const CMetadataFieldNode& field, ValueTable& table,
                                              std::int32_t image) const
{
    CMetadataHandler* handler = Handler();
    if (!handler)
        return;
    // The null entry stands for TIFF, whose id is the constant above and is not asked of the
    // plug-in manager. The rows appear in this order.
    static const char16_t* const kFormats[] = {u"BMP", u"GIF", u"JPG", u"PNG", u"PSD", u"PSP", nullptr, u"APD", u"CRW",
                                               u"CR2", u"DNG", u"NEF", u"ORF", u"MRW", u"PEF", u"RAF", u"SRF"};
    for (const char16_t* format : kFormats) {
        const std::uint32_t id = format ? ThePlugInManager().GetFormatIdForExtension(format) : kTiffFormatId;
        MetadataLookupItem item;
        // Formats the catalogue does not know are left out.
        if (id == 0 || !handler->FindFileTypeItemByKey(static_cast<std::int32_t>(id), item))
            continue;
        table.push_back(
            std::make_unique<CMetadataValueItem>(field.MakeValue(item.value, Decimal(item.itemId), nullptr), image));
    }
}

// ---- catalogue values ----

void CAutoCategoryManager::RequestValues(HWND window, DWORD message, const std::u16string& text,
                                         CMetadataFieldNode* field)
{
    if (!field)
        return;
    {
        std::lock_guard guard(m_lock);
        // Once the destructor has set the flag no request is taken, so the worker is not started
        // again.
        if (m_quit)
            return;
        // The field key is copied now, on the caller's thread. The worker passes the field pointer
        // along without reading through it, as the node may be deleted while the request waits.
        m_requests.push_back({window, message, text, field, field->GetFieldKey()});
        // The first request starts the one worker. The check is made under the lock, so two
        // callers cannot both start it.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { LoadValuesThread(); });
    }
    m_wake.notify_one();
}

void CAutoCategoryManager::LoadValuesThread()
{
    // Linux allows a thread name 15 characters and a terminator; this one has 14.
    pthread_setname_np(pthread_self(), "MetadataValues");
    std::unique_lock guard(m_lock);
    for (;;) {
        // The condition is tested before sleeping, so a request queued before the worker got here
        // is not missed, and a wake-up without cause goes back to waiting.
        m_wake.wait(guard, [this] { return m_quit || !m_requests.empty(); });
        if (m_quit)
            return;
        Request request = std::move(m_requests.front());
        m_requests.pop_front();
        // Copied under the lock, because SetValueFetcher may replace the member while the fetch
        // runs unlocked.
        ValueFetcher fetcher = m_fetcher;
        guard.unlock();
        // Only the catalogue is read here: the rows are merged by the window's thread.
        auto answer = std::make_unique<MetadataValuesFetched>();
        answer->field = request.field;
        answer->fieldKey = request.fieldKey;
        answer->text = std::move(request.text);
        // Without a fetcher or a field key nothing is fetched, yet the answer is still posted with
        // succeeded false, so the window learns the request is over.
        answer->succeeded = fetcher && request.fieldKey != 0 && fetcher(request.fieldKey, answer->values, m_stopping);
        // The lock is taken again before the flag is read and is held while posting. The
        // destructor sets the flag under the same lock, so nothing is posted after that.
        guard.lock();
        if (m_quit)
            return;
        // A window that is gone frees the payload with the message.
        orquil::window::PostOwnedMessage(request.window, request.message, 0, std::move(answer));
    }
}

CMetadataFieldNode* CAutoCategoryManager::TakeFetchedValues(const MetadataValuesFetched& fetched)
{
    CMetadataFieldNode* field = fetched.field;
    // The field may have been removed (and its address reused) since the request was made.
    if (!OwnsField(field) || field->GetFieldKey() != fetched.fieldKey)
        return nullptr;
    // A failed fetch leaves the existing rows and the child mark as they were.
    if (!fetched.succeeded)
        return field;
    auto& values = ValuesOf(field);
    const auto found = values.find(field);
    if (found == values.end()) {
        // A first fetch without values stores no table and only tells the tree that the field has
        // no children.
        if (fetched.values.empty()) {
            field->SetHasChildren(0);
            return field;
        }
        ValueTable table;
        for (const std::u16string& value : fetched.values)
            table.push_back(std::make_unique<CMetadataValueItem>(field->MakeValue(value, value, nullptr), m_imageIndex));
        values[field] = std::move(table);
        field->SetHasChildren(1);
        return field;
    }
    ValueTable& table = found->second;
    // The pointers survive the table's growth below, because moving unique pointers leaves the
    // rows where they are.
    std::map<std::u16string, CMetadataValueItem*> byValue;
    for (const auto& item : table)
        byValue.emplace(item->GetNode().value, item.get());
    // With rows A and C, a fetch of A and B gives A, C, B: A is known and at most gets its image,
    // B is appended.
    for (const std::u16string& value : fetched.values) {
        const auto known = byValue.find(value);
        if (known != byValue.end()) {
            if (known->second->GetImage() != m_imageIndex)
                known->second->SetImage(m_imageIndex);
            continue;
        }
        // Values no longer in the catalogue keep their rows; new ones come at the end.
        table.push_back(std::make_unique<CMetadataValueItem>(field->MakeValue(value, value, nullptr), m_imageIndex));
        byValue.emplace(value, table.back().get());
    }
    return field;
}

// ---- the commonly used set ----

bool CAutoCategoryManager::IsCommonField(const CMetadataFieldNode* field) const
{
    // Goes by tag rather than by node, so it also answers for a node of the full list.
    return field && field->GetTag() != -1 && m_commonFields.count(field->GetTag()) != 0;
}

CMetadataFieldNode* CAutoCategoryManager::AddCommonField(const CMetadataFieldNode* field)
{
    if (!field || field->GetTag() == -1)
        return nullptr;
    // A tag stands in the set once; asking again gives back the node already there.
    if (CMetadataFieldNode* existing = FindField(field->GetTag(), 1))
        return existing;
    CMetadataHandler* handler = Handler();
    // A separate node with the set flag 1 is made, so the common field has value rows of its own
    // and the passed node stays with its owner. SaveCommonFields has to be called for the change
    // to be stored.
    auto node = std::make_unique<CMetadataFieldNode>(field->GetText(),
                                                     handler ? handler->GetField(field->GetTag()) : field->GetField(),
                                                     field->GetTag(), field->GetValueSource(), field->GetSortValues(),
                                                     1, m_imageIndex);
    CMetadataFieldNode* added = node.get();
    m_commonFields[field->GetTag()] = std::move(node);
    return added;
}

void CAutoCategoryManager::RemoveCommonField(CMetadataFieldNode* field)
{
    if (!field)
        return;
    // The value rows go first, while the address still identifies the node.
    m_commonFieldsValues.erase(field);
    for (auto it = m_commonFields.begin(); it != m_commonFields.end(); ++it)
        if (it->second.get() == field) {
            // This deletes the node, so the caller's pointer is invalid from here on; the loop
            // ends at once because the erase also invalidates the iterator.
            m_commonFields.erase(it);
            return;
        }
}

// ---- stored selections ----

CMetadataValueItem* CAutoCategoryManager::FindOrCreateValueNode(const CMetadataFieldNode& field,
                                                                const std::u16string& value,
                                                                const std::u16string& display, ValueTable& table) const
{
    switch (field.GetValueSource()) {
    case kValuesFromGroups: {
        // Only the rows added from here on are searched. If several groups share the shown name,
        // the last one is taken.
        const std::size_t first = table.size();
        AddGroupValues(field, table, -1);
        CMetadataValueItem* result = nullptr;
        for (std::size_t i = first; i < table.size(); ++i)
            if (table[i]->GetText() == display)
                result = table[i].get();
        return result;
    }
    case kValuesFromCatalogue:
        // The stored text becomes a row without asking the catalogue; a later fetch finds it by
        // value and adds the others behind it.
        table.push_back(std::make_unique<CMetadataValueItem>(field.MakeValue(value, value, nullptr), -1));
        return table.back().get();
    case kValuesFromLookupList:
        AddLookupListValues(field, table, -1);
        // Lists are matched by value, the decimal item id, so a renamed item is still found.
        for (const auto& item : table)
            if (item->GetNode().value == value)
                return item.get();
        return nullptr;
    default: return nullptr;
    }
}

std::vector<CMetadataValueNode> CAutoCategoryManager::ReadSelectedValues(const std::uint8_t* blob,
                                                                         std::size_t length)
{
    std::vector<CMetadataValueNode> out;
    // The leading colons call the global parser; without them the name would mean this method,
    // which would call itself.
    for (const SelectedValueRecord& record : ::ReadSelectedValues(blob, length)) {
        // A record whose field is no longer in its set is dropped; the others keep their stored
        // order.
        CMetadataFieldNode* field = FindField(static_cast<std::int32_t>(record.tag), record.setFlag != 0 ? 1 : 0);
        if (!field)
            continue;
        auto& values = ValuesOf(field);
        const auto found = values.find(field);
        if (found != values.end()) {
            CMetadataValueItem* node = nullptr;
            // Rows already there are matched by shown text first, and new ones are made only when
            // none fits.
            for (const auto& item : found->second)
                if (item->GetText() == record.displayText) {
                    node = item.get();
                    break;
                }
            if (!node)
                node = FindOrCreateValueNode(*field, record.valueText, record.displayText, found->second);
            if (node)
                out.push_back(node->GetNode());
            continue;
        }
        // The table is built aside and stored only when the value was found, so a failed record
        // leaves no entry behind. The result holds a copy of the node and does not depend on the
        // row.
        ValueTable table;
        if (CMetadataValueItem* node = FindOrCreateValueNode(*field, record.valueText, record.displayText, table)) {
            out.push_back(node->GetNode());
            values[field] = std::move(table);
        }
    }
    return out;
}
