#pragma once
// The scratch folder of a fuzz run: made on first use, one per process, and removed with all it
// holds when the process exits. libFuzzer ends a run with exit(), which runs the destructors of
// statics, so run after run leaves nothing behind in the temporary folder. A run that crashes
// keeps its folder, with the files the crashing input was written to.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace orquil::fuzz {

namespace scratch {

class Folder {
public:
    Folder(const char* name, bool inMemory)
    {
        // A memory file system spares the disk the inputs that go through files, where there is one.
        if (inMemory && Make("/dev/shm", name))
            return;
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec)
            base = "/tmp";
        if (!Make(base, name)) {
            std::fprintf(stderr, "cannot make a scratch folder in %s\n", base.c_str());
            std::abort();
        }
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::filesystem::path path;

private:
    bool Make(const std::filesystem::path& base, const char* name)
    {
        std::string pattern = (base / ("orquil-" + std::string(name) + "-fuzz-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return false;
        path = pattern;
        return true;
    }
};

} // namespace scratch

/// The run's scratch folder, "orquil-<name>-fuzz-XXXXXX" in the temporary folder (on /dev/shm first when
/// inMemory). The first call makes it; later calls give the same folder whatever they pass.
inline const std::filesystem::path& ScratchFolder(const char* name, bool inMemory = false)
{
    static const scratch::Folder folder(name, inMemory);
    return folder.path;
}

} // namespace orquil::fuzz
