// Feeds arbitrary bytes to the appended-files container as a file, then reads, renames, adds and
// removes what it lists. Forged counts, name lengths and offsets must end in a refused open or
// bounded reads inside the file, never in a crash or a read outside it.

#include "fuzz/support/ScratchFolder.h"
#include "output/slideshow/AppendedFiles.h"

#include <cstdint>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = orquil::fuzz::ScratchFolder("appended", true) / "container.bin";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    orquil::slideshow::CAppendedFiles files;
    if (!files.Open(path.u16string(), 1))
        return 0;
    const int count = files.GetCount();
    std::vector<std::uint8_t> buffer(4096);
    for (int i = 0; i < count && i < 64; ++i) {
        files.Read(i, buffer.data(), static_cast<unsigned>(buffer.size()));
        files.ReadAt(i, 1, buffer.data(), 16);
        files.GetError();
        files.GetName(i, buffer.data(), static_cast<unsigned>(buffer.size()));
        const void* mapped = nullptr;
        orquil::slideshow::CAppendedFiles::Unmap(files.Map(i, &mapped));
    }
    files.AddFromMemory(0, "n", 1, "data", 4);
    if (files.GetCount() > 1) {
        int first[] = {0};
        files.SetName(1, "renamed", 7);
        files.Remove(1, first, nullptr, nullptr);
    }
    return 0;
}
