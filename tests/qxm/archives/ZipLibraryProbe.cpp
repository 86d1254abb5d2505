// Loads AM_Zip.qxm in a process that links no libzip, as the host probes it at a first start, and
// tells through its exit status whether libzip waited for the first archive.
//   zip_library_probe PLUGIN ARCHIVE

#include "platform/qxm/ArchivePlugInRecords.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <string>

namespace {

bool Mapped(const char* name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

template <class Function>
Function Bind(void* library, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(library, name));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    if (Mapped("libzip.so"))
        return 3; // the probe itself must not bring it
    void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return 4;
    const auto info = Bind<std::int32_t (*)(void**)>(library, "AMP_GetPlugInInfo");
    const auto params = Bind<std::int32_t (*)(std::uint32_t, std::uint32_t*, void*)>(library, "AMP_GetDefaultAddParams");
    const auto open = Bind<std::int32_t (*)(const AMP_OpenRequest*, std::intptr_t*)>(library, "AMP_OpenArchive");
    const auto close = Bind<std::int32_t (*)(std::intptr_t, const AMP_CloseRequest*)>(library, "AMP_CloseArchive");
    if (info == nullptr || params == nullptr || open == nullptr || close == nullptr)
        return 5;
    void* record = nullptr;
    std::uint32_t size = 0;
    if (info(&record) != 0 || record == nullptr || params(MakeFormatId("ZIP"), &size, nullptr) != AMP_ERROR_BUFFER_TOO_SMALL)
        return 6;
    if (Mapped("libzip.so") || Mapped("libcrypto.so"))
        return 7;
    const AMP_OpenRequest request{1, 0, argv[2], nullptr, 0};
    std::intptr_t handle = 0;
    if (open(&request, &handle) != 0)
        return 8;
    const bool opened = Mapped("libzip.so");
    close(handle, nullptr);
    return opened ? 0 : 9;
}
