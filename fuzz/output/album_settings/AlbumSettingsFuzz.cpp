// Feeds arbitrary bytes to the album settings reader as a settings file, and the same bytes as a
// style description; whatever loads is written again and read back. Truncated XML, wrong roots,
// Base64 of any length and block sizes past their data must end in the reader's exception, never
// in a crash or a read past a buffer.

#include "output/album/CSettings.h"
#include "output/album/CStyle.h"
#include "fuzz/support/ScratchFolder.h"

#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& folder = orquil::fuzz::ScratchFolder("album_settings");
    const std::filesystem::path input = folder / "input.xml";
    const std::filesystem::path output = folder / "output.xml";
    const std::filesystem::path style = folder / "style";
    std::filesystem::create_directories(style);
    std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::streamsize>(size));
    std::filesystem::copy_file(input, style / "Style.xml", std::filesystem::copy_options::overwrite_existing);
    CSettings settings;
    try {
        settings.Load(input);
        std::filesystem::remove(output);
        settings.Save(output);
        CSettings again;
        again.Load(output);
    } catch (const CSettings::CException&) {
    }
    CStyle description;
    try {
        description.Load(style);
    } catch (const CStyle::CException&) {
    }
    return 0;
}
