#include "plugins/PlugInLibrary.h"

#include "platform/base/Text.h"

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<std::uint64_t> g_loadCount{0};
thread_local std::u16string t_lastError;

} // namespace

PlugInModule LoadPlugInLibrary(const std::u16string& path, PlugInMapping mapping)
{
    ++g_loadCount;
    if (path.empty()) {
        t_lastError = u"no file";
        return nullptr;
    }
    // Documents may still hold metadata items a plug-in made after it was disabled and unloaded;
    // their Release runs the plug-in's code, so a library once loaded stays mapped until exit.
    // Opened for use once, a library stays mapped whatever the other opens asked for.
    const int keep = mapping == PlugInMapping::kStaysMapped ? RTLD_NODELETE : 0;
    void* module = dlopen(orquil::text::Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL | keep);
    if (module == nullptr) {
        const char* error = dlerror();
        t_lastError = orquil::text::Utf8ToUtf16(error != nullptr ? error : "unknown error");
    }
    return module;
}

void FreePlugInLibrary(PlugInModule module)
{
    if (module != nullptr)
        dlclose(module);
}

PlugInModule HoldLoadedPlugInLibrary(const std::u16string& path)
{
    if (path.empty())
        return nullptr;
    return dlopen(orquil::text::Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

bool KeepPlugInLibraryMapped(const std::u16string& path)
{
    if (path.empty())
        return false;
    void* module = dlopen(orquil::text::Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD | RTLD_NODELETE);
    if (module == nullptr)
        return false;
    dlclose(module);
    return true;
}

void* GetPlugInEntry(PlugInModule module, const char* name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    return dlsym(module, name);
}

std::u16string LastPlugInLoadError()
{
    return t_lastError;
}

std::uint64_t PlugInLoadCount()
{
    return g_loadCount.load();
}
