#pragma once
// The output-folder checks of the builds that write files: the folder must exist, a file must be
// creatable in it and its disk must hold each file about to be written. A failed check throws
// CPathAnalyzerException with a code; the build shows the message of the code (ShowPathError).

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace orquil::creators {

inline constexpr int kPathNoSpace = 1;
inline constexpr int kPathNotWritable = 2;
inline constexpr int kPathNotFolder = 3;

inline constexpr UINT IDS_PATH_NO_SPACE = 10395;
inline constexpr UINT IDS_PATH_NOT_WRITABLE = 10396;
inline constexpr UINT IDS_PATH_NOT_FOLDER = 10390;
inline constexpr UINT IDS_PDF_BUILD_FAILED = 10389;

class CPathAnalyzerException : public std::exception {
public:
    explicit CPathAnalyzerException(int code) : m_code(code) {}
    int GetCode() const { return m_code; }

private:
    int m_code;
};

/// Bytes free for the caller on the disk of a folder; none when the system cannot tell.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& folder)>;

class CPathAnalyzer {
public:
    /// Analyses the folder of outputPath at once (may throw codes 3 and 2).
    explicit CPathAnalyzer(const std::u16string& outputPath, FreeSpaceProbe probe = {});

    /// Whether a file could be created in the folder of the path.
    bool Analyze(const std::u16string& outputPath);
    bool IsFolder();
    /// Throws code 1 when the disk has fewer free bytes than required; a disk that cannot report
    /// its free space is taken as having room, since the writes themselves still fail cleanly.
    bool HasFreeSpace(std::uint64_t required);

    const std::u16string& GetFolder() const { return m_folder; }
    bool IsWritable() const { return m_writable; }

private:
    std::u16string m_folder;
    bool m_writable = false;
    bool m_reportErrors = true;
    FreeSpaceProbe m_probe;
};

/// The parts of a path, taken on its text: names need not be UTF-8 (their bytes stand in the
/// text as escapes that the standard path class would not take).
std::u16string FolderOfPath(const std::u16string& path);
std::u16string FileNameOfPath(const std::u16string& path);
/// The extension with its dot; empty when the name has none.
std::u16string ExtensionOfPath(const std::u16string& path);
/// The path with its extension replaced (or added).
std::u16string ReplaceExtension(const std::u16string& path, const std::u16string& extension);
/// Whether a file or folder of that path is there.
bool PathExists(const std::u16string& path);

/// The text with a path separator appended unless it ends with one.
std::u16string WithTrailingSeparator(const std::u16string& text);
/// The message box of a path check's code (OK button, no icon).
void ShowPathError(int code, HWND owner = nullptr);
/// The string id shown for a code.
UINT PathErrorStringId(int code);

} // namespace orquil::creators
