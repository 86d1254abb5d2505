#include "platform/base/StoreFolders.h"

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

fs::path Relocated(const char* sub)
{
    if (fs::path home = EnvFolder("ORQUIL_HOME"); !home.empty())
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

} // namespace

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
    return fs::path("/tmp") / (std::string(kAppFolder) + "-" + std::to_string(::geteuid()));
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
