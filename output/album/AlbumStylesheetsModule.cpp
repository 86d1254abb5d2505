#include "output/album/AlbumStylesheetsModule.h"

#include "platform/base/Text.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace album {

namespace {

struct ModuleState {
    std::mutex lock;
    std::u16string override;
    std::u16string openedFrom;
    IAlbumStylesheets* stylesheets = nullptr;
};

ModuleState& Module()
{
    static ModuleState state;
    return state;
}

/// The module beside the running program, by its full name: never searched for along the library path.
std::u16string ModuleBesideProgram()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(".") : self.parent_path();
    return (folder / kAlbumStylesheetsModuleName).u16string();
}

} // namespace

IAlbumStylesheets* OpenAlbumStylesheets(std::u16string& error)
{
    ModuleState& state = Module();
    const std::lock_guard<std::mutex> guard(state.lock);
    const std::u16string path = state.override.empty() ? ModuleBesideProgram() : state.override;
    if (state.stylesheets && state.openedFrom == path)
        return state.stylesheets;
    // Kept open once opened: the processor ends itself when the program exits.
    void* module = ::dlopen(orquil::text::Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        error = reason ? orquil::text::Utf8ToUtf16(reason) : path;
        return nullptr;
    }
    auto* entry = reinterpret_cast<AlbumStylesheetsEntryFunction>(::dlsym(module, kAlbumStylesheetsEntryName));
    IAlbumStylesheets* stylesheets = entry ? entry() : nullptr;
    if (!stylesheets) {
        error = path + u": no " + orquil::text::Utf8ToUtf16(kAlbumStylesheetsEntryName);
        return nullptr;
    }
    state.stylesheets = stylesheets;
    state.openedFrom = path;
    return stylesheets;
}

void SetAlbumStylesheetsModule(std::u16string path)
{
    ModuleState& state = Module();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.override = std::move(path);
}

} // namespace album
