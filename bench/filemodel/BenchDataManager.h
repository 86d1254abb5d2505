#pragma once
// A data manager without catalogue for the entry benchmarks, and the runner of reference programs.

#include "filemodel/CDirEntry.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace orquil::bench {

class BenchDataManager : public IEntryDataManager {
public:
    void OnEntryReleased(CDirEntry*) override {}
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string&, const DirEntryRefCountPtr&) override
    {
        return {};
    }
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST) override { return {}; }
    VirtualFolderPtr CreateFolderObject(const std::u16string&, const std::u16string&, const CPidlHolder&,
                                        const DirEntryRefCountPtr&, bool, std::int32_t,
                                        const DirEntryRefCountPtr&) override
    {
        return nullptr;
    }
    ICatalogAccess* GetCatalogAccess() override { return nullptr; }
    IImageTypeTable* GetImageTypeTable() override { return nullptr; }
    std::int64_t LookupFileTypeID(const std::u16string&) override { return 0; }
};

/// Runs a program with its output thrown away and waits for it; false when it cannot start.
inline bool RunQuietly(const char* const argv[])
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return true;
}

} // namespace orquil::bench
