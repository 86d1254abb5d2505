/*
 * Builds the table of metadata fields, indexed by tag, and answers questions about fields, groups,
 * lookup lists and supported metadata kinds. Build must run first: it creates the handler's own
 * fields, lets MetadataTagTables add to the same groups and slots, and then binds the fields to
 * the catalogue's columns and lists. The lookups afterwards read m_slots, m_groups and the maps
 * filled on the way. Without a catalogue the fields still exist but stay unbound, and the methods
 * that change lists report failure.
 */
#include "metadata/CMetadataHandler.h"

#include "metadata/IptcMetadata.h"
#include "metadata/MetadataTagTables.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <charconv>

namespace {

/// One of the handler's own fields; order -1 takes the running counter.
struct OwnFieldRow {
    METADATA_TAG tag;
    std::uint32_t flags;
    std::int32_t order;
    std::int32_t editKind;
    std::uint32_t readOnly;
    std::int32_t alignment;
    std::uint32_t nameId;
    std::uint64_t mask;
    std::int32_t nativeTag;
    // When set, makeGroup gives the field the string type; otherwise the type is left as the
    // MetadataField constructor made it.
    bool maxLength80;
};

constexpr std::int32_t kRun = -1;

/// The fields whose values come from a list and whose codes, as a file holds them, are a fixed set:
/// the list must hold a code before a file's code can be taken (a code outside the list is dropped).
/// Codes are separated by blanks; "a-b" stands for every number from a to b.
struct FixedChoices {
    METADATA_TAG tag;
    std::u16string_view codes;
};

// A row takes effect just where its field is a single-choice list bound to the catalogue;
// AddFixedChoices skips the others. As an example of the notation, "0-4 9-15 17-24 255" stands for
// 5 + 7 + 8 + 1 = 21 codes.
const FixedChoices kFixedChoices[] = {
    {57, u"1-8"},                // Orientation
    {60, u"1-3"},                // ResolutionUnit
    {67, u"1 2"},                // YCbCrPositioning
    {72, u"0-8"},                // ExposureProgram
    {76, u"0-7"},                // SensitivityType
    {93, u"0-6 255"},            // MeteringMode
    {94, u"0-4 9-15 17-24 255"}, // LightSource
    {95, u"0-127"},              // Flash: every combination of its seven bits
    {104, u"1 2 65535"},         // ColorSpace
    {113, u"1-3"},               // FocalPlaneResolutionUnit
    {116, u"1-5 7 8"},           // SensingMethod
    {117, u"0-3"},               // FileSource
    {118, u"1"},                 // SceneType
    {121, u"0 1"},               // CustomRendered
    {122, u"0-2"},               // ExposureMode
    {123, u"0 1"},               // WhiteBalance
    {126, u"0-3"},               // SceneCaptureType
    {127, u"0-4"},               // GainControl
    {128, u"0-2"},               // Contrast
    {129, u"0-2"},               // Saturation
    {130, u"0-2"},               // Sharpness
    {132, u"0-3"},               // SubjectDistanceRange
    {141, u"N S"},               // GPSLatitudeRef
    {143, u"E W"},               // GPSLongitudeRef
    {145, u"0 1"},               // GPSAltitudeRef: above, below sea level
    {149, u"A V"},               // GPSStatus
    {150, u"2 3"},               // GPSMeasureMode
    {152, u"K M N"},             // GPSSpeedRef
    {154, u"T M"},               // GPSTrackRef
    {156, u"T M"},               // GPSImgDirectionRef
    {159, u"N S"},               // GPSDestLatitudeRef
    {161, u"E W"},               // GPSDestLongitudeRef
    {163, u"T M"},               // GPSDestBearingRef
    {165, u"K M N"},             // GPSDestDistanceRef
    {484, u"1-8"},               // IPTC Urgency
    {493, u"a p b"},             // IPTC Object Cycle: morning, evening, both
};

/// The text a file's reader gives for a code, which is the choice's key: IPTC datasets have words
/// for some codes, EXIF values read as their codes. The choice's value stays the code, which is
/// what goes back into a file.
std::u16string FixedChoiceKey(const MetadataField& field, const std::u16string& code)
{
    // Below this tag the key is the code itself, with no IPTC item involved.
    if (field.GetTag() < 482)
        return code;
    IptcMetadataItem item{};
    Iptc::Init(item, field.GetNativeTag());
    std::u16string key = code;
    // One more character than the 40 passed below, and zeroed, so the text stays terminated even
    // if 40 characters are filled.
    char16_t text[41] = {};
    // Both steps must succeed; otherwise the key stays the plain code.
    if (Iptc::SetText(item, code.c_str()) != 0 && Iptc::GetDisplayText(item, text, 40) != 0)
        key = text;
    Iptc::FreeValues(item);
    return key;
}

/// The codes of a fixed set, with its number ranges written out.
std::vector<std::u16string> FixedChoiceCodes(std::u16string_view codes)
{
    std::vector<std::u16string> out;
    std::size_t at = 0;
    while (at < codes.size()) {
        std::size_t end = codes.find(u' ', at);
        if (end == std::u16string_view::npos)
            end = codes.size();
        const std::u16string_view token = codes.substr(at, end - at);
        // Steps over the blank. After the last token this lies beyond the end of the string, which
        // ends the loop.
        at = end + 1;
        // Two blanks in a row give an empty token, which is no code.
        if (token.empty())
            continue;
        const std::size_t dash = token.find(u'-');
        if (dash == std::u16string_view::npos) {
            out.emplace_back(token);
            continue;
        }
        const std::string range = orquil::text::Utf16ToUtf8(token);
        // std::from_chars leaves its target unchanged on failure, so an unreadable upper end keeps
        // -1 and the loop below adds nothing.
        int first = 0, last = -1;
        // dash was counted in UTF-16 units but also fits the UTF-8 text, because digits and the
        // dash take one unit in both.
        std::from_chars(range.data(), range.data() + dash, first);
        std::from_chars(range.data() + dash + 1, range.data() + range.size(), last);
        for (int code = first; code <= last; ++code)
            out.push_back(orquil::text::Utf8ToUtf16(std::to_string(code)));
    }
    return out;
}

// Rows follow the member order of OwnFieldRow. The fixed display orders 0 to 6 are spread over the
// three tables (tags 4, 9, 44, 10, 47, 19 and 21) and must stay distinct. The other rows are
// numbered as they stand, so inserting one moves the fields after it.
constexpr OwnFieldRow kFileFields[] = {
    {4, 33, 0, 0, 0, 0, 17053, 0x4, 0, false},          {5, 0, kRun, 0, 1, 0, 17054, 0, 0, false},
    {6, 32, kRun, 0, 1, 0, 17055, 0, 0, true},          {7, 0, kRun, 0, 1, 0, 17056, 0, 0, true},
    {8, 4, kRun, 0, 1, 1, 17057, 0x10000, 0, false},    {9, 33, 1, 0, 1, 1, 17058, 0, 0, true},
    {10, 37, 3, 1, 1, 0, 17059, 0x400, 0, false},       {11, 4, kRun, 1, 1, 0, 17060, 0x800, 0, false},
    {12, 4, kRun, 1, 1, 0, 17061, 0x1000, 0, false},    {13, 4, kRun, 2, 0, 0, 17062, 0x20, 0, false},
    {14, 4, kRun, 2, 0, 0, 17065, 0x40, 0, false},      {15, 4, kRun, 2, 0, 0, 17081, 0x80, 0, false},
    {16, 4, kRun, 2, 0, 0, 17082, 0x100, 0, false},
};

constexpr OwnFieldRow kImageFields[] = {
    {45, 4, kRun, 0, 1, 1, 17066, 0x20000, 0, false},   {42, 4, kRun, 0, 1, 1, 17067, 0x40000, 0, false},
    {40, 4, kRun, 0, 1, 1, 17068, 0x80000, 0, false},   {43, 4, kRun, 0, 1, 1, 17069, 0x100000, 0, false},
    {41, 0, kRun, 0, 1, 1, 17070, 0x200, 0, false},     {44, 5, 2, 2, 1, 0, 17071, 0x200000, 0, false},
    {46, 0, kRun, 0, 1, 1, 17072, 0, 0, true},          {47, 1, 4, 0, 1, 1, 17073, 0, 0, true},
    {48, 0, kRun, 0, 1, 1, 17083, 0, 0, true},          {49, 32, kRun, 0, 1, 1, 17084, 0, 0, true},
};

// Tags 33 to 39 share one name id and differ in their masks, which take the top seven bits of the
// 64.
constexpr OwnFieldRow kCatalogueFields[] = {
    {18, 4, kRun, 1, 0, 0, 17074, 0x2000, 3, false},
    {19, 5, 5, 0, 0, 0, 17075, 0x400000, 2, false},
    {20, 4, kRun, 0, 0, 0, 17076, 0x1000000, 7, false},
    {17, 4, kRun, 0, 0, 0, 17077, 0x800000, 4, false},
    {21, 5, 6, 2, 0, 0, 17078, 0x2000000, 5, false},
    {22, 4, kRun, 3, 1, 0, 17079, 0, 8, false},
    {23, 0, kRun, 0, 1, 0, 17217, 0, 9, false},
    {24, 5, kRun, 0, 0, 0, 17212, 0x100000000, 6, false},
    {25, 4, kRun, 0, 1, 0, 17302, 0x400000000, 1, false},
    {29, 4, kRun, 0, 1, 0, 17214, 0x200000000, 0, false},
    {30, 4, kRun, 0, 1, 0, 17215, 0x800000000, 11, false},
    {32, 4, kRun, 0, 1, 0, 17216, 0x1000000000, 0, false},
    {33, 4, kRun, 0, 1, 0, 17229, 0x200000000000000, 0, false},
    {34, 4, kRun, 0, 1, 0, 17229, 0x400000000000000, 0, false},
    {35, 4, kRun, 0, 1, 0, 17229, 0x800000000000000, 0, false},
    {36, 4, kRun, 0, 1, 0, 17229, 0x1000000000000000, 0, false},
    {37, 4, kRun, 0, 1, 0, 17229, 0x2000000000000000, 0, false},
    {38, 4, kRun, 0, 1, 0, 17229, 0x4000000000000000, 0, false},
    {39, 4, kRun, 0, 1, 0, 17229, 0x8000000000000000, 0, false},
    {26, 4, kRun, 0, 1, 0, 17126, 0x2000000000, 0, false},
    {27, 4, kRun, 0, 1, 0, 17127, 0x8000000000, 10, false},
    {28, 4, kRun, 0, 1, 0, 17300, 0x10000000000, 0, false},
    {31, 4, kRun, 0, 0, 0, 17317, 0x100000000000, 14, false},
};

// Indexed by tag, for tags 0 to 3; the bits must not clash with the masks in the tables above.
constexpr std::uint64_t kHiddenMasks[] = {0x2, 0x1, 0x10, 0x8};

} // namespace

// catalog may be null. Nothing is loaded or bound until Build is called.
CMetadataHandler::CMetadataHandler(IMetadataCatalog* catalog)
    : m_catalog(catalog), m_tables(std::make_unique<MetadataTagTables>())
{
}

// Defined here because std::unique_ptr needs the complete MetadataTagTables type to delete it.
CMetadataHandler::~CMetadataHandler() = default;

// The name is loaded once, so GetGroupName gives the text of the language in use at this moment.
// The lists of children and tags are left alone and are filled separately.
void CMetadataHandler::SetUpGroup(FieldGroup& g, std::int32_t id, std::uint32_t nameId, std::uint32_t iconId,
                                  int parent)
{
    g.id = id;
    g.nameId = nameId;
    g.name = orquil::lang::LoadString(nameId);
    g.iconId = iconId;
    g.parent = parent;
}

// Advances counter past the numbers it hands out, so that the fields added afterwards go on from
// there without a clash.
void CMetadataHandler::BuildOwnFields(std::int32_t& counter)
{
    m_groups[0].children = {1, 2, 3, 4, 5, 24};
    // These four get a field but no name and no group entry. The loops for display names,
    // candidates and the reverse column map start at tag 4 and so pass them by, while the binding
    // to catalogue columns includes them.
    for (METADATA_TAG tag = 0; tag <= 3; ++tag)
        m_slots[static_cast<std::size_t>(tag)].field =
            std::make_unique<MetadataField>(tag, 0, 0, 0, 1, 0, 0, 0, kHiddenMasks[tag], 0);

    // Generic in rows because the three tables have different lengths. The group takes one number
    // from the counter before its fields do, so group 1 gets 7 and its first running field, tag 5,
    // gets 8.
    auto makeGroup = [&](int group, std::uint32_t nameId, std::uint32_t iconId, const auto& rows) {
        SetUpGroup(m_groups[static_cast<std::size_t>(group)], counter++, nameId, iconId, 0);
        for (const OwnFieldRow& row : rows) {
            // A row with a fixed order uses up no number: tag 8 gets 11, tags 9 and 10 have their
            // own orders, and tag 11 goes on with 12.
            const std::int32_t order = row.order == kRun ? counter++ : row.order;
            auto& slot = m_slots[static_cast<std::size_t>(row.tag)];
            slot.group = group;
            slot.field = std::make_unique<MetadataField>(row.tag, row.flags, order, row.editKind, row.readOnly,
                                                         row.alignment, row.nameId, 1, row.mask, row.nativeTag);
            if (row.maxLength80)
                slot.field->SetType(kFieldTypeString);
            m_groups[static_cast<std::size_t>(group)].tags.push_back(row.tag);
        }
    };
    // The order of these calls decides the numbers. Group 1 takes 7 to 17, group 3 takes 18 to 26,
    // and group 2 starts at 27.
    makeGroup(1, 17052, 17120, kFileFields);
    makeGroup(3, 17064, 17119, kImageFields);
    makeGroup(2, 17063, 17121, kCatalogueFields);
}

// Later calls do nothing. The order inside matters: the fields must exist before they can be
// bound, and the tag tables continue the counter that the handler's own fields have advanced.
void CMetadataHandler::Build()
{
    if (m_built)
        return;
    LoadSupportedMetadataKinds();
    // 0 to 6 are taken by the rows with a fixed display order.
    std::int32_t counter = 7;
    BuildOwnFields(counter);
    m_tables->InitMetadataFields(m_groups, m_slots, counter);
    m_tables->SortTagIndexes();
    // The date taken is read and stored as a date (its own record column), also where no
    // catalogue binds the field and gives it its type.
    if (MetadataField* taken = m_slots[83].field.get())
        taken->SetType(kFieldTypeDateTime);
    // Comes after the types set above, since a column's own data type replaces them.
    BindCatalogFields();
    m_built = true;
}

// Ties fields to catalogue columns, then to lookup lists, then fills up those lists and reads them
// back. The list IDs must be in place before AddFixedChoices runs, because it works on the fields
// that have one.
void CMetadataHandler::BindCatalogFields()
{
    if (!m_catalog)
        return;
    ClientID2DBFSFMap clientIds;
    std::vector<ClientIDLookupListIDPair> lookupLists;
    // On failure both results are emptied, so nothing half read is bound. The steps after it still
    // run.
    if (!m_catalog->GetClientIDMaps(clientIds, lookupLists)) {
        clientIds.clear();
        lookupLists.clear();
    }

    // The column's ID goes to two places: GetSlotKey reads it from the slot, and the reverse map
    // at the end is built from the field's extra value.
    auto bind = [&](METADATA_TAG tag, const FieldSetFieldIDFieldTypePair& pair) {
        auto& slot = m_slots[static_cast<std::size_t>(tag)];
        slot.fieldSetFieldId = pair.fieldSetFieldId;
        slot.field->SetExtra(pair.fieldSetFieldId);
        slot.field->SetType(pair.dataType);
    };
    for (METADATA_TAG tag = 0; tag < kMetadataTagCount; ++tag) {
        if (!m_slots[static_cast<std::size_t>(tag)].field)
            continue;
        if (auto it = clientIds.find(tag); it != clientIds.end()) {
            bind(tag, it->second);
        } else if (tag == 26) {
            // Older catalogues lack the client ID of the embed-pending column: find it by name.
            std::vector<FieldSetFieldRecord> records;
            if (!m_catalog->GetFieldSetFields(records))
                continue;
            // Searched from the back, so the last record wins if several have this name.
            for (auto record = records.rbegin(); record != records.rend(); ++record) {
                // The name is compared after case folding, so the literal must be written in its
                // folded form.
                if (orquil::text::FoldCase(record->columnName) == u"zeldbupoff") {
                    // The client ID goes into the catalogue as well, so that a later open can find
                    // the column by it.
                    m_catalog->SetFieldClientID(record->fieldSetFieldId, 26);
                    bind(26, {record->fieldSetFieldId, record->dataType});
                    break;
                }
            }
        }
    }

    for (const auto& pair : lookupLists) {
        // The client IDs come from the catalogue and may lie outside the slot array, so they are
        // checked before indexing.
        if (pair.clientId < 0 || pair.clientId >= kMetadataTagCount)
            continue;
        MetadataField* field = m_slots[static_cast<std::size_t>(pair.clientId)].field.get();
        if (!field)
            continue;
        field->SetLookupListID(pair.lookupListId);
        // The list ID is stored for any field, but items are loaded just where the field already
        // has a set of them. If reading fails, the field keeps the items it had.
        if (field->GetLookupItems()) {
            std::vector<MetadataLookupItem> items;
            if (m_catalog->GetLookupListItems(pair.lookupListId, items))
                field->ReplaceLookupItems(std::move(items));
        }
    }

    // A new catalogue gets these rows on its first open: they are written under one hold of their
    // tables, and the fields read their lists once the hold has written them.
    const bool held = m_catalog->BeginListWrites();
    std::vector<MetadataField*> grown = AddFixedChoices();
    // The handler is passed while Build is still under way: fields and list IDs are set, but the
    // reverse column map is not filled yet.
    m_catalog->RegisterFileTypes(*this);
    // Ends the hold just if it was obtained, keeping the two calls paired.
    if (held)
        m_catalog->EndListWrites();
    for (MetadataField* field : grown) {
        std::vector<MetadataLookupItem> items;
        if (m_catalog->GetLookupListItems(field->GetLookupListID(), items))
            field->ReplaceLookupItems(std::move(items));
    }
    // Read after RegisterFileTypes, so that the types it has registered are included. Unlike the
    // lists above, a failed read leaves this one empty rather than as it was.
    if (MetadataField* fileTypes = m_slots[44].field.get(); fileTypes && fileTypes->GetLookupItems()) {
        std::vector<MetadataLookupItem> items;
        if (!m_catalog->GetLookupListItems(fileTypes->GetLookupListID(), items))
            items.clear();
        fileTypes->ReplaceLookupItems(std::move(items));
    }

    // Fields with the same extra value overwrite one another here, so the highest tag wins.
    for (METADATA_TAG tag = 4; tag < kMetadataTagCount; ++tag)
        if (const auto& field = m_slots[static_cast<std::size_t>(tag)].field)
            m_fieldSetFieldMap[field->GetExtra()] = tag;
}

// Called with a catalogue present; m_catalog is not tested here.
std::vector<MetadataField*> CMetadataHandler::AddFixedChoices()
{
    // Catalogues create these lists empty, and older ones keep them so: the missing codes go to the
    // catalogue's list, and the fields given back read their lists again, as a single-choice field
    // takes its items only from there. Codes the list holds already keep their items.
    std::vector<MetadataField*> grown;
    for (const FixedChoices& choices : kFixedChoices) {
        MetadataField* field = m_slots[static_cast<std::size_t>(choices.tag)].field.get();
        // A list ID below 1 means that no catalogue list is bound to the field, so there is
        // nowhere to add codes.
        if (!field || field->GetType() != kFieldTypeSingleLookupList || field->GetLookupListID() < 1 ||
            !field->GetLookupItems())
            continue;
        bool added = false;
        for (const std::u16string& code : FixedChoiceCodes(choices.codes)) {
            const std::u16string key = FixedChoiceKey(*field, code);
            // Compared by key and not by code, because for IPTC fields the key may be a word while
            // the code is kept as the value.
            if (field->FindLookupItemByKey(key))
                continue;
            MetadataLookupItem item{0, field->GetLookupListID(), orquil::text::Utf16ToUtf8(key), code};
            // The call must stand first: with added on the left, || would skip every call after
            // the first success and leave the remaining codes out.
            added = m_catalog->AddLookupListItem(item) || added; // a refused code stays unknown
        }
        if (added)
            grown.push_back(field);
    }
    return grown;
}

// Without a catalogue the map stays empty, and SupportsMetadataKind then answers false for any
// format.
void CMetadataHandler::LoadSupportedMetadataKinds()
{
    if (!m_catalog)
        return;
    for (auto& format : m_catalog->GetDecoderMetadataKinds())
        m_supportedKinds.try_emplace(format.formatCode, std::move(format.kinds)); // the first plug-in wins
}

// Null both for a tag out of range and for a slot without a field, so callers need a single test.
// The field stays owned by its slot.
MetadataField* CMetadataHandler::GetField(METADATA_TAG tag) const
{
    if (tag < 0 || tag >= kMetadataTagCount)
        return nullptr;
    return m_slots[static_cast<std::size_t>(tag)].field.get();
}

std::int32_t CMetadataHandler::GetFieldType(METADATA_TAG tag) const
{
    const MetadataField* field = GetField(tag);
    return field ? field->GetType() : -1;
}

void CMetadataHandler::GetFieldName(METADATA_TAG tag, std::u16string& name) const
{
    name.clear();
    if (const MetadataField* field = GetField(tag))
        field->GetName(name);
}

std::int32_t CMetadataHandler::GetFieldAlignment(METADATA_TAG tag) const
{
    const MetadataField* field = GetField(tag);
    return field ? field->GetAlignment() : 0;
}

// The result is 1 in any case; an ID of 0 is what tells of an unknown tag or an unbound slot.
int CMetadataHandler::GetSlotKey(METADATA_TAG tag, std::int64_t& id) const
{
    id = (tag >= 0 && tag < kMetadataTagCount) ? m_slots[static_cast<std::size_t>(tag)].fieldSetFieldId : 0;
    return 1;
}

// Gives the ID of the field's lookup list, not that of its column, which GetSlotKey returns. The
// result is 1 even without a field, with an ID of 0.
int CMetadataHandler::GetFieldDBID(METADATA_TAG tag, std::int64_t& id) const
{
    const MetadataField* field = GetField(tag);
    id = field ? field->GetLookupListID() : 0;
    return 1;
}

void CMetadataHandler::GetGroupName(int group, std::u16string& name) const
{
    name = (group >= 0 && group < kGroupCount) ? m_groups[static_cast<std::size_t>(group)].name : std::u16string();
}

// The map is filled by BindCatalogFields, so without a catalogue nothing is found. On a miss tag
// is left unchanged.
bool CMetadataHandler::GetTagFromFieldSetFieldID(std::int64_t fieldSetFieldId, METADATA_TAG& tag) const
{
    auto it = m_fieldSetFieldMap.find(fieldSetFieldId);
    if (it == m_fieldSetFieldMap.end())
        return false;
    tag = it->second;
    return true;
}

// Names are compared exactly, including case. A match on the field's own group goes before one on
// the parent group, and among equal names the lowest tag wins, since the cache is in tag order.
METADATA_TAG CMetadataHandler::FindTagByName(std::u16string_view groupName, std::u16string_view fieldName)
{
    // Filled on the first call and kept, so it must not be asked before Build has created all
    // fields.
    if (m_displayNames.empty()) {
        for (METADATA_TAG tag = 4; tag < kMetadataTagCount; ++tag) {
            const auto& slot = m_slots[static_cast<std::size_t>(tag)];
            if (!slot.field)
                continue;
            std::u16string group, parent;
            GetGroupName(slot.group, group);
            // Group 0 is the root and does not count as a parent, so fields directly below it are
            // found by their own group alone.
            if (slot.group > 0 && slot.group < kGroupCount)
                if (const int above = m_groups[static_cast<std::size_t>(slot.group)].parent; above > 0)
                    GetGroupName(above, parent);
            m_displayNames.push_back({tag, slot.field->Name(), std::move(group), std::move(parent)});
        }
    }
    for (const auto& info : m_displayNames)
        if (info.fieldName == fieldName && info.groupName == groupName)
            return info.tag;
    // A field may also be named under the group above its own ("<EXIF:Exposure Time>").
    for (const auto& info : m_displayNames)
        if (info.fieldName == fieldName && !info.parentGroupName.empty() && info.parentGroupName == groupName)
            return info.tag;
    return -1;
}

// kinds points into the handler's map, not at a copy, and is left unchanged when the format is
// unknown.
bool CMetadataHandler::GetSupportedMetadataKinds(std::int32_t formatCode, const std::vector<GUID>*& kinds) const
{
    auto it = m_supportedKinds.find(formatCode);
    if (it == m_supportedKinds.end())
        return false;
    kinds = &it->second;
    return true;
}

bool CMetadataHandler::SupportsMetadataKind(std::int32_t formatCode, const GUID& kind) const
{
    const std::vector<GUID>* kinds = nullptr;
    if (!GetSupportedMetadataKinds(formatCode, kinds))
        return false;
    return std::find(kinds->begin(), kinds->end(), kind) != kinds->end();
}

const MetadataField* CMetadataHandler::FileTypeField() const { return m_slots[44].field.get(); }

// Gives a copy, so the caller's item stays valid when the list is replaced later.
bool CMetadataHandler::FindFileTypeItemByID(std::int64_t itemId, MetadataLookupItem& item) const
{
    const MetadataField* field = FileTypeField();
    const MetadataLookupItem* found = field ? field->FindLookupItemByID(itemId) : nullptr;
    if (!found)
        return false;
    item = *found;
    return true;
}

// Keys are stored as text, so the number is written out in decimal and compared as a string: 12
// finds the key "12" but not "012".
bool CMetadataHandler::FindFileTypeItemByKey(std::int32_t key, MetadataLookupItem& item) const
{
    const MetadataField* field = FileTypeField();
    if (!field || !field->GetLookupItems())
        return false;
    // Room enough for any 32-bit number, as the longest, -2147483648, has 11 characters.
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, key);
    const std::string text(digits, end);
    for (const auto& candidate : *field->GetLookupItems()) {
        if (candidate.key == text) {
            item = candidate;
            return true;
        }
    }
    return false;
}

// The text serves as key and value alike. On return item holds the list ID and both texts, even if
// adding failed in the catalogue.
bool CMetadataHandler::AddLookupListItem(METADATA_TAG tag, std::u16string_view text, MetadataLookupItem* item)
{
    MetadataField* field = GetField(tag);
    if (!item || !field || !m_catalog)
        return false;
    item->lookupListId = field->GetLookupListID();
    item->key = orquil::text::Utf16ToUtf8(text);
    item->value = std::u16string(text);
    // The catalogue goes first, so the field's list does not gain an item that the catalogue
    // refused.
    if (!m_catalog->AddLookupListItem(*item))
        return false;
    return field->AddLookupItem(*item);
}

bool CMetadataHandler::DeleteLookupListItem(std::int64_t itemId)
{
    return m_catalog && m_catalog->DeleteLookupListItem(itemId);
}

// The item is read whole before the update, so its key and list ID are kept and just the value
// changes.
int CMetadataHandler::SetLookupListItemValue(std::int64_t itemId, std::u16string_view text)
{
    MetadataLookupItem item;
    if (!m_catalog || !m_catalog->GetLookupListItem(itemId, item))
        return 0;
    item.value = std::u16string(text);
    return m_catalog->UpdateLookupListItem(item) ? 1 : 0;
}

// Sources are appended to what the vector holds. None of them is itself a derived field, so one
// call is enough and no chain has to be followed.
bool CMetadataHandler::GetDerivedFieldSources(METADATA_TAG tag, std::vector<METADATA_TAG>& sources)
{
    switch (tag) {
    case 9:
        sources.push_back(8);
        return true;
    case 46:
        sources.insert(sources.end(), {42, 45, 40});
        return true;
    case 47:
        sources.insert(sources.end(), {42, 45, 40, 43});
        return true;
    case 48:
    case 49:
        sources.insert(sources.end(), {42, 45});
        return true;
    default:
        return false;
    }
}

// Gathers fields that differ by maker under three common tags: 210 and 225 both give 480, for
// instance. -1 means that the tag has no common counterpart.
METADATA_TAG CMetadataHandler::MapMakerNoteTag(METADATA_TAG tag)
{
    switch (tag) {
    case 210: case 225: case 241: case 265: case 280: case 336: case 348: case 398:
        return 480;
    case 211: case 254: case 269: case 309: case 345: case 405:
        return 481;
    case 218: case 261: case 343: case 385: case 423: case 444:
        return 138;
    default:
        return -1;
    }
}

// Appends in ascending tag order. A field qualifies if it has at least one of the bits in flag.
void CMetadataHandler::AddCandidates(std::vector<FieldCandidate>& list, std::uint32_t flag, bool displayOrder) const
{
    for (METADATA_TAG tag = 4; tag < kMetadataTagCount; ++tag) {
        const auto& slot = m_slots[static_cast<std::size_t>(tag)];
        if (slot.field && (slot.field->GetFlags() & flag) != 0)
            list.push_back({tag, slot.group, displayOrder ? slot.field->GetDisplayOrder() : 1});
    }
}

void CMetadataHandler::AddColumnCandidates(std::vector<FieldCandidate>& list) const
{
    // Columns carry their display order, so a caller can sort by it; the three tile layouts below
    // give the same order, 1, to all their candidates.
    AddCandidates(list, kFieldUseColumn, true);
}
void CMetadataHandler::AddFirstTileLayoutCandidates(std::vector<FieldCandidate>& list) const
{
    AddCandidates(list, kFieldUseTile1, false);
}
void CMetadataHandler::AddSecondTileLayoutCandidates(std::vector<FieldCandidate>& list) const
{
    AddCandidates(list, kFieldUseTile2, false);
}
void CMetadataHandler::AddThirdTileLayoutCandidates(std::vector<FieldCandidate>& list) const
{
    AddCandidates(list, kFieldUseTile3, false);
}
