/*
 * Turns short literal values into chains of metadata fields, wraps the chains in a list, and takes
 * values back out for comparison. The field builders return single nodes, which ExifChain and
 * TextChain link through their next pointers, and MakeList puts the chains into new items. The
 * finders look a node up in such a list, so their results should be used before the list is
 * released. The readers accept null, so a finder's result can be passed straight on and a missing
 * field gives an empty value.
 */
#include "tests/metadata/xmp/XmpTestSupport.h"

#include "metadata/ExifMetadata.h"
#include "metadata/TextElement.h"
#include "metadata/XmpChain.h"
#include "metadata/XmpNamespaces.h"

#include <cstring>

namespace xmptest {

using namespace orquil::metadata;

void StartXmp()
{
    RegisterXmpNamespaces();
}

ExifMetadataItem* Ascii(std::uint16_t tag, const char* text)
{
    ExifMetadataItem* field = NewExifField(tag, EXIF_ASCII);
    Exif::SetFromNarrowText(*field, text);
    return field;
}

ExifMetadataItem* Short(std::uint16_t tag, std::uint16_t value)
{
    ExifMetadataItem* field = NewExifField(tag, EXIF_SHORT);
    Exif::SetShort(*field, value);
    return field;
}

ExifMetadataItem* Shorts(std::uint16_t tag, std::initializer_list<std::uint16_t> values)
{
    ExifMetadataItem* field = NewExifField(tag, EXIF_SHORT);
    std::vector<std::uint8_t> bytes;
    // The bytes are laid out low byte first: 200 becomes C8 00.
    for (const std::uint16_t value : values) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    Exif::InitFromBytes(*field, tag, EXIF_SHORT, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return field;
}

// Three pairs go through SetRationalTriple, which also takes the reference letter. With any other
// number of pairs the letter is ignored.
ExifMetadataItem* Rationals(std::uint16_t tag, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> values,
                            char reference)
{
    ExifMetadataItem* field = NewExifField(tag, EXIF_RATIONAL);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parts(values);
    if (parts.size() == 3) {
        Exif::SetRationalTriple(*field, parts[0].first, parts[0].second, parts[1].first, parts[1].second,
                                parts[2].first, parts[2].second, reference);
    } else {
        // Each pair takes two 32-bit words in the machine's byte order, 8 bytes together, so {1,
        // 250} is passed on as one value of 8 bytes.
        std::vector<std::uint32_t> words;
        for (const auto& [numerator, denominator] : parts) {
            words.push_back(numerator);
            words.push_back(denominator);
        }
        Exif::InitFromBytes(*field, tag, EXIF_RATIONAL, words.data(), static_cast<std::int32_t>(words.size() * 4));
    }
    return field;
}

ExifMetadataItem* Bytes(std::uint16_t tag, std::initializer_list<std::uint8_t> values)
{
    ExifMetadataItem* field = NewExifField(tag, EXIF_BYTE);
    std::vector<std::uint8_t> bytes(values);
    Exif::InitFromBytes(*field, tag, EXIF_BYTE, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return field;
}

// The bytes come as a std::string with its own length, so zero bytes among them are kept.
ExifMetadataItem* Undefined(std::uint16_t tag, const std::string& bytes)
{
    ExifMetadataItem* field = NewExifField(tag, EXIF_UNDEFINED);
    Exif::SetUndefined(*field, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return field;
}

ExifMetadataItem* ExifChain(std::initializer_list<ExifMetadataItem*> fields)
{
    ExifMetadataItem* first = nullptr;
    // Points at the pointer to fill next: first the head, then the next pointer of the node just
    // added. No case is needed for the first node, and an empty list gives null. The nodes must
    // not be null or already have successors, which would be cut off.
    ExifMetadataItem** tail = &first;
    for (ExifMetadataItem* field : fields) {
        *tail = field;
        tail = &field->next;
    }
    return first;
}

// Serves datasets, whose key comes from IptcKey, and program fields, whose key is a plain number
// such as 2.
IptcMetadataItem* Text(std::int32_t key, std::initializer_list<const char*> values)
{
    IptcMetadataItem* element = NewTextElement(key);
    std::vector<std::string> texts;
    for (const char* value : values)
        texts.emplace_back(value);
    SetTextValues(*element, texts);
    return element;
}

IptcMetadataItem* TextChain(std::initializer_list<IptcMetadataItem*> elements)
{
    // Links in the same way as ExifChain.
    IptcMetadataItem* first = nullptr;
    IptcMetadataItem** tail = &first;
    for (IptcMetadataItem* element : elements) {
        *tail = element;
        tail = &element->next;
    }
    return first;
}

CMetadataList* MakeList(IptcMetadataItem* iptc, ZelMetadataItem* zel, ExifMetadataItem* exif)
{
    CMetadataList* list = CMetadataList::Create();
    // The reference from Create is given up as soon as the item is in the list, so a caller has
    // only the list to release.
    auto add = [list](MD_MetadataItem* item) {
        list->AddItem(item);
        item->Release();
    };
    // A null chain adds no item at all, which is not the same as an item without fields.
    if (iptc != nullptr)
        add(CIptcMetadataItem::Create(iptc));
    if (zel != nullptr)
        add(CZelMetadataItem::Create(zel));
    if (exif != nullptr)
        add(CExifMetadataItem::Create(exif));
    return list;
}

ExifMetadataItem* FindField(MD_MetadataList* list, std::uint16_t tag)
{
    return FindExifField(GetExifChain(list), tag);
}

IptcMetadataItem* FindDataset(MD_MetadataList* list, std::int32_t key)
{
    return FindTextElement(GetIptcChain(list), key);
}

ZelMetadataItem* FindZelField(MD_MetadataList* list, std::int32_t key)
{
    return FindTextElement(GetZelChain(list), key);
}

// A missing field and one without readable text both give "", so a test that must tell them apart
// has to check the pointer.
std::string AsciiOf(const ExifMetadataItem* field)
{
    return field != nullptr ? Exif::GetAsciiText(*field).value_or(std::string()) : std::string();
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> RationalsOf(const ExifMetadataItem* field)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;
    // A field of another type gives no pairs, so a check of the size also notices a wrong type.
    if (field == nullptr || field->type != EXIF_RATIONAL)
        return parts;
    const std::uint8_t* bytes = Exif::GetValuePointer(*field);
    for (std::uint32_t i = 0; i < field->count; ++i) {
        std::uint32_t words[2];
        // Copied with memcpy because the value bytes need not be aligned for 32-bit access. Pair i
        // starts at byte 8 * i.
        std::memcpy(words, bytes + 8 * i, 8);
        parts.emplace_back(words[0], words[1]);
    }
    return parts;
}

std::vector<std::string> ValuesOf(const IptcMetadataItem* element)
{
    std::vector<std::string> values;
    // The null check stands first in the condition, so the element is not touched when there is
    // none.
    for (int i = 0; element != nullptr && i < TextValueCount(*element); ++i)
        values.emplace_back(TextValueAt(*element, i));
    return values;
}

} // namespace xmptest
