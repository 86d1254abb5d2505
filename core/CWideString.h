#pragma once
// A small owned UTF-16 string for the thread-pool services, their byte buffers and the
// sequential file. Building operations return new strings; only Assign, AssignN, Append and
// Replace change the string itself.

#include "core/Tuple.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CWideString {
public:
    CWideString() = default;
    /// Null counts as empty.
    CWideString(const char16_t* text) { Assign(text); }
    CWideString(std::u16string_view text) : m_text(text) {}
    /// A one-character string; the character 0 gives an empty string.
    explicit CWideString(char16_t ch) { Assign(ch); }
    /// The first n characters of the text (no terminator needed); null gives an empty string.
    CWideString(const char16_t* text, std::size_t n) { AssignN(text, n); }
    /// The bytes taken as UTF-16 characters: byte count / 2 of them.
    explicit CWideString(std::span<const std::byte> bytes) { Assign(bytes); }
    explicit CWideString(const CByteBuffer& buffer) { Assign(buffer); }

    void Assign(const char16_t* text);
    void Assign(const CWideString& other);
    void Assign(char16_t ch);
    /// Narrow text in the program's 8-bit code page (UTF-8).
    void Assign(const char* narrow);
    void Assign(std::span<const std::byte> bytes);
    void Assign(const CByteBuffer& buffer)
    {
        Assign(std::span<const std::byte>(reinterpret_cast<const std::byte*>(buffer.GetData()), buffer.GetLength()));
    }
    void AssignN(const char16_t* text, std::size_t n);

    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_text.size()); }
    std::uint32_t GetByteLength() const { return GetLength() * 2; }
    const char16_t* GetText() const { return m_text.c_str(); }
    /// Address of the character at index; callers pass an index within the string.
    const char16_t* CharAt(std::uint32_t index) const { return m_text.c_str() + index; }
    std::u16string_view View() const { return m_text; }

    CWideString Concat(const CWideString& other) const;
    CWideString Concat(const char16_t* text) const { return Concat(CWideString(text)); }
    CWideString Concat(char16_t ch) const { return Concat(CWideString(ch)); }
    void Append(const CWideString& other);
    void Append(const char16_t* text) { Append(CWideString(text)); }
    void Append(char16_t ch) { Append(CWideString(ch)); }

    /// Copy with only the letters A to Z made lower case.
    CWideString ToLower() const;
    /// Copy without the leading and trailing runs of ch.
    CWideString TrimChar(char16_t ch) const;
    /// Copy without leading and trailing characters of the set.
    CWideString TrimChars(const CWideString& set) const;
    /// Cut at every ch, empty pieces dropped, the rest joined by one ch each.
    CWideString CollapseSeparators(char16_t ch) const;
    /// Replaces every occurrence left to right without overlap; answers the count (0 for an empty find).
    int Replace(const CWideString& find, const CWideString& replacement);
    /// Converts length + 1 characters into the buffer (UTF-8); false when it does not fit.
    bool ToNarrow(char* buffer, std::size_t size) const;

    bool Equals(const CWideString& other) const { return m_text == other.m_text; }
    bool EqualsNoCase(const CWideString& other) const;
    bool Contains(const CWideString& other) const { return m_text.find(other.m_text) != std::u16string::npos; }
    /// Position of the first occurrence; an occurrence at 0 answers -1 and none answers 0.
    int Find(const CWideString& other) const;

    friend bool operator==(const CWideString& a, const CWideString& b) { return a.m_text == b.m_text; }
    friend bool operator<(const CWideString& a, const CWideString& b) { return a.m_text < b.m_text; }
    friend bool operator>(const CWideString& a, const CWideString& b) { return b < a; }

private:
    std::u16string m_text;
};

CWideString ConcatToString(const char16_t* text, const CWideString& string);
CWideString ConcatToString(char16_t ch, const CWideString& string);
/// The first contains the second once both went through CWideString::ToLower.
bool ContainsNoCase(const CWideString& string, const CWideString& part);
