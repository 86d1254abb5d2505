/*
 * Carries the values of XMP packets into the IPTC, program and EXIF items of a metadata list.
 * ReadXmpIntoMetadataList makes working copies, reads the list's own packet and then the packet
 * text it was given, so the later one wins, and hands the copies back through AddToList. The table
 * readers walk the mapping rows, skip names the packet cannot hold by means of XmpPropertyIndex,
 * and pass values to setters that update a field in place or append a new one. A property that is
 * absent leaves the existing field alone. Separately, BuildExifRecordList turns raw TIFF records
 * into the same kind of EXIF chain.
 */
#include "metadata/XmpReader.h"

#include "metadata/CMetadataList.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataText.h"
#include "metadata/TextElement.h"
#include "metadata/XmpChain.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpValueFormats.h"
#include "metadata/ZelMetadata.h"
#include "platform/base/Text.h"
#include "platform/dng/dng_xmp_sdk.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace orquil::metadata;

namespace {

/// The owned copy of the list's item of one kind that the reader works on.
template <class Item> struct WorkItem {
    // Held until AddToList releases it; null while there is nothing of this kind.
    Item* item = nullptr;
    // Whether the list had this kind before reading; such an item goes back whatever the kind
    // filter says.
    bool wasPresent = false;
};

// Drops everything but ASCII digits, so "2024-05-17" becomes "20240517".
std::string DigitsOnly(std::string_view text)
{
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    return digits;
}

// Digits are picked out before the cut, so separators do not use up the permitted length. The
// lower bound of 0 keeps a negative maximum from becoming a huge size_t.
std::string CutToLooseLimit(std::int32_t key, std::string_view text, int mode)
{
    const std::string value = mode == kIptcDigitsOnly ? DigitsOnly(text) : std::string(text);
    return CutUtf8(value, static_cast<std::size_t>(std::max(0, Iptc::GetMaxLength(key, 1))));
}

/// The values an array gives: of two or more items the non-empty ones, of one its value if any.
std::vector<std::string> ArrayValues(std::int32_t key, const std::vector<std::string>& array, int mode)
{
    std::vector<std::string> values;
    for (const std::string& entry : array) {
        if (!entry.empty())
            values.push_back(CutToLooseLimit(key, entry, mode));
    }
    return values;
}

/// Whether a name is an alias the toolkit keeps under another name: probed once per name by
/// setting it in an empty packet and looking where the value went. A name that cannot be set
/// counts as an alias (always asked).
bool IsAliasName(const char* ns, std::string_view name)
{
    // Guards the map of answers, which is shared by all threads and lives as long as the process.
    static std::mutex lock;
    static std::unordered_map<std::string, bool> known;
    // Asked for every absent name of every packet read: the key is built in a buffer of the thread.
    thread_local std::string key;
    // The newline keeps namespace and name apart, as neither a URI nor an XML name can contain
    // one.
    key.assign(ns).append(1, '\n').append(name);
    {
        std::lock_guard guard(lock);
        if (const auto found = known.find(key); found != known.end())
            return found->second;
    }
    // Stays true unless the probe finds the value under exactly the namespace and name it was set
    // with.
    bool alias = true;
    try {
        dng_xmp_sdk probe;
        const std::string path(name);
        probe.SetProperty(ns, path.c_str(), "0");
        for (const auto& [schema, property] : probe.TopLevelProperties())
            alias = alias && !(schema == ns && property == path);
    } catch (...) {
        // Also covers an exception thrown after part of the probe had run, whatever the answer was
        // by then.
        alias = true;
    }
    // The lock is not held while probing, so two threads may probe the same name; emplace then
    // keeps the answer stored first.
    std::lock_guard guard(lock);
    known.emplace(key, alias);
    return alias;
}

/// The namespace and top-level name a row's path starts with, as the presence set keys them.
std::string PresenceKey(const char* ns, std::string_view path)
{
    // A path without "/" or "[" is kept whole, because substr accepts npos as its length. A path
    // such as "a:b[1]" gives "a:b".
    return std::string(ns) + '\n' + std::string(path.substr(0, path.find_first_of("/[")));
}

/// Per mapping table, made once: each row's presence key, and whether the row is always asked
/// (alias names live elsewhere; the localized texts the packet class resolves itself are aliases
/// of the toolkit too).
struct RowPresence {
    // Both vectors run parallel to the mapping table: entry n describes row n.
    std::vector<XmpPropertyIndex::Name> keys;
    std::vector<bool> alwaysAsked;
};

// The static belongs to the template instance, that is to the row type and the row count, not to
// the array passed. The three tables differ in row type; a second table with the same type and
// count would get the answers of the first.
template <class Row, std::size_t Count> const RowPresence& PresenceOf(const Row (&rows)[Count])
{
    // Runs on the first call only, and the language makes other threads wait until it is done.
    static const RowPresence presence = [&rows] {
        RowPresence made;
        for (const Row& row : rows) {
            const std::string_view path(row.path);
            const std::string_view top = path.substr(0, path.find_first_of("/["));
            made.keys.push_back({row.ns, top});
            made.alwaysAsked.push_back(IsAliasName(row.ns, top));
        }
        return made;
    }();
    return presence;
}

/// The index given, or one listed now and kept in own.
const XmpPropertyIndex& IndexOf(const dng_xmp_sdk& packet, const XmpPropertyIndex* index,
                                std::optional<XmpPropertyIndex>& own)
{
    // The result may refer into own, so the caller's optional has to outlive it.
    return index != nullptr ? *index : own.emplace(packet);
}

// A true answer only means that the packet is worth asking; an alias row passes even when the
// property is missing.
bool MayHold(const XmpPropertyIndex& present, const RowPresence& rows, std::size_t row)
{
    return rows.alwaysAsked[row] || present.Holds(rows.keys[row]);
}

/// The reading of an EXIF date: the text into the field, then its sub-second field.
void ReadExifDate(const dng_xmp_sdk& packet, const XmpExifMapping& row, CExifMetadataItem*& item)
{
    std::string text;
    if (!packet.GetProperty(row.ns, row.path, text))
        return;
    char exifText[32];
    char subSecond[32] = {};
    std::string offset;
    if (!XmpDateToExifText(text.c_str(), false, exifText, sizeof exifText, subSecond, sizeof subSecond, &offset))
        return;
    // Asked before the field is set, because setting it may create it; the sub-second field is
    // placed according to this answer.
    const bool existed = item != nullptr && FindExifField(item->GetChain(), row.tag) != nullptr;
    if (!SetExifFieldFromXmp(item, row.tag, row.type, exifText, nullptr))
        return;
    // The date field is looked up again, as the call above may have created both the item and the
    // field.
    SetExifSubSecond(item, FindExifField(item->GetChain(), row.tag), !existed, row.partnerTag, subSecond);
    // The zone of the clock time goes where EXIF keeps it.
    if (const std::uint16_t offsetTag = ExifOffsetTagOf(row.tag); offsetTag != 0 && !offset.empty()) {
        // An old zone field is emptied and made ASCII first, since SetExifFieldFromXmp would
        // otherwise keep its type. Its next pointer is put back after Init so the rest of the
        // chain stays linked.
        if (ExifMetadataItem* old = FindExifField(item->GetChain(), offsetTag); old != nullptr) {
            ExifMetadataItem* next = old->next;
            Exif::FreeValue(*old);
            Exif::Init(*old, offsetTag, EXIF_ASCII);
            old->next = next;
        }
        SetExifFieldFromXmp(item, offsetTag, EXIF_ASCII, offset.c_str(), nullptr);
    }
}

// Serves two rows that read the same exif:GPSTimeStamp: one stores the UTC date as text, the other
// the UTC time as three rationals. A text that does not convert changes neither.
void ReadGpsTime(const dng_xmp_sdk& packet, const XmpExifMapping& row, CExifMetadataItem*& item)
{
    std::string text;
    SYSTEMTIME utc{};
    if (!packet.GetProperty(row.ns, row.path, text) || !XmpDateToUtc(text.c_str(), &utc))
        return;
    if (row.rule == XmpExifRule::GpsDate) {
        // Room for "2024:05:17" and its terminator.
        char date[16];
        FormatBoundedNarrow(date, sizeof date, "%04hu:%02hu:%02hu", utc.wYear, utc.wMonth, utc.wDay);
        SetExifFieldFromXmp(item, row.tag, row.type, date, nullptr);
        return;
    }
    ExifMetadataItem* field = item != nullptr ? FindExifField(item->GetChain(), row.tag) : nullptr;
    const bool isNew = field == nullptr;
    // A new field stays out of the chain until it has its value; an existing one keeps its place.
    if (isNew && (field = NewExifField(row.tag, EXIF_RATIONAL)) == nullptr)
        return;
    // Each part goes over a denominator of 1, so 14:03:27 is stored as 14/1, 3/1, 27/1 and
    // milliseconds are dropped.
    Exif::SetRationalTriple(*field, utc.wHour, 1, utc.wMinute, 1, utc.wSecond, 1);
    if (isNew)
        AppendExifField(item, field);
}

void ReadGpsVersion(const dng_xmp_sdk& packet, const XmpExifMapping& row, CExifMetadataItem*& item)
{
    std::string text;
    if (!packet.GetProperty(row.ns, row.path, text))
        return;
    std::uint8_t bytes[4];
    int found = 0;
    const char* at = text.c_str();
    const char* end = at + text.size();
    while (at < end) {
        unsigned value = 0;
        const auto result = std::from_chars(at, end, value);
        // The count is tested before the store below, so a fifth number ends the reading instead
        // of writing past the array. from_chars takes neither spaces nor a sign for an unsigned
        // value, so those end it too.
        if (result.ec != std::errc() || value > 255 || found == 4)
            return;
        bytes[found++] = static_cast<std::uint8_t>(value);
        at = result.ptr;
        // Steps over the separator while checking it; at the end of the text there is none to
        // check.
        if (at < end && *at++ != '.')
            return;
    }
    // A shorter version such as "2.3" is not padded but ignored.
    if (found != 4)
        return;
    ExifMetadataItem* field = item != nullptr ? FindExifField(item->GetChain(), row.tag) : nullptr;
    const bool isNew = field == nullptr;
    if (isNew && (field = NewExifField(row.tag, EXIF_BYTE)) == nullptr)
        return;
    Exif::SetSmallBytes(*field, bytes, 4);
    if (isNew)
        AppendExifField(item, field);
}

/// Cameras keep ExifVersion and FlashpixVersion as four UNDEFINED bytes ("0230"); XMP holds the
/// same four characters as text, which must not cost the camera's field its value.
bool IsVersionKeptAsBytes(const ExifMetadataItem& field, const char* text)
{
    return (field.tag == 36864 || field.tag == 40960) && field.type == EXIF_UNDEFINED && std::strlen(text) == 4;
}

// Ends the work on one copy: it enters the list only when a packet was read and the kind was there
// before or passes the filter. The reader's reference is released either way.
template <class Item>
void AddToList(MD_MetadataList* list, WorkItem<Item>& work, bool anyRead, int filterCount, const GUID* filterKinds)
{
    if (work.item == nullptr)
        return;
    const bool add = anyRead && (work.wasPresent || KindPassesFilter(work.item->GetKind(), filterCount, filterKinds));
    if (add)
        list->AddItem(work.item);
    work.item->Release();
    work.item = nullptr;
}

} // namespace

// Without a usable filter, meaning a null array or a count of zero or less, every kind passes.
bool KindPassesFilter(const GUID& kind, int filterCount, const GUID* filterKinds)
{
    if (filterCount <= 0 || filterKinds == nullptr)
        return true;
    return std::find(filterKinds, filterKinds + filterCount, kind) != filterKinds + filterCount;
}

// Key 0 asks for the last node of the chain, which is where something can be appended. An empty
// chain gives null.
IptcMetadataItem* FindMetadataNode(IptcMetadataItem* first, std::int32_t key)
{
    for (IptcMetadataItem* node = first; node != nullptr; node = node->next) {
        if (node->key == key || (key == 0 && node->next == nullptr))
            return node;
    }
    return nullptr;
}

// Tag 0 works as key 0 does for IPTC: it gives the last node.
ExifMetadataItem* FindMetadataNode(ExifMetadataItem* first, std::uint16_t tag)
{
    for (ExifMetadataItem* node = first; node != nullptr; node = node->next) {
        if (node->tag == tag || (tag == 0 && node->next == nullptr))
            return node;
    }
    return nullptr;
}

// An array takes precedence over a text when both are given. New elements are filled before they
// are appended, and deleted when filling fails, so the chain does not gain an element without a
// value.
void SetIptcDatasetFromXmp(CIptcMetadataItem*& item, std::int32_t key, const char* text,
                           const std::vector<std::string>* array, int mode)
{
    if (text == nullptr && array == nullptr)
        return;
    IptcMetadataItem* dataset = item != nullptr ? FindTextElement(item->GetChain(), key) : nullptr;
    if (array != nullptr) {
        const std::vector<std::string> values = ArrayValues(key, *array, mode);
        // The existing dataset is replaced as a whole, not merged with the new items.
        if (dataset != nullptr) {
            SetTextValues(*dataset, values);
            return;
        }
        if (values.empty())
            return;
        IptcMetadataItem* element = NewTextElement(key);
        if (element != nullptr && SetTextValues(*element, values))
            AppendIptcElement(item, element);
        else
            DeleteTextElement(element);
        return;
    }
    const std::string value = CutToLooseLimit(key, text, mode);
    // A text with nothing left after the cut, or without digits in digits-only mode, keeps the old
    // dataset.
    if (value.empty())
        return;
    if (dataset != nullptr) {
        // A value that differs only in letter case is not worth a change (PARIS stays PARIS).
        const char* old = TextValueCount(*dataset) == 1 ? TextValueAt(*dataset, 0) : nullptr;
        // Only a dataset with exactly one value is compared; one with several is always replaced
        // by the single text.
        if (old == nullptr || !orquil::text::EqualsNoCase(AnsiToWide(old), AnsiToWide(value)))
            SetTextValues(*dataset, {value});
        return;
    }
    IptcMetadataItem* element = NewTextElement(key);
    if (element != nullptr && SetTextValues(*element, {value}))
        AppendIptcElement(item, element);
    else
        DeleteTextElement(element);
}

// Splits one XMP date-time over two datasets, the date first. A text that cannot be parsed changes
// neither.
void SetIptcDateTimeFromXmp(CIptcMetadataItem*& item, std::int32_t dateKey, std::int32_t timeKey, const char* text)
{
    XmpDateTimeParts parts;
    if (text == nullptr || !ParseXmpDateParts(text, parts))
        return;
    // A date alone makes no time, and a time without zone gets none: the file holds neither.
    for (const std::int32_t key : {dateKey, timeKey}) {
        // Leaves an existing time dataset as it is when the text holds only a date.
        if (key == timeKey && !parts.hasTime)
            break;
        IptcMetadataItem* dataset = item != nullptr ? FindTextElement(item->GetChain(), key) : nullptr;
        const bool isNew = dataset == nullptr;
        if (isNew && (dataset = NewTextElement(key)) == nullptr)
            return;
        // The date is stored with offset 0, the time with the bias negated: a bias of -120 is
        // passed on as 120.
        if (key == timeKey && !parts.hasZone)
            Iptc::SetTimeWithoutZone(*dataset, parts.time);
        else
            Iptc::SetDateTime(*dataset, parts.time, key == dateKey ? 0 : -parts.bias);
        if (isNew)
            AppendIptcElement(item, dataset);
    }
}

// A list takes precedence over a text. A null or empty text sets nothing, so an existing field
// keeps its value and a new one is deleted again.
void SetZelFieldFromXmp(CZelMetadataItem*& item, std::int32_t key, const char* text,
                        const std::vector<std::string>* list)
{
    ZelMetadataItem* field = item != nullptr ? FindTextElement(item->GetChain(), key) : nullptr;
    const bool isNew = field == nullptr;
    if (isNew && (field = NewTextElement(key)) == nullptr)
        return;
    const int set = list != nullptr ? Zel::SetStringList(*field, *list)
                                    : (text != nullptr && text[0] != 0 ? Zel::SetNarrowText(*field, text) : 0);
    if (!isNew)
        return;
    // A successful conversion is not enough for a new field: it must hold at least one value to be
    // appended.
    if (set != 0 && TextValueCount(*field) > 0)
        AppendZelElement(item, field);
    else
        DeleteTextElement(field);
}

// The type applies only to a field that has to be created; an existing field is set without regard
// to it. Returns whether the value was taken, which ReadExifDate needs before it goes on to the
// sub-seconds and the zone.
bool SetExifFieldFromXmp(CExifMetadataItem*& item, std::uint16_t tag, std::uint16_t type, const char* text,
                         const std::vector<std::string>* array)
{
    if (text == nullptr && array == nullptr)
        return false;
    ExifMetadataItem* field = item != nullptr ? FindExifField(item->GetChain(), tag) : nullptr;
    const bool isNew = field == nullptr;
    if (isNew && (field = NewExifField(tag, type)) == nullptr)
        return false;
    bool set = false;
    // An array has to leave at least one component, or the field does not count as set.
    if (array != nullptr)
        set = Exif::SetFromTextList(*field, *array) != 0 && field->count > 0;
    else if (IsVersionKeptAsBytes(*field, text))
        set = (Exif::SetUndefined(*field, text, 4), true);
    else
        set = Exif::SetFromNarrowText(*field, text) != 0;
    // Until here a new field belongs to this function, so it is either appended or deleted; an
    // existing field stays in the chain even when the conversion failed.
    if (isNew) {
        if (set)
            AppendExifField(item, field);
        else
            Exif::Delete(field);
    }
    return set;
}

void SetExifSubSecond(CExifMetadataItem*& item, ExifMetadataItem* dateField, bool dateWasNew,
                      std::uint16_t subSecondTag, const char* text)
{
    // A date without a fraction leaves an existing sub-second field untouched.
    if (text == nullptr || text[0] == 0 || item == nullptr)
        return;
    ExifMetadataItem* field = FindExifField(item->GetChain(), subSecondTag);
    // The field is remade as ASCII in its old place, with its next pointer carried over Init to
    // keep the chain whole.
    if (field != nullptr) {
        ExifMetadataItem* next = field->next;
        Exif::FreeValue(*field);
        Exif::Init(*field, subSecondTag, EXIF_ASCII);
        field->next = next;
        Exif::SetFromNarrowText(*field, text);
        return;
    }
    if ((field = NewExifField(subSecondTag, EXIF_ASCII)) == nullptr)
        return;
    Exif::SetFromNarrowText(*field, text);
    // A date that was just created gets its sub-seconds directly behind it; beside an older date
    // they go to the end of the chain.
    if (dateWasNew && dateField != nullptr)
        InsertExifFieldAfter(dateField, field);
    else
        AppendExifField(item, field);
}

XmpPropertyIndex::XmpPropertyIndex(const dng_xmp_sdk& packet)
{
    // Stores only top-level names, joined as PresenceKey joins them; Holds depends on that exact
    // form.
    for (const auto& [schema, property] : packet.TopLevelProperties())
        m_present.insert(PresenceKey(schema.c_str(), property));
}

bool XmpPropertyIndex::Holds(const Name& name) const
{
    // Compares a stored key in place, without joining strings. The length is tested first, which
    // keeps the index of the newline within the key: a namespace of 30 characters and a name of 8
    // need a key of 39 with the newline at 30.
    const auto isKey = [&name](std::string_view key) {
        return key.size() == name.ns.size() + 1 + name.name.size() && key[name.ns.size()] == '\n' &&
               key.substr(name.ns.size() + 1) == name.name && key.substr(0, name.ns.size()) == name.ns;
    };
    // Most packets hold a handful of properties: comparing them beats joining and hashing a key.
    if (m_present.size() <= 16)
        return std::any_of(m_present.begin(), m_present.end(), isKey);
    // The buffer is reused by the thread, so a lookup need not allocate each time.
    thread_local std::string key;
    key.assign(name.ns).append(1, '\n').append(name.name);
    return m_present.count(key) != 0;
}

// Takes a full path and cuts it to its top-level name itself. Aliases answer true although the
// index does not list them, so the packet must still be asked.
bool XmpPropertyIndex::MayHold(const char* ns, std::string_view path) const
{
    std::size_t top = 0;
    while (top < path.size() && path[top] != '/' && path[top] != '[')
        ++top;
    const Name name{ns, path.substr(0, top)};
    return Holds(name) || IsAliasName(ns, name.name);
}

void ReadIptcFromXmp(const dng_xmp_sdk& packet, CIptcMetadataItem*& item, const XmpPropertyIndex* index)
{
    std::optional<XmpPropertyIndex> own;
    const XmpPropertyIndex& present = IndexOf(packet, index, own);
    const RowPresence& rows = PresenceOf(kXmpIptcMap);
    for (std::size_t at = 0; at < std::size(kXmpIptcMap); ++at) {
        const XmpIptcMapping& row = kXmpIptcMap[at];
        if (!MayHold(present, rows, at))
            continue;
        // Only orquil:ReleaseDate has this rule; its separators are removed before the value is
        // stored.
        const int mode = row.rule == XmpIptcRule::ReleaseDate ? kIptcDigitsOnly : 0;
        std::string text;
        switch (row.form) {
        case XmpForm::Alt:
            if (GetXmpAltText(packet, row.ns, row.path, text))
                SetIptcDatasetFromXmp(item, row.key, text.c_str(), nullptr, mode);
            break;
        case XmpForm::Bag:
        case XmpForm::Seq: {
            const std::vector<std::string> items = GetXmpArrayItems(packet, row.ns, row.path);
            // An absent or empty array leaves the dataset as it is.
            if (!items.empty())
                SetIptcDatasetFromXmp(item, row.key, nullptr, &items, mode);
            break;
        }
        default:
            if (!packet.GetProperty(row.ns, row.path, text))
                break;
            // This row fills two datasets from one property, so it needs its own setter.
            if (row.rule == XmpIptcRule::DateTime)
                SetIptcDateTimeFromXmp(item, row.key, row.timeKey, text.c_str());
            else
                SetIptcDatasetFromXmp(item, row.key, text.c_str(), nullptr, mode);
            break;
        }
    }
}

void ReadZelFieldsFromXmp(const dng_xmp_sdk& packet, CZelMetadataItem*& item, const XmpPropertyIndex* index)
{
    std::optional<XmpPropertyIndex> own;
    const XmpPropertyIndex& present = IndexOf(packet, index, own);
    const RowPresence& rows = PresenceOf(kXmpZelMap);
    for (std::size_t at = 0; at < std::size(kXmpZelMap); ++at) {
        const XmpZelMapping& row = kXmpZelMap[at];
        // The legacy name belongs to the Alt row alone. Without this test a packet that holds
        // orquil:rpp but not orquil:dpp would be skipped below.
        const bool mayHoldLegacy = row.form == XmpForm::Alt && present.MayHold(row.ns, kXmpLegacyDevelopPath);
        if (!MayHold(present, rows, at) && !mayHoldLegacy)
            continue;
        std::string text;
        if (row.form == XmpForm::Bag) {
            const std::vector<std::string> items = GetXmpArrayItems(packet, row.ns, row.path);
            if (!items.empty())
                SetZelFieldFromXmp(item, row.key, nullptr, &items);
            continue;
        }
        // Older sidecars hold the settings under the legacy name, read when the new one is empty.
        const bool found = row.form == XmpForm::Alt
                               ? (GetXmpAltText(packet, row.ns, row.path, text) && !text.empty()) ||
                                     GetXmpAltText(packet, row.ns, kXmpLegacyDevelopPath, text)
                               : packet.GetProperty(row.ns, row.path, text);
        // A rating of "0" is treated as no rating: it neither creates the field nor replaces an
        // existing rating.
        if (!found || text.empty() || (row.key == ZEL_RATING && text == "0"))
            continue;
        SetZelFieldFromXmp(item, row.key, text.c_str(), nullptr);
    }
}

void ReadExifFromXmp(const dng_xmp_sdk& packet, CExifMetadataItem*& item, const XmpPropertyIndex* index)
{
    std::optional<XmpPropertyIndex> own;
    const XmpPropertyIndex& present = IndexOf(packet, index, own);
    const RowPresence& rows = PresenceOf(kXmpExifMap);
    // Table order decides when two rows share a tag: for 41989 the value under
    // exif:FocalLengthIn35mmFormat is set last and replaces the one under
    // exif:FocalLengthIn35mmFilm.
    for (std::size_t at = 0; at < std::size(kXmpExifMap); ++at) {
        const XmpExifMapping& row = kXmpExifMap[at];
        if (!MayHold(present, rows, at))
            continue;
        std::string text;
        switch (row.rule) {
        case XmpExifRule::DateTime: ReadExifDate(packet, row, item); break;
        case XmpExifRule::GpsTime:
        case XmpExifRule::GpsDate: ReadGpsTime(packet, row, item); break;
        case XmpExifRule::Version: ReadGpsVersion(packet, row, item); break;
        case XmpExifRule::Coordinate:
            // One text carries both the degrees and the letter, so both fields are set here.
            if (packet.GetProperty(row.ns, row.path, text)) {
                SetGpsCoordinateFromXmp(item, row.tag, text.c_str());
                SetGpsRefFromXmp(item, row.partnerTag, text.c_str());
            }
            break;
        // Already written with its coordinate.
        case XmpExifRule::Reference: break;
        case XmpExifRule::Flash:
            // The property may be a plain number or a structure. A non-empty text is taken as the
            // number; otherwise ReadExifFlash reads the packet.
            if (!packet.Exists(row.ns, row.path))
                break;
            if (packet.GetProperty(row.ns, row.path, text) && !text.empty())
                SetExifFieldFromXmp(item, row.tag, EXIF_SHORT, text.c_str(), nullptr);
            else
                ReadExifFlash(item, packet);
            break;
        case XmpExifRule::Array: {
            const std::vector<std::string> items = GetXmpArrayItems(packet, row.ns, row.path);
            if (!items.empty())
                SetExifFieldFromXmp(item, row.tag, row.type, nullptr, &items);
            break;
        }
        // Number, Text and UserComment rows end here; the form alone decides how the property is
        // asked for.
        default: {
            const bool found = row.form == XmpForm::Alt ? GetXmpAltText(packet, row.ns, row.path, text)
                                                        : packet.GetProperty(row.ns, row.path, text);
            if (found)
                SetExifFieldFromXmp(item, row.tag, row.type, text.c_str(), nullptr);
            break;
        }
        }
    }
}

// The list keeps its items unchanged while packets are read, because the readers work on copies.
// Does nothing for a null list; a null packetText means that only the list's own packet is read.
void ReadXmpIntoMetadataList(int filterCount, const GUID* filterKinds, MD_MetadataList* list, const char* packetText)
{
    if (list == nullptr)
        return;
    WorkItem<CIptcMetadataItem> iptc;
    WorkItem<CZelMetadataItem> zel;
    WorkItem<CExifMetadataItem> exif;
    // Noted before anything is read, since AddToList lets a kind that was present pass the filter.
    iptc.wasPresent = HasMetadataKind(list, MetadataKind::Iptc) != 0;
    zel.wasPresent = HasMetadataKind(list, MetadataKind::ProgramFields) != 0;
    exif.wasPresent = HasMetadataKind(list, MetadataKind::Exif) != 0;
    if (iptc.wasPresent) {
        iptc.item = CIptcMetadataItem::Create(CopyTextChain(GetIptcChain(list)));
    } else {
        // A list without IPTC starts from an item whose 2:5 holds a single space; dc:title
        // replaces it when the packet has one. The key is 5 << 16 | 2, or 327682.
        IptcMetadataItem* objectName = NewTextElement(IptcKey(2, 5));
        if (objectName != nullptr)
            SetTextValues(*objectName, {" "});
        iptc.item = CIptcMetadataItem::Create(objectName);
    }
    // Without program fields the pointer stays null until a reader appends one, and AddToList
    // passes over a null item. EXIF below works the same way.
    if (zel.wasPresent)
        zel.item = CZelMetadataItem::Create(CopyTextChain(GetZelChain(list)));
    if (exif.wasPresent)
        exif.item = CExifMetadataItem::Create(CopyExifChain(GetExifChain(list)));

    // Becomes true once a packet parses, even if it held no mapped property.
    bool anyRead = false;
    auto readPacket = [&](std::string_view text) {
        dng_xmp_sdk packet;
        if (!packet.Parse(text))
            return false;
        // The top-level names are listed once per packet and shared by the three readers.
        const XmpPropertyIndex index(packet);
        ReadIptcFromXmp(packet, iptc.item, &index);
        ReadZelFieldsFromXmp(packet, zel.item, &index);
        ReadExifFromXmp(packet, exif.item, &index);
        anyRead = true;
        return true;
    };
    try {
        std::uint32_t size = 0;
        const std::uint8_t* bytes = GetXmpPacketBytes(list, &size);
        // A stored packet that cannot be parsed is removed from the list.
        if (bytes != nullptr && !readPacket(BoundedText(bytes, size)))
            list->RemoveKind(MetadataKind::XmpPacket);
        // Read second, so its values replace those of the stored packet. A text that cannot be
        // parsed is ignored.
        if (packetText != nullptr)
            readPacket(packetText);
    } catch (const dng_exception&) {
        anyRead = false; // the toolkit is not started: nothing was read
    }
    // These calls also run after an exception, because they release the copies; with anyRead false
    // they add nothing.
    AddToList(list, iptc, anyRead, filterCount, filterKinds);
    AddToList(list, zel, anyRead, filterCount, filterKinds);
    AddToList(list, exif, anyRead, filterCount, filterKinds);
}

namespace {

// The tags kept from directory 0 under their own number; a tag missing here, such as 259, is
// dropped from that directory.
bool IsMainImageTag(std::uint16_t tag)
{
    static constexpr std::uint16_t kTags[] = {270, 271, 272, 274, 282, 283, 296,   305,   306,
                                              315, 318, 319, 529, 531, 532, 33432, 40965, 50740};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

bool IsExifDirectoryTag(std::uint16_t tag)
{
    static constexpr std::uint16_t kTags[] = {33434, 33437, 34850, 34852, 34855, 34856, 36864,
                                              36867, 36868, 37121, 37122, 37396, 37500, 37510,
                                              41483, 41484, 41492, 41493, 41495, 42016, 42240};
    // Single tags come from the list, runs of tags from the ranges below: 37396 is listed because
    // it lies outside 37377 to 37386.
    if (std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags))
        return true;
    // Both bounds belong to the range.
    auto within = [tag](std::uint16_t low, std::uint16_t high) { return tag >= low && tag <= high; };
    return within(34864, 34869) || within(36880, 36882) || within(37377, 37386) || within(37520, 37522) ||
           within(40960, 40965) ||
           within(41486, 41488) || within(41728, 41730) || within(41985, 41996) || within(42032, 42037);
}

/// The key in the chain of a record of a directory, or 0 when the directory does not keep it.
std::uint16_t ChainKey(int directory, std::uint16_t tag)
{
    switch (directory) {
    case 0:
        // In directory 0 the tags 2 and 3 stand for the pixel dimensions and get the keys of
        // exif:PixelXDimension and exif:PixelYDimension.
        if (tag == 2 || tag == 3)
            return static_cast<std::uint16_t>(tag == 2 ? 40962 : 40963);
        return IsMainImageTag(tag) ? tag : 0;
    case 1: return IsExifDirectoryTag(tag) ? tag : 0;
    case 2:
        // GPS tags start again at 0 and would collide with others in the single chain, so they are
        // moved up by the base. Tags that are already moved, 45056 to 45087, are kept.
        if (tag <= 31)
            return static_cast<std::uint16_t>(EXIF_GPS_TAG_BASE + tag);
        return tag >= 45056 && tag <= 45087 ? tag : 0;
    case 3:
        // Moved for the same reason: 1 becomes 49153 and 2 becomes 49154.
        if (tag == 1 || tag == 2)
            return static_cast<std::uint16_t>(49152 + tag);
        return tag == 49153 || tag == 49154 ? tag : 0;
    default: return 0;
    }
}

int RegroupedDirectory(int directory, std::uint16_t tag)
{
    // Has to come before the range test below, which would send 50740 to directory 2.
    if (tag == 50740)
        return 0;
    if (tag >= 45056)
        return 2;
    // Low tags do not tell where they belong, as GPS tags start at 0 too, so they keep the
    // directory they came from. Tags from 33434 to 45055 go to directory 1.
    if (tag < 33434)
        return directory;
    return 1;
}

} // namespace

// Appends the records of the four directories to the chain, which may already hold fields. A
// record that does not qualify is skipped without an error, and the result is 1 in every case.
// With regroup the tag number decides the directory, not the place the record was found.
int BuildExifRecordList(const std::span<const TiffTagRecord> (&directories)[4], ExifMetadataItem*& chain, bool regroup)
{
    // Points at the null link that ends the chain, so an empty chain needs no special case.
    ExifMetadataItem** tail = &chain;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    for (int directory = 0; directory < 4; ++directory) {
        for (const TiffTagRecord& record : directories[directory]) {
            const int target = regroup ? RegroupedDirectory(directory, record.tag) : directory;
            const std::uint16_t key = ChainKey(target, record.tag);
            // Multiplied in 64 bits: a count of 0x40000000 with 8-byte components gives 2^33,
            // which would wrap to 0 in 32 bits and pass the size test below.
            const std::uint64_t bytes = std::uint64_t{record.count} * ExifTypeSize(record.type);
            // The first field with a key wins, whether it was in the chain before or came from an
            // earlier directory. The upper limit keeps the length within the int32 used below.
            if (key == 0 || !Exif::IsValidType(record.type) || FindExifField(chain, key) != nullptr ||
                (bytes > 0 && record.value == nullptr) || bytes > 0x7FFFFFFF)
                continue;
            ExifMetadataItem* field = NewExifField(key, record.type);
            if (field == nullptr)
                continue;
            // ASCII counts its terminator; the text is taken up to it and closed again.
            const auto length = static_cast<std::int32_t>(record.type == EXIF_ASCII && bytes > 0 ? bytes - 1 : bytes);
            // A text of six bytes including its terminator is passed with length 5.
            Exif::InitFromBytes(*field, key, record.type, record.value, length);
            *tail = field;
            // Moves on only after a field was linked, so skipped records leave no gap.
            tail = &field->next;
        }
    }
    return 1;
}
