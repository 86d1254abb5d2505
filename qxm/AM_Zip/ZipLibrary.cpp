#include "qxm/AM_Zip/ZipLibrary.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace orquil::qxm::archive {

namespace {

/// The library's full name beside the file this code was loaded from: never searched for along
/// the library path.
std::string BesideThisFile()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ZipLibrary), &info) == 0 || info.dli_fname == nullptr)
        return kZipLibraryFile;
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    path = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    return path + kZipLibraryFile;
}

} // namespace

const ZipFunctions* ZipLibrary()
{
    static std::mutex lock;
    static const ZipFunctions* functions = nullptr;
    const std::lock_guard<std::mutex> guard(lock);
    if (functions != nullptr)
        return functions;
    // Kept open once opened: libzip and what it links are not made to be unloaded.
    void* library = ::dlopen(BesideThisFile().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    using Entry = const ZipFunctions* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(library, kZipLibraryEntry));
    const ZipFunctions* found = entry != nullptr ? entry() : nullptr;
    if (found == nullptr || found->size != sizeof(ZipFunctions) || found->version != kZipFunctionsVersion) {
        ::dlclose(library);
        return nullptr;
    }
    functions = found;
    return functions;
}

} // namespace orquil::qxm::archive
