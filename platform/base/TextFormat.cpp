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

enum class Size { Default, Char, Short, Long, LongLong, Pointer, Int32, LongDouble, Wide };

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    Size size = Size::Default;
    char16_t conversion = 0;
};

locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Floating conversions honour LC_NUMERIC; stored and exchanged text must not.
class ScopedCLocale {
public:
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
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

std::u16string Widen(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Length of the longest prefix of s[0, n) that does not end inside a UTF-8 sequence.
size_t WholeUtf8Prefix(const char* s, size_t n)
{
    for (size_t back = 0; back < 4 && back < n; ++back) {
        const auto c = static_cast<unsigned char>(s[n - 1 - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const size_t need = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        return back + 1 < need ? n - 1 - back : n;
    }
    return n;
}

class Formatter {
public:
    Formatter(std::u16string& out, va_list args) : m_out(out) { va_copy(m_args, args); }
    ~Formatter() { va_end(m_args); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    bool Run(const char16_t* format);

private:
    bool ParseSpec(const char16_t*& p, Spec& spec);
    bool ReadNumber(const char16_t*& p, int& value);
    bool Emit(const Spec& spec);
    bool EmitInteger(const Spec& spec);
    bool EmitFloat(const Spec& spec);
    bool EmitCharacter(const Spec& spec);
    bool EmitString(const Spec& spec);
    void EmitPointer(const Spec& spec);
    void Pad(std::u16string_view body, const Spec& spec);
    std::string NumericSpec(const Spec& spec, const char* length) const;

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
        if (*p == u'%') {
            m_out.push_back(u'%');
            ++p;
            continue;
        }
        Spec spec;
        if (!ParseSpec(p, spec) || !Emit(spec))
            return false;
    }
    return true;
}

bool Formatter::ReadNumber(const char16_t*& p, int& value)
{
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

bool Formatter::ParseSpec(const char16_t*& p, Spec& spec)
{
    for (;; ++p) {
        if (*p == u'-')
            spec.left = true;
        else if (*p == u'+')
            spec.plus = true;
        else if (*p == u' ')
            spec.space = true;
        else if (*p == u'#')
            spec.alt = true;
        else if (*p == u'0')
            spec.zero = true;
        else
            break;
    }

    if (*p == u'*') {
        ++p;
        int width = va_arg(m_args, int);
        if (width < 0) {
            if (width == INT_MIN)
                return false;
            spec.left = true;
            width = -width;
        }
        spec.width = width;
    } else if (!ReadNumber(p, spec.width)) {
        return false;
    }
    if (*p == u'$')
        return false; // positional arguments
    if (spec.width > kMaxField)
        return false;

    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            ++p;
            const int precision = va_arg(m_args, int);
            spec.precision = precision < 0 ? -1 : precision;
        } else if (!ReadNumber(p, spec.precision)) {
            return false;
        }
    }

    const std::u16string_view rest(p);
    if (rest.starts_with(u"hh")) {
        spec.size = Size::Char;
        p += 2;
    } else if (rest.starts_with(u"ll")) {
        spec.size = Size::LongLong;
        p += 2;
    } else if (rest.starts_with(u"I64")) {
        spec.size = Size::LongLong;
        p += 3;
    } else if (rest.starts_with(u"I32")) {
        spec.size = Size::Int32;
        p += 3;
    } else {
        switch (*p) {
        case u'h': spec.size = Size::Short; break;
        case u'l': spec.size = Size::Long; break;
        case u'I':
        case u'z':
        case u't':
        case u'j': spec.size = Size::Pointer; break;
        case u'L': spec.size = Size::LongDouble; break;
        case u'w': spec.size = Size::Wide; break;
        default: break;
        }
        if (spec.size != Size::Default)
            ++p;
    }

    if (*p == 0)
        return false;
    spec.conversion = *p++;
    return true;
}

bool Formatter::Emit(const Spec& spec)
{
    switch (spec.conversion) {
    case u'd':
    case u'i':
    case u'u':
    case u'o':
    case u'x':
    case u'X': return EmitInteger(spec);
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
    case u'a':
    case u'A': return EmitFloat(spec);
    case u'c':
    case u'C': return EmitCharacter(spec);
    case u's':
    case u'S': return EmitString(spec);
    case u'p': EmitPointer(spec); return true;
    default: return false; // includes %n: nothing is ever written through an argument
    }
}

std::string Formatter::NumericSpec(const Spec& spec, const char* length) const
{
    std::string out = "%";
    if (spec.left)
        out += '-';
    if (spec.plus)
        out += '+';
    if (spec.space)
        out += ' ';
    if (spec.alt)
        out += '#';
    if (spec.zero)
        out += '0';
    if (spec.width > 0)
        out += std::to_string(spec.width);
    if (spec.precision >= 0)
        out += '.' + std::to_string(spec.precision);
    out += length;
    out += static_cast<char>(spec.conversion);
    return out;
}

bool Formatter::EmitInteger(const Spec& spec)
{
    if (spec.precision > kMaxField)
        return false;
    const bool isSigned = spec.conversion == u'd' || spec.conversion == u'i';
    std::string text;
    const std::string format = NumericSpec(spec, "ll");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (isSigned) {
        long long value = 0;
        switch (spec.size) {
        case Size::Default:
        case Size::Long:
        case Size::Int32: value = va_arg(m_args, int); break;
        case Size::Char: value = static_cast<signed char>(va_arg(m_args, int)); break;
        case Size::Short: value = static_cast<short>(va_arg(m_args, int)); break;
        case Size::LongLong: value = va_arg(m_args, long long); break;
        case Size::Pointer: value = va_arg(m_args, std::intptr_t); break;
        default: return false;
        }
        text = NarrowFormat(format.c_str(), value);
    } else {
        unsigned long long value = 0;
        switch (spec.size) {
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

bool Formatter::EmitFloat(const Spec& spec)
{
    if (spec.size != Size::Default && spec.size != Size::Long && spec.size != Size::LongDouble)
        return false;
    if (spec.precision > kMaxField)
        return false;
    const double value = va_arg(m_args, double);
    const std::string format = NumericSpec(spec, "");
    ScopedCLocale cLocale;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    m_out += Widen(NarrowFormat(format.c_str(), value));
#pragma GCC diagnostic pop
    return true;
}

void Formatter::Pad(std::u16string_view body, const Spec& spec)
{
    const size_t width = static_cast<size_t>(spec.width);
    if (body.size() >= width) {
        m_out += body;
        return;
    }
    const size_t fill = width - body.size();
    if (spec.left) {
        m_out += body;
        m_out.append(fill, u' ');
    } else {
        m_out.append(fill, spec.zero ? u'0' : u' ');
        m_out += body;
    }
}

bool Formatter::EmitCharacter(const Spec& spec)
{
    bool wide = spec.conversion == u'c';
    switch (spec.size) {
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
        units[0] = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<char16_t>(value);
    }
    Pad(std::u16string_view(units, count), spec);
    return true;
}

bool Formatter::EmitString(const Spec& spec)
{
    bool wide = spec.conversion == u's';
    switch (spec.size) {
    case Size::Default: break;
    case Size::Short: wide = false; break;
    case Size::Long:
    case Size::Wide: wide = true; break;
    default: return false;
    }
    const auto limit = static_cast<size_t>(spec.precision);
    const bool bounded = spec.precision >= 0;
    if (wide) {
        const char16_t* text = va_arg(m_args, const char16_t*);
        if (!text)
            text = u"(null)";
        size_t n = 0;
        // With a precision the text need not be terminated: never read past it.
        while ((!bounded || n < limit) && text[n])
            ++n;
        if (bounded && n == limit && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
            --n; // do not leave half of a surrogate pair
        Pad(std::u16string_view(text, n), spec);
    } else {
        const char* text = va_arg(m_args, const char*);
        if (!text)
            text = "(null)";
        size_t n = bounded ? ::strnlen(text, limit) : std::strlen(text);
        if (bounded && n == limit)
            n = WholeUtf8Prefix(text, n);
        Pad(Utf8ToUtf16(std::string_view(text, n)), spec);
    }
    return true;
}

void Formatter::EmitPointer(const Spec& spec)
{
    const void* value = va_arg(m_args, const void*);
    const std::string digits =
        NarrowFormat("%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(value)));
    Spec padding = spec;
    padding.zero = false;
    Pad(Widen(digits), padding);
}

} // namespace

bool AppendFormatV(std::u16string& out, const char16_t* format, va_list args)
{
    if (!format)
        return false;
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
