#include "output/presentations/SlideshowAudioEncoder.h"

#include "platform/base/Text.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace orquil::presentations {

namespace {

struct ModuleState {
    std::mutex lock;
    std::u16string override;
    std::u16string openedFrom;
    ISlideshowAudioCodec* codec = nullptr;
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
    return (folder / kAudioModuleName).u16string();
}

} // namespace

ISlideshowAudioCodec* OpenAudioCodec(std::u16string& error)
{
    ModuleState& state = Module();
    const std::lock_guard<std::mutex> guard(state.lock);
    const std::u16string path = state.override.empty() ? ModuleBesideProgram() : state.override;
    if (state.codec && state.openedFrom == path)
        return state.codec;
    // Kept open once opened: FFmpeg's libraries are not made to be unloaded.
    void* module = ::dlopen(orquil::text::Utf16ToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        error = reason ? orquil::text::Utf8ToUtf16(reason) : path;
        return nullptr;
    }
    auto* entry = reinterpret_cast<AudioCodecEntryFunction>(::dlsym(module, kAudioCodecEntryName));
    ISlideshowAudioCodec* codec = entry ? entry() : nullptr;
    if (!codec) {
        error = path + u": no " + orquil::text::Utf8ToUtf16(kAudioCodecEntryName);
        return nullptr;
    }
    state.codec = codec;
    state.openedFrom = path;
    return codec;
}

void SetAudioCodecModule(std::u16string path)
{
    ModuleState& state = Module();
    const std::lock_guard<std::mutex> guard(state.lock);
    state.override = std::move(path);
}

int GetAudioDuration(const std::u16string& path)
{
    std::u16string error;
    ISlideshowAudioCodec* codec = OpenAudioCodec(error);
    return codec ? codec->Duration(orquil::text::Utf16ToUtf8(path)) : -1;
}

int EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target, int limit, bool fade,
                    const AudioProgress& progress)
{
    std::u16string error;
    ISlideshowAudioCodec* codec = OpenAudioCodec(error);
    if (!codec)
        return -1;
    std::vector<std::string> names;
    names.reserve(sources.size());
    for (const std::u16string& source : sources)
        names.push_back(orquil::text::Utf16ToUtf8(source));
    return codec->Encode(names, orquil::text::Utf16ToUtf8(target), limit, fade, progress);
}

int CSlideshowAudioEncoder::GetAudioDuration(const std::u16string& path)
{
    return presentations::GetAudioDuration(path);
}

int CSlideshowAudioEncoder::EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target,
                                            int limit, bool fade)
{
    return presentations::EncodeAudioList(sources, target, limit, fade, progress);
}

} // namespace orquil::presentations
