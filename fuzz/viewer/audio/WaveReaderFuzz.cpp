// Any bytes as a WAV file: the reader either refuses them or reads no more than its data size,
// and a sound made from them fills its buffer without reading outside it.

#include "fuzz/support/ScratchFolder.h"
#include "platform/base/Text.h"
#include "platform/sound/FakeSoundSystem.h"
#include "imageview/audio/CRiffWaveFile.h"
#include "imageview/audio/CSound.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file = orquil::fuzz::ScratchFolder("wave-reader", true) / "in.wav";
    static const std::u16string path = orquil::text::Utf8ToUtf16(file.string());
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    orquil::sound::WaveFormat format;
    ProbeWaveHeader(path, format);
    CRiffWaveFile reader;
    if (reader.OpenForReading(path) == S_OK) {
        if (reader.GetDataSize() > size)
            std::abort();
        std::vector<std::uint8_t> bytes(reader.GetDataSize());
        std::uint32_t read = 0;
        reader.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &read);
        if (read > bytes.size())
            std::abort();
    }
    static orquil::sound::FakeSoundSystem system;
    std::unique_ptr<CSound> sound;
    if (CreateSoundFromFile(system, sound, path) == S_OK && sound->GetByteSize() > size)
        std::abort();
    return 0;
}
