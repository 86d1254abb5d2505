// Transfer payloads and encoded bodies come from the network: parsing, decrypting and inflating
// them takes any bytes without reading outside them.

#include "onlineclient/Base64.h"
#include "onlineclient/COnlineHTTPClient.h"
#include "onlineclient/TransferPayload.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    COTMInputPayload payload(data, size);
    COnlineHTTPClient client(u"127.0.0.1", 80, u"/client/otm.php", u"0123456789abcdefSESSION");
    std::vector<std::uint8_t> plain;
    if (client.DecryptBytes(data, size, plain))
        COTMInputPayload(plain.data(), plain.size());
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CString reply = CString::FromUtf8(text);
    client.DecryptText(reply);
    CString compressed = CString::FromUtf8(text);
    COnlineHTTPClient::DecompressText(compressed);
    std::vector<std::uint8_t> decoded;
    Base64DecodeToBytes(text, decoded);
    return 0;
}
