// Opens the crypto module (Crypto.h) at its first use.

#include "platform/crypto/Crypto.h"

#include "platform/base/ProgramModule.h"

#include <mutex>
#include <utility>

namespace orquil::crypto {
namespace {

// Guards g_extraAuthority, which one thread may set while another is checking a server.
std::mutex g_authorityLock;
std::string g_extraAuthority;

// Built at the first call, which the language makes thread-safe, and shared by opening and path
// setting.
ProgramModule<ICryptoModule>& Module()
{
    static ProgramModule<ICryptoModule> module(kCryptoModuleName, kCryptoEntryName);
    return module;
}

} // namespace

ICryptoModule* OpenCryptoModule(std::u16string& error)
{
    return Module().Open(error);
}

void SetCryptoModule(std::u16string path)
{
    Module().SetPath(std::move(path));
}

void SetExtraAuthority(std::string pemPath)
{
    std::lock_guard guard(g_authorityLock);
    g_extraAuthority = std::move(pemPath);
}

std::string GetExtraAuthority()
{
    // Returns a copy made under the lock, so the caller's string is unaffected by a later
    // SetExtraAuthority.
    std::lock_guard guard(g_authorityLock);
    return g_extraAuthority;
}

bool IsTrustedServer(const std::vector<std::string>& chain, const std::string& host, std::u16string& reason)
{
    // On failure the opening has already put its reason into the caller's string.
    ICryptoModule* module = OpenCryptoModule(reason);
    if (!module)
        return false;
    std::string why;
    // The temporary authority string lives until the call returns, so its c_str() stays valid
    // throughout.
    if (module->VerifyServerChain(chain, host.c_str(), GetExtraAuthority().c_str(), why))
        return true;
    reason.assign(why.begin(), why.end());
    return false;
}

} // namespace orquil::crypto
