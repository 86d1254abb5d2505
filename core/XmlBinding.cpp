/*
 * Writes and reads UTF-16 XML text by hand: output buffers that format and escape values, a reader
 * of primitive values, a reader that pages a file, and the tree links of the elements. Reading
 * moves m_position forward, and the first failure goes into an error record, so the error flag
 * must be tested before a result is used. The file reader holds three consecutive pages and slides
 * them forward; positions before m_base are gone, and a value must fit the window. The span is a
 * shortcut to the page last read, and it must be cleared before that page is refilled.
 */
#include "core/XmlBinding.h"

#include "platform/base/Text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

std::u16string Ascii(const char* text)
{
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<unsigned char>(*text));
    return out;
}

} // namespace

// ---- Output ----

void xmlBBuffer::WriteUnits(std::u16string_view text)
{
    for (char16_t unit : text)
        WriteChar(unit);
}

void xmlBBuffer::WriteDouble(double value)
{
    // Always the C locale's point: the document must read the same on every system.
    char text[400];
    // Fixed notation with 20 decimals; the largest double has 309 digits before the point, so 400
    // characters are enough.
    const auto [end, error] = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 20);
    if (error != std::errc()) {
        WriteString(std::u16string_view(u"0.0"));
        return;
    }
    std::size_t length = static_cast<std::size_t>(end - text);
    const char* dot = static_cast<const char*>(std::memchr(text, '.', length));
    if (dot) {
        // Trailing zeros go, but one decimal stays: 2.5 is formatted as 2.50000000000000000000 and
        // leaves as 2.5, while 3 leaves as 3.0.
        const std::size_t keep = static_cast<std::size_t>(dot - text) + 2;
        while (length > keep && text[length - 1] == '0')
            --length;
    }
    for (std::size_t i = 0; i < length; ++i)
        WriteChar(static_cast<char16_t>(text[i]));
}

void xmlBBuffer::WriteEscaped(std::u16string_view text)
{
    // The units between escapes go out as one run.
    std::size_t from = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::u16string_view entity;
        switch (text[at]) {
        case u'"': entity = u"&quot;"; break;
        case u'&': entity = u"&amp;"; break;
        case u'\'': entity = u"&apos;"; break;
        case u'<': entity = u"&lt;"; break;
        case u'>': entity = u"&gt;"; break;
        default: continue;
        }
        // For a&b the unit at 1 sends out the run "a", then the entity, and from becomes 2; the
        // rest "b" follows after the loop. Two escapes in a row have no run between them.
        if (at > from)
            WriteUnits(text.substr(from, at - from));
        WriteUnits(entity);
        from = at + 1;
    }
    if (from < text.size())
        WriteUnits(text.substr(from));
}

bool xmlBBuffer::WriteAttribute(std::u16string_view name, std::u16string_view value)
{
    // Values are read verbatim up to the closing quote, so the quote must not occur inside.
    const bool hasQuote = value.find(u'"') != std::u16string_view::npos;
    const bool hasApostrophe = value.find(u'\'') != std::u16string_view::npos;
    // With both kinds of quote in the value no delimiter is left, so nothing is written and the
    // caller gets false. ReadAttributeValue decodes no entities, so escaping the value here would
    // change it on reading back.
    if (hasQuote && hasApostrophe)
        return false;
    const char16_t quote = hasQuote ? u'\'' : u'"';
    WriteChar(u' ');
    WriteString(name);
    WriteChar(u'=');
    WriteChar(quote);
    WriteString(value);
    WriteChar(quote);
    return true;
}

void xmlBBuffer::WriteBoolean(bool value)
{
    WriteString(value ? std::u16string_view(u"TRUE") : std::u16string_view(u"FALSE"));
}

xmlBStringBuffer::~xmlBStringBuffer()
{
    m_data.reset();
    m_capacity = 0;
    m_length = 0;
}

void xmlBStringBuffer::Reserve(std::int64_t units)
{
    if (units <= m_capacity)
        return;
    std::int64_t capacity = m_capacity;
    while (capacity < units)
        capacity += kGrowth;
    // Lengths are kept in 32 bits. The callers add in 64 bits, so an oversized sum arrives here
    // intact and throws before the buffer is touched.
    if (capacity > INT32_MAX - 1)
        throw std::length_error("xmlBStringBuffer");
    auto data = std::make_unique<char16_t[]>(static_cast<std::size_t>(capacity) + 1);
    if (m_length > 0)
        std::memcpy(data.get(), m_data.get(), static_cast<std::size_t>(m_length) * sizeof(char16_t));
    data[static_cast<std::size_t>(m_length)] = 0;
    m_data = std::move(data);
    m_capacity = static_cast<std::int32_t>(capacity);
}

const char16_t* xmlBStringBuffer::WriteString(const char16_t* text)
{
    std::size_t length = 0;
    while (text && text[length])
        ++length;
    Reserve(static_cast<std::int64_t>(m_length) + static_cast<std::int64_t>(length));
    if (length > 0) {
        std::memcpy(m_data.get() + m_length, text, length * sizeof(char16_t));
        m_length += static_cast<std::int32_t>(length);
    }
    // The block is still null when only empty text has been written so far.
    if (m_data)
        m_data[static_cast<std::size_t>(m_length)] = 0;
    return GetData();
}

void xmlBStringBuffer::WriteChar(char16_t unit)
{
    Reserve(static_cast<std::int64_t>(m_length) + 1);
    m_data[static_cast<std::size_t>(m_length++)] = unit;
    m_data[static_cast<std::size_t>(m_length)] = 0;
}

void xmlBStringBuffer::WriteUnits(std::u16string_view text)
{
    if (text.empty())
        return;
    Reserve(static_cast<std::int64_t>(m_length) + static_cast<std::int64_t>(text.size()));
    std::memcpy(m_data.get() + m_length, text.data(), text.size() * sizeof(char16_t));
    m_length += static_cast<std::int32_t>(text.size());
    m_data[static_cast<std::size_t>(m_length)] = 0;
}

const char16_t* xmlBFileBuffer::WriteString(const char16_t* text)
{
    if (!m_stream || !text)
        return text;
    for (const char16_t* at = text; *at; ++at)
        WriteChar(*at);
    return text;
}

void xmlBFileBuffer::WriteChar(char16_t unit)
{
    if (!m_stream)
        return;
    // Low byte first, whatever the machine's own order: u'A' goes out as 0x41 0x00, the order in
    // which Fill reads units.
    const unsigned char bytes[2] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)};
    std::fwrite(bytes, 1, 2, m_stream);
}

// ---- The error record and the primitives ----

template <class T> void xmlBContext<T>::RecordError(std::u16string_view message)
{
    // The first error wins. Callers rely on this: ExpectString2 may record the end of the file and
    // then the missing string, and only the former is kept.
    if (m_errorFlag)
        return;
    const std::size_t length = std::min(message.size(), kMessageUnits - 1);
    std::memcpy(m_errorMessage, message.data(), length * sizeof(char16_t));
    m_errorMessage[length] = 0;
    m_errorPosition = m_position;
    m_errorFlag = 1;
}

template <class T> void xmlBContext<T>::ClearError()
{
    m_errorFlag = 0;
    m_errorPosition = -1;
    m_errorMessage[0] = 0;
}

template <class T> void xmlBContext<T>::Advance()
{
    // Standing just past the last unit already counts as the end and is recorded as an error.
    if (!HasData(m_position))
        RecordError(u"Unexpected end of file");
}

template <class T> bool xmlBContext<T>::AcceptChar(char16_t unit)
{
    if (Current() != unit)
        return false;
    Step();
    return true;
}

template <class T> bool xmlBContext<T>::ExpectChar(char16_t unit)
{
    if (AcceptChar(unit))
        return true;
    RecordError(EndsWithin(1) ? std::u16string(u"Unexpected end of file")
                              : u"Char expected: " + std::u16string(1, unit) + u"\n");
    return false;
}

template <class T> bool xmlBContext<T>::ExpectString2(char16_t a, char16_t b)
{
    if (Match2(a, b))
        return true;
    if (EndsWithin(2))
        RecordError(u"Unexpected end of file");
    RecordError(u"String expected: " + std::u16string{a, b} + u"\n");
    return false;
}

template <class T> bool xmlBContext<T>::ExpectString3(char16_t a, char16_t b, char16_t c)
{
    if (Match3(a, b, c))
        return true;
    if (EndsWithin(3))
        RecordError(u"Unexpected end of file");
    RecordError(u"String expected: " + std::u16string{a, b, c} + u"\n");
    return false;
}

template <class T> bool xmlBContext<T>::ExpectString(std::u16string_view text)
{
    if (Match(text))
        return true;
    if (EndsWithin(static_cast<std::int32_t>(text.size())))
        RecordError(u"Unexpected end of file");
    RecordError(u"String expected: " + std::u16string(text) + u"\n");
    return false;
}

template <class T> bool xmlBContext<T>::EndsWithin(std::int32_t units)
{
    // What was expected runs past the end of the data: the file was cut short.
    return units > 0 && !HasData(m_position + units - 1);
}

template <class T> bool xmlBContext<T>::MatchTag(std::u16string_view tag)
{
    // The name in the text must end where the tag ends: a tag "item" first matches the start of
    // "items", then the s behind it sends the position back to the start. A 0 from the end of the
    // data passes as an end of name, being below 32.
    const std::int32_t start = GetPosition();
    if (!Match(tag))
        return false;
    const char16_t after = Current();
    if (after <= 32 || after == u'/' || after == u'<' || after == u'>')
        return true;
    SetPosition(start);
    return false;
}

template <class T> bool xmlBContext<T>::IsNameChar()
{
    // ASCII letters and digits only; an underscore, hyphen or colon ends the name.
    const char16_t unit = Current();
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
}

template <class T> void xmlBContext<T>::SkipBlanks()
{
    // A byte order mark counts as a blank. So does the 0 that stands for the end of the data, so
    // there the error flag is what ends the loop.
    const auto isBlank = [](char16_t unit) { return unit <= 32 || unit == 0xFEFF; };
    for (;;) {
        if (m_errorFlag)
            return;
        const char16_t unit = InSpan(m_position) ? m_span[m_position - m_spanStart] : CharAt(m_position);
        if (isBlank(unit)) {
            // The blanks that follow on the held page need no step of their own.
            if (InSpan(m_position))
                while (m_position + 1 < m_spanEnd && isBlank(m_span[m_position + 1 - m_spanStart]))
                    ++m_position;
            // The loop above stops on the last blank, not behind it, so one step is still due.
            Step();
            continue;
        }
        if (unit != u'<')
            return;
        // Most tags are elements: only "<!" and "<?" open what is skipped.
        const char16_t next = InSpan(m_position + 1) ? m_span[m_position + 1 - m_spanStart] : CharAt(m_position + 1);
        if (next != u'!' && next != u'?')
            return;
        // Comments are tried before the general case, because angle brackets inside one would
        // upset the depth count below. Only one unit is passed after a failed match, so extra
        // hyphens before the closing mark do no harm.
        if (Match(u"<!--")) {
            SkipTo(u'-');
            while (!m_errorFlag && !Match3(u'-', u'-', u'>')) {
                Next();
                SkipTo(u'-');
            }
            Advance();
            continue;
        }
        if (Match2(u'<', u'?') || Match2(u'<', u'!')) {
            // Nested brackets of an internal subset count; quotes do not.
            int depth = 1;
            while (depth > 0 && !m_errorFlag) {
                // A document type with one declaration inside counts 1, then 2 at the inner
                // opening bracket, 1 at its closing one and 0 at the last, which ends the loop
                // just behind it.
                const char16_t at = Current();
                if (at == u'<')
                    ++depth;
                else if (at == u'>')
                    --depth;
                Step();
            }
            continue;
        }
        return;
    }
}

template <class T> char16_t xmlBContext<T>::ReadQuote()
{
    const char16_t unit = Current();
    if (unit == u'\'' || unit == u'"') {
        Step();
        return unit;
    }
    RecordError(u"Quote expected");
    return u' ';
}

template <class T> T xmlBContext<T>::ReadAttributeValue(std::int32_t maximum, char16_t quote)
{
    const std::int32_t start = GetPosition();
    // HasData is needed because reading past the end gives 0, which never equals a quote; the
    // cheaper span test comes first. The loop stops on the closing quote and leaves it to the
    // caller.
    while ((InSpan(m_position) || HasData(m_position)) && Current() != quote) {
        Step();
    }
    const std::int32_t length = GetPosition() - start;
    T value = Extract(start, length);
    // A maximum of 0 or less sets no limit. The overlong value is still returned, with the error
    // recorded.
    if (maximum > 0 && length > maximum) {
        const std::string text =
            "Maximum attribute length exceeded:  " + std::to_string(length) + " > " + std::to_string(maximum) + "\n";
        RecordError(Ascii(text.c_str()));
    }
    return value;
}

template <class T> std::int32_t xmlBContext<T>::ReadInt()
{
    if (m_errorFlag)
        return 0;
    const std::int32_t start = GetPosition();
    bool negative = false;
    if (Current() == u'-' || Current() == u'+') {
        negative = Current() == u'-';
        Step();
    }
    // Unsigned arithmetic wraps without undefined behaviour, so 4294967297 reads as 1. No digits
    // at all give 0.
    std::uint32_t value = 0;
    for (char16_t unit = Current(); unit >= u'0' && unit <= u'9'; unit = Current()) {
        value = value * 10u + static_cast<std::uint32_t>(unit - u'0');
        Next();
    }
    if (negative)
        value = 0u - value;
    if (!HasData(start))
        RecordError(u"Value too long");
    return static_cast<std::int32_t>(value);
}

template <class T> double xmlBContext<T>::ReadDouble()
{
    if (m_errorFlag)
        return 0;
    const std::int32_t start = GetPosition();
    bool negative = false;
    if (Current() == u'-' || Current() == u'+') {
        negative = Current() == u'-';
        Next();
    }
    double value = 0;
    for (char16_t unit = Current(); unit >= u'0' && unit <= u'9'; unit = Current()) {
        value = value * 10 + (unit - u'0');
        Next();
    }
    // A comma is read as a decimal point too. Each further digit weighs a tenth of the one before:
    // 2,25 gives 2 + 0.1 * 2 + 0.01 * 5 = 2.25.
    if (Current() == u'.' || Current() == u',') {
        Next();
        double weight = 0.1;
        for (char16_t unit = Current(); unit >= u'0' && unit <= u'9'; unit = Current()) {
            value += weight * (unit - u'0');
            weight /= 10;
            Next();
        }
    }
    if (Current() == u'e' || Current() == u'E') {
        Next();
        // Once the value is 0 or infinite further steps change nothing: a huge exponent ends early.
        std::int64_t exponent = ReadInt();
        // ReadInt has taken the exponent's sign as well: 1.5e3 multiplies by 10 three times,
        // 1.5e-3 divides three times.
        for (; exponent > 0 && std::isfinite(value) && value != 0; --exponent)
            value *= 10;
        for (; exponent < 0 && value != 0; ++exponent)
            value /= 10;
    }
    if (!HasData(start))
        RecordError(u"Value too long");
    return negative ? -value : value;
}

template <class T> bool xmlBContext<T>::ReadBoolean()
{
    // The first unit is consumed and chooses the spelling. Nothing checks what follows the word,
    // so the position is left right behind it.
    const char16_t first = Current();
    Next();
    switch (first) {
    case u'1': return true;
    case u'0': return false;
    // The answer is true even if the rest of the word does not match; the error flag tells the
    // difference.
    case u't': ExpectString3(u'r', u'u', u'e'); return true;
    case u'T':
        // TRUE and True are accepted, TRue and TrUE are not: the second letter fixes the case of
        // the rest.
        if (Current() == u'R') {
            Next();
            ExpectString2(u'U', u'E');
        } else if (Current() == u'r') {
            Next();
            ExpectString2(u'u', u'e');
        } else {
            RecordError(u"Other character expected (122)");
        }
        return true;
    case u'f': ExpectString(u"alse"); return false;
    case u'F':
        if (Current() == u'A') {
            Next();
            ExpectString3(u'L', u'S', u'E');
        } else if (Current() == u'a') {
            Next();
            ExpectString3(u'l', u's', u'e');
        } else {
            RecordError(u"Other character expected (134)");
        }
        return false;
    case u'y':
        // Each further letter is optional, so y, ye, ys and yes all mean true.
        if (Current() == u'e')
            Next();
        if (Current() == u's')
            Next();
        return true;
    case u'Y':
        if (Current() == u'E')
            Next();
        if (Current() == u'S')
            Next();
        return true;
    case u'n':
        if (Current() == u'o')
            Next();
        return false;
    case u'N':
        if (Current() == u'O')
            Next();
        return false;
    case u'o':
        if (Current() == u'n') {
            Next();
            return true;
        }
        if (Match2(u'f', u'f'))
            return false;
        RecordError(u"Other character expected (113)");
        return false;
    case u'O':
        if (Current() == u'N' || Current() == u'n') {
            Next();
            return true;
        }
        if (Match2(u'F', u'F') || Match2(u'f', u'f'))
            return false;
        RecordError(u"Other character expected (128)");
        return false;
    default:
        // Goes back onto the unit that fits nothing, so the recorded position points at it.
        Back(1);
        RecordError(u"Other character expected (137)");
        return false;
    }
}

template <class T> char16_t xmlBContext<T>::ReadEntity()
{
    // Expects the ampersand to be consumed already. An unknown name records an error and gives 0;
    // numeric references, which begin with #, end there too.
    const char16_t first = Current();
    Next();
    switch (first) {
    case u'a':
        if (Current() == u'm') {
            Next();
            return ExpectString2(u'p', u';') ? u'&' : 0;
        }
        if (Current() == u'p') {
            Next();
            return ExpectString3(u'o', u's', u';') ? u'\'' : 0;
        }
        RecordError(u"Other character expected (145)");
        return 0;
    case u'g': return ExpectString2(u't', u';') ? u'>' : 0;
    case u'l': return ExpectString2(u't', u';') ? u'<' : 0;
    case u'q': return ExpectString(u"uot;") ? u'"' : 0;
    case u'n': return ExpectString(u"bsp;") ? u' ' : 0;
    default:
        Back(1);
        RecordError(u"Other character expected (146)");
        return 0;
    }
}

template <class T> std::optional<T> xmlBContext<T>::ReadText()
{
    T text;
    // No text and an error both give no value; the error flag tells them apart.
    if (!ReadTextInto(text))
        return std::nullopt;
    return text;
}

template <class T> bool xmlBContext<T>::ReadTextInto(T& text)
{
    // Appends to text without clearing it first. Reading ends at a tag or at the 0 that stands for
    // the end of the data; entities are decoded and CDATA sections joined in as they come.
    const std::int32_t start = GetPosition();
    bool any = false;
    for (;;) {
        char16_t unit = Current();
        while (unit != u'<' && unit != 0) {
            if (unit != u'&' && InSpan(m_position)) {
                // A run of plain units of the page at once.
                const char16_t* from = m_span + (m_position - m_spanStart);
                const char16_t* const end = m_span + (m_spanEnd - m_spanStart);
                const char16_t* at = from;
                // The scan stops at a tag, an ampersand, a 0 or the end of the page, and the run
                // is appended whole. It takes at least one unit, as the current one was none of
                // these, so the outer loop moves on.
                while (at != end && *at != u'<' && *at != u'&' && *at != 0)
                    ++at;
                text.append(from, static_cast<std::size_t>(at - from));
                m_position += static_cast<std::int32_t>(at - from);
                any = true;
                if (m_errorFlag)
                    return false;
                unit = Current();
                continue;
            }
            Next();
            if (unit == u'&') {
                if (const char16_t entity = ReadEntity())
                    text.push_back(entity);
            } else {
                text.push_back(unit);
            }
            any = true;
            if (m_errorFlag)
                return false;
            unit = Current();
        }
        if (unit == u'<' && Match(u"<![CDATA[")) {
            const std::int32_t from = GetPosition();
            SkipTo(u']');
            while (!m_errorFlag && !Match3(u']', u']', u'>')) {
                Next();
                SkipTo(u']');
            }
            if (m_errorFlag)
                return false;
            // Match3 has already passed the closing mark, hence the 3. A section whose text ab
            // starts at 10 ends at 15, and 15 - 3 - 10 = 2 units are taken. An empty section adds
            // nothing but still counts as text.
            const std::int32_t length = GetPosition() - 3 - from;
            if (length > 0)
                text += Extract(from, length);
            any = true;
            continue;
        }
        break;
    }
    Advance();
    // The same bound as for attribute values, so no value of a document is unlimited.
    if (any && !HasData(start))
        RecordError(u"Value too long");
    return !m_errorFlag && any;
}

// ---- The paged file reader ----

template <class T> xmlBFileContext<T>::~xmlBFileContext()
{
    CloseStream();
}

template <class T> void xmlBFileContext<T>::CloseStream()
{
    // The reader owns the stream. Setting it to null lets this run again after Fill has closed it
    // at the end of the file.
    if (m_stream)
        std::fclose(m_stream);
    m_stream = nullptr;
}

template <class T> void xmlBFileContext<T>::Reset()
{
    this->m_position = 0;
    m_base = 0;
    this->ClearSpan();
    this->ClearError();
}

template <class T> void xmlBFileContext<T>::Fill(xmlBPage& page)
{
    // The page is about to change: nothing may still be read from it without a call.
    this->ClearSpan();
    page.count = 0;
    page.endOfFile = true;
    if (!m_stream) {
        std::memset(page.units, 0, sizeof page.units);
        return;
    }
    constexpr std::size_t kBytes = 2 * xmlBPage::kUnits;
    std::size_t read = 0;
    // The file is UTF-16 with the low byte first, so a little-endian machine reads straight into
    // the page; others put each unit together, 0x41 0x00 giving 0x0041.
    if constexpr (std::endian::native == std::endian::little) {
        read = std::fread(page.units, 1, kBytes, m_stream);
    } else {
        unsigned char bytes[kBytes];
        read = std::fread(bytes, 1, sizeof bytes, m_stream);
        for (std::size_t i = 0; i < read / 2; ++i)
            page.units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    const std::size_t units = read / 2;
    // A file that ends inside a unit is no UTF-16 document.
    if (read % 2 != 0)
        this->RecordError(u"Unexpected end of file");
    // Clears the unused rest and the extra unit behind the page, so no old text shows through.
    std::memset(page.units + units, 0, (xmlBPage::kUnits + 1 - units) * sizeof(char16_t));
    page.count = static_cast<std::int32_t>(units);
    if (std::ferror(m_stream)) {
        // A failing disk is no reason to end the program: the document is rejected.
        page.count = 0;
        this->RecordError(u"Unexpected error");
    } else {
        // A file that fills its last page exactly is not seen to end here; the next Fill then
        // reads nothing and leaves an empty last page.
        page.endOfFile = std::feof(m_stream) != 0 || read < kBytes;
    }
    if (page.endOfFile)
        CloseStream();
}

template <class T> bool xmlBFileContext<T>::OpenStream(std::FILE* stream)
{
    // Takes the new stream over and closes the one before. The three pages are filled in file
    // order; after a short file the rest come out empty, because Fill has closed the stream by
    // then.
    CloseStream();
    Reset();
    if (!stream)
        return false;
    m_stream = stream;
    for (auto& page : m_pages) {
        if (!page)
            page = std::make_unique<xmlBPage>();
        Fill(*page);
    }
    return true;
}

template <class T> bool xmlBFileContext<T>::Open(const std::u16string& path)
{
    CloseStream();
    Reset();
    std::FILE* stream = std::fopen(orquil::text::Utf16ToUtf8(path).c_str(), "rb");
    if (!stream)
        return false;
    const std::size_t length = std::min<std::size_t>(path.size(), 255);
    std::memcpy(m_path, path.data(), length * sizeof(char16_t));
    m_path[length] = 0;
    return OpenStream(stream);
}

template <class T> bool xmlBFileContext<T>::MoveWindow()
{
    if (!m_pages[2] || m_pages[2]->endOfFile || m_base > INT32_MAX - 4 * xmlBPage::kUnits)
        return false;
    this->ClearSpan();
    // The oldest page is refilled with the next stretch of the file and becomes the third, so the
    // window moves by kUnits without allocating. Text before the new m_base cannot be read again.
    std::unique_ptr<xmlBPage> reused = std::move(m_pages[0]);
    m_pages[0] = std::move(m_pages[1]);
    m_pages[1] = std::move(m_pages[2]);
    Fill(*reused);
    m_pages[2] = std::move(reused);
    m_base += xmlBPage::kUnits;
    return true;
}

template <class T> char16_t xmlBFileContext<T>::CharAt(std::int32_t position)
{
    if (!m_pages[0] || position < m_base)
        return 0;
    // Even a look ahead slides the window, so a position noted earlier may fall before m_base;
    // HasData then answers false for it and Extract records an error.
    while ((position - m_base) / xmlBPage::kUnits >= 3)
        if (!MoveWindow())
            return 0;
    const std::int32_t page = (position - m_base) / xmlBPage::kUnits;
    const std::int32_t offset = (position - m_base) % xmlBPage::kUnits;
    const xmlBPage& held = *m_pages[page];
    if (offset >= held.count)
        return 0;
    // The next units are most likely on this page too.
    this->SetSpan(held.units, m_base + page * xmlBPage::kUnits, held.count);
    return held.units[offset];
}

template <class T> bool xmlBFileContext<T>::HasData(std::int32_t position)
{
    if (!m_pages[0] || position < m_base)
        return false;
    const std::int32_t page = (position - m_base) / xmlBPage::kUnits;
    // Unlike CharAt this never slides the window, so a position beyond the three pages counts as
    // no data until Advance or CharAt has moved it.
    if (page >= 3)
        return false;
    return (position - m_base) % xmlBPage::kUnits < m_pages[page]->count;
}

template <class T> void xmlBFileContext<T>::Advance()
{
    // Slides first, because the check in the base class would take the first unit behind the
    // window for the end of the file.
    if (m_pages[0] && (this->m_position - m_base) / xmlBPage::kUnits >= 3)
        MoveWindow();
    xmlBContext<T>::Advance();
}

template <class T> void xmlBFileContext<T>::SkipTo(char16_t unit)
{
    // Stops on the unit without consuming it. When the data ends first, Advance records the error,
    // which is what stops the callers' loops.
    while (this->Current() != unit && (this->InSpan(this->m_position) || HasData(this->m_position)))
        this->Step();
    Advance();
}

template <class T> bool xmlBFileContext<T>::MatchAcrossPages(std::u16string_view text)
{
    const std::int32_t start = this->m_position;
    for (char16_t unit : text) {
        // A 0 never matches, as it also stands for the end of the data. A failure restores the
        // position, though not a window that has slid on.
        if (unit == 0 || this->UnitAt(this->m_position) != unit) {
            this->m_position = start;
            return false;
        }
        ++this->m_position;
    }
    return true;
}

template <class T> T xmlBFileContext<T>::Extract(std::int32_t start, std::int32_t length)
{
    T out;
    if (length <= 0)
        return out;
    // The start has left the window, so the text cannot be gathered any more. This limits a value
    // to what three pages hold.
    if (start < m_base) {
        this->RecordError(u"Value too long");
        return out;
    }
    // With both ends in the span the whole stretch lies on one page and can be copied at once;
    // otherwise it is collected unit by unit.
    if (this->InSpan(start) && this->InSpan(start + length - 1)) {
        out.assign(this->m_span + (start - this->m_spanStart), static_cast<std::size_t>(length));
        return out;
    }
    out.reserve(static_cast<std::size_t>(length));
    for (std::int32_t at = start; at < start + length; ++at)
        out.push_back(this->UnitAt(at));
    return out;
}

template <class T> void xmlBFileContext<T>::WriteRaw(std::u16string_view text)
{
    if (m_stream)
        xmlBFileBuffer(m_stream).WriteString(text);
}

// The member bodies are in this source file, so another string type needs its own instantiations
// here to link.
template class xmlBContext<std::u16string>;
template class xmlBFileContext<std::u16string>;

// ---- Elements ----

xmlBBase::~xmlBBase() = default;

void xmlBBase::Adopt(xmlBBase* child)
{
    // A child that already has a parent stays where it is; linking it again would break its old
    // sibling chain. New children go to the front, so adopting a and then b gives the order b, a.
    if (!child || child->m_parent)
        return;
    child->m_parent = this;
    child->m_nextSibling = m_firstChild;
    m_firstChild = child;
}

bool xmlBBase::WriteWithChain(const xmlBBase& element, xmlBBuffer& buffer)
{
    // Stops at the first element that fails; what the ones before it wrote remains in the buffer.
    for (const xmlBBase* at = &element; at; at = at->GetChain())
        if (!at->Write(buffer))
            return false;
    return true;
}
