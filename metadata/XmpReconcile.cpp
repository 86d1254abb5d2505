/*
 * Brings a picture's XMP packet, EXIF fields and IPTC datasets into agreement and carries edits
 * and removals across all three. GetReconciledTables copies the native blocks into sorted tables
 * and then merges in what the packet holds. BuildReconciledMetadataList makes a new list for a
 * target: it takes working copies of the native chains, settles them against the packet, applies
 * edited EXIF, then edited IPTC, then the own fields, and serializes the packet after that.
 * RemoveMetadataFields widens a removal through the field pairs and may send its result through
 * that builder once more, while StripMetadataKinds drops whole kinds. The source list is read and
 * copied from, and results go into new lists that the caller releases.
 */
#include "metadata/XmpReconcile.h"

#include "core/DebugPrint.h"
#include "metadata/CMetadataList.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/TextElement.h"
#include "metadata/XmpChain.h"
#include "metadata/XmpDateConversions.h"
#include "metadata/XmpMappingTables.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpReader.h"
#include "metadata/XmpValueFormats.h"
#include "metadata/XmpWriter.h"
#include "metadata/ZelMetadata.h"
#include "metadata/MetadataText.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/dng/dng_xmp_sdk.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace orquil::metadata;

namespace {

// The IPTC half of the author pair, whose EXIF half is tag 0x013B. It may hold several values, so
// it is joined with "; " before it is compared or copied.
constexpr std::uint32_t kKeyByLine = IptcRecordKey(2, 80);
// Both flags are tested by presence alone: a packet that carries one marks that position as
// removed, whatever text the property holds.
constexpr const char* kLatitudeFlag = "orquil:GPSLatitudeExist";
constexpr const char* kLongitudeFlag = "orquil:GPSLongitudeExist";

// Chain tags of the GPS directory are offset by 0xB000, so these are GPS tags 1 and 2, the
// reference and the value. Testing both keeps a half position from staying behind when one is
// dropped.
bool IsLatitudeTag(std::uint16_t tag)
{
    return tag == 0xB001 || tag == 0xB002;
}
bool IsLongitudeTag(std::uint16_t tag)
{
    return tag == 0xB003 || tag == 0xB004;
}

// A zero byte counts as padding too, so a packet stored with a terminator or a zero-filled tail
// can still be shortened.
bool IsPaddingByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

/// Where the blanks starting at the position end; runs of spaces go eight at a time.
std::size_t SkipPadding(std::string_view text, std::size_t at)
{
    constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;
    while (at < text.size()) {
        // The length test comes first, so the eight-byte read stays inside the text. The memcpy
        // makes the read independent of alignment, and since the eight bytes of the pattern are
        // equal, byte order does not matter.
        if (text.size() - at >= 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, text.data() + at, sizeof eight);
            if (eight == kEightSpaces) {
                at += 8;
                continue;
            }
        }
        // Line breaks, tabs and the last seven bytes or fewer go one at a time; after a line break
        // the next run of spaces is back on the fast path.
        if (!IsPaddingByte(text[at]))
            break;
        ++at;
    }
    return at;
}

/// The packet with the padding before its closing instruction taken out: writers leave kilobytes
/// of blanks there for edits in place, which the toolkit would read through for nothing. Any
/// other text after the packet keeps the whole text as it is.
std::string WithoutPadding(std::string_view text)
{
    // The first closing tag with exactly this prefix ends the packet. A text without it is
    // returned whole.
    constexpr std::string_view kClose = "</x:xmpmeta>";
    const std::size_t close = text.find(kClose);
    if (close == std::string_view::npos)
        return std::string(text);
    const std::string_view packet = text.substr(0, close + kClose.size());
    // SkipPadding answers at most the text's size, and substr accepts that position, so a packet
    // that ends right after its tag simply yields an empty piece here.
    std::size_t at = SkipPadding(text, packet.size());
    std::string_view instruction;
    if (text.substr(at, 9) == "<?xpacket") {
        const std::size_t end = text.find("?>", at);
        // An instruction that is never closed leaves its end unknown, so nothing is cut.
        if (end == std::string_view::npos)
            return std::string(text);
        instruction = text.substr(at, end + 2 - at);
        at = SkipPadding(text, end + 2);
    }
    // Anything but blanks up to the very end means there is content that must not be lost. With
    // nothing but blanks, "</x:xmpmeta>", 2000 spaces and a closing instruction become the tag
    // directly followed by the instruction.
    if (at != text.size())
        return std::string(text);
    std::string compact;
    compact.reserve(packet.size() + instruction.size());
    compact.append(packet).append(instruction);
    return compact;
}

/// The toolkit throws only where a packet cannot be handled at all; a throw while parsing means
/// the packet is skipped.
std::unique_ptr<dng_xmp_sdk> ParsePacket(MD_MetadataList* list)
{
    // Null covers three cases alike: no packet bytes, a parse that reports failure and a throw of
    // the toolkit. A caller that must tell a missing packet from a broken one has to ask
    // GetXmpPacketBytes itself, as BuildReconciledMetadataList does.
    std::uint32_t size = 0;
    const std::uint8_t* bytes = GetXmpPacketBytes(list, &size);
    if (bytes == nullptr)
        return nullptr;
    // Only dng_exception is caught; the half-filled packet is freed by its unique_ptr on the way
    // out.
    try {
        auto packet = std::make_unique<dng_xmp_sdk>();
        if (packet->Parse(WithoutPadding(BoundedText(bytes, size))))
            return packet;
        DebugPrintf(u"XMP: the packet of the list does not parse and is skipped\n");
    } catch (const dng_exception& error) {
        DebugPrintf(u"XMP: %hs\n", error.what());
    }
    return nullptr;
}

// Whether a property holds something worth keeping: an empty text counts as no value, and so does
// an array whose items are all empty. A row without a second property passes an unset name and
// gets false.
bool PropertyHasValue(const dng_xmp_sdk& packet, const XmpPropertyName& name, bool isArray, bool alternative)
{
    if (!name)
        return false;
    std::string value;
    if (isArray) {
        const std::vector<std::string> items = GetXmpArrayItems(packet, name.ns, name.path);
        return std::any_of(items.begin(), items.end(), [](const std::string& item) { return !item.empty(); });
    }
    if (alternative)
        return GetXmpAltText(packet, name.ns, name.path, value) && !value.empty();
    return packet.GetProperty(name.ns, name.path, value) && !value.empty();
}

// Contact rows name a field inside one structure rather than a top-level property, so they need
// the structure lookup; the other rows go by their array and language flags.
bool IptcRowHasValue(const dng_xmp_sdk& packet, const IptcXmpRow& row)
{
    if (row.contactField) {
        std::string value;
        return packet.GetStructField(XMP_NS_IPTC_CORE, "Iptc4xmpCore:CreatorContactInfo", row.property.ns,
                                     row.property.path, value) &&
               !value.empty();
    }
    return PropertyHasValue(packet, row.property, row.isArray, row.languageAlternative);
}

// Null element, no values and a null value all become an empty text, so callers can compare and
// write without further checks.
std::string FirstText(const IptcMetadataItem* element)
{
    const char* text = element != nullptr ? TextValueAt(*element, 0) : nullptr;
    return text != nullptr ? text : "";
}

// One non-empty value among several is enough. A dataset that exists but fails this test stands
// for a cleared value in the synchronizing code below.
bool HasText(const IptcMetadataItem* element)
{
    if (element == nullptr)
        return false;
    for (int i = 0; i < TextValueCount(*element); ++i) {
        const char* text = TextValueAt(*element, i);
        if (text != nullptr && *text != 0)
            return true;
    }
    return false;
}

// The element operations the working copies and chain holders need, by element type.
struct ExifElementOps {
    using Item = ExifMetadataItem;
    using Key = std::uint16_t;
    // The tag is the map key, so a working copy holds at most one field per tag.
    static Key KeyOf(const Item& item) { return item.tag; }
    static Item* Copy(const Item& item) { return Exif::CopyFrom(item); }
    static void Delete(Item* item) { Exif::Delete(item); }
};
struct TextElementOps {
    using Item = IptcMetadataItem;
    using Key = std::uint32_t;
    // Keys are compared as unsigned numbers, the same order in which ApplyEditedIptc sorts the
    // edited datasets.
    static Key KeyOf(const Item& item) { return static_cast<Key>(item.key); }
    static Item* Copy(const Item& item) { return CopyTextElement(item); }
    static void Delete(Item* item) { DeleteTextElement(item); }
};

// Working copies of one call: ordered by key, so each look-up is logarithmic, and freed unless
// handed over as a chain. A chain's first element of a key is kept.
template <class Ops> struct WorkCopy {
    using Item = typename Ops::Item;
    using Key = typename Ops::Key;
    // The map owns its elements. Their next pointers mean nothing while they are in here; Release
    // sets them anew.
    std::map<Key, Item*> items;
    WorkCopy() = default;
    // The elements are raw pointers, so a copied WorkCopy would free them a second time in its
    // destructor.
    WorkCopy(const WorkCopy&) = delete;
    WorkCopy& operator=(const WorkCopy&) = delete;
    ~WorkCopy()
    {
        for (auto& entry : items)
            Ops::Delete(entry.second);
    }
    // Adds copies to what is already held: a key that is present keeps its element, which is how
    // the first of several equal keys wins. An element that cannot be copied is left out.
    void CopyFrom(const Item* chain)
    {
        for (const Item* element = chain; element != nullptr; element = element->next) {
            if (items.count(Ops::KeyOf(*element)) != 0)
                continue;
            if (Item* copy = Ops::Copy(*element))
                items[Ops::KeyOf(*element)] = copy;
        }
    }
    // The element stays owned by the map; callers may change its value in place but must not free
    // it.
    Item* Find(Key key) const
    {
        const auto at = items.find(key);
        return at != items.end() ? at->second : nullptr;
    }
    /// Takes the element, replacing one of the same key.
    void Add(Item* element)
    {
        if (element == nullptr)
            return;
        // The element passed in must not be the one already held under this key: that one is freed
        // here, and the map would keep a dangling pointer. Callers therefore compare pointers
        // before they add.
        if (Item* old = Find(Ops::KeyOf(*element)))
            Ops::Delete(old);
        element->next = nullptr;
        items[Ops::KeyOf(*element)] = element;
    }
    // A key that is not held is passed over.
    void Remove(Key key)
    {
        const auto at = items.find(key);
        if (at != items.end()) {
            Ops::Delete(at->second);
            items.erase(at);
        }
    }
    /// The elements as a chain in key order; the copy is empty afterwards.
    Item* Release()
    {
        Item* first = nullptr;
        // Going backwards and putting each element in front gives ascending keys: 3, 2, 1 are
        // visited and the chain reads 1, 2, 3.
        for (auto at = items.rbegin(); at != items.rend(); ++at) {
            at->second->next = first;
            first = at->second;
        }
        // Clearing drops the pointers without freeing the elements, which now belong to whoever
        // takes the chain; the destructor then finds nothing.
        items.clear();
        return first;
    }
};

struct ExifWork : WorkCopy<ExifElementOps> {
    /// Replaces the value of the field with the tag, or adds a copy.
    void Merge(const ExifMetadataItem& field)
    {
        // Changing the value in place keeps pointers to this field valid for other holders. The
        // link is saved around the copy so that the field's own next survives it.
        if (ExifMetadataItem* existing = Find(field.tag)) {
            ExifMetadataItem* link = existing->next;
            Exif::FreeValue(*existing);
            Exif::CopyItemValue(*existing, field);
            existing->next = link;
        } else if (ExifMetadataItem* copy = Exif::CopyFrom(field)) {
            // The tag is known to be absent on this path, so the copy goes straight into the map.
            items[field.tag] = copy;
        }
    }
};
using IptcWork = WorkCopy<TextElementOps>;

/// Owns a chain of copies handed to a writer in one go; keep filters the source chain.
template <class Ops> struct ChainCopy {
    using Item = typename Ops::Item;
    // The chain keeps the order in which elements are added, duplicates included, unlike WorkCopy,
    // which orders by key. The last pointer lets Add append without a walk.
    Item* first = nullptr;
    Item* last = nullptr;
    ChainCopy() = default;
    ChainCopy(const ChainCopy&) = delete;
    ChainCopy& operator=(const ChainCopy&) = delete;
    ~ChainCopy()
    {
        while (first != nullptr) {
            Item* next = first->next;
            Ops::Delete(first);
            first = next;
        }
    }
    void Add(const Item& element)
    {
        // The argument stays with its owner. A copy that cannot be made is skipped and the chain
        // stays well formed.
        Item* copy = Ops::Copy(element);
        if (copy == nullptr)
            return;
        // The copy must end the chain; a link taken over from the source would pull foreign
        // elements into it and into the destructor.
        copy->next = nullptr;
        (last != nullptr ? last->next : first) = copy;
        last = copy;
    }
    /// The chain for a new item, which takes it over.
    Item* Release()
    {
        // Both pointers are reset, so the destructor frees nothing and a later Add starts a new
        // chain.
        Item* chain = first;
        first = last = nullptr;
        return chain;
    }
};
using ExifChainHolder = ChainCopy<ExifElementOps>;
using IptcChainHolder = ChainCopy<TextElementOps>;

// ---- Reading ----

/// The toolkit keeps ExifVersion and FlashpixVersion as text; a camera's four bytes stay.
bool KeepsVersionBytes(const ExifMetadataItem& existing)
{
    // The type decides: version fields stored as undefined bytes are kept, while one stored as
    // another type can still be replaced from XMP.
    return (existing.tag == 0x9000 || existing.tag == 0xA000) && existing.type == EXIF_UNDEFINED;
}

// Guards against overwriting a good value with nothing. A text field may have a count and still be
// empty, so ASCII is judged by its text; for other types a count above zero is enough.
bool HasUsableValue(const ExifMetadataItem& field)
{
    if (field.count == 0)
        return false;
    if (field.type == EXIF_ASCII) {
        const std::optional<std::string> text = Exif::GetAsciiText(field);
        return text.has_value() && !text->empty();
    }
    return true;
}

/// The local zone a time of today would have, in minutes east of UTC.
std::int32_t LocalOffsetAt(const SYSTEMTIME& time)
{
    std::int32_t bias = 0;
    // A clock time alone names no date, yet the zone rule needs one because of daylight saving.
    // Today's date fills in, so the same 12:00 may give 60 in winter and 120 in summer.
    SYSTEMTIME today{};
    GetLocalTime(&today);
    SYSTEMTIME at = today;
    at.wHour = time.wHour;
    at.wMinute = time.wMinute;
    at.wSecond = time.wSecond;
    // The bias counts minutes west of UTC and the answer counts minutes east, hence the sign
    // change: a bias of -60 becomes 60. If the zone cannot be determined the answer is 0.
    return LocalZoneBiasAt(at, &bias) ? -bias : 0;
}

// Dates with their sub-seconds and zones travel by the reconciliation's own rules
// (XmpDateConversions.h), not by the sidecar reader's and writer's.
bool IsDateFamilyTag(std::uint16_t tag)
{
    // Three groups of a date, its sub-seconds and its offset, as DateRow in ReadExifDatesFromXmp
    // pairs them. The generic reading and writing steps skip these tags, so a tag added here needs
    // handling in the date code as well.
    switch (tag) {
    case 0x0132:
    case 0x9290:
    case 0x9010:
    case 0x9003:
    case 0x9291:
    case 0x9011:
    case 0x9004:
    case 0x9292:
    case 0x9012: return true;
    default: return false;
    }
}

// The IPTC counterpart: three pairs of a date and a time dataset. IptcPass leaves them to
// ReadIptcDatesFromXmp.
bool IsDateFamilyKey(std::uint32_t key)
{
    return key == kKeyReleaseDate || key == kKeyReleaseTime || key == kKeyDateCreated || key == kKeyTimeCreated ||
           key == kKeyDigitalDate || key == kKeyDigitalTime;
}

/// Without an index every property is asked for.
bool MayHold(const XmpPropertyIndex* index, const char* ns, const char* path)
{
    return index == nullptr || index->MayHold(ns, path);
}

// The tests run from cheap to costly: an unset name, then the index, then the toolkit's lookup. An
// empty property counts as missing, so a caller can go on to the row's second property; the text
// is of use only when the answer is true.
bool RowText(const dng_xmp_sdk& packet, const XmpPropertyIndex* index, const XmpPropertyName& name, std::string& text)
{
    return name && MayHold(index, name.ns, name.path) && packet.GetProperty(name.ns, name.path, text) && !text.empty();
}

// The vector holds the new field as a plain pointer until a chain takes it over. An empty text
// still makes a field, which HasUsableValue filters out before it can replace anything.
void AppendAscii(std::vector<ExifMetadataItem*>& fields, std::uint16_t tag, const std::string& text)
{
    ExifMetadataItem* field = NewExifField(tag, EXIF_ASCII);
    if (field == nullptr)
        return;
    Exif::SetFromNarrowText(*field, text.c_str());
    fields.push_back(field);
}

/// The dates the packet gives, with their sub-seconds and offsets, as new unlinked fields.
std::vector<ExifMetadataItem*> ReadExifDatesFromXmp(const dng_xmp_sdk& packet, const XmpPropertyIndex* index)
{
    std::vector<ExifMetadataItem*> fields;
    struct DateRow {
        std::uint16_t date, subSecond, offset;
    };
    // Each entry gives the date tag, then its sub-second tag, then its offset tag.
    for (const DateRow& date : {DateRow{0x0132, 0x9290, 0x9010}, DateRow{0x9003, 0x9291, 0x9011},
                                DateRow{0x9004, 0x9292, 0x9012}}) {
        const ExifXmpRow* row = FindExifXmpRow(date.date);
        std::string text;
        // The row's second property is asked only when the first is missing or empty.
        if (row == nullptr || !(RowText(packet, index, row->first, text) || RowText(packet, index, row->second, text)))
            continue;
        std::string exifText;
        std::string fraction;
        // A date that does not convert drops its whole group, so no sub-seconds or offset arrive
        // without their date.
        if (!reconcile::XmpDateToExifText(text, false, exifText, &fraction))
            continue;
        AppendAscii(fields, date.date, exifText);
        AppendAscii(fields, date.subSecond, fraction);
        // The date text drops the zone; the offset field keeps it, as the sidecar reader sets it.
        XmpDateTimeParts parts;
        // An offset field is made only when the text names a zone. For "2024-05-06T07:08:09" there
        // is none, and no zone is assumed.
        if (ParseXmpDateParts(text, parts) && parts.hasZone)
            AppendAscii(fields, date.offset, FormatExifOffset(parts.bias));
    }
    return fields;
}

/// The non-empty texts joined by the separator; empty when there are none.
std::string JoinStrings(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string joined;
    for (const std::string& text : texts) {
        if (text.empty())
            continue;
        // Testing the joined text rather than the position avoids a leading or doubled separator:
        // "A", "" and "B" give "A; B".
        if (!joined.empty())
            joined += separator;
        joined += text;
    }
    return joined;
}

/// The EXIF fields the packet gives, its dates by the reconciliation's rules, and the artist as
/// every creator of dc:creator (the sidecar reader takes the first alone).
CExifMetadataItem* ReadExifForReconcile(const dng_xmp_sdk& packet, const XmpPropertyIndex* index)
{
    CExifMetadataItem* read = nullptr;
    // The general read comes first; its dates and its artist are then replaced by the ones worked
    // out below.
    ReadExifFromXmp(packet, read, index);
    std::vector<ExifMetadataItem*> own = ReadExifDatesFromXmp(packet, index);
    const std::string artist = MayHold(index, XMP_NS_DC, "dc:creator")
                                   ? JoinStrings(GetXmpArrayItems(packet, XMP_NS_DC, "dc:creator"), "; ")
                                   : std::string();
    // 0x013B is added only when dc:creator gave a name. Otherwise the artist from the general
    // read, if there is one, passes through the loop below.
    if (!artist.empty())
        AppendAscii(own, 0x013B, artist);
    ExifMetadataItem* first = nullptr;
    ExifMetadataItem** tail = &first;
    // Appends through a pointer to the last link, so the first field needs no special case.
    // Clearing next cuts a copy loose from the chain it was taken from.
    auto link = [&](ExifMetadataItem* field) {
        field->next = nullptr;
        *tail = field;
        tail = &field->next;
    };
    for (const ExifMetadataItem* field = read != nullptr ? read->GetChain() : nullptr; field != nullptr;
         field = field->next) {
        // Skipping these avoids two fields of one tag in the result, one by each set of rules.
        if (IsDateFamilyTag(field->tag) || (field->tag == 0x013B && !artist.empty()))
            continue;
        if (ExifMetadataItem* copy = Exif::CopyFrom(*field))
            link(copy);
    }
    // The chain takes over the fields made here. They come after the general ones, so the result
    // is not in tag order and users must look fields up or insert them sorted.
    for (ExifMetadataItem* field : own)
        link(field);
    // The general read's fields were copied above, so its item can go.
    if (read != nullptr)
        read->Release();
    // The new item takes the chain over and the caller releases it; null means the packet gave no
    // EXIF at all.
    return first != nullptr ? CExifMetadataItem::Create(first) : nullptr;
}

// Merges the packet's EXIF into the table: missing fields are added in either mode, existing ones
// are replaced only with override.
void ExifPass(const dng_xmp_sdk& packet, const XmpPropertyIndex& index, ExifMetadata& table, bool override)
{
    CExifMetadataItem* fromXmp = ReadExifForReconcile(packet, &index);
    for (const ExifMetadataItem* field = fromXmp != nullptr ? fromXmp->GetChain() : nullptr; field != nullptr;
         field = field->next) {
        // A field with no row in the mapping or without a usable value must not touch the table.
        if (FindExifXmpRow(field->tag) == nullptr || !HasUsableValue(*field))
            continue;
        if (ExifMetadataItem* existing = table.FindItem(field->tag)) {
            if (!override || KeepsVersionBytes(*existing))
                continue;
            // The value is exchanged inside the table's own element, so its place in the table
            // does not change; the link is kept across the copy.
            ExifMetadataItem* link = existing->next;
            Exif::FreeValue(*existing);
            Exif::CopyItemValue(*existing, *field);
            existing->next = link;
        } else if (ExifMetadataItem* copy = Exif::CopyFrom(*field)) {
            copy->next = nullptr;
            table.InsertSorted(copy);
        }
    }
    if (fromXmp != nullptr)
        fromXmp->Release();
    // Without override the file's own block has the say, and its position stays whatever the flag
    // says.
    if (!override)
        return;
    // A position the program removed is marked in XMP; the block's stale copy goes too.
    const bool dropLatitude = packet.Exists(XMP_NS_ORQUIL, kLatitudeFlag) && !XmpHoldsExifValue(packet, 0xB002);
    // A flag counts only while XMP holds no value for that position: one that was set again wins
    // over the old mark.
    const bool dropLongitude = packet.Exists(XMP_NS_ORQUIL, kLongitudeFlag) && !XmpHoldsExifValue(packet, 0xB004);
    // Going down from the end keeps the indices still to come valid when an entry is removed.
    for (int i = table.GetCount() - 1; i >= 0; --i) {
        const std::uint16_t tag = table.GetAt(i)->tag;
        if ((dropLatitude && IsLatitudeTag(tag)) || (dropLongitude && IsLongitudeTag(tag)))
            table.RemoveAt(i);
    }
}

/// The rows the older reader table leaves out (genre, subject code, record 99).
void ReadExtraIptcRows(const dng_xmp_sdk& packet, const XmpPropertyIndex* index, CIptcMetadataItem*& item,
                       bool includeExtended)
{
    // The contact fields live in one structure, which most packets lack: asked for once.
    const bool hasContact = MayHold(index, XMP_NS_IPTC_CORE, "Iptc4xmpCore:CreatorContactInfo") &&
                            packet.Exists(XMP_NS_IPTC_CORE, "Iptc4xmpCore:CreatorContactInfo");
    // The rows this walk reads, picked out of the table once.
    static const std::vector<const IptcXmpRow*> extraRows = [] {
        // Built on the first call and kept for the life of the program. It holds pointers to rows,
        // so IptcXmpMap has to hand out rows that last as long.
        std::vector<const IptcXmpRow*> rows;
        for (const IptcXmpRow& row : IptcXmpMap()) {
            // The two time keys are left out because their values sit in the property of the
            // matching date; ReadIptcDatesFromXmp takes them from there.
            if (FindXmpIptcMapping(static_cast<std::int32_t>(row.key)) == nullptr && row.key != kKeyTimeCreated &&
                row.key != kKeyDigitalTime)
                rows.push_back(&row);
        }
        return rows;
    }();
    for (const IptcXmpRow* extra : extraRows) {
        const IptcXmpRow& row = *extra;
        // Rows not marked iim are read only when the caller asked for the extended set.
        if (!row.iim && !includeExtended)
            continue;
        // The index lists top-level names. A contact row names a field within a structure, which
        // the index cannot answer for, so those rows rely on hasContact instead.
        if (!row.contactField && !MayHold(index, row.property.ns, row.property.path))
            continue;
        const auto key = static_cast<std::int32_t>(row.key);
        std::string text;
        if (row.contactField) {
            if (hasContact &&
                packet.GetStructField(XMP_NS_IPTC_CORE, "Iptc4xmpCore:CreatorContactInfo", row.property.ns,
                                      row.property.path, text) &&
                !text.empty())
                SetIptcDatasetFromXmp(item, key, text.c_str(), nullptr, 0);
        } else if (row.isArray) {
            // The whole array goes over in one call, so the dataset receives its items together
            // rather than one replacing another.
            const std::vector<std::string> values = GetXmpArrayItems(packet, row.property.ns, row.property.path);
            if (!values.empty())
                SetIptcDatasetFromXmp(item, key, nullptr, &values, 0);
        } else if (row.languageAlternative ? GetXmpAltText(packet, row.property.ns, row.property.path, text)
                                           : packet.GetProperty(row.property.ns, row.property.path, text)) {
            if (!text.empty())
                SetIptcDatasetFromXmp(item, key, text.c_str(), nullptr, 0);
        }
    }
}

/// The release date and time and the two date-times, each dataset from its property by the
/// reconciliation's rules; a time without zone keeps the offset of the dataset it replaces.
void ReadIptcDatesFromXmp(const dng_xmp_sdk& packet, const XmpPropertyIndex* index, IptcMetadata& table, bool override)
{
    struct DateRow {
        std::uint32_t key;
        std::uint32_t propertyKey; // the row whose property carries the value
    };
    // A created or digital time is taken from its date's property: "2024-05-06T07:08:09" yields
    // the date for one dataset and the clock for the other. The release date and release time have
    // a property each.
    for (const DateRow& date : {DateRow{kKeyReleaseDate, kKeyReleaseDate},
                                DateRow{kKeyReleaseTime, kKeyReleaseTime}, DateRow{kKeyDateCreated, kKeyDateCreated},
                                DateRow{kKeyTimeCreated, kKeyDateCreated}, DateRow{kKeyDigitalDate, kKeyDigitalDate},
                                DateRow{kKeyDigitalTime, kKeyDigitalDate}}) {
        const IptcXmpRow* row = FindIptcXmpRow(date.propertyKey);
        std::string text;
        if (row == nullptr || !RowText(packet, index, row->property, text))
            continue;
        // The present dataset is also handed to the conversion, which needs its offset when the
        // XMP text names no zone. It must therefore be read before its value is replaced.
        IptcMetadataItem* existing = table.FindItem(static_cast<std::int32_t>(date.key));
        std::string iim;
        // An existing dataset stays when override is off, and a text that does not convert changes
        // nothing.
        if ((existing != nullptr && !override) || !reconcile::XmpDateToIimText(existing, date.key, text, iim))
            continue;
        // The single converted text replaces whatever values the dataset had; a missing dataset is
        // created and inserted in key order.
        if (existing != nullptr) {
            SetTextValues(*existing, {iim});
        } else if (IptcMetadataItem* element = NewTextElement(static_cast<std::int32_t>(date.key))) {
            SetTextValues(*element, {iim});
            table.InsertSorted(element);
        }
    }
}

void IptcPass(const dng_xmp_sdk& packet, const XmpPropertyIndex& index, IptcMetadata& table, bool override,
              bool includeExtended)
{
    CIptcMetadataItem* fromXmp = nullptr;
    // Both readers fill the same item: the first creates it when it finds a value, and the second
    // adds the rows the first does not know.
    ReadIptcFromXmp(packet, fromXmp, &index);
    ReadExtraIptcRows(packet, &index, fromXmp, includeExtended);
    for (const IptcMetadataItem* element = fromXmp != nullptr ? fromXmp->GetChain() : nullptr; element != nullptr;
         element = element->next) {
        // Dates read by the general rules are ignored here, because the last step reads them from
        // the packet again by the reconciliation's rules.
        if (TextValueCount(*element) == 0 || IsDateFamilyKey(static_cast<std::uint32_t>(element->key)))
            continue;
        // With override the packet's values replace the dataset's; without it they only fill gaps.
        if (IptcMetadataItem* existing = table.FindItem(element->key)) {
            if (override)
                CopyTextValues(*existing, *element);
        } else if (IptcMetadataItem* copy = CopyTextElement(*element)) {
            copy->next = nullptr;
            table.InsertSorted(copy);
        }
    }
    if (fromXmp != nullptr)
        fromXmp->Release();
    // Runs on the table itself, so it can see the offsets of the native time datasets, which the
    // steps above left untouched.
    ReadIptcDatesFromXmp(packet, &index, table, override);
}

/// xmp:Rating as a whole number kept within 0 to 5; the program's own rating as it stands.
std::optional<std::string> ReadRating(const dng_xmp_sdk& packet, const XmpPropertyIndex* index)
{
    std::string text;
    if (MayHold(index, XMP_NS_XMP, "xmp:Rating") && packet.GetProperty(XMP_NS_XMP, "xmp:Rating", text) &&
        !text.empty()) {
        long value = 0;
        const char* begin = text.c_str();
        // from_chars does not accept a leading plus sign, which would otherwise turn "+3" into 0.
        if (*begin == '+')
            ++begin;
        // Parsing stops at the first character that does not belong to a whole number, and a text
        // without one leaves the 0. So "3.7" gives 3, "-1" is raised to 0 and "9" is lowered to 5.
        std::from_chars(begin, text.c_str() + text.size(), value);
        value = std::clamp(value, 0L, 5L);
        return std::to_string(value);
    }
    // Reached only when xmp:Rating is missing or empty. This text is returned without parsing or
    // limits.
    if (MayHold(index, XMP_NS_ORQUIL, "orquil:rating") && packet.GetProperty(XMP_NS_ORQUIL, "orquil:rating", text) &&
        !text.empty())
        return text;
    return std::nullopt;
}

// Fills the own-field table, which has no native counterpart in the list walk: the packet is the
// one source, and the first element of a key is kept.
void OwnFieldPass(const dng_xmp_sdk& packet, const XmpPropertyIndex& index, ZelMetadata& table)
{
    CZelMetadataItem* fromXmp = nullptr;
    ReadZelFieldsFromXmp(packet, fromXmp, &index);
    for (const ZelMetadataItem* element = fromXmp != nullptr ? fromXmp->GetChain() : nullptr; element != nullptr;
         element = element->next) {
        // The rating is held back because two properties can carry it; ReadRating below decides
        // between them.
        if (element->key == ZEL_RATING || table.FindItem(element->key) != nullptr)
            continue;
        if (ZelMetadataItem* copy = CopyTextElement(*element)) {
            copy->next = nullptr;
            table.InsertSorted(copy);
        }
    }
    if (fromXmp != nullptr)
        fromXmp->Release();
    // Done outside the loop so that a packet whose sole entry of interest is xmp:Rating still
    // yields an element.
    if (const std::optional<std::string> rating = ReadRating(packet, &index)) {
        if (ZelMetadataItem* element = NewTextElement(ZEL_RATING)) {
            SetTextValues(*element, {*rating});
            table.InsertSorted(element);
        }
    }
}

// ---- Writing into XMP ----

/// The toolkit's writer keeps a caption, copyright, software or artist that the packet already
/// holds; a forced write clears those first so that the new value lands.
void ClearForForcedWrite(const ExifMetadataItem& field, dng_xmp_sdk& packet)
{
    const ExifXmpRow* row = FindExifXmpRow(field.tag);
    if (row == nullptr)
        return;
    switch (field.tag) {
    case 0x010E:
    case 0x8298:
    case 0x0131:
    case 0x013B:
        // An empty field must not erase the text the packet holds, so the property goes only when
        // there is a value to take its place.
        if (HasUsableValue(field))
            packet.DeleteProperty(row->first.ns, row->first.path);
        break;
    default: break;
    }
}

/// Writes the given fields; onlyWhereMissing keeps every row that XMP already holds a value for.
/// A field whose position the program removed (its flag is set) is not written. A date finds its
/// sub-seconds, and the GPS time its date, in source.
void WriteExifFields(const std::vector<const ExifMetadataItem*>& fields, const ExifMetadataItem* source,
                     bool onlyWhereMissing, bool forced, dng_xmp_sdk& packet)
{
    // The flags are read before anything is written. A caller that sets a position again must
    // delete its flag first, as ApplyEditedExif does, or the position is skipped here.
    const bool latitudeRemoved = packet.Exists(XMP_NS_ORQUIL, kLatitudeFlag);
    const bool longitudeRemoved = packet.Exists(XMP_NS_ORQUIL, kLongitudeFlag);
    ExifChainHolder chain;
    for (const ExifMetadataItem* field : fields) {
        if (FindExifXmpRow(field->tag) == nullptr)
            continue;
        if ((latitudeRemoved && IsLatitudeTag(field->tag)) || (longitudeRemoved && IsLongitudeTag(field->tag)))
            continue;
        // The test covers both properties of the row, so a value under the second one also keeps
        // the field from being written.
        if (onlyWhereMissing && XmpHoldsExifValue(packet, field->tag))
            continue;
        // Dates are written at once and one by one; the remaining fields are gathered and go to
        // the general writer in a single call.
        if (field->tag == 0x0132 || field->tag == 0x9003 || field->tag == 0x9004) {
            reconcile::WriteExifDateToXmp(source, *field, packet);
        } else if (field->tag == kExifTagGpsTimeStamp && field->count != 0) {
            // Its date may come from a date field that the chain below leaves out.
            std::int32_t counter = 0;
            // The const_cast serves the signature of the lookup; the fields found are only handed
            // to the writer as input.
            auto find = [&](std::uint16_t tag) { return FindExifField(const_cast<ExifMetadataItem*>(source), tag); };
            WriteGpsTimeStamp(field, find(kExifTagGpsDateStamp), find(kExifTagDateTimeOriginal),
                              find(kExifTagDateTimeDigitized), XMP_NS_EXIF, "exif:GPSTimeStamp", packet, counter);
        } else if (!IsDateFamilyTag(field->tag)) {
            chain.Add(*field);
        }
    }
    if (chain.first == nullptr)
        return;
    // Must come before the write: the writer would find the old text and leave it in place.
    if (forced) {
        for (const ExifMetadataItem* field = chain.first; field != nullptr; field = field->next)
            ClearForForcedWrite(*field, packet);
    }
    std::int32_t counter = 0;
    WriteExifToXmp(chain.first, packet, counter);
}

// The pointers are borrowed, so the chain has to outlive the vector and must not be changed
// meanwhile. A null chain gives an empty vector.
std::vector<const ExifMetadataItem*> Fields(const ExifMetadataItem* chain)
{
    std::vector<const ExifMetadataItem*> fields;
    for (const ExifMetadataItem* field = chain; field != nullptr; field = field->next)
        fields.push_back(field);
    return fields;
}

/// A dataset of a row the older writer table leaves out.
void WriteExtraIptcRow(const IptcXmpRow& row, const IptcMetadataItem& element, dng_xmp_sdk& packet)
{
    const bool hasText = HasText(&element);
    if (row.contactField) {
        // A dataset without text removes its own field by the path within the structure, and the
        // other contact fields stay.
        if (hasText)
            packet.SetStructField(XMP_NS_IPTC_CORE, "Iptc4xmpCore:CreatorContactInfo", row.property.ns,
                                  row.property.path, FirstText(&element));
        else
            packet.DeleteProperty(XMP_NS_IPTC_CORE,
                                  (std::string("Iptc4xmpCore:CreatorContactInfo/") + row.property.path).c_str());
        return;
    }
    if (row.isArray) {
        std::vector<std::string> values;
        // Null values become empty texts rather than being skipped, so the array keeps as many
        // items as the dataset has values.
        for (int i = 0; i < TextValueCount(element); ++i) {
            const char* text = TextValueAt(element, i);
            values.emplace_back(text != nullptr ? text : "");
        }
        packet.SetArray(row.property.ns, row.property.path, values, false);
        return;
    }
    // A cleared dataset removes the property instead of leaving an empty one, which a reader would
    // have to treat as no value anyway.
    if (!hasText)
        packet.DeleteProperty(row.property.ns, row.property.path);
    else if (row.languageAlternative)
        packet.SetLocalizedText(row.property.ns, row.property.path, FirstText(&element));
    else
        packet.SetProperty(row.property.ns, row.property.path, FirstText(&element));
}

/// Writes the datasets that pass the filter; a date takes its time dataset along (from
/// timeSource), and a time dataset never goes on its own.
template <class Filter>
void WriteIptcDatasets(const std::vector<const IptcMetadataItem*>& datasets,
                       const std::function<const IptcMetadataItem*(std::uint32_t)>& timeSource, Filter passes,
                       dng_xmp_sdk& packet)
{
    // The datasets are sorted into four groups first and written afterwards. The filter is thus
    // asked about the packet as it was before this call, and one dataset's write cannot change the
    // answer for another.
    IptcChainHolder chain;
    std::vector<const IptcMetadataItem*> dates;
    const IptcMetadataItem* releaseTime = nullptr;
    std::vector<std::pair<const IptcXmpRow*, const IptcMetadataItem*>> extra;
    for (const IptcMetadataItem* element : datasets) {
        const auto key = static_cast<std::uint32_t>(element->key);
        const IptcXmpRow* row = FindIptcXmpRow(key);
        // The times of the two date pairs are dropped here even when the filter would pass them;
        // their dates fetch them through timeSource.
        if (row == nullptr || key == kKeyTimeCreated || key == kKeyDigitalTime || !passes(*row, *element))
            continue;
        // Rows that the older table does not know cannot go through the general writer, so they
        // are set directly at the end.
        if (FindXmpIptcMapping(element->key) == nullptr) {
            extra.emplace_back(row, element);
            continue;
        }
        if (key == kKeyDateCreated || key == kKeyDigitalDate)
            dates.push_back(element);
        else if (key == kKeyReleaseTime)
            releaseTime = element;
        else
            chain.Add(*element);
    }
    if (chain.first != nullptr) {
        std::int32_t counter = 0;
        WriteIptcToXmp(chain.first, packet, counter);
    }
    // The date's own key tells which time dataset belongs to it. A null time, when there is none,
    // is passed on to the date's writer.
    for (const IptcMetadataItem* date : dates)
        reconcile::WriteIptcDateToXmp(*date, timeSource(date->key == static_cast<std::int32_t>(kKeyDateCreated)
                                                            ? kKeyTimeCreated
                                                            : kKeyDigitalTime),
                                      packet);
    if (releaseTime != nullptr) {
        // Only the clock is needed from the dataset: it picks the local offset that is handed
        // along as the zone to use. The offset read with it is not used.
        SYSTEMTIME clock{};
        std::int32_t offset = 0;
        Iptc::GetTime(*releaseTime, &clock, &offset);
        reconcile::WriteIptcReleaseTimeToXmp(*releaseTime, LocalOffsetAt(clock), packet);
    }
    for (const auto& [row, element] : extra)
        WriteExtraIptcRow(*row, *element, packet);
}

std::vector<const IptcMetadataItem*> Datasets(const IptcMetadataItem* chain)
{
    std::vector<const IptcMetadataItem*> datasets;
    for (const IptcMetadataItem* element = chain; element != nullptr; element = element->next)
        datasets.push_back(element);
    return datasets;
}

void WriteOwnFields(const ZelMetadataItem* chain, dng_xmp_sdk& packet)
{
    std::int32_t counter = 0;
    // The general writer runs first, so the two corrections below act on its result.
    WriteZelFieldsToXmp(chain, packet, counter);
    for (const ZelMetadataItem* element = chain; element != nullptr; element = element->next) {
        // A write of the settings also deletes the property at the older path, so the packet does
        // not carry two versions.
        if (element->key == ZEL_DEVELOP_SETTINGS)
            packet.DeleteProperty(XMP_NS_ORQUIL, kXmpLegacyDevelopPath);
        else if (element->key == ZEL_RATING)
            packet.SetProperty(XMP_NS_XMP, "xmp:Rating", FirstText(element));
    }
}

// ---- Field pairs ----

void SetAscii(ExifMetadataItem& field, const std::string& text)
{
    // Link and tag are read before the value is freed, since the field is set up anew afterwards.
    // Keeping them lets a field be changed while it sits in a map or a chain.
    ExifMetadataItem* link = field.next;
    const std::uint16_t tag = field.tag;
    Exif::FreeValue(field);
    Exif::InitFromBytes(field, tag, EXIF_ASCII, text.c_str(), static_cast<std::int32_t>(text.size()));
    field.next = link;
}

// A new field that no chain holds yet; the caller owns it, and null means it could not be made.
ExifMetadataItem* NewAscii(std::uint16_t tag, const std::string& text)
{
    ExifMetadataItem* field = NewExifField(tag, EXIF_ASCII);
    if (field != nullptr)
        SetAscii(*field, text);
    return field;
}

IptcMetadataItem* NewDataset(std::uint32_t key, const std::vector<std::string>& values)
{
    IptcMetadataItem* element = NewTextElement(static_cast<std::int32_t>(key));
    // A dataset whose values cannot be set is freed again, so the caller gets either a complete
    // one or null.
    if (element != nullptr && !SetTextValues(*element, values)) {
        DeleteTextElement(element);
        return nullptr;
    }
    return element;
}

std::string CutToIptcLimit(std::uint32_t key, const std::string& text)
{
    // The limit is raised to 0 before the conversion, because a negative number turned into size_t
    // would become a huge one and cut nothing.
    return CutUtf8(text, static_cast<std::size_t>(std::max(0, Iptc::GetMaxLength(static_cast<std::int32_t>(key), 1))));
}

// Uses the same "; " as ReadExifForReconcile does for dc:creator, so the same authors give equal
// texts whichever way they arrive.
std::string JoinedByLine(const IptcMetadataItem& element)
{
    std::vector<std::string> texts;
    for (int i = 0; i < TextValueCount(element); ++i) {
        const char* text = TextValueAt(element, i);
        texts.emplace_back(text != nullptr ? text : "");
    }
    return JoinStrings(texts, "; ");
}

// Day and clock come from separate values because IPTC stores them in two datasets. The 6th of May
// 2024 and 7:08:09 give "2024:05:06 07:08:09", which is 19 characters.
std::string ExifDateText(const SYSTEMTIME& date, const SYSTEMTIME& time)
{
    char text[32];
    FormatBoundedNarrow(text, sizeof text, "%04hu:%02hu:%02hu %02hu:%02hu:%02hu", date.wYear, date.wMonth, date.wDay,
                        time.wHour, time.wMinute, time.wSecond);
    return text;
}

// A missing field and one with nothing usable in it are treated alike.
bool IsEmptyExif(const ExifMetadataItem* field)
{
    return field == nullptr || !HasUsableValue(*field);
}

// The dataset itself stays where it is with no values left, so its holder's pointer remains valid
// and HasText answers false from then on.
void ClearValues(IptcMetadataItem* element)
{
    if (element != nullptr)
        FreeTextValues(*element);
}

// Empties the field without unhooking it: the link is restored so that a chain it belongs to stays
// whole.
void ClearValue(ExifMetadataItem* field)
{
    if (field != nullptr) {
        ExifMetadataItem* link = field->next;
        Exif::Clear(*field);
        field->next = link;
    }
}

} // namespace

// True when either property of the tag's row carries something. It decides which fields fill gaps
// and whether a removed position has come back; a tag without a row is never held.
bool XmpHoldsExifValue(const dng_xmp_sdk& packet, std::uint16_t tag)
{
    const ExifXmpRow* row = FindExifXmpRow(tag);
    if (row == nullptr)
        return false;
    if (tag == 0x9209) // the flash structure holds its value in fields
        return packet.Exists(row->first.ns, row->first.path);
    return PropertyHasValue(packet, row->first, row->firstIsArray, row->languageAlternative) ||
           PropertyHasValue(packet, row->second, row->secondIsArray, row->languageAlternative);
}

// Brings a text field and its dataset to the same text. With both present toExif picks the
// direction; with one missing it is made from the other, whatever toExif says. The answer tells
// whether something changed. An element made here comes back through the reference and belongs to
// the caller, who must compare pointers to notice it.
bool SyncExifIptcText(bool toExif, ExifMetadataItem*& exif, IptcMetadataItem*& iptc, std::uint16_t exifTag,
                      std::uint32_t iptcKey)
{
    std::optional<std::string> exifText;
    if (exif != nullptr) {
        exifText = Exif::GetAsciiText(*exif);
        if (!exifText)
            return false; // not a text field: both sides stay
        *exifText = ExifTextToUtf8(*exifText);
    }
    if (exif != nullptr && iptc != nullptr) {
        // The dataset's first value stands for the whole. Equal texts end the work, so an
        // unchanged pair is not reported as a change.
        const std::string iptcText = FirstText(iptc);
        if (*exifText == iptcText)
            return false;
        if (toExif)
            SetAscii(*exif, iptcText);
        else
            SetTextValues(*iptc, {*exifText});
        return true;
    }
    if (exif != nullptr) {
        // A dataset made from EXIF is cut to its IPTC limit, as EXIF text may be longer.
        iptc = NewDataset(iptcKey, {CutToIptcLimit(iptcKey, *exifText)});
        return iptc != nullptr;
    }
    if (iptc != nullptr) {
        exif = NewAscii(exifTag, FirstText(iptc));
        return exif != nullptr;
    }
    return false;
}

// Like SyncExifIptcText, but for a dataset that may have several values: they are compared and
// written as one text, so by-lines "A" and "B" match an artist "A; B".
bool SyncExifIptcAuthor(bool toExif, ExifMetadataItem*& exif, IptcMetadataItem*& iptc)
{
    std::optional<std::string> exifText;
    if (exif != nullptr) {
        exifText = Exif::GetAsciiText(*exif);
        if (!exifText)
            return false;
        *exifText = ExifTextToUtf8(*exifText);
    }
    if (exif == nullptr && iptc == nullptr)
        return false;
    if (exif == nullptr) {
        exif = NewAscii(0x013B, JoinedByLine(*iptc));
        return exif != nullptr;
    }
    if (iptc == nullptr) {
        iptc = NewDataset(kKeyByLine, {CutToIptcLimit(kKeyByLine, *exifText)});
        return iptc != nullptr;
    }
    // A by-line without values has nothing to offer, and both sides are left as they are.
    if (TextValueCount(*iptc) == 0)
        return false;
    const std::string joined = JoinedByLine(*iptc);
    if (joined == *exifText)
        return false;
    if (toExif)
        SetAscii(*exif, joined);
    else
        SetTextValues(*iptc, {CutToIptcLimit(kKeyByLine, *exifText)});
    return true;
}

// Brings an EXIF date and the pair of IPTC date and time into agreement. The cases go by which
// dates exist; an empty value on the leading side clears the other side instead of being
// converted. A false answer means nothing was changed: the sides agree already, or a value that is
// needed is missing or does not parse. Datasets and fields made here come back through the
// references and belong to the caller.
bool SyncExifIptcDate(bool toExif, ExifMetadataItem*& exifDate, ExifMetadataItem* exifSubSecond,
                      IptcMetadataItem*& iptcDate, IptcMetadataItem*& iptcTime, std::uint16_t exifTag,
                      std::uint32_t dateKey, std::uint32_t timeKey)
{
    // Creates whichever dataset is missing, then sets both from one moment. The offset goes to the
    // time dataset, since the date has no place for it.
    auto setIptcFromExif = [&](const SYSTEMTIME& when, std::int32_t offset) {
        if (iptcDate == nullptr)
            iptcDate = NewTextElement(static_cast<std::int32_t>(dateKey));
        if (iptcTime == nullptr)
            iptcTime = NewTextElement(static_cast<std::int32_t>(timeKey));
        if (iptcDate != nullptr)
            Iptc::SetDateTime(*iptcDate, when, 0);
        if (iptcTime != nullptr)
            Iptc::SetDateTime(*iptcTime, when, offset);
    };
    // The IPTC clock has whole seconds, so a fraction from the former EXIF date would no longer
    // belong to the new one. A missing sub-second field is not created.
    auto setSubSecondZero = [&] {
        if (exifSubSecond != nullptr)
            SetAscii(*exifSubSecond, "0");
    };
    if (exifDate != nullptr && iptcDate == nullptr) {
        // The EXIF date is there but empty and leads, so a time left over without its date is
        // emptied as well.
        if (!toExif && IsEmptyExif(exifDate)) {
            ClearValues(iptcTime);
            return true;
        }
        SYSTEMTIME when{};
        if (!Exif::ParseDateTime(*exifDate, &when))
            return false;
        // The EXIF text carries no zone, and there is no earlier offset to keep here, so 0 is
        // stored.
        setIptcFromExif(when, 0);
        return true;
    }
    if (exifDate != nullptr && iptcDate != nullptr) {
        // A cleared IPTC date takes the EXIF date and the leftover time with it.
        if (toExif && !HasText(iptcDate)) {
            ClearValue(exifDate);
            ClearValues(iptcTime);
            return true;
        }
        if (!toExif && IsEmptyExif(exifDate)) {
            ClearValues(iptcDate);
            ClearValues(iptcTime);
            return true;
        }
        SYSTEMTIME date{};
        SYSTEMTIME exifWhen{};
        SYSTEMTIME time{};
        std::int32_t offset = 0;
        // Both sides have to parse before either is written, so an unreadable date leaves the pair
        // untouched.
        if (!Iptc::GetDate(*iptcDate, &date) || !Exif::ParseDateTime(*exifDate, &exifWhen))
            return false;
        if (iptcTime != nullptr && !Iptc::GetTime(*iptcTime, &time, &offset))
            return false;
        // Compared down to the second. Without a time dataset the sides do not count as equal, so
        // the path from EXIF goes on and creates one.
        if (iptcTime != nullptr && date.wYear == exifWhen.wYear && date.wMonth == exifWhen.wMonth &&
            date.wDay == exifWhen.wDay && time.wHour == exifWhen.wHour && time.wMinute == exifWhen.wMinute &&
            time.wSecond == exifWhen.wSecond)
            return false;
        if (!toExif) {
            // The clock changes but the zone stays: a time of 10:00 at +120 and an EXIF clock of
            // 11:30 give 11:30 at +120.
            setIptcFromExif(exifWhen, iptcTime != nullptr ? offset : 0);
            return true;
        }
        // A date without a clock is not enough for an EXIF date, and no midnight is made up for
        // it.
        if (iptcTime == nullptr)
            return false;
        SetAscii(*exifDate, ExifDateText(date, time));
        setSubSecondZero();
        return true;
    }
    if (exifDate == nullptr && iptcDate != nullptr) {
        // Nothing exists on the EXIF side that could be cleared, so only the time that lost its
        // date is emptied.
        if (toExif && !HasText(iptcDate)) {
            ClearValues(iptcTime);
            return true;
        }
        SYSTEMTIME date{};
        SYSTEMTIME time{};
        std::int32_t offset = 0;
        // The new EXIF text needs both halves, so the time dataset must exist and both must parse.
        if (iptcTime == nullptr || !Iptc::GetDate(*iptcDate, &date) || !Iptc::GetTime(*iptcTime, &time, &offset))
            return false;
        exifDate = NewAscii(exifTag, ExifDateText(date, time));
        setSubSecondZero();
        return exifDate != nullptr;
    }
    return false;
}

void GetReconciledTables(MD_MetadataList* list, bool sourceWithoutExifIptc, ExifMetadata*& exifOut,
                         IptcMetadata*& iptcOut, ZelMetadata*& zelOut, bool includeExtendedIptc)
{
    // Set to null at once and filled at the very end, so that a throw in between leaves the caller
    // no pointers to tables that were already freed.
    exifOut = nullptr;
    iptcOut = nullptr;
    zelOut = nullptr;
    // Without a list -1 stands for no stated precedence.
    const std::int32_t precedence = list != nullptr ? GetFlagValue(list) : -1;
    const std::unique_ptr<dng_xmp_sdk> packet = list != nullptr ? ParsePacket(list) : nullptr;

    auto exif = std::make_unique<ExifMetadata>(GetExifChain(list));
    // IPTC keys order as unsigned numbers (99:1 before 2:4), equal keys in list order.
    auto iptc = std::make_unique<IptcMetadata>();
    for (const IptcMetadataItem* element = GetIptcChain(list); element != nullptr; element = element->next) {
        if (IptcMetadataItem* copy = CopyTextElement(*element)) {
            copy->next = nullptr;
            iptc->InsertSorted(copy);
        }
    }
    auto zel = std::make_unique<ZelMetadata>();
    if (packet) {
        // The passes only read the packet: one listing of its properties serves all three.
        const XmpPropertyIndex index(*packet);
        ExifPass(*packet, index, *exif, sourceWithoutExifIptc);
        // Native EXIF gives way to XMP only when the source keeps no blocks of its own. IPTC also
        // gives way for a precedence of -1 or 0; with 1 and native blocks, XMP merely fills the
        // gaps.
        IptcPass(*packet, index, *iptc, sourceWithoutExifIptc || precedence == -1 || precedence == 0,
                 includeExtendedIptc);
        OwnFieldPass(*packet, index, *zel);
    }
    // The three tables now belong to the caller, who deletes them. Without a usable packet they
    // hold the native values alone, and the own-field table is empty.
    exifOut = exif.release();
    iptcOut = iptc.release();
    zelOut = zel.release();
}

namespace {

/// Chains of copies of a table in table order, for new list items.
template <class Table, class Item, class Copy> Item* ChainInOrder(const Table& table, Copy copy)
{
    Item* first = nullptr;
    Item** tail = &first;
    // The table keeps its elements. A copy that fails is skipped and the order of the rest is
    // preserved.
    for (int i = 0; i < table.GetCount(); ++i) {
        Item* element = copy(*table.GetAt(i));
        if (element == nullptr)
            continue;
        element->next = nullptr;
        *tail = element;
        tail = &element->next;
    }
    return first;
}

void AppendOwned(MD_MetadataList& list, MD_MetadataItem* item)
{
    // Null is accepted, so callers can pass the result of a Create straight in.
    if (item == nullptr)
        return;
    // The list must hold a reference of its own by the time the creator's one is released in the
    // next step.
    list.AddItem(item);
    item->Release();
}

/// The time-zone rule for a time dataset that replaces another: a new value without an offset
/// keeps the old one's.
void MergeTimeDataset(IptcMetadataItem& existing, const IptcMetadataItem& edited)
{
    SYSTEMTIME newTime{};
    std::int32_t newOffset = 0;
    // A zero offset is taken as none given. An old time of 09:00 at +120 and a new 12:00 at 0 give
    // 12:00 at +120.
    if (Iptc::GetTime(edited, &newTime, &newOffset) && newOffset == 0) {
        SYSTEMTIME oldTime{};
        std::int32_t oldOffset = 0;
        Iptc::GetTime(existing, &oldTime, &oldOffset);
        Iptc::SetDateTime(existing, newTime, oldOffset);
        return;
    }
    // A value with an offset of its own, or one that does not parse as a time, replaces the old
    // one unchanged.
    CopyTextValues(existing, edited);
}

// Takes edited EXIF fields through three steps each: into the native working copy, into a list for
// the packet, and across to the paired IPTC dataset. The work pointers are null while there is no
// block to write; this call may point them at the stores, which the caller owns.
void ApplyEditedExif(const ExifMetadataItem* edited, const ReconcileTargets& targets, ExifWork*& exifWork,
                     ExifWork& exifStore, IptcWork*& iptcWork, IptcWork& iptcStore, dng_xmp_sdk& packet)
{
    std::vector<const ExifMetadataItem*> items = Fields(edited);
    // Sorted by tag so that the order of work does not depend on the caller. The stable sort
    // leaves repeated tags in the given order, so the later one wins in the merge.
    std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->tag < b->tag; });
    std::vector<const ExifMetadataItem*> always;
    std::vector<const ExifMetadataItem*> whereHeld;
    for (const ExifMetadataItem* field : items) {
        if (targets.exifNative) {
            // An edited field is kept even when the file had no EXIF yet.
            if (exifWork == nullptr)
                exifWork = &exifStore;
            exifWork->Merge(*field);
        }
        if (const ExifXmpRow* row = FindExifXmpRow(field->tag)) {
            // Editing a position takes back its removal mark. This has to happen before the writes
            // at the end, which skip flagged positions.
            if (IsLatitudeTag(field->tag))
                packet.DeleteProperty(XMP_NS_ORQUIL, kLatitudeFlag);
            else if (IsLongitudeTag(field->tag))
                packet.DeleteProperty(XMP_NS_ORQUIL, kLongitudeFlag);
            // When the target stores EXIF itself, such a row is only refreshed in a packet that
            // already holds it and is not added to others.
            if (targets.exifNative && row->existingCopyOnly) {
                if (XmpHoldsExifValue(packet, field->tag))
                    whereHeld.push_back(field);
            } else {
                always.push_back(field);
            }
        }
        const ExifIptcPair* pair = FindPairByExifTag(field->tag);
        // The two sub-second tags are passed over because their text is no date; the pair is
        // synchronized by the date field itself.
        if (!targets.iptcNative || pair == nullptr || field->tag == 0x9291 || field->tag == 0x9292)
            continue;
        if (iptcWork == nullptr)
            iptcWork = &iptcStore;
        // The edited chain is const while the synchronizing functions take pointers they may write
        // through, so they work on a copy, which is freed at the end of the round.
        ExifMetadataItem* exifSide = Exif::CopyFrom(*field);
        if (exifSide == nullptr)
            continue;
        // No second dataset means a plain text or the author; the remaining pairs are dates.
        if (pair->secondIptcKey == 0) {
            IptcMetadataItem* dataset = iptcWork->Find(pair->iptcKey);
            IptcMetadataItem* before = dataset;
            if (pair->exifTag == 0x013B)
                SyncExifIptcAuthor(false, exifSide, dataset);
            else
                SyncExifIptcText(false, exifSide, dataset, pair->exifTag, pair->iptcKey);
            // An existing dataset was changed in place. Only one that was newly made needs adding;
            // adding the held one again would free it.
            if (dataset != before)
                iptcWork->Add(dataset);
        } else {
            // Dates only refresh datasets that exist; ones made on the way are dropped.
            IptcMetadataItem* date = iptcWork->Find(pair->iptcKey);
            IptcMetadataItem* time = iptcWork->Find(pair->secondIptcKey);
            // With neither half present there is nothing to refresh. If one exists, the other may
            // be created during the call and is then deleted below.
            if (date != nullptr || time != nullptr) {
                IptcMetadataItem* dateBefore = date;
                IptcMetadataItem* timeBefore = time;
                SyncExifIptcDate(false, exifSide, nullptr, date, time, pair->exifTag, pair->iptcKey,
                                 pair->secondIptcKey);
                if (date != dateBefore)
                    DeleteTextElement(date);
                if (time != timeBefore)
                    DeleteTextElement(time);
            }
        }
        Exif::Delete(exifSide);
    }
    // Both groups overwrite. Whether a field is held was asked in the loop above, before either
    // write, so the first group cannot make a field of the second look present.
    WriteExifFields(always, edited, false, true, packet);
    WriteExifFields(whereHeld, edited, false, true, packet);
}

// The mirror of ApplyEditedExif for datasets: into the native copy, into the list for the packet,
// and across to the paired EXIF field. As it runs after that one, the IPTC value prevails where a
// pair was edited on both sides.
void ApplyEditedIptc(const IptcMetadataItem* edited, const ReconcileTargets& targets, ExifWork*& exifWork,
                     ExifWork& exifStore, IptcWork*& iptcWork, IptcWork& iptcStore, dng_xmp_sdk& packet)
{
    // As for EXIF, an edited dataset is kept natively even when the file had no IPTC yet.
    if (targets.iptcNative && iptcWork == nullptr && edited != nullptr)
        iptcWork = &iptcStore;
    // Sorted by unsigned key, and repeated keys keep their given order.
    std::vector<const IptcMetadataItem*> items = Datasets(edited);
    std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) {
        return static_cast<std::uint32_t>(a->key) < static_cast<std::uint32_t>(b->key);
    });
    // Answers from the edited datasets alone, the first of a key, or null when that dataset was
    // not edited.
    auto editedDataset = [&](std::uint32_t key) -> const IptcMetadataItem* {
        for (const IptcMetadataItem* element : items) {
            if (static_cast<std::uint32_t>(element->key) == key)
                return element;
        }
        return nullptr;
    };
    std::vector<const IptcMetadataItem*> toXmp;
    for (const IptcMetadataItem* element : items) {
        const auto key = static_cast<std::uint32_t>(element->key);
        const IptcXmpRow* row = FindIptcXmpRow(key);
        // Rows not marked iim have no native form; they go to the packet only.
        if (targets.iptcNative && iptcWork != nullptr && row != nullptr && row->iim) {
            if (IptcMetadataItem* existing = iptcWork->Find(key)) {
                // Time datasets go through the offset rule, so an edit that names no zone does not
                // lose the one stored before.
                if (key == kKeyReleaseTime || key == kKeyTimeCreated || key == kKeyDigitalTime)
                    MergeTimeDataset(*existing, *element);
                else
                    CopyTextValues(*existing, *element);
            } else if (key == kKeyTimeCreated) {
                continue; // travels with its date only
            } else if (key != kKeyDateCreated && key != kKeyDigitalDate && key != kKeyDigitalTime &&
                       !(key == kKeyReleaseTime && !HasText(element))) {
                IptcMetadataItem* copy = CopyTextElement(*element);
                if (copy != nullptr && key == kKeyReleaseTime) {
                    SYSTEMTIME time{};
                    std::int32_t offset = 0;
                    const bool parsed = Iptc::GetTime(*copy, &time, &offset) != 0;
                    // A new release time has no predecessor to take an offset from, so the local
                    // zone's is used: 12:00 entered two hours east of UTC is stored with 120.
                    if (!parsed || offset == 0)
                        Iptc::SetDateTime(*copy, time, LocalOffsetAt(time));
                }
                iptcWork->Add(copy);
            }
        }
        // The two times are left out because WriteIptcDatasets fetches them along with their
        // dates.
        if (row != nullptr && key != kKeyTimeCreated && key != kKeyDigitalTime)
            toXmp.push_back(element);
        const ExifIptcPair* pair = FindPairByIptcKey(key);
        // Only mapped iim datasets reach EXIF, and the times take part through their date.
        if (!targets.exifNative || row == nullptr || !row->iim || pair == nullptr || key == kKeyTimeCreated ||
            key == kKeyDigitalTime)
            continue;
        if (exifWork == nullptr)
            exifWork = &exifStore;
        ExifMetadataItem* exifSide = exifWork->Find(pair->exifTag);
        ExifMetadataItem* before = exifSide;
        // Synchronizing may clear or rewrite this side, and the edited chain must stay as it is.
        IptcMetadataItem* iptcSide = CopyTextElement(*element);
        if (iptcSide == nullptr)
            continue;
        if (pair->secondIptcKey == 0) {
            if (pair->exifTag == 0x013B)
                SyncExifIptcAuthor(true, exifSide, iptcSide);
            else
                SyncExifIptcText(true, exifSide, iptcSide, pair->exifTag, pair->iptcKey);
        } else {
            // The clock comes from the edited datasets, not from the working copy. A date edited
            // without its time therefore leaves an EXIF date as it is, unless the date was
            // cleared.
            const IptcMetadataItem* editedTime = editedDataset(pair->secondIptcKey);
            IptcMetadataItem* time = editedTime != nullptr ? CopyTextElement(*editedTime) : nullptr;
            SyncExifIptcDate(true, exifSide, exifWork->Find(pair->secondExifTag), iptcSide, time, pair->exifTag,
                             pair->iptcKey, pair->secondIptcKey);
            if (time != nullptr)
                DeleteTextElement(time);
        }
        if (iptcSide != nullptr)
            DeleteTextElement(iptcSide);
        // A pointer that differs means a new field. The synchronizing code makes one only where
        // there was none, so the slot is free and no old field is lost.
        if (exifSide != before && exifSide != nullptr)
            exifWork->items[exifSide->tag] = exifSide;
    }
    // No filter: what the user edited goes into the packet whether or not it held a value before.
    WriteIptcDatasets(
        toXmp, [&](std::uint32_t key) { return editedDataset(key); },
        [](const IptcXmpRow&, const IptcMetadataItem&) { return true; }, packet);
}

} // namespace

MD_MetadataList* BuildReconciledMetadataList(MD_MetadataList* list, bool sourceWithoutExifIptc,
                                             const ExifMetadataItem* exif, const IptcMetadataItem* iptc,
                                             const ZelMetadataItem* own, const ReconcileTargets& targets,
                                             bool stripPrivate, bool rederive)
{
    CMetadataList* out = CMetadataList::Create();
    // Without XMP in the target there is nothing to reconcile against, and the caller gets an
    // empty list.
    if (!targets.xmpSupported)
        return out;
    // S: the source has no EXIF or IPTC blocks of its own. E and I: the target stores EXIF or IPTC
    // natively.
    const bool S = sourceWithoutExifIptc;
    const bool E = targets.exifNative;
    const bool I = targets.iptcNative;
    std::unique_ptr<dng_xmp_sdk> parsed = list != nullptr ? ParsePacket(list) : nullptr;
    // H is true for a packet that is present but does not parse. It has to be worked out before
    // parsed is moved from in the next step.
    const bool H = parsed != nullptr || (list != nullptr && GetXmpPacketBytes(list) != nullptr);
    // A missing or unreadable packet is replaced by an empty one, so the steps below can write
    // without asking.
    std::unique_ptr<dng_xmp_sdk> packet = parsed ? std::move(parsed) : std::make_unique<dng_xmp_sdk>();
    // P is the list's precedence value; 1 lets native IPTC win over the packet below, and -1
    // stands in when there is no list.
    const std::int32_t P = list != nullptr ? GetFlagValue(list) : -1;

    // Takes out these five properties by name; others of the namespace remain. The two position
    // flags are among them, so later steps see no removal marks.
    if (stripPrivate && packet->HoldsNamespace(XMP_NS_ORQUIL)) {
        for (const char* path : {"orquil:image_edited", "orquil:rawrppused", "orquil:dpp", kLatitudeFlag,
                                 kLongitudeFlag})
            packet->DeleteProperty(XMP_NS_ORQUIL, path);
    }

    // The stores own the copies, while the pointers tell whether a block is to be written. A
    // pointer that stays null gives no item, and what is left in a store is freed when the
    // function ends.
    ExifWork exifStore;
    IptcWork iptcStore;
    ExifWork* exifWork = nullptr;
    IptcWork* iptcWork = nullptr;
    const ExifMetadataItem* listExif = GetExifChain(list);
    const IptcMetadataItem* listIptc = GetIptcChain(list);

    if (listExif != nullptr) {
        // The target keeps EXIF: start from the list's fields and, if the source has no blocks of
        // its own but a packet, let the packet correct them.
        if (E) {
            exifWork = &exifStore;
            exifWork->CopyFrom(listExif);
            if (S && H) {
                // Remembered before deletion: the flags do their work here by dropping native
                // fields, and the packet written for this target no longer needs them.
                const bool hadLatitudeFlag = packet->Exists(XMP_NS_ORQUIL, kLatitudeFlag);
                const bool hadLongitudeFlag = packet->Exists(XMP_NS_ORQUIL, kLongitudeFlag);
                packet->DeleteProperty(XMP_NS_ORQUIL, kLatitudeFlag);
                packet->DeleteProperty(XMP_NS_ORQUIL, kLongitudeFlag);
                // No index is passed, as the packet was just changed and a listing made earlier
                // would be out of date.
                CExifMetadataItem* fromXmp = ReadExifForReconcile(*packet, nullptr);
                const ExifMetadataItem* read = fromXmp != nullptr ? fromXmp->GetChain() : nullptr;
                std::vector<std::uint16_t> drop;
                // Walks the fields the list already has, so values that exist only in XMP are not
                // added to the native block here.
                for (const auto& [tag, field] : exifWork->items) {
                    if (FindExifXmpRow(tag) == nullptr)
                        continue;
                    const ExifMetadataItem* value = FindExifField(const_cast<ExifMetadataItem*>(read), tag);
                    // A value held by XMP replaces the native one if it could be read. If it could
                    // not, the native value stays and is not dropped.
                    if (XmpHoldsExifValue(*packet, tag)) {
                        if (value != nullptr && HasUsableValue(*value) && !KeepsVersionBytes(*field)) {
                            ExifMetadataItem* link = field->next;
                            Exif::FreeValue(*field);
                            Exif::CopyItemValue(*field, *value);
                            field->next = link;
                        }
                    } else if ((hadLatitudeFlag && IsLatitudeTag(tag)) || (hadLongitudeFlag && IsLongitudeTag(tag))) {
                        // Only noted for now: removing it at once would invalidate the iterator of
                        // the running loop.
                        drop.push_back(tag);
                    }
                }
                for (const std::uint16_t tag : drop)
                    exifWork->Remove(tag);
                if (fromXmp != nullptr)
                    fromXmp->Release();
            }
        } else if (!S) {
            // The target has no place for EXIF but the source had real blocks, so their values are
            // current and overwrite the packet's.
            WriteExifFields(Fields(listExif), listExif, false, true, *packet);
        } else if (listIptc != nullptr && P == 1 && I) {
            // Native IPTC has precedence, so its copy is made already here and the IPTC step below
            // finds iptcWork set and does not copy again.
            iptcWork = &iptcStore;
            iptcWork->CopyFrom(listIptc);
            std::vector<const ExifMetadataItem*> fields;
            for (const ExifMetadataItem* field : Fields(listExif)) {
                const ExifIptcPair* pair = FindPairByExifTag(field->tag);
                // A field whose partner dataset exists is held back, so the EXIF value cannot get
                // into the packet ahead of the IPTC one. For dates either half is enough.
                if (pair != nullptr && (iptcWork->Find(pair->iptcKey) != nullptr ||
                                        (pair->secondIptcKey != 0 && iptcWork->Find(pair->secondIptcKey) != nullptr)))
                    continue;
                fields.push_back(field);
            }
            WriteExifFields(fields, listExif, true, false, *packet);
        } else {
            // The packet is the better source in this case, so the native fields fill only its
            // gaps.
            WriteExifFields(Fields(listExif), listExif, true, false, *packet);
        }
    }

    if (listIptc != nullptr) {
        auto listTime = [&](std::uint32_t key) -> const IptcMetadataItem* {
            return FindTextElement(const_cast<IptcMetadataItem*>(listIptc), static_cast<std::int32_t>(key));
        };
        if (I) {
            if (iptcWork == nullptr) {
                iptcWork = &iptcStore;
                iptcWork->CopyFrom(listIptc);
            }
            // The target stores IPTC itself, so the packet needs no new rows; those it already has
            // are brought up to the native values.
            if (!S && P == 1) {
                WriteIptcDatasets(
                    Datasets(listIptc), listTime,
                    [&](const IptcXmpRow& row, const IptcMetadataItem&) { return IptcRowHasValue(*packet, row); },
                    *packet);
            }
        } else if ((S && H) || P != 1) {
            // The packet leads here, so only rows without a value are filled from the datasets.
            WriteIptcDatasets(
                Datasets(listIptc), listTime,
                [&](const IptcXmpRow& row, const IptcMetadataItem&) { return !IptcRowHasValue(*packet, row); },
                *packet);
        } else {
            // Native IPTC has precedence and the target cannot store it, so the whole set goes
            // into the packet over what is there.
            WriteIptcDatasets(
                Datasets(listIptc), listTime, [](const IptcXmpRow&, const IptcMetadataItem&) { return true; },
                *packet);
        }
    }

    // Edits come after the base is settled, so they override both sources. The own fields go last.
    if (exif != nullptr)
        ApplyEditedExif(exif, targets, exifWork, exifStore, iptcWork, iptcStore, *packet);
    if (iptc != nullptr)
        ApplyEditedIptc(iptc, targets, exifWork, exifStore, iptcWork, iptcStore, *packet);
    if (own != nullptr)
        WriteOwnFields(own, *packet);

    // Serialized after the last change to the packet; a write after this point would not reach the
    // list. The item is added even when the packet is empty.
    const std::string text = packet->Serialize();
    AppendOwned(*out, CStringMetadataItem::Create(MetadataKind::XmpPacket, text.c_str()));
    // Release hands the chain to the new item in tag order and leaves the store empty, so nothing
    // is freed twice.
    if (E && exifWork != nullptr)
        AppendOwned(*out, CExifMetadataItem::Create(exifWork->Release()));
    if (I && iptcWork != nullptr)
        AppendOwned(*out, CIptcMetadataItem::Create(iptcWork->Release()));

    if (rederive && I && E) {
        ExifMetadata* exifTable = nullptr;
        IptcMetadata* iptcTable = nullptr;
        ZelMetadata* zelTable = nullptr;
        // Reads the list just built, which is why the packet and the native items must be in it
        // already. The extended IPTC rows are not asked for.
        GetReconciledTables(out, S, exifTable, iptcTable, zelTable, false);
        if (iptcTable != nullptr && iptcTable->GetCount() > 0)
            AppendOwned(*out, CIptcMetadataItem::Create(ChainInOrder<IptcMetadata, IptcMetadataItem>(
                                  *iptcTable, [](const IptcMetadataItem& e) { return CopyTextElement(e); })));
        if (exifTable != nullptr && exifTable->GetCount() > 0)
            AppendOwned(*out, CExifMetadataItem::Create(ChainInOrder<ExifMetadata, ExifMetadataItem>(
                                  *exifTable, [](const ExifMetadataItem& e) { return Exif::CopyFrom(e); })));
        // The items received copies, so the tables are still owned here and are deleted, the
        // unused own-field table included.
        delete exifTable;
        delete iptcTable;
        delete zelTable;
    }
    return out;
}

namespace {

// Many rows have no second property; an unset name is passed over, so callers can hand in both
// without a check.
void DeleteRowProperty(dng_xmp_sdk& packet, const XmpPropertyName& name)
{
    if (name)
        packet.DeleteProperty(name.ns, name.path);
}

void DeleteIptcRowProperty(dng_xmp_sdk& packet, const IptcXmpRow& row, bool wholeContactStructure)
{
    if (!row.contactField) {
        DeleteRowProperty(packet, row.property);
        return;
    }
    // Removing one contact dataset takes just its field, while stripping the kind takes the
    // structure in one go. In the latter case further contact rows ask for the same deletion
    // again.
    const std::string path = wholeContactStructure ? std::string("Iptc4xmpCore:CreatorContactInfo")
                                                   : std::string("Iptc4xmpCore:CreatorContactInfo/") + row.property.path;
    packet.DeleteProperty(XMP_NS_IPTC_CORE, path.c_str());
}

/// The list's XMP with the program's properties of the three tables: something left to keep.
bool HoldsMetadata(const dng_xmp_sdk& packet)
{
    return !packet.IsEmpty();
}

/// A chain of copies without the removed tags or keys.
template <class Ops>
typename Ops::Item* CopyWithout(const typename Ops::Item* chain, const std::set<typename Ops::Key>& removed)
{
    // The source chain is not changed. When every element is removed the answer is null, an empty
    // chain.
    ChainCopy<Ops> copy;
    for (const typename Ops::Item* element = chain; element != nullptr; element = element->next) {
        if (removed.count(Ops::KeyOf(*element)) == 0)
            copy.Add(*element);
    }
    return copy.Release();
}

} // namespace

MD_MetadataList* RemoveMetadataFields(MD_MetadataList* list, bool sourceWithoutExifIptc, const ExifMetadataItem* exifTags,
                                      const std::vector<std::uint32_t>* iptcKeys,
                                      const std::vector<std::uint32_t>* ownNumbers, const ReconcileTargets& targets)
{
    // 1. The removal sets, widened through the field pairs.
    std::set<std::uint16_t> exifRemoved;
    std::set<std::uint32_t> iptcRemoved;
    std::set<std::uint32_t> ownRemoved;
    // Adds both halves of a pair on both sides, so a removed EXIF date also takes its sub-seconds
    // and its two datasets. A partner left behind would bring the value back at the next
    // reconciliation. Zeros mark unused places, and tags or keys without a row are left out.
    auto addPair = [&](const ExifIptcPair* pair) {
        if (pair == nullptr)
            return;
        for (const std::uint16_t tag : {pair->exifTag, pair->secondExifTag}) {
            if (tag != 0 && FindExifXmpRow(tag) != nullptr)
                exifRemoved.insert(tag);
        }
        for (const std::uint32_t key : {pair->iptcKey, pair->secondIptcKey}) {
            if (key != 0 && FindIptcXmpRow(key) != nullptr)
                iptcRemoved.insert(key);
        }
    };
    bool latitudeGiven = false;
    bool longitudeGiven = false;
    for (const ExifMetadataItem* field = exifTags; field != nullptr; field = field->next) {
        // Noted before the mapping test, and from the value tags alone: a request that names only
        // the reference does not mark the position as removed.
        latitudeGiven = latitudeGiven || field->tag == 0xB002;
        longitudeGiven = longitudeGiven || field->tag == 0xB004;
        if (FindExifXmpRow(field->tag) == nullptr)
            continue;
        exifRemoved.insert(field->tag);
        addPair(FindPairByExifTag(field->tag));
    }
    if (iptcKeys != nullptr) {
        for (const std::uint32_t key : *iptcKeys) {
            if (FindIptcXmpRow(key) == nullptr)
                continue;
            iptcRemoved.insert(key);
            addPair(FindPairByIptcKey(key));
        }
    }
    if (ownNumbers != nullptr) {
        // Own fields have no partners, so nothing is widened here.
        for (const std::uint32_t number : *ownNumbers) {
            if (FindZelXmpRow(number) != nullptr)
                ownRemoved.insert(number);
        }
    }

    // 2. The first new list.
    CMetadataList* first = CMetadataList::Create();
    const ExifMetadataItem* exifChain = GetExifChain(list);
    const IptcMetadataItem* iptcChain = GetIptcChain(list);
    // A packet that does not parse is not carried over into the new list.
    if (std::unique_ptr<dng_xmp_sdk> packet = list != nullptr ? ParsePacket(list) : nullptr) {
        // The sets contain only tags and keys that were found in the tables above, so the row
        // pointers here and in the next loops are not null.
        for (const std::uint16_t tag : exifRemoved) {
            const ExifXmpRow* row = FindExifXmpRow(tag);
            DeleteRowProperty(*packet, row->first);
            DeleteRowProperty(*packet, row->second);
        }
        for (const std::uint32_t key : iptcRemoved)
            DeleteIptcRowProperty(*packet, *FindIptcXmpRow(key), false);
        for (const std::uint32_t number : ownRemoved) {
            const ZelXmpRow* row = FindZelXmpRow(number);
            DeleteRowProperty(*packet, row->first);
            DeleteRowProperty(*packet, row->second);
        }
        // A packet left with nothing still goes into the list, empty: the write merges the list
        // into the file's own, which would otherwise keep the old packet with the removed fields.
        const std::string text = HoldsMetadata(*packet) ? packet->Serialize() : std::string();
        AppendOwned(*first, CStringMetadataItem::Create(MetadataKind::XmpPacket, text.c_str()));
    }
    // Asked by kind rather than by chain, so a block that is present but empty still counts as
    // carried.
    const bool hadExif = HasMetadataKind(list, MetadataKind::Exif) != 0;
    const bool hadIptc = HasMetadataKind(list, MetadataKind::Iptc) != 0;
    // Called even when the removal leaves no field, with a null chain in that case.
    if (hadExif)
        AppendOwned(*first, CExifMetadataItem::Create(CopyWithout<ExifElementOps>(exifChain, exifRemoved)));
    if (hadIptc)
        AppendOwned(*first, CIptcMetadataItem::Create(CopyWithout<TextElementOps>(iptcChain, iptcRemoved)));

    // 3. Done when the target keeps what the list carries natively.
    if ((targets.exifNative && targets.iptcNative) ||
        ((!hadExif || targets.exifNative) && (!hadIptc || targets.iptcNative)))
        return first;

    // 4. The EXIF or IPTC data lives only inside XMP: derive the packet once more, marking a
    // removed position so that a stale copy elsewhere is dropped when read.
    ZelMetadata own;
    if (sourceWithoutExifIptc && targets.xmpSupported) {
        // The text is "False", but the readers above test only that the property exists.
        auto mark = [&own](std::int32_t key) {
            if (ZelMetadataItem* element = NewTextElement(key)) {
                SetTextValues(*element, {"False"});
                own.InsertSorted(element);
            }
        };
        if (latitudeGiven)
            mark(ZEL_GPS_LATITUDE_PRESENT);
        if (longitudeGiven)
            mark(ZEL_GPS_LONGITUDE_PRESENT);
    }
    // The table frees its own elements at the end, so the builder gets a separate chain of copies,
    // which is freed right after the call.
    ZelMetadataItem* ownChain =
        ChainInOrder<ZelMetadata, ZelMetadataItem>(own, [](const ZelMetadataItem& e) { return CopyTextElement(e); });
    // The new list serves as the source, so the fields are already gone when the packet is derived
    // from it. Private properties are kept, since stripping would take out the position flags.
    MD_MetadataList* second =
        BuildReconciledMetadataList(first, sourceWithoutExifIptc, nullptr, nullptr, ownChain, targets, false, false);
    FreeIptcChain(ownChain);
    if (second == nullptr)
        return first;
    // The second list was built from copies and does not depend on the first, so the first one's
    // reference is given up here.
    first->Release();
    return second;
}

MD_MetadataList* StripMetadataKinds(MD_MetadataList* list, int flags)
{
    CMetadataList* out = CMetadataList::Create();
    // Null when there is no usable packet. The native blocks are then still copied or stripped,
    // and no packet item is made.
    std::unique_ptr<dng_xmp_sdk> packet = list != nullptr ? ParsePacket(list) : nullptr;
    const bool stripExif = (flags & kStripExif) != 0;
    const bool stripIptc = (flags & kStripIptc) != 0;
    if (packet) {
        // The kinds are independent bits. A stripped kind goes from the packet as well as from the
        // native chain, since either copy would restore it when the two are reconciled.
        if (stripExif) {
            for (const ExifXmpRow& row : ExifXmpMap()) {
                DeleteRowProperty(*packet, row.first);
                DeleteRowProperty(*packet, row.second);
            }
        }
        if (stripIptc) {
            // Stripping takes the contact structure as a whole, including fields that have no row
            // in the table.
            for (const IptcXmpRow& row : IptcXmpMap())
                DeleteIptcRowProperty(*packet, row, true);
        }
        if ((flags & kStripOwn) != 0) {
            for (const ZelXmpRow& row : ZelXmpMap()) {
                DeleteRowProperty(*packet, row.first);
                DeleteRowProperty(*packet, row.second);
            }
        }
        // Added even if nothing is left in the packet, so the new list still states what its XMP
        // is.
        AppendOwned(*out, CStringMetadataItem::Create(MetadataKind::XmpPacket, packet->Serialize().c_str()));
    }
    // An unstripped chain is copied, so the new list shares no elements with the old one; a
    // stripped kind passes a null chain instead.
    AppendOwned(*out, CExifMetadataItem::Create(stripExif ? nullptr : CopyExifChain(GetExifChain(list))));
    AppendOwned(*out, CIptcMetadataItem::Create(stripIptc ? nullptr : CopyTextChain(GetIptcChain(list))));
    return out;
}
