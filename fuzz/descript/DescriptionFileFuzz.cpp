// Feeds arbitrary bytes as a "descript.ion" from another system to the description file reader
// and looks every description up again; the file is never written.

#include "core/DescriptionFile.h"
#include "platform/base/Text.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder ? folder : "/tmp") + "/fuzz-descript-" + std::to_string(::getpid()) + ".ion";
    }();
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    {
        DescriptionFile reader(orquil::text::Utf8ToUtf16(path), false, false, true);
        for (const DescriptionFile::Pair& pair : reader.Pairs())
            if (reader.GetDescription(pair.name) == nullptr)
                std::abort();
        if (reader.IsDirty())
            std::abort();
    }
    orquil::descript::ParseDescriptionLine(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
