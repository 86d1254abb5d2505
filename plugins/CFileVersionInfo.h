#pragma once
// The version information of a file, read from its "Orquil" ELF notes without loading the file
// (see platform/qxm/FileVersionNote.h): the fixed file and product versions and the string values
// of the translation that suits the user best.

#include "platform/qxm/FileVersionNote.h"

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CFileVersionInfo {
public:
    enum Status : std::uint32_t {
        kOk = 0,
        kNoTranslation = 1,
        kNoModuleName = 2,
        kNoVersionResource = 3,
        kReadFailed = 4,
        kQueryFailed = 5,
    };

    explicit CFileVersionInfo(const std::u16string& path);
    /// The file of a loaded module (any address inside it).
    static CFileVersionInfo ForModule(const void* addressInModule);

    std::uint32_t GetStatus() const { return m_status; }
    /// 0 on success; 1 when an earlier failure stands; 5 without fixed information.
    int GetFileVersion(DWORD& major, DWORD& minor, DWORD& build, DWORD& revision);
    int GetFixedVersion(DWORD& major, DWORD& minor, DWORD& build, DWORD& revision);
    /// With no buffer (or an empty value): the value's length in characters with its terminator.
    /// Otherwise the bytes copied (at most bufferSize; a longer value is cut without terminator).
    int GetStringValue(char16_t* buffer, std::uint32_t bufferSize, const char16_t* name);
    int GetCompanyName(char16_t* buffer, std::uint32_t size) { return GetNamed(buffer, size, u"CompanyName"); }
    int GetProductName(char16_t* buffer, std::uint32_t size) { return GetNamed(buffer, size, u"ProductName"); }
    int GetProductVersion(char16_t* buffer, std::uint32_t size) { return GetNamed(buffer, size, u"ProductVersion"); }
    int GetFileDescription(char16_t* buffer, std::uint32_t size) { return GetNamed(buffer, size, u"FileDescription"); }

    /// The fixed information, when the file has it.
    const VS_FIXEDFILEINFO* GetFixedInfo();

    struct Translation {
        std::uint16_t language = 0;
        std::uint16_t codePage = 0;
        std::vector<std::pair<std::u16string, std::u16string>> strings;
    };

    /// The translation scores: 6 the user's language, 4 its primary language, 2 neutral, plus 1
    /// for the ANSI code page. The first highest wins.
    static std::size_t ChooseTranslation(const std::vector<Translation>& translations, std::uint16_t userLanguage,
                                         std::uint16_t ansiCodePage);

private:
    CFileVersionInfo() = default;
    void ReadFrom(const std::u16string& path);
    int GetNamed(char16_t* buffer, std::uint32_t size, const char16_t* name);

    std::uint32_t m_status = kOk;
    bool m_hasResource = false;
    bool m_hasFixed = false;
    VS_FIXEDFILEINFO m_fixed{};
    std::vector<Translation> m_translations;
    bool m_translationChosen = false;
    std::size_t m_translation = 0;
};

/// A program file's version as one number, major × 100 + minor × 10 + the third part (3.0.3 is
/// 303); 0 when the file carries no version.
int FileVersionCode(const std::u16string& path);

/// The user's default language id, and the code page that stands for the ANSI code page (UTF-8).
std::uint16_t GetUserDefaultLangID();
inline constexpr std::uint16_t kAnsiCodePage = 65001;

/// The operating system is never that old version.
inline bool IsWindows98()
{
    return false;
}
