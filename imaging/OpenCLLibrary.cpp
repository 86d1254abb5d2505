#include "imaging/OpenCLLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_libraryLock;
void* g_library = nullptr;
OpenCLFunctions g_functions;

// At exit the entry points go but the library stays mapped: drivers' own exit handlers may still run,
// and unmapping their code under them can crash the ending process.
void ForgetOpenCLLibraryAtExit()
{
    std::lock_guard lock(g_libraryLock);
    g_functions = OpenCLFunctions{};
    g_library = nullptr;
}

} // namespace

const OpenCLFunctions& OpenCL()
{
    return g_functions;
}

bool IsOpenCLLibraryLoaded()
{
    std::lock_guard lock(g_libraryLock);
    return g_library != nullptr;
}

int LoadOpenCLLibrary(const char* libraryName)
{
    std::lock_guard lock(g_libraryLock);
    if (g_library)
        return 0;
    void* library = libraryName ? ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!library)
        return -1;
    static bool registered = false;
    if (!registered) {
        if (std::atexit(ForgetOpenCLLibraryAtExit) != 0) {
            ::dlclose(library);
            return -2;
        }
        registered = true;
    }
    g_library = library;
#define ORQUIL_OPENCL_BIND(name) g_functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));
    ORQUIL_OPENCL_FUNCTIONS(ORQUIL_OPENCL_BIND)
#undef ORQUIL_OPENCL_BIND
    return 0;
}

void UnloadOpenCLLibrary()
{
    std::lock_guard lock(g_libraryLock);
    if (!g_library)
        return;
    g_functions = OpenCLFunctions{};
    ::dlclose(g_library);
    g_library = nullptr;
}
