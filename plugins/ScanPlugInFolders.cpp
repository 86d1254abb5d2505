#include "plugins/ScanPlugInFolders.h"

#include "plugins/CFileVersionInfo.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

bool MatchesNoCase(std::u16string_view pattern, std::u16string_view name)
{
    if (pattern.empty())
        return name.empty();
    if (pattern.front() == u'*') {
        for (std::size_t skip = 0; skip <= name.size(); ++skip) {
            if (MatchesNoCase(pattern.substr(1), name.substr(skip)))
                return true;
        }
        return false;
    }
    if (name.empty())
        return false;
    if (pattern.front() != u'?' && !orquil::text::EqualsNoCase(pattern.substr(0, 1), name.substr(0, 1)))
        return false;
    return MatchesNoCase(pattern.substr(1), name.substr(1));
}

} // namespace

bool ReadFixedFileVersion(const std::u16string& path, VS_FIXEDFILEINFO& info)
{
    CFileVersionInfo version(path);
    const VS_FIXEDFILEINFO* fixed = version.GetFixedInfo();
    if (fixed == nullptr)
        return false;
    info = *fixed;
    return true;
}

int CompareFileVersions(const std::u16string& first, const std::u16string& second)
{
    VS_FIXEDFILEINFO a{};
    VS_FIXEDFILEINFO b{};
    const bool hasA = ReadFixedFileVersion(first, a);
    const bool hasB = ReadFixedFileVersion(second, b);
    if (!hasA || !hasB)
        return hasA ? 1 : (hasB ? -1 : 0);
    const int partsA[] = {int(a.dwFileVersionMS >> 16), int(a.dwFileVersionMS & 0xFFFF), int(a.dwFileVersionLS >> 16),
                          int(a.dwFileVersionLS & 0xFFFF)};
    const int partsB[] = {int(b.dwFileVersionMS >> 16), int(b.dwFileVersionMS & 0xFFFF), int(b.dwFileVersionLS >> 16),
                          int(b.dwFileVersionLS & 0xFFFF)};
    for (int i = 0; i < 4; ++i) {
        if (partsA[i] != partsB[i])
            return partsA[i] - partsB[i];
    }
    return 0;
}

void ScanPlugInFolders(const PlugInFolderSet& folders, PlugInPathMap& result, const std::u16string& pattern)
{
    namespace fs = std::filesystem;
    for (const std::u16string& folder : folders) {
        std::error_code error;
        fs::directory_iterator it(fs::path(orquil::text::Utf16ToUtf8(folder)), error);
        if (error)
            continue;
        // Sorted, so that of two names that differ only in case the same one is found first.
        std::vector<std::u16string> names;
        for (const fs::directory_entry& entry : it) {
            if (entry.is_regular_file(error))
                names.push_back(orquil::text::Utf8ToUtf16(entry.path().filename().string()));
        }
        std::sort(names.begin(), names.end());
        for (const std::u16string& name : names) {
            if (!MatchesNoCase(pattern, name))
                continue;
            const std::u16string path = folder + u"/" + name;
            const std::u16string key = orquil::text::ToLower(name);
            auto found = result.find(key);
            if (found == result.end())
                result.emplace(key, path);
            else if (CompareFileVersions(path, found->second) > 0)
                found->second = path;
        }
    }
}
