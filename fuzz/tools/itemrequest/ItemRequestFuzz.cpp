// The item picker's blocks from a plug-in: a preselection of any bytes gives texts inside the
// block, the filter takes any flags, and the result list reads back what was written.
#include "tools/fileops/ItemSelection.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace orquil::fileops;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    if (!block)
        return 0;
    if (size > 0)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    const std::vector<std::u16string> paths = ReadPreselection(block);
    GlobalFree(block);

    CXItemFilter filter;
    if (size >= sizeof filter)
        std::memcpy(&filter, data, sizeof filter);
    CXSelectRequest request;
    request.filter = &filter;
    std::vector<std::string> crossing;
    std::size_t bytes = 0;
    for (const std::u16string& path : paths) {
        SelectItem item;
        item.path = path;
        item.file = true;
        item.image = (path.size() & 1) != 0;
        BrowseListKeeps(&request, item);
        ChosenListKeeps(item);
        if (std::optional<std::string> converted = ToBoundaryPath(path)) {
            if (converted->find('\0') != std::string::npos)
                __builtin_trap();
            bytes += converted->size();
            crossing.push_back(std::move(*converted));
        }
    }
    if (bytes > size)
        __builtin_trap();
    HGLOBAL result = MakeResultList(crossing);
    if (!result)
        return 0;
    if (ReadResultList(result) != crossing)
        __builtin_trap();
    GlobalFree(result);
    return 0;
}
