/*
 * Rules and small calculations behind the batch wizard, kept as free functions without shared
 * state. They check output folders and names, work out sizes, percentages and thumbnail ratios,
 * and keep the last used profile's name in the registry, where the reader and the writer meet
 * through LastProfileKey.
 */
#include "batch/wizard/BatchWizardRules.h"

#include "core/ProgramKey.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace batchwizard {

namespace {

bool HasAnyOf(const std::u16string& text, std::u16string_view characters)
{
    return text.find_first_of(characters) != std::u16string::npos;
}

/// A file can be made in the folder: made with a unique name and removed at once.
bool CanWriteInto(const std::u16string& folder)
{
    std::string pattern = orquil::text::Utf16ToUtf8(folder);
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    // mkstemp replaces the six X's in place, so the buffer must be writable, and afterwards it
    // holds the real name that unlink needs.
    pattern += "zelXXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return false;
    close(descriptor);
    unlink(pattern.c_str());
    return true;
}

} // namespace

// The text checks come first, so the disk is touched only for an absolute path without forbidden
// characters.
FolderProblem CheckOutputFolder(const std::u16string& folder)
{
    if (folder.empty())
        return FolderProblem::Empty;
    if (HasAnyOf(folder, u"*?\"<>|"))
        return FolderProblem::InvalidCharacters;
    // A relative path would land wherever the program happens to run.
    if (folder.front() != u'/')
        return FolderProblem::InvalidFolder;
    if (!CanWriteInto(folder))
        return FolderProblem::CannotWrite;
    return FolderProblem::None;
}

// Separators and the colon are refused here, though CheckOutputFolder lets them through. An empty
// name passes.
bool IsValidSubFolderName(const std::u16string& name) { return !HasAnyOf(name, u"\\/:*?\"<>|"); }

// Digits of start + fileCount, plus one: start 1 with 20 files gives 21, log10 floors to 1, and
// the result is 3. The sum is widened first so that it cannot overflow, and log10 never sees zero
// or less.
int SequencePlaceholderLength(int start, int fileCount)
{
    const long long total = static_cast<long long>(start) + fileCount;
    if (total <= 0)
        return 2;
    return static_cast<int>(std::floor(std::log10(static_cast<double>(total)))) + 2;
}

bool ProfileNameExists(const std::vector<CString>& names, const CString& name)
{
    for (const CString& existing : names)
        if (existing.CompareNoCase(name.GetString()) == 0)
            return true;
    return false;
}

int HeaderThreshold(int dpiY)
{
    // MulDiv(650, dpi, 96), rounded half away from zero.
    const long long product = 650LL * dpiY;
    // Adding half the divisor rounds to nearest: 120 dpi gives 78000 / 96 = 812.5, returned as
    // 813.
    return static_cast<int>((product + 48) / 96);
}

int Percent(long long part, long long whole)
{
    if (whole <= 0)
        return 0;
    // Division truncates, so 2 of 3 gives 66, and 100 appears only once part reaches whole.
    const long long value = 100 * part / whole;
    return static_cast<int>(value < 0 ? 0 : (value > 100 ? 100 : value));
}

// Returns one area per path in the same order; a file that fails to read or throws counts as 0, so
// indexes still match.
std::vector<long long> ReadPixelAreas(const std::vector<std::u16string>& paths)
{
    std::vector<long long> areas;
    areas.reserve(paths.size());
    for (const std::u16string& path : paths) {
        long long area = 0;
        try {
            Image image(path.c_str(), 0);
            if (image.ReadAllPageInfo() == 0)
                area = static_cast<long long>(image.GetWidth(0)) * image.GetHeight(0);
        } catch (...) {
            area = 0;
        }
        areas.push_back(area > 0 ? area : 0);
    }
    return areas;
}

// The larger side's divisor is the whole-number ratio times 100: 4000 and 1500 give {100, 200}.
// The cap of 1000000 keeps that product within int, and a zero or negative value gives {100, 100}.
std::pair<int, int> ThumbnailDivisors(long long p, long long q)
{
    if (q < p && q > 0)
        return {100, static_cast<int>(std::min<long long>(p / q, 1000000)) * 100};
    if (p < q && p > 0)
        return {static_cast<int>(std::min<long long>(q / p, 1000000)) * 100, 100};
    return {100, 100};
}

std::u16string LastProfileKey() { return std::u16string(kProgramRegistryKey) + u"\\BatchProcessor"; }

CString ReadLastUsedProfile()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, LastProfileKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return CString();
    DWORD type = 0;
    DWORD size = 0;
    CString result;
    // The first query only asks for the size in bytes, which must be even to fill whole UTF-16
    // units and stay below 1 MiB before anything is allocated.
    if (RegQueryValueExW(key, u"LastUsedProfile", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size >= 2 && size % 2 == 0 && size < (1u << 20)) {
        std::u16string text(size / 2, u'\0');
        if (RegQueryValueExW(key, u"LastUsedProfile", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
            ERROR_SUCCESS) {
            text.resize(size / 2);
            // The stored text may carry its terminator, which would otherwise become part of the
            // name.
            while (!text.empty() && text.back() == u'\0')
                text.pop_back();
            result = CString(text);
        }
    }
    RegCloseKey(key);
    return result;
}

void WriteLastUsedProfile(const CString& name)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, LastProfileKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    std::u16string text(name.GetString());
    // REG_SZ data includes its terminator, so it is counted in the byte size passed below.
    text.push_back(u'\0');
    RegSetValueExW(key, u"LastUsedProfile", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                   static_cast<DWORD>(text.size() * 2));
    RegCloseKey(key);
}

} // namespace batchwizard
