/*
 * Converts text between UTF-8 and UTF-16, makes file names that are not valid UTF-8 readable, and
 * maps or compares case. Each direction has one loop that copies ASCII runs in bulk, takes a
 * single other character through the ICU macros and then tries for a run again. Bytes that are no
 * UTF-8 can travel in UTF-16 as units U+DC80 to U+DCFF: the lossless decoder writes them, the
 * encoder turns them back into bytes, and the display functions decode them through iconv. The
 * case mappings have a short path for pure ASCII and otherwise call ICU.
 */
#include "platform/base/Text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace orquil::text {

namespace {

/// Widens the leading ASCII bytes of s[0..n) into out; gives how many there were.
std::size_t WidenAsciiRun(const uint8_t* s, std::size_t n, char16_t* out)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Each round reads 16 bytes and writes 16 units, so it stays inside out as long as out has
    // room for n units. A block holding any byte of 0x80 or more is left whole to the steps below,
    // which find how much of its start is ASCII.
    for (; i + 16 <= n; i += 16) {
        __m128i bytes;
        std::memcpy(&bytes, s + i, sizeof bytes);
        if (_mm_movemask_epi8(bytes) != 0)
            break;
        // Interleaving with zero bytes makes little-endian 16-bit units: 0x41 becomes 41 00, which
        // is u'A'.
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        std::memcpy(out + i, &low, sizeof low);
        std::memcpy(out + i + 8, &high, sizeof high);
    }
    // Taken at most once, as fewer than 16 ASCII bytes can lead here. The upper half of the
    // register stays zero and so cannot set a bit in the mask.
    if (i + 8 <= n) {
        __m128i eight = zero;
        std::memcpy(&eight, s + i, 8);
        if (_mm_movemask_epi8(eight) == 0) {
            const __m128i units = _mm_unpacklo_epi8(eight, zero);
            std::memcpy(out + i, &units, sizeof units);
            i += 8;
        }
    }
#endif
    for (; i < n && s[i] < 0x80; ++i)
        out[i] = s[i];
    return i;
}

/// Decodes UTF-8; an ill-formed sequence becomes U+FFFD, or with escapeBytes one U+DC00 + byte
/// per byte, so the bytes come back one for one.
void DecodeUtf8(std::string_view utf8, bool escapeBytes, std::u16string& out)
{
    // No byte gives more than one unit (four give a pair): the text fits in as many units as bytes.
    out.resize(utf8.size());
    char16_t* into = out.data();
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        const std::size_t run = WidenAsciiRun(s + i, static_cast<std::size_t>(length - i), into);
        into += run;
        i += static_cast<int32_t>(run);
        if (i == length)
            break;
        // Kept because U8_NEXT may move i over several bytes of a bad sequence, while escaping has
        // to go on at the byte right after this one.
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 && escapeBytes) {
            *into++ = static_cast<char16_t>(0xDC00 + s[start]);
            // The next round looks at the following byte afresh: E2 82 41 gives U+DCE2, U+DC82 and
            // then u'A'.
            i = start + 1;
            continue;
        }
        if (c < 0)
            c = 0xFFFD;
        if (U_IS_BMP(c)) {
            *into++ = static_cast<char16_t>(c);
        } else {
            *into++ = static_cast<char16_t>(U16_LEAD(c));
            *into++ = static_cast<char16_t>(U16_TRAIL(c));
        }
    }
    // A multi-byte character takes fewer units than bytes, so the unused tail is cut off here.
    out.resize(static_cast<std::size_t>(into - out.data()));
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    DecodeUtf8(utf8, false, out);
    return out;
}

void Utf8ToUtf16(std::string_view utf8, std::u16string& out)
{
    DecodeUtf8(utf8, false, out);
}

std::u16string Utf8ToUtf16Lossless(std::string_view utf8)
{
    std::u16string out;
    DecodeUtf8(utf8, true, out);
    return out;
}

namespace {

bool IsEscapedByte(char16_t c)
{
    // A byte under 0x80 is a valid character by itself and never gets escaped, so U+DC00 to U+DC7F
    // do not count.
    return c >= 0xDC80 && c <= 0xDCFF;
}

/// Decodes legacy bytes; a byte the set does not define (or a set iconv lacks) gives U+FFFD. A
/// multi-byte form cut short by the end is left out of the text and counted in pending.
std::u16string DecodeLegacy(const std::string& bytes, const char* charset, std::size_t& pending)
{
    pending = 0;
    std::u16string out;
    iconv_t cd = ::iconv_open("UTF-16LE", charset);
    // pending stays 0 on this path, so NameForDisplay does not go on to feed in the ASCII that
    // follows.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::u16string(bytes.size(), u'\uFFFD');
    std::string buffer(bytes.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t done = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Saved at once, because push_back below may allocate and change errno.
        const int error = errno;
        // Whatever iconv wrote before it stopped is kept, also when the call failed. The low byte
        // comes first, as UTF-16LE asks, whatever the byte order of the machine.
        for (const char* p = buffer.data(); p + 1 < outPtr; p += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                                (static_cast<unsigned char>(p[1]) << 8)));
        if (done != static_cast<std::size_t>(-1))
            break;
        // The input ended inside a character. Its bytes stay undecoded, so that the caller can add
        // one more and decode again.
        if (error == EINVAL) {
            pending = inLeft;
            break;
        }
        // Another error costs one byte and one U+FFFD; the converter is then reset to its initial
        // state and goes on with the next byte.
        out.push_back(u'\uFFFD');
        ++in;
        --inLeft;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(cd);
    return out;
}

/// The code page that systems without Unicode file names used for a language ("ru", "zh_TW").
const char* CodePageOfLanguage(std::string_view locale)
{
    // "zh_TW.UTF-8" splits into "zh" and "TW"; in plain "ru" no separator is found and the whole
    // text is the language.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    const std::string_view territory =
        locale.size() > language.size() && locale[language.size()] == '_'
            ? locale.substr(language.size() + 1, 2)
            : std::string_view();
    struct Entry {
        const char* languages;
        const char* charset;
    };
    // Each list begins and ends with a space, so a search for the code with a space on both sides
    // matches whole codes only.
    static constexpr Entry table[] = {
        {" ru uk be bg sr mk kk ky tt mn ", "WINDOWS-1251"},
        {" pl cs sk hu sl hr bs ro sq ", "WINDOWS-1250"},
        {" el ", "WINDOWS-1253"},
        {" tr az ", "WINDOWS-1254"},
        {" he yi ", "WINDOWS-1255"},
        {" ar fa ur ", "WINDOWS-1256"},
        {" et lv lt ", "WINDOWS-1257"},
        {" vi ", "WINDOWS-1258"},
        {" th ", "CP874"},
        {" ja ", "CP932"},
        {" ko ", "CP949"},
    };
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? "BIG5" : "GBK";
    if (!language.empty())
        for (const Entry& entry : table)
            if (std::string_view(entry.languages).find(" " + std::string(language) + " ") != std::string_view::npos)
                return entry.charset;
    // Reached for "C" and for languages outside the table, such as "de".
    return "WINDOWS-1252";
}

} // namespace

// Ordinary units are copied. A run of escaped ones is decoded as a whole, since one legacy
// character may spread over several of them.
std::u16string NameForDisplay(std::u16string_view name, const char* legacyCharset)
{
    std::u16string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        if (!IsEscapedByte(name[i])) {
            out.push_back(name[i++]);
            continue;
        }
        std::string bytes;
        std::u16string decoded;
        std::size_t pending = 0;
        // In CP932 the bytes 95 5C are one character, but the name holds U+DC95 and a plain
        // backslash, because 5C is valid UTF-8. The first decode reports one pending byte, the
        // backslash moves into bytes, and the second decode gives the character. Each decode
        // starts from the first byte again, so decoded is replaced, not extended.
        for (;;) {
            for (; i < name.size() && IsEscapedByte(name[i]); ++i)
                bytes.push_back(static_cast<char>(name[i] - 0xDC00));
            decoded = DecodeLegacy(bytes, legacyCharset, pending);
            // A double-byte code page may take an ASCII byte as the second of a pair.
            if (pending == 0 || i >= name.size() || name[i] >= 0x80)
                break;
            bytes.push_back(static_cast<char>(name[i++]));
        }
        out += decoded;
        // Lead bytes that never met their second byte still show, one U+FFFD each.
        out.append(pending, u'\uFFFD');
    }
    return out;
}

std::u16string NameForDisplay(std::u16string_view name)
{
    // A name without escaped bytes comes back as it is, and the environment is not consulted. The
    // temporary string from LegacyCharset lives until the call returns, so its c_str() stays valid
    // throughout.
    for (const char16_t c : name)
        if (IsEscapedByte(c))
            return NameForDisplay(name, LegacyCharset().c_str());
    return std::u16string(name);
}

std::string LegacyCharset()
{
    if (const char* named = std::getenv("G_FILENAME_ENCODING")) {
        const std::string_view list = named;
        // Just the first item of the comma-separated list is looked at; if it is empty, "@locale"
        // or UTF-8, the locale variables below decide.
        const std::string first(list.substr(0, list.find(',')));
        if (!first.empty() && first != "@locale" && first != "UTF-8" && first != "utf-8" && first != "UTF8" &&
            first != "utf8")
            return first;
    }
    // The first variable that is set and not empty settles it, even when its language is not in
    // the table.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return CodePageOfLanguage(value);
    return "WINDOWS-1252";
}

namespace {

/// Narrows the leading ASCII units of s[0..n) into out; gives how many there were.
std::size_t NarrowAsciiRun(const char16_t* s, std::size_t n, char* out)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i first, second;
        std::memcpy(&first, s + i, sizeof first);
        std::memcpy(&second, s + i + 8, sizeof second);
        // Joining both halves with OR lets one comparison test all sixteen units.
        const __m128i high = _mm_and_si128(_mm_or_si128(first, second), nonAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF)
            break;
        // The pack saturates instead of cutting off high bits, so it is exact only because the
        // test above showed every unit to be under 0x80.
        const __m128i bytes = _mm_packus_epi16(first, second);
        std::memcpy(out + i, &bytes, sizeof bytes);
    }
    for (; i + 8 <= n; i += 8) {
        __m128i units;
        std::memcpy(&units, s + i, sizeof units);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, nonAscii), zero)) != 0xFFFF)
            break;
        const __m128i bytes = _mm_packus_epi16(units, units);
        std::memcpy(out + i, &bytes, 8);
    }
#endif
    for (; i < n && s[i] < 0x80; ++i)
        out[i] = static_cast<char>(s[i]);
    return i;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    Utf16ToUtf8(utf16, out);
    return out;
}

void Utf16ToUtf8(std::u16string_view utf16, std::string& out)
{
    const std::size_t length = utf16.size();
    const char16_t* s = utf16.data();
    // Paths and names are mostly ASCII: then the text is as long in bytes as in units.
    out.resize(length);
    std::size_t i = NarrowAsciiRun(s, length, out.data());
    if (i == length)
        return;
    // Beyond that a unit takes at most three bytes (a pair of them four).
    out.resize(i + 3 * (length - i));
    // The resize keeps the bytes already written but may move them, so the pointer is taken after
    // it.
    auto* into = reinterpret_cast<uint8_t*>(out.data()) + i;
    while (i < length) {
        const std::size_t run = NarrowAsciiRun(s + i, length - i, reinterpret_cast<char*>(into));
        into += run;
        i += run;
        if (i == length)
            break;
        UChar32 c;
        U16_NEXT(s, i, length, c);
        // Must come before the surrogate test below, which would turn the unit into U+FFFD. In
        // text from Utf8ToUtf16Lossless each lead surrogate has its own trail, so U16_NEXT never
        // joins an escaped unit to the one before it.
        if (c >= 0xDC80 && c <= 0xDCFF) {
            // A byte of a name that is not valid UTF-8.
            *into++ = static_cast<uint8_t>(c - 0xDC00);
            continue;
        }
        if (U_IS_SURROGATE(c))
            c = 0xFFFD;
        std::size_t n = 0;
        U8_APPEND_UNSAFE(into, n, c);
        into += n;
    }
    out.resize(static_cast<std::size_t>(into - reinterpret_cast<uint8_t*>(out.data())));
}

namespace {

// Runs an ICU case function into a buffer slightly larger than the text, and a second time if the
// result did not fit. On any other error the text comes back unchanged.
template <typename Convert>
std::u16string Transform(std::u16string_view text, Convert convert)
{
    std::u16string out(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t needed = convert(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                 static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // ICU reports the full length it needs. Twenty U+00DF fold to forty units of "ss": the
            // first buffer of 28 overflows, needed is 40, and the second try gets 41 with the
            // terminator.
            out.assign(static_cast<size_t>(needed) + 1, u'\0');
            continue;
        }
        if (U_FAILURE(status))
            return std::u16string(text);
        out.resize(static_cast<size_t>(needed));
        return out;
    }
    return std::u16string(text);
}

bool IsAscii(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

// ASCII maps unit by unit (the root locale's rule for it): most names never need the full tables.
std::u16string AsciiCase(std::u16string_view text, char16_t first, char16_t last, int shift)
{
    // shift is 32 towards lower case and -32 towards upper case; units outside first to last stay
    // as they are.
    std::u16string out(text);
    for (char16_t& unit : out)
        if (unit >= first && unit <= last)
            unit = static_cast<char16_t>(unit + shift);
    return out;
}

} // namespace

std::u16string FoldCase(std::u16string_view text)
{
    if (IsAscii(text))
        return AsciiCase(text, u'A', u'Z', u'a' - u'A');
    return Transform(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strFoldCase(dest, cap, src, len, U_FOLD_CASE_DEFAULT, status);
    });
}

std::u16string ToUpper(std::u16string_view text)
{
    if (IsAscii(text))
        return AsciiCase(text, u'a', u'z', u'A' - u'a');
    return Transform(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strToUpper(dest, cap, src, len, "", status);
    });
}

std::u16string ToLower(std::u16string_view text)
{
    if (IsAscii(text))
        return AsciiCase(text, u'A', u'Z', u'a' - u'A');
    return Transform(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strToLower(dest, cap, src, len, "", status);
    });
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    // Code-point order differs from unit order above the BMP: U+10000 starts with the unit 0xD800,
    // yet sorts after U+FF5E here. If ICU fails, the raw units are compared, case included.
    UErrorCode status = U_ZERO_ERROR;
    int result = u_strCaseCompare(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                                  U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER, &status);
    if (U_FAILURE(status))
        return a.compare(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

std::size_t Length(const char16_t* text)
{
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

} // namespace orquil::text
