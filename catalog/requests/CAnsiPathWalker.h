#pragma once
// One file path in the legacy 8-bit code page of old image-database catalogues: its last component,
// its full form, whether it lies under another path, and its segments one after another.
// Paths are converted with the legacy code page (Windows-1252 unless set otherwise); a path with
// bytes that are not valid in it is refused where it has to be converted.

#include <cstddef>
#include <string>

class CAnsiPathWalker {
public:
    /// Null gives an empty path. Paths of any length are kept whole (two long paths never collide).
    explicit CAnsiPathWalker(const char* path);
    /// The path and, when both are non-empty, the separator (unless the path ends with it) and sub-path.
    CAnsiPathWalker(const char* path, const char* subPath);

    /// The iconv name of the legacy code page; empty restores Windows-1252.
    static void SetLegacyCodePage(std::string name);
    static std::string GetLegacyCodePage();

    const std::string& GetPath() const { return m_path; }
    /// The text after the last separator, or the whole path.
    std::string GetLastComponent() const;
    /// The absolute, normalised form in the legacy code page; its length, 0 when the path cannot be
    /// converted (invalid bytes).
    std::size_t GetFullPath(std::string& out) const;
    /// The path in UTF-8; false (out untouched) for bytes invalid in the legacy code page.
    bool ToUtf8(std::string& out) const;

    void SetSeparator(char separator) { m_separator = separator; }
    /// Set: a path beginning with the separator is not a network path when walking.
    void SetNoNetworkPrefix(bool on) { m_flags = on ? (m_flags | 1) : (m_flags & ~1); }

    /// True when the path begins with prefix (ignoring letter case) and continues with the separator or ends.
    bool IsUnder(const char* prefix) const;
    /// Begins a walk: an empty prefix at the start, otherwise after the prefix and its separator.
    /// 1 when a walk begins; 0 for a null prefix or one the path does not lie under.
    int StartAfter(const char* prefix);
    /// The next segment into out and 1; 0 when the walk is over.
    int NextSegment(std::string& out);

private:
    unsigned m_flags = 0;
    char m_separator = '\\';
    std::string m_path;
    std::size_t m_cursor = std::string::npos; // npos: no walk
};
