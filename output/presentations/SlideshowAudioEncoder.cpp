/*
 * Forwards sound measuring and encoding to the codec module, turning the program's UTF-16 paths
 * into the UTF-8 ones the module takes. The free functions and CSlideshowAudioEncoder share one
 * module object, so a path given to SetAudioCodecModule counts for both.
 */
#include "output/presentations/SlideshowAudioEncoder.h"

#include "platform/base/ProgramModule.h"
#include "platform/base/Text.h"

#include <utility>

namespace orquil::presentations {

namespace {

orquil::ProgramModule<ISlideshowAudioCodec>& Module()
{
    // Built on first use; the calls below all go through this one object.
    static orquil::ProgramModule<ISlideshowAudioCodec> module(kAudioModuleName, kAudioCodecEntryName);
    return module;
}

} // namespace

ISlideshowAudioCodec* OpenAudioCodec(std::u16string& error)
{
    return Module().Open(error);
}

void SetAudioCodecModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}

int GetAudioDuration(const std::u16string& path)
{
    // The reason for a failed open ends here; a caller who wants to show it asks OpenAudioCodec.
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
    // Qualified, because the bare name would find this method again and recurse without end.
    return presentations::GetAudioDuration(path);
}

int CSlideshowAudioEncoder::EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target,
                                            int limit, bool fade)
{
    // The interface has no progress parameter, so the member carries it; left empty, it equals the
    // free function's default.
    return presentations::EncodeAudioList(sources, target, limit, fade, progress);
}

} // namespace orquil::presentations
