/*
 * Turns the raw bytes of a camera file into the linked item chains that the metadata tables take
 * as input. ReadCameraFile looks at the first two bytes: a JPEG is walked segment by segment, and
 * any other file goes whole to ReadTiffExif. TiffReader collects the fields in a vector, Link
 * joins them, and the returned smart pointer owns the result. ReadIptc does the same for IPTC
 * bytes, which come from a Photoshop resource or from a TIFF field. Malformed input ends or skips
 * a step, so the caller gets what was read up to then or an empty chain.
 */
#include "tests/metadata/tables/ExifTestReader.h"

#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/TextElement.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace orquil::test {
namespace {

// Keeps a view and no copy, so the bytes must outlive the reader. ReadHeader has to run before
// ReadIfd, because it sets the byte order that the number reads and ToLittleEndian depend on.
class TiffReader {
public:
    explicit TiffReader(std::string_view bytes) : m_bytes(bytes) {}

    bool ReadHeader(std::uint32_t& firstIfd)
    {
        if (m_bytes.size() < 8)
            return false;
        if (m_bytes.substr(0, 2) == "II")
            m_bigEndian = false;
        else if (m_bytes.substr(0, 2) == "MM")
            m_bigEndian = true;
        else
            return false;
        std::uint16_t magic = 0;
        return Read16(2, magic) && (magic == 42 || magic == 0x4F52 || magic == 0x55) && Read32(4, firstIfd);
    }

    void ReadIfd(std::uint32_t offset, std::uint16_t tagBase, std::vector<ExifMetadataItem*>& out)
    {
        std::uint16_t count = 0;
        // An offset is entered once per reader, so directories that point at themselves or at each
        // other cannot recurse without end.
        if (!m_visited.insert(offset).second || !Read16(offset, count))
            return;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Computed in 64 bits, so an offset near the 32-bit limit cannot wrap back into the
            // block. With offset 8, entry 2 starts at 8 + 2 + 24 = 34.
            const std::uint64_t entry = std::uint64_t{offset} + 2 + 12ull * i;
            std::uint16_t tag = 0, type = 0;
            std::uint32_t valueCount = 0;
            if (!Read16(entry, tag) || !Read16(entry + 2, type) || !Read32(entry + 4, valueCount))
                return;
            const std::uint32_t size = ExifTypeSize(type);
            const std::uint64_t length = std::uint64_t{valueCount} * size;
            // A type without a known size cannot be measured, and the length must later fit the
            // signed 32-bit parameter of InitFromBytes. Such an entry is skipped and the next one
            // still read.
            if (size == 0 || length > 0x7FFFFFFF)
                continue;
            std::uint64_t at = entry + 8;
            // Up to four bytes sit in the entry itself: two SHORTs do, while one RATIONAL of eight
            // bytes is reached through the offset stored there.
            if (length > 4) {
                std::uint32_t pointer = 0;
                if (!Read32(entry + 8, pointer))
                    continue;
                at = pointer;
            }
            if (at + length > m_bytes.size())
                continue; // the value lies outside the block
            // The two pointer tags lead to child directories and yield no item of their own. The
            // tagBase test keeps GPS tags, which are numbered separately, from being taken for
            // pointers.
            if (tagBase == 0 && (tag == 0x8769 || tag == 0x8825) && valueCount == 1) {
                std::uint32_t child = 0;
                if ((type == EXIF_LONG && Read32(at, child)) || type == 13)
                    ReadIfd(child, tag == 0x8825 ? EXIF_GPS_TAG_BASE : 0, out);
                continue;
            }
            std::string value(m_bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length)));
            if (tagBase == 0 && tag == 0x83BB)
                m_iptc = value; // the IPTC block of a TIFF file, as bytes whatever its declared type
            // Comes after the IPTC copy, which must keep the byte order of the file.
            ToLittleEndian(type, value);
            // The chain deleter releases the item later; until Link runs, the vector is the sole
            // holder of the pointer.
            auto* element = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
            Exif::InitFromBytes(*element, static_cast<std::uint16_t>(tagBase + tag), type, value.data(),
                                static_cast<std::int32_t>(value.size()));
            out.push_back(element);
        }
    }

    const std::string& Iptc() const { return m_iptc; }

private:
    bool Read16(std::uint64_t at, std::uint16_t& value) const
    {
        if (at + 2 > m_bytes.size())
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + at);
        value = static_cast<std::uint16_t>(m_bigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
        return true;
    }

    bool Read32(std::uint64_t at, std::uint32_t& value) const
    {
        if (at + 4 > m_bytes.size())
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + at);
        value = m_bigEndian
                    ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]
                    : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        return true;
    }

    void ToLittleEndian(std::uint16_t type, std::string& value) const
    {
        if (!m_bigEndian)
            return;
        std::size_t unit = ExifTypeSize(type);
        // A rational is two 32-bit numbers. Reversing all eight bytes at once would also swap
        // numerator and denominator; in units of four, big-endian 1/250 becomes little-endian
        // 1/250.
        if (type == EXIF_RATIONAL || type == EXIF_SRATIONAL)
            unit = 4;
        if (unit <= 1)
            return;
        for (std::size_t at = 0; at + unit <= value.size(); at += unit)
            std::reverse(value.begin() + static_cast<std::ptrdiff_t>(at),
                         value.begin() + static_cast<std::ptrdiff_t>(at + unit));
    }

    std::string_view m_bytes;
    bool m_bigEndian = false;
    std::set<std::uint32_t> m_visited;
    std::string m_iptc;
};

// Joins the items in vector order and returns the head, or null for an empty vector.
template <class Element> Element* Link(const std::vector<Element*>& elements)
{
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i]->next = i + 1 < elements.size() ? elements[i + 1] : nullptr;
    return elements.empty() ? nullptr : elements.front();
}

// Does no range check: the caller makes sure that at + width lies inside bytes. Width may be at
// most 4, or the high bytes are shifted out.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The IPTC block inside the Photoshop resources of APP13 (resource 0x0404).
std::string_view FindIptcResource(std::string_view resources)
{
    std::size_t at = 0;
    while (at + 12 <= resources.size() && resources.substr(at, 4) == "8BIM") {
        const std::uint32_t id = BigEndian(resources, at + 4, 2);
        std::size_t nameLength = static_cast<unsigned char>(resources[at + 6]);
        // The length byte and the name together are padded to an even size: an empty name takes 2
        // bytes, a name of 3 or of 2 letters takes 4.
        std::size_t next = at + 6 + ((nameLength + 2) & ~std::size_t{1});
        if (next + 4 > resources.size())
            return {};
        const std::uint32_t size = BigEndian(resources, next, 4);
        next += 4;
        if (size > resources.size() - next)
            return {};
        if (id == 0x0404)
            return resources.substr(next, size);
        // Resource data is padded to an even size too, so 5 bytes of data move on by 6.
        at = next + ((size + 1) & ~std::size_t{1});
    }
    return {};
}

} // namespace

ExifChain ReadTiffExif(std::string_view tiff, std::string* iptc)
{
    TiffReader reader(tiff);
    std::uint32_t first = 0;
    std::vector<ExifMetadataItem*> elements;
    if (reader.ReadHeader(first))
        reader.ReadIfd(first, 0, elements);
    // Assigned even when the header is refused, so the caller's string does not keep older
    // content.
    if (iptc != nullptr)
        *iptc = reader.Iptc();
    return ExifChain(Link(elements));
}

IptcChain ReadIptc(std::string_view iim)
{
    std::map<std::int32_t, std::vector<std::string>> datasets;
    // The map sorts by key, so this list remembers the order of first appearance, which becomes
    // the order of the chain.
    std::vector<std::int32_t> order;
    std::size_t at = 0;
    while (at + 5 <= iim.size() && iim[at] == 0x1C) {
        const int record = static_cast<unsigned char>(iim[at + 1]);
        const int dataset = static_cast<unsigned char>(iim[at + 2]);
        const std::uint32_t size = BigEndian(iim, at + 3, 2);
        // The loop condition guarantees at + 5 <= iim.size(), so the subtraction cannot wrap.
        // Breaking off keeps the datasets already gathered.
        if ((size & 0x8000) != 0 || size > iim.size() - at - 5)
            break; // extended sizes do not occur in these files
        if (record == 2 && dataset != 0) {
            const std::int32_t key = MakeIptcKey(record, dataset);
            if (datasets.find(key) == datasets.end())
                order.push_back(key);
            datasets[key].emplace_back(iim.substr(at + 5, size));
        }
        at += 5 + size;
    }
    std::vector<IptcMetadataItem*> items;
    for (std::int32_t key : order) {
        auto* item = static_cast<IptcMetadataItem*>(std::calloc(1, sizeof(IptcMetadataItem)));
        Iptc::Init(*item, key);
        orquil::metadata::SetTextValues(*item, datasets[key]);
        items.push_back(item);
    }
    return IptcChain(Link(items));
}

CameraFileMetadata ReadCameraFile(const std::filesystem::path& path)
{
    const std::string bytes = ReadFile(path);
    CameraFileMetadata result;
    const std::string_view view(bytes);
    if (view.substr(0, 2) != "\xFF\xD8") {
        std::string iptc;
        result.exif = ReadTiffExif(view, &iptc);
        result.iptc = ReadIptc(iptc);
        return result;
    }
    std::size_t at = 2;
    while (at + 4 <= view.size() && static_cast<unsigned char>(view[at]) == 0xFF) {
        const int marker = static_cast<unsigned char>(view[at + 1]);
        if (marker == 0xDA || marker == 0xD9)
            break; // image data follows
        // The length counts its own two bytes. A length of 10 means 8 bytes of content from at +
        // 4, and the next marker at at + 12.
        const std::uint32_t length = BigEndian(view, at + 2, 2);
        if (length < 2 || length > view.size() - at - 2)
            break;
        const std::string_view segment = view.substr(at + 4, length - 2);
        // The literal contains zero bytes, so its length is given explicitly. Once a chain has
        // been filled, later Exif segments are passed over.
        if (marker == 0xE1 && segment.substr(0, 6) == std::string_view("Exif\0\0", 6) && !result.exif)
            result.exif = ReadTiffExif(segment.substr(6));
        if (marker == 0xED && segment.substr(0, 14) == std::string_view("Photoshop 3.0\0", 14) && !result.iptc)
            result.iptc = ReadIptc(FindIptcResource(segment.substr(14)));
        at += 2 + length;
    }
    return result;
}

} // namespace orquil::test
