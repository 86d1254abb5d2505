#include "platform/base/OmpWaitPolicy.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <omp.h>

extern char** environ;

namespace {

constexpr char ompWaitPolicyName[] = "OMP_WAIT_POLICY";
constexpr std::size_t ompWaitPolicyNameLength = sizeof(ompWaitPolicyName) - 1;
char passiveOmpWaitPolicy[] = "passive";

// True until the program's first own initialiser: only the shared libraries' run before it.
std::atomic<bool> librariesStarting{true};

bool IsOmpWaitPolicyEntry(const char* entry)
{
    return std::strncmp(entry, ompWaitPolicyName, ompWaitPolicyNameLength) == 0 &&
           entry[ompWaitPolicyNameLength] == '=';
}

// The C library's own lookup, step for step.
char* EnvironmentValue(const char* name)
{
    if (environ == nullptr || name[0] == '\0')
        return nullptr;
    const std::size_t length = std::strlen(name);
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}

} // namespace

namespace orquil {

bool OmpWaitPolicyUnchosen(char* const* environment)
{
    for (char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry)
        if (IsOmpWaitPolicyEntry(*entry) && (*entry)[ompWaitPolicyNameLength + 1] != '\0')
            return false;
    return true;
}

} // namespace orquil

// libgomp reads its settings through getenv in its own initialiser, before any of the program's
// and after the C library has set the environment, so the program answers that one question
// itself while the libraries start; every other lookup, and every one after, is the C library's.
extern "C" __attribute__((visibility("default"))) char* getenv(const char* name) noexcept
{
    if (librariesStarting.load(std::memory_order_relaxed) && std::strcmp(name, ompWaitPolicyName) == 0 &&
        orquil::OmpWaitPolicyUnchosen(environ))
        return passiveOmpWaitPolicy;
    return EnvironmentValue(name);
}

namespace {

// libomp reads the environment itself at its first use: that use is made here, with the wait asked
// for, and the environment is given back as it was.
__attribute__((constructor(101))) void ChooseOmpWaitPolicyAtStart()
{
    librariesStarting.store(false, std::memory_order_relaxed);
    if (!orquil::OmpWaitPolicyUnchosen(environ))
        return;
    const bool wasEmpty = EnvironmentValue(ompWaitPolicyName) != nullptr;
    ::setenv(ompWaitPolicyName, passiveOmpWaitPolicy, 1);
    static_cast<void>(omp_get_max_threads());
    if (wasEmpty)
        ::setenv(ompWaitPolicyName, "", 1);
    else
        ::unsetenv(ompWaitPolicyName);
}

} // namespace
