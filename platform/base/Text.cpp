#include "platform/base/Text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace orquil::text {

namespace {

/// Decodes UTF-8; an ill-formed sequence becomes U+FFFD, or with escapeBytes one U+DC00 + byte
/// per byte, so the bytes come back one for one.
std::u16string DecodeUtf8(std::string_view utf8, bool escapeBytes)
{
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 && escapeBytes) {
            out.push_back(static_cast<char16_t>(0xDC00 + s[start]));
            i = start + 1;
            continue;
        }
        if (c < 0)
            c = 0xFFFD;
        if (U_IS_BMP(c)) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    return DecodeUtf8(utf8, false);
}

std::u16string Utf8ToUtf16Lossless(std::string_view utf8)
{
    return DecodeUtf8(utf8, true);
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    const char16_t* s = utf16.data();
    const int32_t length = static_cast<int32_t>(utf16.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U16_NEXT(s, i, length, c);
        if (c >= 0xDC80 && c <= 0xDCFF) {
            // A byte of a name that is not valid UTF-8.
            out.push_back(static_cast<char>(c - 0xDC00));
            continue;
        }
        if (U_IS_SURROGATE(c))
            c = 0xFFFD;
        uint8_t buffer[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buffer, n, c);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    return out;
}

namespace {

template <typename Convert>
std::u16string Transform(std::u16string_view text, Convert convert)
{
    std::u16string out(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t needed = convert(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                 static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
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

} // namespace

std::u16string FoldCase(std::u16string_view text)
{
    return Transform(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strFoldCase(dest, cap, src, len, U_FOLD_CASE_DEFAULT, status);
    });
}

std::u16string ToUpper(std::u16string_view text)
{
    return Transform(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strToUpper(dest, cap, src, len, "", status);
    });
}

std::u16string ToLower(std::u16string_view text)
{
    return Transform(text, [](UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
        return u_strToLower(dest, cap, src, len, "", status);
    });
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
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
