// HTTP replies of the online service: status lines, header lines, lengths and chunks are outside
// input. The reply is fed through a socket pair whose far end closes, so every read ends.

#include "onlineclient/COnlineHTTPClient.h"
#include "onlineclient/CTCPSocket.h"

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What fits a socket pair's buffer without a reader.
    if (size > 65536)
        return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = send(ends[1], data + written, size - written, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    close(ends[1]);
    CTCPSocket socket;
    socket.Attach(ends[0]);
    COnlineHTTPClient client(u"127.0.0.1", 80, u"/client/osm.php", u"0123456789abcdefSESSION");
    std::vector<std::uint8_t> body;
    client.ReceiveReply(socket, 0, body);
    return 0;
}
