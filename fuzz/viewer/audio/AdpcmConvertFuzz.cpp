// Any bytes as an ADPCM WAV file to convert: the converter ends, answers a code, and leaves a
// target only on success, a PCM file whose sizes match its length.

#include "fuzz/support/ScratchFolder.h"
#include "platform/base/Text.h"
#include "imageview/audio/AdpcmConversion.h"
#include "imageview/audio/CRiffWaveFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path folder = orquil::fuzz::ScratchFolder("adpcm-convert", true);
    static const std::filesystem::path source = folder / "in.wav";
    static const std::filesystem::path target = folder / "out.wav";
    if (std::FILE* out = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    std::error_code error;
    std::filesystem::remove(target, error);
    const int result =
        ConvertAdpcmFile(orquil::text::Utf8ToUtf16(source.string()), orquil::text::Utf8ToUtf16(target.string()));
    const bool exists = std::filesystem::exists(target, error);
    if ((result == 0) != exists)
        std::abort();
    if (result == 0) {
        CRiffWaveFile reader;
        if (reader.OpenForReading(orquil::text::Utf8ToUtf16(target.string())) != S_OK ||
            reader.GetDataSize() + 44 != std::filesystem::file_size(target, error))
            std::abort();
    }
    return 0;
}
