// Feeds arbitrary bytes to the task-pane states reader as a states file. Truncated, odd-length,
// deeply nested or over-long documents must end in a rejection, never in a crash or a read past
// the data; a document that is accepted must write out as a document that is accepted again.

#include "manage/TaskPaneData.h"
#include "fuzz/support/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::unique_ptr<XMLTaskPane> ReadFile(const std::filesystem::path& path)
{
    xmlBFileContext<std::u16string> context;
    if (!context.Open(path.u16string()))
        return nullptr;
    return TaskPaneDataAcceptor_::Get().Accept(context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& folder = orquil::fuzz::ScratchFolder("xmlbinding", true);
    const std::filesystem::path input = folder / "VantorTaskPaneStates.xml";
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::unique_ptr<XMLTaskPane> root = ReadFile(input);
    if (!root)
        return 0;

    xmlBStringBuffer written;
    if (!WriteTaskPaneDocument(*root, written))
        return 0;
    const std::filesystem::path output = folder / "written.xml";
    {
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        for (char16_t unit : written.View()) {
            out.put(static_cast<char>(unit & 0xFF));
            out.put(static_cast<char>(unit >> 8));
        }
    }
    if (!ReadFile(output))
        std::abort();
    return 0;
}
