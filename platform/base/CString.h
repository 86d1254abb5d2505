#pragma once
// The program's string: UTF-16 text (char16_t) over std::u16string, with the
// members that the class-library style code calls. A thin value class.
//
// Positions and counts are ints as the callers hold them. Out-of-range positions
// are clamped (Left, Mid, Insert, Delete, ...) or answered with "not found" / 0,
// never undefined behaviour.

#include "platform/base/WinTypes.h"

#include <compare>
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

class CString {
public:
    CString() = default;
    /// A null text gives an empty string.
    CString(const char16_t* text);
    /// The first length characters of text (no terminator needed); null or length <= 0 gives an empty string.
    CString(const char16_t* text, int length);
    CString(std::u16string_view text) : m_text(text) {}
    CString(const std::u16string& text) : m_text(text) {}
    CString(std::u16string&& text) noexcept : m_text(std::move(text)) {}
    explicit CString(char16_t ch, int repeat = 1);
    /// UTF-8 text (the program's 8-bit code page); null gives an empty string.
    CString(const char* utf8);

    static CString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;

    CString& operator=(char16_t ch);

    // Access
    int GetLength() const noexcept { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const noexcept { return m_text.empty(); }
    void Empty() noexcept { m_text.clear(); }
    /// The character at index, or 0 when index is outside the string.
    char16_t GetAt(int index) const noexcept;
    /// Sets the character at index; does nothing when index is outside the string.
    void SetAt(int index, char16_t ch) noexcept;
    char16_t operator[](int index) const noexcept { return GetAt(index); }
    operator LPCWSTR() const noexcept { return m_text.c_str(); }
    LPCWSTR GetString() const noexcept { return m_text.c_str(); }
    const std::u16string& Str() const noexcept { return m_text; }
    std::u16string_view View() const noexcept { return m_text; }

    // Direct buffer access. GetBuffer(n) gives room for at least n characters plus
    // a terminator, keeping the text; ReleaseBuffer(-1) takes the length up to the
    // first terminator written, ReleaseBuffer(n) sets it to n (clamped to the room).
    char16_t* GetBuffer();
    char16_t* GetBuffer(int minLength);
    char16_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength);
    void Truncate(int newLength);

    // Building
    CString& operator+=(const CString& other);
    CString& operator+=(const char16_t* text);
    CString& operator+=(char16_t ch);
    void Append(const CString& other) { m_text += other.m_text; }
    void Append(const char16_t* text);
    void Append(const char16_t* text, int length);
    void AppendChar(char16_t ch) { m_text.push_back(ch); }
    /// Inserts at index (clamped to the string); returns the new length.
    int Insert(int index, char16_t ch);
    int Insert(int index, const char16_t* text);
    /// Deletes count characters from index (both clamped); returns the new length.
    int Delete(int index, int count = 1);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char16_t* b);
    friend CString operator+(const char16_t* a, const CString& b);
    friend CString operator+(const CString& a, char16_t b);
    friend CString operator+(char16_t a, const CString& b);

    // Comparison: exact, by UTF-16 code unit; a null text counts as empty.
    friend bool operator==(const CString& a, const CString& b) noexcept { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char16_t* b) noexcept { return a.Compare(b) == 0; }
    friend bool operator==(const CString& a, char16_t b) noexcept { return a.m_text.size() == 1 && a.m_text[0] == b; }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) noexcept
    {
        return a.m_text <=> b.m_text;
    }
    friend std::strong_ordering operator<=>(const CString& a, const char16_t* b) noexcept { return a.Compare(b) <=> 0; }
    /// Exact comparison: -1, 0 or 1.
    int Compare(const char16_t* text) const noexcept;
    /// Case-insensitive comparison with Unicode case folding: -1, 0 or 1.
    int CompareNoCase(const char16_t* text) const;

    // Searching: positions, or -1 when not found (also for a start outside the string).
    int Find(char16_t ch, int start = 0) const noexcept;
    int Find(const char16_t* text, int start = 0) const noexcept;
    int ReverseFind(char16_t ch) const noexcept;
    int FindOneOf(const char16_t* set) const noexcept;

    // Extraction
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    /// The leading run of characters that are in set / not in set.
    CString SpanIncluding(const char16_t* set) const;
    CString SpanExcluding(const char16_t* set) const;
    /// The next token from start, skipping leading delimiters; start moves past the token's
    /// delimiter and becomes -1 (with an empty result) when no token is left.
    CString Tokenize(const char16_t* delimiters, int& start) const;

    // Changing in place
    CString& MakeUpper();
    CString& MakeLower();
    /// Reverses by character: a surrogate pair stays one character.
    CString& MakeReverse();
    /// Without arguments: Unicode white space.
    CString& Trim();
    CString& Trim(char16_t ch);
    CString& Trim(const char16_t* set);
    CString& TrimLeft();
    CString& TrimLeft(char16_t ch);
    CString& TrimLeft(const char16_t* set);
    CString& TrimRight();
    CString& TrimRight(char16_t ch);
    CString& TrimRight(const char16_t* set);
    /// Returns the number of replacements (0 when old equals new or old is empty).
    int Replace(char16_t oldChar, char16_t newChar);
    int Replace(const char16_t* oldText, const char16_t* newText);
    /// Removes every ch; returns the number removed.
    int Remove(char16_t ch);

    // Formatting (see platform/base/TextFormat.h for the conversions). A malformed
    // format returns false and leaves the string unchanged. A CString or std::u16string
    // argument is passed as its text (for %s), a std::string as its UTF-8 text (for %S);
    // any other class type is refused at compile time instead of reaching the '...'.
    template <typename... Args> bool Format(const char16_t* format, const Args&... args)
    {
        return FormatVariadic(format, FormatArgument(args)...);
    }
    template <typename... Args> bool AppendFormat(const char16_t* format, const Args&... args)
    {
        return AppendFormatVariadic(format, FormatArgument(args)...);
    }
    bool FormatV(const char16_t* format, va_list args);
    bool AppendFormatV(const char16_t* format, va_list args);

private:
    static LPCWSTR FormatArgument(const CString& s) noexcept { return s.GetString(); }
    static LPCWSTR FormatArgument(const std::u16string& s) noexcept { return s.c_str(); }
    static LPCSTR FormatArgument(const std::string& s) noexcept { return s.c_str(); }
    template <typename T>
    requires(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> || std::is_null_pointer_v<T>) static T
        FormatArgument(T value) noexcept
    {
        return value;
    }
    bool FormatVariadic(const char16_t* format, ...);
    bool AppendFormatVariadic(const char16_t* format, ...);

    std::u16string m_text;
};

template <> struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string>{}(s.Str()); }
};
