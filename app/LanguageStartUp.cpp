/*
 * Picks and loads the language bundle that belongs to an executable. The registry supplies a
 * language number as text, the number and the executable's name form the bundle's path, and Qt's
 * default locale follows once the bundle is loaded. A missing key or value falls back to the
 * default number, while an unusable value gives no path and makes loading fail.
 */
#include "app/LanguageStartUp.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <QLocale>

#include <unicode/uloc.h>

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace orquil::app {
namespace {

constexpr char16_t kDefaultLangId[] = u"1033";
constexpr char16_t kLangIdKey[] = u"SOFTWARE\\ZEL Systems\\ResourceLangID";

std::optional<LANGID> ParseLangId(std::u16string_view text)
{
    // Five digits at most keep the sum far below the 32-bit limit; 65536 gets through here and is
    // refused by the range check after the loop.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    for (char16_t c : text)
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
    if (value == 0 || value > 0xFFFF)
        return std::nullopt;
    return static_cast<LANGID>(value);
}

void SetDefaultLocale(LANGID language)
{
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(language, name, sizeof name, &status);
    // When ICU knows no name for the number, Qt keeps the default locale it had.
    if (U_SUCCESS(status) && name[0])
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
}

} // namespace

std::u16string ReadResourceLangID(const fs::path& executable)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLangIdKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kDefaultLangId;
    const std::u16string valueName = text::Utf8ToUtf16(executable.string());
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer, this query reports only the type and the size in bytes.
    const LONG found = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
    std::u16string langId;
    if (found == ERROR_FILE_NOT_FOUND) {
        langId = kDefaultLangId;
    } else if (found == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && size <= 64) {
        // Anything else set there is not a language number: left empty, so start-up ends.
        std::vector<BYTE> data(size);
        if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            // Two bytes make one character: "1033" stored with its terminator is 10 bytes, so five
            // characters, cut back to four at the null.
            std::u16string value(size / 2, u'\0');
            std::copy_n(data.data(), value.size() * 2, reinterpret_cast<BYTE*>(value.data()));
            langId = value.substr(0, value.find(u'\0'));
        }
    }
    RegCloseKey(key);
    return langId;
}

std::optional<fs::path> LanguageBundlePath(const fs::path& executable, std::u16string_view langId)
{
    if (!ParseLangId(langId) || !executable.is_absolute() || !executable.has_filename())
        return std::nullopt;
    // For /opt/app/viewer and "1033" this gives /opt/app/lang/1033/viewer.rcc. The text is used as
    // written, so leading zeros would name another folder.
    return executable.parent_path() / "lang" / text::Utf16ToUtf8(langId) / (executable.filename().string() + ".rcc");
}

bool LoadLanguageLibrary(const fs::path& executable)
{
    const std::u16string langId = ReadResourceLangID(executable);
    const std::optional<fs::path> bundle = LanguageBundlePath(executable, langId);
    if (!bundle || !lang::LoadBundle(*bundle))
        return false;
    // The dereference relies on a bundle path existing only for text that ParseLangId accepts.
    SetDefaultLocale(*ParseLangId(langId));
    return true;
}

fs::path ExecutablePath()
{
    std::error_code error;
    // On failure the path is empty, which LanguageBundlePath refuses as not absolute.
    return fs::read_symlink("/proc/self/exe", error);
}

} // namespace orquil::app
