/*
 * Turns folder ids into paths by combining environment variables, the user's user-dirs.dirs file,
 * the store folders and fixed system paths. SpecialFolderPath first gets a candidate from
 * Unverified, then checks that it is a directory or creates it; an empty path means there is none.
 * ColorFolders and SpecialFolderText build on that result, while UserDirectory hands out its path
 * unchecked. Nothing is cached here, so each call reads the environment and the file afresh.
 */
#include "platform/base/SpecialFolders.h"

#include "platform/base/LastError.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace orquil {
namespace {

// A relative value is treated like an unset one, so the result never depends on the current
// folder.
fs::path AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value && *value == '/')
        return fs::path(value);
    return {};
}

fs::path WithoutTrailingSlash(std::string path)
{
    // Stops at one character so that the root "/" survives: "/data//" becomes "/data", but "//"
    // becomes "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return fs::path(path);
}

// One value of user-dirs.dirs, written as a shell assignment: XDG_NAME_DIR="$HOME/Folder"
// or an absolute path, with backslash escapes. Other forms are invalid and skipped.
std::optional<fs::path> ParseUserDirsValue(std::string_view text)
{
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    std::string value;
    size_t i = 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
        // The escaped character is taken as it is, so \" adds a quote to the value instead of
        // ending it.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        value.push_back(text[i]);
    }
    if (i == text.size())
        return std::nullopt; // no closing quote
    for (std::string_view home : {"$HOME", "${HOME}"}) {
        // The name must end at a slash or at the end of the value: with home /home/u,
        // "$HOME/Music" gives /home/u/Music, while "$HOMEX/Music" matches neither spelling and is
        // rejected below.
        if (value.starts_with(home) && (value.size() == home.size() || value[home.size()] == '/'))
            return WithoutTrailingSlash(store::HomeFolder().string() + value.substr(home.size()));
    }
    if (value.starts_with('/'))
        return WithoutTrailingSlash(value);
    return std::nullopt;
}

std::optional<fs::path> ReadUserDirsEntry(std::string_view name)
{
    fs::path config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    if (config.empty())
        config = store::HomeFolder() / ".config";
    std::ifstream file(config / "user-dirs.dirs");
    if (!file)
        return std::nullopt;
    const std::string key = "XDG_" + std::string(name) + "_DIR";
    std::optional<fs::path> found;
    std::string line;
    while (std::getline(file, line)) {
        std::string_view rest(line);
        // On a blank line the search returns npos; the min turns that into the line's length, as
        // removing more than the view holds is undefined.
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        if (!rest.starts_with(key))
            continue;
        rest.remove_prefix(key.size());
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        // Also rejects longer names that merely begin with the key, such as XDG_MUSIC_DIRS.
        if (!rest.starts_with('='))
            continue;
        rest.remove_prefix(1);
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        // As when the shell reads the file, the last assignment wins.
        if (auto value = ParseUserDirsValue(rest))
            found = std::move(value);
    }
    // A later line with an invalid value leaves an earlier valid one standing, because found
    // changes only when parsing succeeds.
    return found;
}

fs::path UserDirectoryFallback(std::string_view name)
{
    struct Default {
        std::string_view name;
        const char* folder;
    };
    static constexpr Default kDefaults[] = {
        {"DESKTOP", "Desktop"}, {"DOCUMENTS", "Documents"}, {"PICTURES", "Pictures"},   {"MUSIC", "Music"},
        {"VIDEOS", "Videos"},   {"DOWNLOAD", "Downloads"},  {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"},
    };
    for (const Default& entry : kDefaults) {
        if (entry.name == name)
            return store::HomeFolder() / entry.folder;
    }
    // A name outside the table gives the home folder itself.
    return store::HomeFolder();
}

fs::path ProgramFolder()
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

fs::path UserColorFolder()
{
    fs::path data = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (data.empty())
        data = store::HomeFolder() / ".local/share";
    return data / "icc";
}

// Aliases such as Documents share their value with a listed id and so need no case. A value that
// matches no id falls through to the empty path.
fs::path Unverified(SpecialFolder id)
{
    switch (id) {
    case SpecialFolder::Desktop:
    case SpecialFolder::DesktopDirectory: return UserDirectory("DESKTOP");
    case SpecialFolder::Personal: return UserDirectory("DOCUMENTS");
    case SpecialFolder::MyPictures: return UserDirectory("PICTURES");
    case SpecialFolder::MyMusic: return UserDirectory("MUSIC");
    case SpecialFolder::MyVideo: return UserDirectory("VIDEOS");
    case SpecialFolder::Downloads: return UserDirectory("DOWNLOAD");
    case SpecialFolder::Profile: return store::HomeFolder();
    case SpecialFolder::AppData:
    case SpecialFolder::LocalAppData: return store::DataFolder();
    case SpecialFolder::CommonAppData: return store::MachineFolder();
    case SpecialFolder::ProgramFilesCommon: return ProgramFolder();
    case SpecialFolder::Temp: return TempFolder();
    case SpecialFolder::SystemColor: return "/usr/share/color/icc";
    case SpecialFolder::UserColor: return UserColorFolder();
    }
    return {};
}

} // namespace

fs::path UserDirectory(std::string_view name)
{
    if (auto configured = ReadUserDirsEntry(name))
        return *configured;
    return UserDirectoryFallback(name);
}

fs::path TempFolder()
{
    fs::path folder = AbsoluteFromEnvironment("TMPDIR");
    std::error_code ec;
    // A folder that is missing or cannot be examined is passed over, the error going into ec
    // rather than being thrown.
    if (!folder.empty() && fs::is_directory(folder, ec))
        return WithoutTrailingSlash(folder.string());
    return "/tmp";
}

std::vector<fs::path> ColorFolders()
{
    std::vector<fs::path> folders;
    for (SpecialFolder id : {SpecialFolder::SystemColor, SpecialFolder::UserColor}) {
        if (fs::path folder = SpecialFolderPath(id); !folder.empty())
            folders.push_back(std::move(folder));
    }
    return folders;
}

fs::path SpecialFolderPath(SpecialFolder id, bool create)
{
    const fs::path folder = Unverified(id);
    if (folder.empty())
        return {};
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return folder;
    // These two ignore create and go through EnsureFolder, which makes missing folders with mode
    // 0700 instead of the default permissions.
    if (id == SpecialFolder::AppData || id == SpecialFolder::LocalAppData)
        return store::EnsureFolder(folder) ? folder : fs::path();
    if (!create)
        return {};
    fs::create_directories(folder, ec);
    // The outcome is judged by whether the folder exists now, so one that another process made in
    // the meantime counts as success.
    return fs::is_directory(folder, ec) ? folder : fs::path();
}

CString SpecialFolderText(SpecialFolder id, bool create)
{
    return CString::FromUtf8(SpecialFolderPath(id, create).string());
}

} // namespace orquil

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer)
{
    std::u16string path = orquil::text::Utf8ToUtf16(orquil::TempFolder().string());
    if (path.empty() || path.back() != u'/')
        path.push_back(u'/');
    const auto length = static_cast<DWORD>(path.size());
    // The length leaves out the terminator, so an equal bufferLength is too small: "/tmp/" has
    // length 5, needs 6, and a bufferLength of 5 returns 6. Lengths count UTF-16 units, not bytes.
    if (!buffer || bufferLength <= length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return length + 1;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = u'\0';
    return length;
}
