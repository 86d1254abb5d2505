/*
 * Formats printf-style text into UTF-16 by walking the format once and reading the arguments as it
 * goes. Literal text is copied; each conversion is parsed into a small record, then handed to the
 * emitter for its letter. Numbers are rebuilt as a narrow format and left to vsnprintf, while
 * characters, strings and pointers are padded here. All steps share one argument list, so each
 * must read exactly the type its conversion names, in order. A malformed format stops the walk,
 * and the public functions then drop the partial text.
 */
#include "platform/base/TextFormat.h"

#include "platform/base/Text.h"

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string_view>

namespace orquil::text {
namespace {

// Padding and numeric precision beyond this are taken as a broken format rather
// than a request for megabytes of spaces or zeros.
constexpr int kMaxField = 1 << 20;

// The size prefix as parsed. The emitters decide which argument type it stands for and refuse the
// sizes that make no sense for their letter.
enum class Size { Default, Char, Short, Long, LongLong, Pointer, Int32, LongDouble, Wide };

// One parsed conversion, from the flags to the letter.
struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    // Zero means no width; the sign of a negative '*' width has already been turned into the left
    // flag.
    int width = 0;
    // -1 means not given, which must stay apart from 0: "%.0s" prints nothing, "%s" the whole
    // text.
    int precision = -1;
    Size size = Size::Default;
    char16_t conversion = 0;
};

// Created on first use and kept for the life of the process. It may be null if newlocale fails,
// and ScopedCLocale then leaves the locale alone.
locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Floating conversions honour LC_NUMERIC; stored and exchanged text must not.
class ScopedCLocale {
public:
    // uselocale switches the calling thread only, so other threads keep their locale. The previous
    // one is kept for the destructor to put back.
    ScopedCLocale() : m_previous(CLocale() ? ::uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~ScopedCLocale()
    {
        if (m_previous)
            ::uselocale(m_previous);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_previous;
};

std::string NarrowFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tries a stack buffer first and goes to the heap just for longer results. The argument list is
// started a second time because the first vsnprintf used it up. A formatting error gives an empty
// string.
std::string NarrowFormat(const char* format, ...)
{
    char small[128];
    va_list args;
    va_start(args, format);
    int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (needed < 0)
        return {};
    if (static_cast<size_t>(needed) < sizeof small)
        return std::string(small, static_cast<size_t>(needed));
    // vsnprintf writes a terminator as well, hence the extra character, which the resize below
    // removes. A field of 200 characters gets 201 here and ends as 200.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

std::u16string Widen(std::string_view ascii)
{
    // Right for ASCII only, as each char becomes one unit without any decoding. Number output
    // meets this: digits, signs, letters, spaces and, in the C locale, a point.
    return std::u16string(ascii.begin(), ascii.end());
}

// Length of the longest prefix of s[0, n) that does not end inside a UTF-8 sequence.
size_t WholeUtf8Prefix(const char* s, size_t n)
{
    // Steps back over continuation bytes to the byte that starts the last character and checks
    // whether all its bytes are there. For 61 E2 82 the start E2 needs three bytes and has two, so
    // the result is 1; with AC added it is 4.
    for (size_t back = 0; back < 4 && back < n; ++back) {
        const auto c = static_cast<unsigned char>(s[n - 1 - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const size_t need = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        return back + 1 < need ? n - 1 - back : n;
    }
    return n;
}

// Holds the output and the argument position for one pass over one format. It works on its own
// copy of the list, which the destructor must end, and copying the object is ruled out for that
// reason.
class Formatter {
public:
    Formatter(std::u16string& out, va_list args) : m_out(out) { va_copy(m_args, args); }
    ~Formatter() { va_end(m_args); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    bool Run(const char16_t* format);

private:
    bool ParseConversion(const char16_t*& p, Conversion& conversion);
    bool ReadNumber(const char16_t*& p, int& value);
    bool Emit(const Conversion& conversion);
    bool EmitInteger(const Conversion& conversion);
    bool EmitFloat(const Conversion& conversion);
    bool EmitCharacter(const Conversion& conversion);
    bool EmitString(const Conversion& conversion);
    void EmitPointer(const Conversion& conversion);
    void Pad(std::u16string_view body, const Conversion& conversion);
    std::string NumericConversion(const Conversion& conversion, const char* length) const;

    std::u16string& m_out;
    va_list m_args;
};

bool Formatter::Run(const char16_t* format)
{
    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            const char16_t* start = p;
            while (*p && *p != u'%')
                ++p;
            m_out.append(start, static_cast<size_t>(p - start));
            continue;
        }
        ++p;
        // Only a directly doubled "%%" is a percent sign. "%5%" goes on to Emit, which refuses it,
        // and a lone '%' at the end fails in ParseConversion.
        if (*p == u'%') {
            m_out.push_back(u'%');
            ++p;
            continue;
        }
        Conversion conversion;
        if (!ParseConversion(p, conversion) || !Emit(conversion))
            return false;
    }
    return true;
}

bool Formatter::ReadNumber(const char16_t*& p, int& value)
{
    // With no digit at all the value is 0 and the call succeeds, which gives "%d" no width and
    // "%.f" the precision 0. The check in each round keeps n far below the limit of long long.
    long long n = 0;
    while (*p >= u'0' && *p <= u'9') {
        n = n * 10 + (*p - u'0');
        if (n > INT_MAX)
            return false;
        ++p;
    }
    value = static_cast<int>(n);
    return true;
}

bool Formatter::ParseConversion(const char16_t*& p, Conversion& conversion)
{
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" has the zero
    // flag and the width 8.
    for (;; ++p) {
        if (*p == u'-')
            conversion.left = true;
        else if (*p == u'+')
            conversion.plus = true;
        else if (*p == u' ')
            conversion.space = true;
        else if (*p == u'#')
            conversion.alt = true;
        else if (*p == u'0')
            conversion.zero = true;
        else
            break;
    }

    // A '*' width is read before a '*' precision, and both before the value itself; this is the
    // order in which C callers pass them.
    if (*p == u'*') {
        ++p;
        int width = va_arg(m_args, int);
        if (width < 0) {
            // INT_MIN has no positive counterpart in an int, so it cannot be negated below.
            if (width == INT_MIN)
                return false;
            conversion.left = true;
            width = -width;
        }
        conversion.width = width;
    } else if (!ReadNumber(p, conversion.width)) {
        return false;
    }
    // In "%1$s" the 1 has been read as a width by now, and the '$' shows what it really was.
    if (*p == u'$')
        return false; // positional arguments
    if (conversion.width > kMaxField)
        return false;

    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            ++p;
            const int precision = va_arg(m_args, int);
            // A negative '*' precision counts as not given, as in C.
            conversion.precision = precision < 0 ? -1 : precision;
        } else if (!ReadNumber(p, conversion.precision)) {
            return false;
        }
    }

    // Longer prefixes are tried first; otherwise "hh" would pass as 'h' and "I64" as a bare 'I'
    // followed by a width.
    const std::u16string_view rest(p);
    if (rest.starts_with(u"hh")) {
        conversion.size = Size::Char;
        p += 2;
    } else if (rest.starts_with(u"ll")) {
        conversion.size = Size::LongLong;
        p += 2;
    } else if (rest.starts_with(u"I64")) {
        conversion.size = Size::LongLong;
        p += 3;
    } else if (rest.starts_with(u"I32")) {
        conversion.size = Size::Int32;
        p += 3;
    } else {
        switch (*p) {
        case u'h': conversion.size = Size::Short; break;
        case u'l': conversion.size = Size::Long; break;
        case u'I':
        case u'z':
        case u't':
        case u'j': conversion.size = Size::Pointer; break;
        case u'L': conversion.size = Size::LongDouble; break;
        case u'w': conversion.size = Size::Wide; break;
        default: break;
        }
        // The prefixes in the switch are one unit long, so one step passes them; without a prefix
        // p already stands on the letter.
        if (conversion.size != Size::Default)
            ++p;
    }

    if (*p == 0)
        return false;
    conversion.conversion = *p++;
    return true;
}

bool Formatter::Emit(const Conversion& conversion)
{
    switch (conversion.conversion) {
    case u'd':
    case u'i':
    case u'u':
    case u'o':
    case u'x':
    case u'X': return EmitInteger(conversion);
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
    case u'a':
    case u'A': return EmitFloat(conversion);
    case u'c':
    case u'C': return EmitCharacter(conversion);
    case u's':
    case u'S': return EmitString(conversion);
    case u'p': EmitPointer(conversion); return true;
    default: return false; // includes %n: nothing is ever written through an argument
    }
}

// Writes the parsed conversion back as a narrow format, with the length the caller really passes:
// "%-8.3hd" becomes "%-8.3lld". The cast to char is exact, because Emit lets only ASCII letters
// through.
std::string Formatter::NumericConversion(const Conversion& conversion, const char* length) const
{
    std::string out = "%";
    if (conversion.left)
        out += '-';
    if (conversion.plus)
        out += '+';
    if (conversion.space)
        out += ' ';
    if (conversion.alt)
        out += '#';
    if (conversion.zero)
        out += '0';
    if (conversion.width > 0)
        out += std::to_string(conversion.width);
    if (conversion.precision >= 0)
        out += '.' + std::to_string(conversion.precision);
    out += length;
    out += static_cast<char>(conversion.conversion);
    return out;
}

bool Formatter::EmitInteger(const Conversion& conversion)
{
    if (conversion.precision > kMaxField)
        return false;
    // Every value is widened to 64 bits, so one format length serves all sizes. Signedness matters
    // on the way: -1 under "%x" is read as unsigned int and prints ffffffff, not sixteen digits.
    const bool isSigned = conversion.conversion == u'd' || conversion.conversion == u'i';
    std::string text;
    const std::string format = NumericConversion(conversion, "ll");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (isSigned) {
        long long value = 0;
        switch (conversion.size) {
        case Size::Default:
        case Size::Long:
        case Size::Int32: value = va_arg(m_args, int); break;
        // Small types arrive promoted to int, so the cast brings back the named size: 300 under
        // "%hhd" prints 44.
        case Size::Char: value = static_cast<signed char>(va_arg(m_args, int)); break;
        case Size::Short: value = static_cast<short>(va_arg(m_args, int)); break;
        case Size::LongLong: value = va_arg(m_args, long long); break;
        case Size::Pointer: value = va_arg(m_args, std::intptr_t); break;
        default: return false;
        }
        text = NarrowFormat(format.c_str(), value);
    } else {
        unsigned long long value = 0;
        switch (conversion.size) {
        case Size::Default:
        case Size::Long:
        case Size::Int32: value = va_arg(m_args, unsigned int); break;
        case Size::Char: value = static_cast<unsigned char>(va_arg(m_args, unsigned int)); break;
        case Size::Short: value = static_cast<unsigned short>(va_arg(m_args, unsigned int)); break;
        case Size::LongLong: value = va_arg(m_args, unsigned long long); break;
        case Size::Pointer: value = va_arg(m_args, std::uintptr_t); break;
        default: return false;
        }
        text = NarrowFormat(format.c_str(), value);
    }
#pragma GCC diagnostic pop
    m_out += Widen(text);
    return true;
}

bool Formatter::EmitFloat(const Conversion& conversion)
{
    if (conversion.size != Size::Default && conversion.size != Size::Long && conversion.size != Size::LongDouble)
        return false;
    if (conversion.precision > kMaxField)
        return false;
    // A float argument arrives as a double through promotion, so one read serves each accepted
    // size.
    const double value = va_arg(m_args, double);
    const std::string format = NumericConversion(conversion, "");
    // Must stay alive across the call below: under a locale with a decimal comma, 1.5 would print
    // as 1,5.
    ScopedCLocale cLocale;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    m_out += Widen(NarrowFormat(format.c_str(), value));
#pragma GCC diagnostic pop
    return true;
}

void Formatter::Pad(std::u16string_view body, const Conversion& conversion)
{
    // Width counts UTF-16 units, so a character outside the BMP fills two places. Text longer than
    // the width is never cut.
    const size_t width = static_cast<size_t>(conversion.width);
    if (body.size() >= width) {
        m_out += body;
        return;
    }
    const size_t fill = width - body.size();
    if (conversion.left) {
        m_out += body;
        m_out.append(fill, u' ');
    } else {
        // The zero flag also fills in front of strings and characters; with the left flag it has
        // no effect.
        m_out.append(fill, conversion.zero ? u'0' : u' ');
        m_out += body;
    }
}

bool Formatter::EmitCharacter(const Conversion& conversion)
{
    // The letter gives the default, and an h, l or w prefix overrides it for either letter.
    bool wide = conversion.conversion == u'c';
    switch (conversion.size) {
    case Size::Default: break;
    case Size::Short: wide = false; break;
    case Size::Long:
    case Size::Wide: wide = true; break;
    default: return false;
    }
    const int value = va_arg(m_args, int);
    char16_t units[2];
    size_t count = 1;
    if (!wide) {
        const auto byte = static_cast<unsigned char>(value);
        units[0] = byte < 0x80 ? byte : u'\uFFFD'; // a lone byte above 0x7F is no UTF-8 character
    } else if (value > 0xFFFF && value <= 0x10FFFF) {
        // Splits a code point into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        units[0] = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<char16_t>(value);
    }
    // The explicit count lets a character of value 0 through as a real unit.
    Pad(std::u16string_view(units, count), conversion);
    return true;
}

bool Formatter::EmitString(const Conversion& conversion)
{
    bool wide = conversion.conversion == u's';
    switch (conversion.size) {
    case Size::Default: break;
    case Size::Short: wide = false; break;
    case Size::Long:
    case Size::Wide: wide = true; break;
    default: return false;
    }
    // Meaningful only when bounded is true; a precision of -1 turns into a huge number here.
    const auto limit = static_cast<size_t>(conversion.precision);
    const bool bounded = conversion.precision >= 0;
    if (wide) {
        const char16_t* text = va_arg(m_args, const char16_t*);
        if (!text)
            text = u"(null)";
        size_t n = 0;
        // With a precision the text need not be terminated: never read past it.
        while ((!bounded || n < limit) && text[n])
            ++n;
        // Looked at only when the precision ended the count; a lone lead surrogate inside the text
        // is passed on.
        if (bounded && n == limit && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
            --n; // do not leave half of a surrogate pair
        Pad(std::u16string_view(text, n), conversion);
    } else {
        const char* text = va_arg(m_args, const char*);
        if (!text)
            text = "(null)";
        // For narrow text the precision counts bytes, while Pad counts units after the conversion.
        // strnlen does not look beyond the limit, so bounded text needs no terminator.
        size_t n = bounded ? ::strnlen(text, limit) : std::strlen(text);
        if (bounded && n == limit)
            n = WholeUtf8Prefix(text, n);
        Pad(Utf8ToUtf16(std::string_view(text, n)), conversion);
    }
    return true;
}

void Formatter::EmitPointer(const Conversion& conversion)
{
    const void* value = va_arg(m_args, const void*);
    const std::string digits =
        NarrowFormat("%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(value)));
    // The digits already have their leading zeros, so extra width is filled with spaces whatever
    // the flag says.
    Conversion padding = conversion;
    padding.zero = false;
    Pad(Widen(digits), padding);
}

} // namespace

bool AppendFormatV(std::u16string& out, const char16_t* format, va_list args)
{
    if (!format)
        return false;
    // Formatting into a separate string keeps out unchanged on failure and lets an argument point
    // into out itself, as out changes only after all arguments are read.
    std::u16string text;
    Formatter formatter(text, args);
    if (!formatter.Run(format))
        return false;
    out += text;
    return true;
}

bool FormatV(std::u16string& out, const char16_t* format, va_list args)
{
    if (!format)
        return false;
    std::u16string text;
    Formatter formatter(text, args);
    if (!formatter.Run(format))
        return false;
    out = std::move(text);
    return true;
}

} // namespace orquil::text
