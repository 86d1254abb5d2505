// The presentation bridge's reply lines are outside input: a crashed or confused bridge may send
// anything. Each input is one reply; it must give a value or an error, never a crash.

#include "output/creators/ImpressBridge.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    orquil::creators::AutomationValue result;
    orquil::creators::AutomationError error;
    const bool ok = orquil::creators::ParseBridgeReply(reply, result, error,
                                                       [](long long) { return orquil::creators::AutomationPtr(); });
    if (!ok && error.description.empty())
        __builtin_trap();
    return 0;
}
