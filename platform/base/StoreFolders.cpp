#include "platform/base/StoreFolders.h"

#include "platform/base/DebugOutput.h"
#include "platform/base/SpecialFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orquil::store {
namespace {

constexpr const char* kAppFolder = "orquil-vantor";

fs::path EnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (value && *value == '/')
        return fs::path(value);
    return {};
}

// ORQUIL_HOME as set; a relative one is below the current folder.
fs::path RelocationHome()
{
    const char* value = std::getenv("ORQUIL_HOME");
    if (value == nullptr || *value == '\0')
        return {};
    std::error_code error;
    fs::path home = fs::absolute(fs::path(value), error);
    return error ? fs::path() : home;
}

fs::path Relocated(const char* sub)
{
    if (fs::path home = RelocationHome(); !home.empty())
        return home / sub;
    return {};
}

fs::path XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    fs::path base = EnvFolder(variable);
    if (base.empty())
        base = HomeFolder() / fallbackUnderHome;
    return base / kAppFolder;
}

// The folder, made 0700 when it is missing, when it is a folder (not a link) of this user's that
// nobody else may enter.
bool IsPrivateFolderOfOurs(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    std::string host(name);
    for (char& c : host)
        if (c == '/')
            c = '_';
    return host;
}

} // namespace

void AnchorOrquilHome()
{
    const char* value = std::getenv("ORQUIL_HOME");
    if (value == nullptr || *value == '\0' || *value == '/')
        return;
    if (const fs::path home = RelocationHome(); !home.empty())
        ::setenv("ORQUIL_HOME", home.c_str(), 1);
}

fs::path HomeFolder()
{
    if (fs::path home = EnvFolder("HOME"); !home.empty())
        return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return fs::path(pw->pw_dir);
    return fs::path("/tmp");
}

fs::path ConfigFolder()
{
    if (fs::path p = Relocated("config"); !p.empty())
        return p;
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

fs::path DataFolder()
{
    if (fs::path p = Relocated("data"); !p.empty())
        return p;
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path CacheFolder()
{
    if (fs::path p = Relocated("cache"); !p.empty())
        return p;
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

fs::path RuntimeFolder()
{
    if (fs::path p = Relocated("run"); !p.empty())
        return p;
    if (fs::path run = EnvFolder("XDG_RUNTIME_DIR"); !run.empty())
        return run / kAppFolder;
    // Without a session's runtime folder: the user's folder in the temporary folder, only while it
    // is a private folder of this user's. One that another user made first (or a link, or a folder
    // others may enter) is refused, and the runtime objects live below the user's own cache folder,
    // which nobody else can reach; the host's name keeps machines that share a home apart.
    const fs::path shared = TempFolder() / (std::string(kAppFolder) + "-" + std::to_string(::geteuid()));
    if (IsPrivateFolderOfOurs(shared))
        return shared;
    OutputDebugStringA(("Runtime folder " + shared.string() + " refused: not a private folder of this user's\n").c_str());
    return CacheFolder() / ("run-" + HostName());
}

fs::path MachineFolder()
{
    if (fs::path p = Relocated("machine"); !p.empty())
        return p;
    return fs::path("/var/lib") / kAppFolder;
}

bool EnsureFolder(const fs::path& folder)
{
    if (folder.empty())
        return false;
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (fs::is_directory(partial, ec))
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return fs::is_directory(folder, ec);
}

} // namespace orquil::store
