#include "platform/base/OmpWaitPolicy.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

constexpr char ompWaitPolicyName[] = "OMP_WAIT_POLICY=";
constexpr std::size_t ompWaitPolicyNameLength = sizeof(ompWaitPolicyName) - 1;
char passiveOmpWaitPolicy[] = "OMP_WAIT_POLICY=passive";

bool IsOmpWaitPolicyEntry(const char* entry)
{
    return std::strncmp(entry, ompWaitPolicyName, ompWaitPolicyNameLength) == 0;
}

} // namespace

namespace orquil {

bool OmpWaitPolicyUnchosen(char* const* environment)
{
    for (char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry)
        if (IsOmpWaitPolicyEntry(*entry) && (*entry)[ompWaitPolicyNameLength] != '\0')
            return false;
    return true;
}

char** WithPassiveOmpWaitPolicy(char* const* environment)
{
    std::size_t count = 0;
    while (environment != nullptr && environment[count] != nullptr)
        ++count;
    auto** copy = static_cast<char**>(std::malloc((count + 2) * sizeof(char*)));
    if (copy == nullptr)
        return nullptr;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!IsOmpWaitPolicyEntry(environment[i]))
            copy[kept++] = environment[i];
    copy[kept++] = passiveOmpWaitPolicy;
    copy[kept] = nullptr;
    return copy;
}

} // namespace orquil

namespace {

void ChooseOmpWaitPolicyAtLoad(int, char** argv, char** environment)
{
    if (!orquil::OmpWaitPolicyUnchosen(environment))
        return;
    char** chosen = orquil::WithPassiveOmpWaitPolicy(environment);
    if (chosen == nullptr)
        return;
    // libgomp reads its settings in its own initialiser, and glibc sets the environment only after
    // this entry, so a setenv here is lost: the program starts afresh with the variable instead,
    // before any library has run (about a millisecond), by its own path so that the process keeps
    // its name. On failure it carries on as it is.
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length > 0) {
        self[length] = '\0';
        ::execve(self, argv, chosen);
    }
    std::free(chosen);
}

} // namespace

// Run by the loader before any shared library's initialiser, while the process has one thread.
__attribute__((section(".preinit_array"),
               used)) static void (*const chooseOmpWaitPolicyEntry)(int, char**, char**) = ChooseOmpWaitPolicyAtLoad;
