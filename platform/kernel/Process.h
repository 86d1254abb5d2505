#pragma once
// Starting other programs. A program is started from its path and an argument list,
// never through a shell, so no argument can change what is run.

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/types.h>

/// STILL_ACTIVE while the process runs, then its exit status (128 + signal when a signal ended it).
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
DWORD GetProcessId(HANDLE process);

namespace orquil {

/// Where a child starts unless its caller names a folder. Never the program's own working folder:
/// that is whatever folder the user started the program in, and interpreters load modules from it.
inline constexpr char kChildWorkingFolder[] = "/";

/// The program a child runs: a name holding a '/' as it stands, made absolute; any other name the
/// first executable file of that name in an absolute folder of PATH (an empty or relative entry
/// would mean the working folder, and is skipped). Empty when there is none.
std::string FindProgram(const std::string& program);

/// How every child of the program is started: program (found with FindProgram) with argv, the
/// caller's file actions (null for none) and then a change to workingFolder (kChildWorkingFolder
/// when empty), with the program's environment. Answers 0, or the errno of a failed start.
int SpawnChild(pid_t& pid, const std::string& program, char* const argv[], posix_spawn_file_actions_t* actions,
               const std::filesystem::path& workingFolder = {});

/// A file name as one argument that the program started can only take for a file: a name that
/// begins with '-', which a program reads as an option, gets "./" before it and so names the same
/// file from the child's working folder. Any other name is given as it stands.
std::string PathArgument(const std::string& path);
std::u16string PathArgument(const std::u16string& path);

/// Starts program (no search of PATH) with arguments as argv[1...] through SpawnChild, in
/// workingFolder when not empty, inheriting the environment. Answers a process handle that is signalled when
/// the process ends, or null with the last error set (ERROR_FILE_NOT_FOUND, ...).
HANDLE StartProcess(const std::filesystem::path& program, const std::vector<std::u16string>& arguments,
                    const std::filesystem::path& workingFolder = {});

/// Most threads here allocate and free in bursts (decodes, scans, paint helpers); left alone the C
/// allocator gives each new thread an arena of its own, up to eight per core, which keeps its freed
/// blocks resident for good. Caps the arenas made from now on at kAllocatorArenas (the ones already
/// made stay), and gives every block of kOwnMappingFrom bytes or more (pictures, paint buffers, a
/// camera picture's decode rows) its own mapping, handed back to the system when it is freed: a
/// decode's rows, some 760 KB for 4000 pixels across, left in a worker's heap stay resident there
/// long after the worker has gone idle, as free room at its top.
/// The cap is about the threads that decode at once and a few more: past it a new thread shares
/// whichever arena it finds free, the interface thread's among them, and every allocation of that
/// thread then takes turns with the workers'.
/// Free room of less than kKeptFreeHeap bytes at the top of a heap stays with the process: a
/// folder's entries are freed when it is listed again or the next folder is, and were that room
/// handed back each time, every page of the next listing's entries would fault in anew.
inline constexpr int kAllocatorArenas = 16;
inline constexpr int kOwnMappingFrom = 512 * 1024;
inline constexpr int kKeptFreeHeap = 32 * 1024 * 1024;
void LimitAllocatorArenas();

/// The kernel grows a process's table of open files by doubling it, and while threads share the
/// table each growth waits out a full RCU grace period (tens of milliseconds on a busy machine) in
/// the thread that opened the file: a catalogue connection opens a file per table, index and memo
/// and crosses a size on the scan's first picture. Grows the table to kReservedDescriptors slots
/// (or the open-file limit) at once, free of that wait while the process has one thread; it never
/// shrinks. No descriptor is left open.
inline constexpr int kReservedDescriptors = 1024;
void ReserveDescriptorTable();

} // namespace orquil
