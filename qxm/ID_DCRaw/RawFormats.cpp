/*
 * Serves format records and format ids from one constant table, so the decoder list, the writer
 * list and the lookup by file name agree. The two fill functions write into static arrays and hand
 * out pointers to them, so the caller does not own the records and a later call rewrites them in
 * place.
 */
#include "qxm/ID_DCRaw/RawFormats.h"

#include <cstring>
#include <string>

namespace orquil::qxm {
namespace {

struct RawFormat {
    const char* shortName; // also the format id's letters
    const char* description;
    const char* extensions; // zero-separated, ending in an empty string
};

// Row order counts in the lookup by file name: the first row listing an extension wins. The
// literal's own terminator supplies the closing empty string, so the \0 written after the last
// extension must stay.
const RawFormat kFormats[] = {
    {"CR2", "Canon RAW 2", "cr2\0"},
    {"CR3", "Canon RAW 3", "cr3\0"},
    {"CRW", "Canon RAW", "crw\0"},
    {"NEF", "Nikon Electronic Format", "nef\0"},
    {"NRW", "Nikon RAW", "nrw\0"},
    {"ARW", "Sony Alpha RAW", "arw\0"},
    {"SR2", "Sony RAW 2", "sr2\0"},
    {"SRF", "Sony RAW", "srf\0"},
    {"RAF", "Fujifilm RAW", "raf\0"},
    {"RW2", "Panasonic RAW 2", "rw2\0"},
    {"RWL", "Leica RAW", "rwl\0"},
    {"ORF", "Olympus RAW", "orf\0"},
    {"PEF", "Pentax Electronic File", "pef\0"},
    {"MRW", "Minolta RAW", "mrw\0"},
    {"DCR", "Kodak RAW", "dcr\0kdc\0"},
    {"ERF", "Epson RAW", "erf\0"},
    {"MEF", "Mamiya RAW", "mef\0"},
    {"MOS", "Leaf RAW", "mos\0"},
    {"3FR", "Hasselblad RAW", "3fr\0fff\0"},
    {"IIQ", "Phase One RAW", "iiq\0"},
    {"SRW", "Samsung RAW", "srw\0"},
    {"X3F", "Sigma RAW", "x3f\0"},
    {"DNG", "Digital Negative", "dng\0"},
    {"RAW", "Camera RAW", "raw\0rw1\0"},
};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

IDP_FormatInfo g_formats[kFormatCount];
// Every extension of every format has a record of its own; 32 is more than the table holds.
constexpr int kMaxWriterFormats = 32;
IEP_FormatInfo g_writerFormats[kMaxWriterFormats];

// Clears the whole field and copies at most size - 1 characters, so longer text is cut and still
// ends in a zero. The size must be at least 1, or size - 1 wraps.
void CopyText(char* target, std::size_t size, const char* text)
{
    std::memset(target, 0, size);
    std::strncpy(target, text, size - 1);
}

} // namespace

void FillRawDecoderInfo(PlugInInfo& info)
{
    for (int i = 0; i < kFormatCount; ++i) {
        IDP_FormatInfo& f = g_formats[i];
        std::memset(&f, 0, sizeof f);
        f.formatId = MakeFormatId(kFormats[i].shortName);
        CopyText(f.description, sizeof f.description, kFormats[i].description);
        CopyText(f.shortName, sizeof f.shortName, kFormats[i].shortName);
        f.extensions = kFormats[i].extensions;
        f.color = 0xFFFFFFFF;
    }
    std::memset(&info, 0, sizeof info);
    CopyText(info.name, sizeof info.name, "Camera RAW formats");
    info.itemCount = kFormatCount;
    info.items = g_formats;
}

void FillRawWriterInfo(PlugInInfo& info)
{
    int count = 0;
    for (const RawFormat& format : kFormats) {
        if (MakeFormatId(format.shortName) == kDngFormat)
            continue;
        // Each step skips a name and its zero: "dcr\0kdc\0" is read at offsets 0 and 4, and the
        // empty string at 8 ends it. Both records carry the same format id.
        for (const char* e = format.extensions; *e != 0 && count < kMaxWriterFormats; e += std::strlen(e) + 1) {
            IEP_FormatInfo& f = g_writerFormats[count++];
            std::memset(&f, 0, sizeof f);
            f.formatId = MakeFormatId(format.shortName);
            CopyText(f.description, sizeof f.description, format.description);
            CopyText(f.shortName, sizeof f.shortName, format.shortName);
            CopyText(f.extension, sizeof f.extension, e);
        }
    }
    std::memset(&info, 0, sizeof info);
    CopyText(info.name, sizeof info.name, "Camera RAW metadata");
    info.itemCount = count;
    info.items = g_writerFormats;
}

bool IsRawWriterFormat(std::uint32_t formatId)
{
    if (formatId == kDngFormat)
        return false;
    for (const RawFormat& format : kFormats) {
        if (MakeFormatId(format.shortName) == formatId)
            return true;
    }
    return false;
}

std::uint32_t RawFormatIdFor(std::u16string_view fileName, bool isDng)
{
    const std::size_t dot = fileName.rfind(u'.');
    std::string extension;
    // The distance counts the dot, so at most four characters may follow it: "a.cr2" gives 4 and
    // passes, while a longer ending leaves the extension empty.
    if (dot != std::u16string_view::npos && fileName.size() - dot <= 5)
        for (char16_t c : fileName.substr(dot + 1))
            extension += static_cast<char>(c < 128 ? std::tolower(static_cast<int>(c)) : '?');
    for (const RawFormat& format : kFormats)
        for (const char* e = format.extensions; *e != 0; e += std::strlen(e) + 1)
            if (!extension.empty() && extension == e)
                return MakeFormatId(format.shortName);
    // Reached only when no extension matched: a name ending in .cr2 gives CR2 even with isDng set.
    return isDng ? kDngFormat : kRawFormat;
}

} // namespace orquil::qxm
