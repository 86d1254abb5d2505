/*
 * Finds the maker note inside a file's DNG private data and has it decoded into name and value
 * rows. FindDngPrivateNote recognises the layout by its first letters and brings each one to the
 * same form: note bytes, byte order and a second word. Two of the layouts hold a JPEG instead,
 * which is handed to a reader that other code installs. DecodeDngPrivateMakerNote drives all this
 * and can also return the note as a block of bytes.
 */
#include "metadata/DngMakerNote.h"

#include "core/StringTable.h"
#include "metadata/ExifMetadata.h"
#include "metadata/FormatExifValue.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Guards the installed reader; the reference from JpegReader() is used only while this is held.
std::mutex g_jpegReaderLock;

/// Made on first use, so that a reader installed while other files start up is not lost.
EmbeddedJpegMakerNoteReader& JpegReader()
{
    static EmbeddedJpegMakerNoteReader reader;
    return reader;
}

constexpr int kNoteTextRoom = 32;

std::uint32_t BigEndian32(const std::uint8_t* at)
{
    // Widened before shifting, because a byte promoted to int could overflow when shifted by 24.
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}
std::uint16_t BigEndian16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

// The length is given separately because the prefixes contain zero bytes, where a string function
// would stop.
bool StartsWith(std::span<const std::uint8_t> data, const char* prefix, std::size_t length)
{
    return data.size() >= length && std::memcmp(data.data(), prefix, length) == 0;
}

void PutLittleEndian(std::uint8_t (&target)[4], std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        target[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Compares only the prefix and ignores the case of ASCII letters, so "Samsung GX10" matches.
bool SamsungGxModel(std::u16string_view model)
{
    constexpr std::u16string_view kPrefix = u"SAMSUNG GX";
    if (model.size() < kPrefix.size())
        return false;
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        char16_t c = model[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != kPrefix[i])
            return false;
    }
    return true;
}

} // namespace

void SetEmbeddedJpegMakerNoteReader(EmbeddedJpegMakerNoteReader reader)
{
    std::lock_guard lock(g_jpegReaderLock);
    JpegReader() = std::move(reader);
}

bool ReadEmbeddedJpegMakerNote(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& note,
                               std::uint32_t& formatId)
{
    note.clear();
    formatId = 0;
    EmbeddedJpegMakerNoteReader reader;
    {
        // The reader is copied under the lock and called after it is released. A slow reader then
        // blocks nobody, and one that installs another reader does not deadlock.
        std::lock_guard lock(g_jpegReaderLock);
        reader = JpegReader();
    }
    // The order matters: an unset reader must not be called, and a reader that succeeds without
    // giving any bytes still counts as a failure.
    return reader && !jpeg.empty() && reader(jpeg, note, formatId) && !note.empty();
}

bool FindEmbeddedJpegInPrivateBlock(std::span<const std::uint8_t> block, std::vector<std::uint8_t>& note,
                                    std::uint32_t& formatId)
{
    note.clear();
    formatId = 0;
    // The four letters, the count, two unread bytes and the number of entries.
    if (block.size() < 12)
        return false;
    // The count covers all that follows the first 8 bytes and must match exactly: a block of 100
    // bytes has count 92. Then usable is 90, which is what remains from offset 10, where body
    // starts.
    const std::uint64_t count = BigEndian32(block.data() + 4);
    if (count + 8 != block.size())
        return false;
    const std::uint8_t* body = block.data() + 10; // count - 2 bytes follow the two unread ones
    const std::uint64_t usable = count >= 2 ? count - 2 : 0;
    std::uint32_t entries = BigEndian16(block.data() + 10);
    // Position 2 is the first entry; all sums in 64 bits so nothing wraps.
    std::uint64_t position = 2;
    while (entries-- > 0) {
        if (position + 8 >= usable)
            return false;
        const std::uint8_t* entry = body + position;
        const std::uint16_t tag = BigEndian16(entry);
        const std::uint16_t type = BigEndian16(entry + 2);
        const std::uint64_t valueCount = BigEndian32(entry + 4);
        position += 8;
        // An unknown type counts as having no value bytes, so the scan goes on right after the
        // entry's 8-byte head.
        const std::uint64_t valueBytes = Exif::IsValidType(type) ? valueCount * ExifTypeSize(type) : 0;
        if (position + valueBytes > usable)
            return false;
        // The first entry with this tag decides; when it is unusable or the reader fails, no later
        // entry is tried.
        if (tag == 46) {
            if (!Exif::IsValidType(type) || valueBytes == 0)
                return false;
            return ReadEmbeddedJpegMakerNote({body + position, static_cast<std::size_t>(valueBytes)}, note, formatId);
        }
        position += valueBytes;
    }
    return false;
}

// The note is reset first, so nothing from an earlier call survives a failure.
bool FindDngPrivateNote(std::span<const std::uint8_t> data, std::u16string_view model, DngPrivateNote& note)
{
    note = DngPrivateNote{};
    if (StartsWith(data, "Adobe\0", 6)) {
        // The fixed part takes 20 bytes, so this makes the reads up to offset 19 valid.
        if (data.size() <= 20)
            return false;
        const std::span<const std::uint8_t> block = data.subspan(6);
        if (StartsWith(block, "MakN", 4)) {
            // The count starts at offset 14 and includes the 2 order bytes and the 4-byte second
            // word. A count of 106 thus means 100 note bytes, ending at offset 120, which is count
            // + 14.
            const std::uint64_t count = BigEndian32(data.data() + 10);
            // The note (count - 6 bytes from offset 20) must end inside the tag.
            if (count <= 6 || count + 14 > data.size())
                return false;
            // Only MM selects big-endian; any other pair is taken as little-endian.
            note.littleEndian = !(data[14] == 'M' && data[15] == 'M');
            note.secondWord = BigEndian32(data.data() + 16);
            note.bytes.assign(data.begin() + 20, data.begin() + 20 + static_cast<std::ptrdiff_t>(count - 6));
            return true;
        }
        // Here secondWord receives the format number that the JPEG reader reports.
        if (StartsWith(block, "Pano", 4) || StartsWith(block, "CRW ", 4))
            return FindEmbeddedJpegInPrivateBlock(block, note.bytes, note.secondWord);
        return false;
    }
    const bool pentax = StartsWith(data, "PENTAX \0", 8);
    const bool samsung = !pentax && StartsWith(data, "SAMSUNG\0", 8) && SamsungGxModel(model);
    if (!pentax && !samsung)
        return false;
    // Leaves at least three bytes after the 8-byte prefix, so both order bytes can be read.
    if (data.size() < 11)
        return false;
    const std::span<const std::uint8_t> bytes = data.subspan(8);
    note.littleEndian = !(bytes[0] == 'M' && bytes[1] == 'M');
    note.secondWord = 4;
    note.prefixed = true;
    // Four bytes that are not in the file's data are put in front, which prefixed records. The
    // order mark is kept and so lands at offset 4 of the note.
    note.bytes = {'A', 'O', 'C', 0};
    note.bytes.insert(note.bytes.end(), bytes.begin(), bytes.end());
    return true;
}

BOOL DecodeDngPrivateMakerNote(const ExifMetadata* exif, StringTable* names, StringTable* values, HINSTANCE module,
                               std::int32_t* makerCode, std::uint8_t** blob, std::uint32_t* blobLength)
{
    // The outputs are reset before any check, so the caller finds null and 0 after an early
    // return.
    if (blob != nullptr)
        *blob = nullptr;
    if (blobLength != nullptr)
        *blobLength = 0;
    if (names != nullptr)
        names->SetOwnsItems(true);
    if (values != nullptr)
        values->SetOwnsItems(true);
    if (exif == nullptr)
        return FALSE;
    const ExifMetadataItem* privateData = exif->FindItem(EXIF_TAG_DNG_PRIVATE_DATA);
    const ExifMetadataItem* make = exif->FindItem(0x010F);
    if (privateData == nullptr || make == nullptr)
        return FALSE;
    const std::uint64_t size = Exif::ValueByteCount(*privateData);
    const std::uint8_t* bytes = Exif::GetValuePointer(*privateData);
    if (size == 0 || bytes == nullptr || size > static_cast<std::uint64_t>(INT32_MAX))
        return FALSE;

    char16_t makeText[kNoteTextRoom] = {};
    char16_t modelText[kNoteTextRoom] = {};
    FormatExifValue(make, makeText, kNoteTextRoom, module);
    // The model may be missing; its text then stays empty, and FindDngPrivateNote cannot match the
    // SAMSUNG layout.
    if (const ExifMetadataItem* model = exif->FindItem(0x0110))
        FormatExifValue(model, modelText, kNoteTextRoom, module);

    DngPrivateNote note;
    if (!FindDngPrivateNote({bytes, static_cast<std::size_t>(size)}, modelText, note) || note.bytes.empty() ||
        note.bytes.size() > static_cast<std::size_t>(INT32_MAX - 8))
        return FALSE;
    // The second word is passed as the offset base, the argument that DecodeExifMakerNote gets
    // from its caller.
    const BOOL decoded =
        DecodeMakerNote(exif, note.bytes.data(), static_cast<std::int32_t>(note.bytes.size()), makeText, modelText,
                        static_cast<std::int32_t>(note.secondWord),
                        note.littleEndian ? MAKER_NOTE_LITTLE_ENDIAN : MAKER_NOTE_BIG_ENDIAN, module, names, values,
                        makerCode);
    // The block is made only after a successful decode and when both outputs were given.
    if (decoded && blob != nullptr && blobLength != nullptr) {
        const std::size_t length = sizeof(MakerNoteBlob) + note.bytes.size();
        // When memory runs out the rows still count, and only the block stays null. Otherwise it
        // passes to the caller, who has to free it with delete[].
        auto* out = new (std::nothrow) std::uint8_t[length];
        if (out != nullptr) {
            MakerNoteBlob head{};
            PutLittleEndian(head.littleEndian, note.littleEndian ? 1 : 0);
            PutLittleEndian(head.secondWord, note.secondWord);
            std::memcpy(out, &head, sizeof head);
            std::memcpy(out + sizeof head, note.bytes.data(), note.bytes.size());
            *blob = out;
            *blobLength = static_cast<std::uint32_t>(length);
        }
    }
    return decoded;
}
