// Opens the crypto module (Crypto.h) at its first use.

#include "platform/crypto/Crypto.h"

#include "platform/base/ProgramModule.h"

#include <utility>

namespace orquil::crypto {
namespace {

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

} // namespace orquil::crypto
