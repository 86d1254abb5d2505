/*
 * Cuts the TIFF stream out of a camera file and reads its first directory for Make, Model and the
 * position of the EXIF directory, which in turn gives the maker note and the ISO value. The note
 * is not copied out but kept as offset and length within the stream, because decoding needs its
 * position as well as its bytes. The decoding step passes these parts on and copies the resulting
 * rows into plain strings.
 */
#include "tests/metadata/makernotes/CameraFile.h"

#include "metadata/FormatExifValue.h"
#include "metadata/MakerNote.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <cstring>

namespace orquil::test {

namespace {

// Holds a reference, so the string must outlive the reader. Header has to run first, as it sets
// the byte order used by the number reads.
class TiffReader {
public:
    explicit TiffReader(const std::string& bytes) : m_bytes(bytes) {}

    bool Header()
    {
        // Eight bytes cover the order mark and the first directory's offset, which is read at
        // position 4.
        if (m_bytes.size() < 8)
            return false;
        if (m_bytes.compare(0, 2, "II") == 0)
            m_order = 1;
        else if (m_bytes.compare(0, 2, "MM") == 0)
            m_order = 0;
        else
            return false;
        return true;
    }

    std::int32_t Order() const { return m_order; }

    std::uint32_t U16(std::size_t at) const
    {
        if (at + 2 > m_bytes.size())
            return 0;
        const auto* b = reinterpret_cast<const std::uint8_t*>(m_bytes.data()) + at;
        return m_order == 1 ? b[0] | b[1] << 8 : b[0] << 8 | b[1];
    }

    std::uint32_t U32(std::size_t at) const
    {
        // Made of two 16-bit reads, so the bytes 01 02 03 04 give 0x04030201 for "II" and
        // 0x01020304 for "MM".
        return m_order == 1 ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
    }

    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t count;
        std::uint32_t valueAt; // position of the value bytes
    };

    std::vector<Entry> Directory(std::uint32_t at) const
    {
        std::vector<Entry> entries;
        const std::uint32_t count = U16(at);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = at + 2 + i * 12;
            // A count larger than the bytes present ends the walk here and keeps the entries read
            // so far.
            if (entry + 12 > m_bytes.size())
                break;
            Entry e{static_cast<std::uint16_t>(U16(entry)), static_cast<std::uint16_t>(U16(entry + 2)), U32(entry + 4),
                    0};
            // Multiplied in 64 bits, so a huge count cannot wrap to a small size and pass the
            // check below.
            const std::uint64_t size = std::uint64_t{e.count} * ExifTypeSize(e.type);
            // Values of up to four bytes sit in the entry itself: one SHORT takes 2 and is read at
            // entry + 8. A longer one, such as a 6-byte text, has its offset there instead.
            e.valueAt = size <= 4 ? static_cast<std::uint32_t>(entry + 8) : U32(entry + 8);
            // An entry whose value runs past the stream is dropped, which also keeps the start
            // position valid for substr in Text.
            if (e.valueAt + size <= m_bytes.size())
                entries.push_back(e);
        }
        return entries;
    }

    std::string Text(const Entry& e) const
    {
        std::string text = m_bytes.substr(e.valueAt, e.count);
        // Cuts at the first NUL; without one, find gives npos and the whole text stays.
        return text.substr(0, text.find('\0'));
    }

private:
    const std::string& m_bytes;
    std::int32_t m_order = 1;
};

// The TIFF stream of a JPEG's EXIF block, of a TIFF-based file, or of a RAF's embedded JPEG.
std::string FindTiff(const std::string& file)
{
    if (file.compare(0, 2, "II") == 0 || file.compare(0, 2, "MM") == 0)
        return file;
    if (file.compare(0, 16, "FUJIFILMCCD-RAW ") == 0 && file.size() > 88) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(file.data());
        // The embedded JPEG's position is stored high byte first, so 00 00 00 94 means 148.
        const std::uint32_t jpeg = b[84] << 24 | b[85] << 16 | b[86] << 8 | b[87];
        return jpeg < file.size() ? FindTiff(file.substr(jpeg)) : std::string();
    }
    if (file.compare(0, 2, "\xFF\xD8") != 0)
        return {};
    std::size_t at = 2;
    while (at + 4 <= file.size() && static_cast<std::uint8_t>(file[at]) == 0xFF) {
        const auto marker = static_cast<std::uint8_t>(file[at + 1]);
        // The length counts its own two bytes but not the marker, hence the step of 2 + length to
        // the next segment.
        const std::size_t length =
            static_cast<std::uint8_t>(file[at + 2]) << 8 | static_cast<std::uint8_t>(file[at + 3]);
        // The TIFF stream starts after marker, length and "Exif\0\0", ten bytes in. A segment
        // length of 100 leaves 92 bytes: 100 less 2 for the length field and 6 for the signature.
        if (marker == 0xE1 && file.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0)
            return file.substr(at + 10, length - 8);
        // Compressed image data follows the start of scan, so there are no more segments to step
        // through by length.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return {};
}

ExifMetadataItem* Element(std::uint16_t tag, std::uint16_t type, const void* bytes, std::int32_t length)
{
    auto* item = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
    Exif::InitFromBytes(*item, tag, type, bytes, length);
    return item;
}

std::u16string DisplayText(const ExifMetadataItem* item)
{
    // Zeroed first, so a missing item gives an empty text.
    char16_t buffer[32] = {};
    if (item != nullptr)
        FormatExifValue(item, buffer, 32, nullptr);
    return buffer;
}

} // namespace

std::optional<CameraFile> ReadCameraFile(const std::filesystem::path& path)
{
    CameraFile file;
    file.tiff = FindTiff(ReadFile(path));
    // The reader refers to file.tiff, which therefore has to be filled before and left alone while
    // reading.
    TiffReader reader(file.tiff);
    if (!reader.Header())
        return std::nullopt;
    file.byteOrder = reader.Order();
    std::uint32_t exifIfd = 0;
    for (const auto& e : reader.Directory(reader.U32(4))) {
        if (e.tag == 0x010F || e.tag == 0x0110) {
            const std::string text = reader.Text(e);
            file.exif.InsertSorted(Element(e.tag, EXIF_ASCII, text.data(), static_cast<std::int32_t>(text.size())));
        } else if (e.tag == 0x8769) {
            exifIfd = reader.U32(e.valueAt);
        }
    }
    for (const auto& e : reader.Directory(exifIfd)) {
        if (e.tag == EXIF_TAG_MAKER_NOTE) {
            file.noteOffset = e.valueAt;
            file.noteLength = e.count;
        } else if (e.tag == 0x8827 && e.type == EXIF_SHORT) {
            // U16 has already applied the file's byte order, so the element receives the number in
            // the host's order.
            const std::uint16_t iso = static_cast<std::uint16_t>(reader.U16(e.valueAt));
            file.exif.InsertSorted(Element(e.tag, EXIF_SHORT, &iso, 2));
        }
    }
    // Covers both a missing note and one with a count of zero.
    if (file.noteLength == 0)
        return std::nullopt;
    file.make = DisplayText(file.exif.FindItem(0x010F));
    file.model = DisplayText(file.exif.FindItem(0x0110));
    return file;
}

DecodedNote DecodeCameraNote(const CameraFile& file)
{
    DecodedNote decoded;
    StringTable labels;
    StringTable values;
    labels.SetOwnsItems(true);
    values.SetOwnsItems(true);
    decoded.result = DecodeMakerNote(&file.exif, file.Note(), static_cast<std::int32_t>(file.noteLength),
                                     file.make.c_str(), file.model.c_str(), static_cast<std::int32_t>(file.noteOffset),
                                     file.byteOrder, nullptr, &labels, &values, &decoded.makerCode);
    // Labels and values run in step, so index i pairs them. The texts are copied because the
    // tables end with this function.
    for (int i = 0; i < labels.GetCount(); ++i)
        decoded.rows.emplace_back(labels.GetAt(i), values.GetAt(i));
    return decoded;
}

} // namespace orquil::test
