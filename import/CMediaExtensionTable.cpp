/*
 * Classifies file extensions as picture, video or sound by comparing packed integers instead of
 * strings. The literal lists go through the same ExtensionCode as the extension being asked about,
 * so case and a leading dot make no difference to a match. Get builds the shared table once, the
 * three queries search its code lists, and Texts unpacks the codes again.
 */
#include "import/CMediaExtensionTable.h"

#include <algorithm>

namespace {

// An entry here or in the lists below needs two to four characters. Any other length is stored as
// code 1, and then every extension that cannot be coded would match that list.
constexpr const char* kImages[] = {
    "BMP",  "GIF",  "JPG",  "JPEG", "KDC",  "MAG",  "PCD",  "PCX",  "TGA",  "APD",  "DIB",  "DNG",  "ERF",
    "FPX",  "IFIF", "MOS",  "MRF",  "PNG",  "PSD",  "TIF0", "TIFF", "THM",  "RAF",  "SRF",  "WDP",  "XPS",
    "JPS",  "PNS",  "AI",   "EPS",  "PS",   "SVG",  "DDS",  "YUV",  "CR2",  "CRW",  "CTIF", "CRAW", "CNTX",
    "DCR",  "KTIF", "LRAW", "MRW",  "NEF",  "ORF",  "PEF",  "PRAW", "PH1T", "X3F",  "RWL",  "3FR",  "ARI",
    "ARW",  "BAY",  "CAP",  "DCS",  "DRF",  "EIP",  "FFF",  "IQQ",  "K25",  "MEF",  "NRW",  "OBM",  "PTX",
    "PXN",  "R3D",  "RAW",  "RW1",  "RW2",  "RWZ",  "SR2",  "SRW",
};
constexpr const char* kVideos[] = {
    "3G2", "3GP", "ASF", "ASX", "AVI", "FLV", "M1V", "M2T", "M2TS", "M2V", "M4P", "MOD", "MOV", "MP2", "MP2V", "MP4",
    "MPE", "MPEG", "MPG", "MPV", "MPV2", "MTS", "QT", "RM", "SRT", "SWF", "TS", "TTS", "VOB", "WM", "WMV",
};
constexpr const char* kAudio[] = {"AIF", "IFF", "M3U", "M4A", "MID", "MP3", "MPA", "RA", "WAV", "WMA"};

template <std::size_t N>
std::vector<std::uint32_t> Codes(const char* const (&names)[N])
{
    std::vector<std::uint32_t> codes;
    for (const char* name : names) {
        std::u16string text;
        for (const char* c = name; *c; ++c)
            text += static_cast<char16_t>(*c);
        codes.push_back(CMediaExtensionTable::ExtensionCode(text));
    }
    return codes;
}

bool Holds(const std::vector<std::uint32_t>& codes, std::u16string_view extension)
{
    // An extension that cannot be coded arrives as 1 and matches nothing, since the listed names
    // all give codes above 0xFF.
    return std::find(codes.begin(), codes.end(), CMediaExtensionTable::ExtensionCode(extension)) != codes.end();
}

} // namespace

const CMediaExtensionTable& CMediaExtensionTable::Get()
{
    // The language runs this initialisation once even when threads race to the first call;
    // afterwards the table is const, so readers need no lock.
    static const CMediaExtensionTable table;
    return table;
}

CMediaExtensionTable::CMediaExtensionTable() : m_images(Codes(kImages)), m_videos(Codes(kVideos)), m_audio(Codes(kAudio))
{
}

std::uint32_t CMediaExtensionTable::ExtensionCode(std::u16string_view extension)
{
    if (!extension.empty() && extension.front() == u'.' && extension.find(u'.', 1) == std::u16string_view::npos)
        extension.remove_prefix(1);
    if (extension.size() < 2 || extension.size() > 4)
        return 1;
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        char16_t c = extension[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
        // A wider character would spill into the byte of the next one.
        if (c > 0xFF)
            return 1;
        // The first character takes the lowest byte: "jpg" gives 0x0047504A.
        code |= static_cast<std::uint32_t>(c) << (8 * i);
    }
    return code;
}

bool CMediaExtensionTable::IsImageExtension(std::u16string_view extension) const { return Holds(m_images, extension); }
bool CMediaExtensionTable::IsVideoExtension(std::u16string_view extension) const { return Holds(m_videos, extension); }
bool CMediaExtensionTable::IsAudioExtension(std::u16string_view extension) const { return Holds(m_audio, extension); }

std::vector<std::u16string> CMediaExtensionTable::Texts(const std::vector<std::uint32_t>& codes)
{
    std::vector<std::u16string> texts;
    for (std::uint32_t code : codes) {
        std::u16string text = u".";
        // A zero byte ends a shorter code, so 0x0047504A yields ".jpg". Testing i first keeps the
        // shift below 32 bits.
        for (int i = 0; i < 4 && ((code >> (8 * i)) & 0xFF) != 0; ++i) {
            char16_t c = static_cast<char16_t>((code >> (8 * i)) & 0xFF);
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
            text += c;
        }
        texts.push_back(std::move(text));
    }
    return texts;
}
