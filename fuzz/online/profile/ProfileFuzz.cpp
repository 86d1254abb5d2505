// The account profile is the service's text: any bytes read without fault, and the permissions
// stay the plain yes or no they are.

#include "online/transfer/COnlineManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OnlineAccountProfileRecord record;
    ParseAccountProfile(CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)), record);
    OnlineAccountProfileRecord copy = record;
    ParseAccountProfile(CString(), copy);
    if (copy.totalSpace != record.totalSpace || copy.uploadAllowed != record.uploadAllowed)
        std::abort();
    return 0;
}
