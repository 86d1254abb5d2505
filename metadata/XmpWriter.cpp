/*
 * Merges the IPTC, Zel and EXIF chains of a metadata list into an XMP packet and stores that
 * packet as the sidecar of an image. WriteXmpSidecar reads the old sidecar, UpdateXmpPacket parses
 * it and lets the chain writers change it in place, and the serialized result replaces the file.
 * The EXIF pass has to come last, because some of its texts give way to values the packet already
 * holds, whether from the old sidecar or from the two passes before it. One counter runs through
 * all writers; when it stays 0, no new text is produced.
 */
#include "metadata/XmpWriter.h"

#include "core/SidecarPath.h"

#include "core/DebugPrint.h"
#include "core/ReplaceFileSafely.h"
#include "metadata/CMetadataList.h"
#include "metadata/ExifMetadata.h"
#include "metadata/FormatExifValue.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataText.h"
#include "metadata/TextElement.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpValueFormats.h"
#include "platform/base/Text.h"
#include "platform/dng/dng_xmp_sdk.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

using namespace orquil::metadata;

namespace {

/// A sidecar larger than this is not read (and so not replaced).
constexpr std::uintmax_t kMaxSidecarBytes = 256u << 20;

// A null from TextValueAt becomes an empty string, since a std::string must not be built from a
// null pointer.
std::string ValueAt(const IptcMetadataItem& element, int index)
{
    const char* text = TextValueAt(element, index);
    return text != nullptr ? text : "";
}

// Empty values are kept here, unlike in CopyIptcRecords, so the array has as many items as the
// element has values.
std::vector<std::string> AllValues(const IptcMetadataItem& element)
{
    std::vector<std::string> values;
    for (int i = 0; i < TextValueCount(element); ++i)
        values.push_back(ValueAt(element, i));
    return values;
}

// Alt and the plain form take only the first value of the element; Bag and Seq take all of them
// and differ only in the ordered flag.
void WriteTextElement(const IptcMetadataItem& element, const char* ns, const char* path, XmpForm form,
                      dng_xmp_sdk& packet, std::int32_t& counter)
{
    switch (form) {
    case XmpForm::Alt: packet.SetLocalizedText(ns, path, ValueAt(element, 0)); break;
    case XmpForm::Bag: packet.SetArray(ns, path, AllValues(element), false); break;
    case XmpForm::Seq: packet.SetArray(ns, path, AllValues(element), true); break;
    default: packet.SetProperty(ns, path, ValueAt(element, 0)); break;
    }
    // Counted whatever the value was, so an element with an empty text still causes the packet to
    // be serialized.
    ++counter;
}

/// True when the packet already holds a non-empty value that wins over the EXIF field.
bool PacketValueWins(const ExifMetadataItem& field, const dng_xmp_sdk& packet)
{
    // A property that exists but is empty does not win, so the EXIF text can still fill it.
    std::string value;
    switch (field.tag) {
    case 270: return GetXmpAltText(packet, XMP_NS_DC, "dc:description", value) && !value.empty();
    case 33432: return GetXmpAltText(packet, XMP_NS_DC, "dc:rights", value) && !value.empty();
    case 305: return packet.GetProperty(XMP_NS_XMP, "xmp:CreatorTool", value) && !value.empty();
    // The creator is looked up both as a plain property and as an array item, as it may be stored
    // in either form. XMP array items count from 1.
    case 315:
        // The toolkit keeps tiff:Artist as an alias of the first dc:creator item, so writing it
        // would overwrite the first By-line of a creator list.
        return (packet.GetProperty(XMP_NS_DC, "dc:creator", value) && !value.empty()) ||
               (packet.GetArrayItem(XMP_NS_DC, "dc:creator", 1, value) && !value.empty());
    default: return false;
    }
}

void WriteUserComment(const ExifMetadataItem& field, const char* ns, const char* property, dng_xmp_sdk& packet,
                      std::int32_t& counter)
{
    std::u16string text(4096, u'\0');
    if (FormatExifValue(&field, text.data(), static_cast<int>(text.size()), nullptr) == 0)
        return;
    // Cuts the buffer back to the text before the terminator. Without this the string would keep
    // its 4096 characters, the empty test below would never hold and the padding zeros would be
    // converted too.
    text.resize(orquil::text::Length(text.c_str()));
    if (text.empty())
        return;
    packet.SetLocalizedText(ns, property, WideToAnsi(text));
    ++counter;
}

/// The display text of a sub-second or offset field, at most 31 characters.
std::string FieldText(const ExifMetadataItem* field)
{
    if (field == nullptr)
        return {};
    char16_t text[32] = {};
    if (FormatExifValue(field, text, 32, nullptr) == 0)
        return {};
    return WideToAnsi(text);
}

// One EXIF date with the fields that complete it. They may stand anywhere in the chain, so they
// are gathered first and written after the walk. The pointers are borrowed from the chain.
struct PendingDate {
    std::uint16_t tag;
    std::uint16_t subSecondTag;
    const char* ns;
    const char* property;
    const ExifMetadataItem* field = nullptr;
    const ExifMetadataItem* subSecond = nullptr;
    const ExifMetadataItem* offset = nullptr;
};

// True with exists false means there is no sidecar, true with exists true means text holds its
// content. False means the state or content could not be established, and the caller must not
// write.
bool ReadSidecar(const std::filesystem::path& path, bool& exists, std::string& text)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    exists = std::filesystem::exists(status);
    // Only a definite not_found counts as "no sidecar". If the status query itself fails, the
    // result is false, so a file that may well be there is not replaced by a packet lacking its
    // content.
    if (!exists)
        return status.type() == std::filesystem::file_type::not_found;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxSidecarBytes)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

void WriteExifTextProperty(const ExifMetadataItem& field, const char* ns, const char* property, dng_xmp_sdk& packet,
                           std::int32_t& counter)
{
    if (field.tag == EXIF_TAG_USER_COMMENT) {
        WriteUserComment(field, ns, property, packet, counter);
        return;
    }
    const std::optional<std::string> text = Exif::GetAsciiText(field);
    if (!text || text->empty())
        return;
    const std::string value = ExifTextToUtf8(*text);
    // These two tags are stored as language alternatives, the form in which PacketValueWins looks
    // for them.
    if (field.tag == 270 || field.tag == 33432)
        packet.SetLocalizedText(ns, property, value);
    else
        packet.SetProperty(ns, property, value);
    ++counter;
}

// Only element 0 is written; further elements of the field are ignored.
void WriteExifNumberProperty(const ExifMetadataItem& field, const char* ns, const char* property, dng_xmp_sdk& packet,
                             std::int32_t& counter)
{
    char text[32];
    if (Exif::FormatElement(field, text, sizeof text, 0) == 0 || text[0] == 0)
        return;
    packet.SetProperty(ns, property, text);
    ++counter;
}

// Elements that cannot be formatted are left out, so the array can be shorter than field.count:
// three elements with an unprintable second one give two items.
void WriteExifArrayProperty(const ExifMetadataItem& field, const char* ns, const char* property, dng_xmp_sdk& packet,
                            std::int32_t& counter)
{
    std::vector<std::string> items;
    for (std::uint32_t i = 0; i < field.count; ++i) {
        char text[32];
        if (Exif::FormatElement(field, text, sizeof text, i) != 0 && text[0] != 0)
            items.emplace_back(text);
    }
    packet.SetArray(ns, property, items, false);
    ++counter;
}

void WriteIptcToXmp(const IptcMetadataItem* first, dng_xmp_sdk& packet, std::int32_t& counter)
{
    if (first == nullptr) {
        DebugPrintf(u"Invalid parameters passed\n");
        return;
    }
    // Dates sit at even indexes, each followed by its time. If a dataset occurs more than once,
    // the last one in the chain is used.
    const IptcMetadataItem* dates[4] = {}; // 2:55, 2:60, 2:62, 2:63
    for (const IptcMetadataItem* element = first; element != nullptr; element = element->next) {
        // The continue statements act on the for loop, so date and time datasets never reach the
        // mapping table below.
        switch (element->key) {
        case IptcKey(2, 55): dates[0] = element; continue;
        case IptcKey(2, 60): dates[1] = element; continue;
        case IptcKey(2, 62): dates[2] = element; continue;
        case IptcKey(2, 63): dates[3] = element; continue;
        default: break;
        }
        const XmpIptcMapping* row = FindXmpIptcMapping(element->key);
        if (row != nullptr)
            WriteTextElement(*element, row->ns, row->path, row->form, packet, counter);
    }
    // Both calls are made even when the chain had no such dataset, so WriteIptcDateTime must
    // accept null for either pointer.
    WriteIptcDateTime(dates[0], dates[1], XMP_NS_PHOTOSHOP, "photoshop:DateCreated", packet, counter);
    WriteIptcDateTime(dates[2], dates[3], XMP_NS_XMP, "xmp:CreateDate", packet, counter);
}

void WriteZelFieldsToXmp(const ZelMetadataItem* first, dng_xmp_sdk& packet, std::int32_t& counter)
{
    for (const ZelMetadataItem* element = first; element != nullptr; element = element->next) {
        const XmpZelMapping* row = FindXmpZelMapping(element->key);
        if (row != nullptr)
            WriteTextElement(*element, row->ns, row->path, row->form, packet, counter);
    }
}

void WriteExifToXmp(const ExifMetadataItem* first, dng_xmp_sdk& packet, std::int32_t& counter)
{
    // The order of the rows matters: the GPS time stamp below takes its fallback dates from
    // indexes 1 and 2.
    PendingDate dates[3] = {
        {kExifTagDateTime, kExifTagSubSecTime, XMP_NS_TIFF, "tiff:DateTime"},
        {kExifTagDateTimeOriginal, kExifTagSubSecTimeOriginal, XMP_NS_EXIF, "exif:DateTimeOriginal"},
        {kExifTagDateTimeDigitized, kExifTagSubSecTimeDigitized, XMP_NS_EXIF, "exif:DateTimeDigitized"},
    };
    const ExifMetadataItem* gpsTime = nullptr;
    const ExifMetadataItem* gpsDate = nullptr;
    for (const ExifMetadataItem* field = first; field != nullptr; field = field->next) {
        // A rational field without elements has no value to write. Skipping it here also keeps it
        // out of the date and GPS pointers.
        if (field->count == 0 && (field->type == EXIF_RATIONAL || field->type == EXIF_SRATIONAL))
            continue;
        // A match does not end the turn; the field still goes through the mapping table, where the
        // DateTime rule writes nothing.
        for (PendingDate& date : dates) {
            if (field->tag == date.tag)
                date.field = field;
            else if (field->tag == date.subSecondTag)
                date.subSecond = field;
            else if (field->tag == ExifOffsetTagOf(date.tag))
                date.offset = field;
        }
        const XmpExifMapping* row = FindXmpExifMapping(field->tag);
        if (row == nullptr)
            continue;
        switch (row->rule) {
        case XmpExifRule::Number: WriteExifNumberProperty(*field, row->ns, row->path, packet, counter); break;
        case XmpExifRule::Text:
        case XmpExifRule::UserComment:
            if (!PacketValueWins(*field, packet))
                WriteExifTextProperty(*field, row->ns, row->path, packet, counter);
            break;
        case XmpExifRule::Array: WriteExifArrayProperty(*field, row->ns, row->path, packet, counter); break;
        // The head of the chain is passed along because the reference letter may be in another
        // field.
        case XmpExifRule::Coordinate: WriteGpsCoordinate(*field, first, row->ns, row->path, packet, counter); break;
        case XmpExifRule::Version: WriteGpsVersion(*field, row->ns, row->path, packet, counter); break;
        case XmpExifRule::Flash: WriteExifFlash(*field, packet, counter); break;
        // Held back until the loop ends, as the time stamp needs a date that may come later in the
        // chain.
        case XmpExifRule::GpsTime: gpsTime = field; break;
        case XmpExifRule::GpsDate: gpsDate = field; break;
        case XmpExifRule::DateTime:
        case XmpExifRule::Reference: break;
        }
    }
    WriteGpsTimeStamp(gpsTime, gpsDate, dates[1].field, dates[2].field, XMP_NS_EXIF, "exif:GPSTimeStamp", packet,
                      counter);
    for (const PendingDate& date : dates) {
        // A date that is missing or invalid is skipped, which leaves a value from the old sidecar
        // as it was. The FieldText temporaries live until the call ends, so their c_str pointers
        // stay valid.
        char text[64] = {};
        if (date.field != nullptr && FormatExifDateAsXmp(*date.field, text, sizeof text))
            WriteExifDateTime(text, FieldText(date.subSecond).c_str(), FieldText(date.offset).c_str(), date.ns,
                              date.property, packet, counter);
    }
}

// Returns 0 only when the old text does not parse. A result of 1 with newText unset means there
// was nothing to write.
int UpdateXmpPacket(MD_MetadataList* list, std::optional<std::string_view> oldText, std::optional<std::string>& newText)
{
    newText.reset();
    const IptcMetadataItem* iptc = GetIptcChain(list);
    const ZelMetadataItem* zel = GetZelChain(list);
    const ExifMetadataItem* exif = GetExifChain(list);
    // Leaves before parsing, so with no chains at all even an unreadable old text gives 1.
    if (iptc == nullptr && zel == nullptr && exif == nullptr)
        return 1;
    dng_xmp_sdk packet;
    if (oldText.has_value() && !packet.Parse(*oldText))
        return 0;
    std::int32_t counter = 0;
    if (iptc != nullptr)
        WriteIptcToXmp(iptc, packet, counter);
    if (zel != nullptr)
        WriteZelFieldsToXmp(zel, packet, counter);
    if (exif != nullptr)
        WriteExifToXmp(exif, packet, counter);
    if (counter > 0)
        newText = packet.Serialize();
    return 1;
}

int WriteXmpSidecar(std::u16string_view imagePath, MD_MetadataList* list, bool isRawFile)
{
    const std::u16string sidecar = GetSidecarPath(imagePath, isRawFile);
    if (sidecar.empty())
        return 0;
    const std::filesystem::path path(orquil::text::Utf16ToUtf8(sidecar));
    bool exists = false;
    std::string oldText;
    if (!ReadSidecar(path, exists, oldText)) {
        DebugPrintf(u"XMP: the sidecar cannot be read and is left as it is\n");
        return 0;
    }
    std::optional<std::string> newText;
    // A toolkit exception ends as a 0 before any file is opened for writing, so the old sidecar
    // stays untouched.
    try {
        if (UpdateXmpPacket(list, exists ? std::optional<std::string_view>(oldText) : std::nullopt, newText) == 0) {
            DebugPrintf(u"XMP: the sidecar holds no readable XMP and is left as it is\n");
            return 0;
        }
    } catch (const dng_exception& error) {
        DebugPrintf(u"XMP: %hs\n", error.what());
        return 0;
    }
    if (newText.has_value()) {
        SafeFileWriter writer;
        // The && chain makes Commit run only after the whole text was written.
        return writer.Open(sidecar) && writer.WriteAll(newText->data(), newText->size()) && writer.Commit() ? 1 : 0;
    }
    // With nothing to write, an existing sidecar of zero bytes is deleted, while one with content
    // is kept.
    if (exists && oldText.empty()) {
        std::error_code error;
        return std::filesystem::remove(path, error) ? 1 : 0;
    }
    return 1;
}

std::vector<IptcRecord> CopyIptcRecords(const IptcMetadataItem* first)
{
    std::vector<IptcRecord> records;
    for (const IptcMetadataItem* element = first; element != nullptr; element = element->next) {
        const int count = TextValueCount(*element);
        if (count == 0)
            continue;
        // A negative length is raised to 0 before the cast, which would otherwise turn -1 into a
        // huge limit.
        const auto limit = static_cast<std::size_t>(std::max(0, Iptc::GetMaxLength(element->key, 0)));
        IptcRecord record{element->key, {}};
        // A single value is kept even when empty, but empty ones among several are dropped: "a",
        // "", "b" gives "a", "b". If all of several are empty, the record is still added, without
        // values.
        if (count == 1) {
            record.values.push_back(CutUtf8(ValueAt(*element, 0), limit));
        } else {
            for (int i = 0; i < count; ++i) {
                const std::string value = ValueAt(*element, i);
                if (!value.empty())
                    record.values.push_back(CutUtf8(value, limit));
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}
