#include "onlineclient/COnlineHTTPClient.h"

#include "platform/registry/Registry.h"
#include "core/Semaphore.h"
#include "onlineclient/CSecureHTTP.h"
#include "onlineclient/CTCPSocket.h"
#include "options/OnlineOptions.h"
#include "platform/kernel/Timing.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

constexpr int kBodyWaitSeconds = 30;
constexpr std::size_t kKnownLengthSlice = 10240;
constexpr std::size_t kChunkSlice = 4096;

std::mutex& UserAgentLock()
{
    static std::mutex lock;
    return lock;
}

CString& UserAgentValue()
{
    static CString agent = u"OrquilTavrelClient";
    return agent;
}

// T/1000 whole seconds; 0 means no limit.
int WaitSeconds(std::uint32_t timeoutMs)
{
    return timeoutMs == 0 ? -1 : static_cast<int>(timeoutMs / 1000);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// Leading white space, a sign, digits; 0 without digits. Negative lengths read as 0.
std::uint64_t ReadDecimal(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[i] - '0'), UINT64_MAX / 16);
    return negative ? 0 : value;
}

std::uint64_t ReadHex(const std::string& text, bool& any)
{
    std::uint64_t value = 0;
    any = false;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        any = true;
        value = std::min<std::uint64_t>(value * 16 + static_cast<unsigned>(digit), UINT64_MAX / 32);
    }
    return value;
}

} // namespace

COnlineHTTPClient::COnlineHTTPClient(const CString& host, int port, const CString& target,
                                     const CString& sessionSecret)
    : m_host(host), m_port(port), m_target(target), m_sessionSecret(sessionSecret)
{
}

void COnlineHTTPClient::SetUserAgent(const CString& agent)
{
    std::lock_guard guard(UserAgentLock());
    UserAgentValue() = agent;
}

CString COnlineHTTPClient::GetUserAgent()
{
    std::lock_guard guard(UserAgentLock());
    return UserAgentValue();
}

std::string COnlineHTTPClient::BuildRequestHeader(std::size_t contentLength) const
{
    std::string header = "POST " + m_target.ToUtf8() + " HTTP/1.1\r\n";
    header += "Host: " + m_host.ToUtf8() + ":" + std::to_string(m_port) + "\r\n";
    header += "User-Agent: " + GetUserAgent().ToUtf8() + "\r\n";
    header += "Accept: application/xml, */*\r\n";
    header += "Content-Type: application/octet-stream\r\n";
    header += "Content-Length: " + std::to_string(contentLength) + "\r\n\r\n";
    return header;
}

bool COnlineHTTPClient::UsesPlainHttp()
{
    return UsesPlainOnlineHttp();
}

int COnlineHTTPClient::DefaultPort()
{
    return UsesPlainHttp() ? 80 : 443;
}

int COnlineHTTPClient::Connect(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs)
{
    if (Open(socket, cancel, timeoutMs) != kOk)
        return kNoConnection;
    // The service is reached over TLS and checked as the sign-in checks it; plain HTTP only by
    // the explicit setting.
    if (!UsesPlainHttp() &&
        !socket.StartTls(m_host.ToUtf8().c_str(), CSecureHTTP::GetExtraAuthority(),
                         WaitSeconds(timeoutMs)))
        return kNoConnection;
    return kOk;
}

int COnlineHTTPClient::Open(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs)
{
    const std::string host = m_host.ToUtf8();
    if (host.empty() || host.size() >= 256)
        return kNoConnection;
    if (!socket.Create())
        return kNoConnection;
    const auto port = static_cast<std::uint16_t>(m_port);
    if (timeoutMs == 0)
        return socket.Connect(host.c_str(), port) ? kOk : kNoConnection;
    socket.SetNonBlocking(true);
    socket.Connect(host.c_str(), port);
    std::uint32_t remaining = timeoutMs;
    while (!socket.PollConnected()) {
        if (!socket.IsValid() || remaining == 0 || socket.ConnectFailed())
            break;
        if (cancel) {
            if (cancel->WaitFor(100)) {
                socket.Close();
                return kNoConnection;
            }
        } else {
            Sleep(100);
        }
        remaining = remaining <= 100 ? 0 : remaining - 100;
    }
    if (!socket.PollConnected())
        return kNoConnection;
    socket.SetNonBlocking(false);
    return kOk;
}

bool COnlineHTTPClient::ReadLine(CTCPSocket& socket, std::string& line, std::size_t limit, int waitSeconds)
{
    line.clear();
    while (line.size() + 1 < limit) {
        char c = 0;
        if (!socket.ReceiveAll(&c, 1, waitSeconds)) {
            line.clear();
            return false;
        }
        line.push_back(c);
        if (c == '\n')
            return true;
    }
    line.clear();
    return false;
}

COnlineHTTPClient::ResponseHeader COnlineHTTPClient::ReadResponseHeader(CTCPSocket& socket, int waitSeconds) const
{
    ResponseHeader header;
    // Reads one line; an over-long line fails the reply, a failed read ends the header.
    enum class Line { Text, End, TooLong };
    auto readLine = [&](std::string& line) {
        line.clear();
        for (;;) {
            char c = 0;
            if (!socket.ReceiveAll(&c, 1, waitSeconds))
                return Line::End;
            line.push_back(c);
            if (line.size() >= 2 && line[line.size() - 2] == '\r' && c == '\n') {
                line.resize(line.size() - 2);
                return line.empty() ? Line::End : Line::Text;
            }
            if (line.size() >= kHeaderLineLimit)
                return Line::TooLong;
        }
    };
    const auto failed = [] {
        ResponseHeader f;
        f.body = Body::Failed;
        return f;
    };

    std::string line;
    bool fileRule = false;
    bool locationRule = false;
    for (;;) {
        if (readLine(line) != Line::Text)
            return failed();
        auto has = [&](const char* code) { return line.find(code) != std::string::npos; };
        if (has("200") || has("206")) {
            fileRule = true;
            break;
        }
        if (has("100") || has("101"))
            continue;
        if (has("201") || has("202") || has("203") || has("204") || has("205"))
            break;
        if (has("300") || has("304") || has("305") || has("306") || has("307"))
            return failed();
        if (has("301") || has("302") || has("303")) {
            locationRule = true;
            break;
        }
        return failed();
    }

    Body flagged = Body::None;
    bool fileReply = false;
    for (;;) {
        const Line kind = readLine(line);
        if (kind == Line::TooLong)
            return failed();
        if (kind == Line::End)
            break;
        const std::string lower = Lower(line);
        const std::size_t length = lower.find("content-length: ");
        if (length != std::string::npos) {
            header.contentLength = ReadDecimal(TrimRight(lower.substr(length + 16)));
        } else if (lower.find("transfer-encoding: chunked") != std::string::npos) {
            flagged = Body::Chunked;
            fileReply = false;
        } else if (fileRule && lower.find("filename=") != std::string::npos) {
            fileReply = true;
            flagged = Body::None;
        } else if (locationRule && lower.find("location: ") != std::string::npos) {
            return failed();
        }
    }
    if (fileReply)
        return failed();
    if (flagged == Body::Chunked)
        header.body = Body::Chunked;
    else if (header.contentLength > 0)
        header.body = Body::Length;
    else
        header.body = Body::None;
    return header;
}

bool COnlineHTTPClient::ReadBody(CTCPSocket& socket, std::uint64_t length, std::vector<std::uint8_t>& out) const
{
    if (length > kReplyLimit)
        return false;
    out.assign(static_cast<std::size_t>(length), 0);
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t want = std::min(kKnownLengthSlice, out.size() - done);
        const std::size_t got = socket.Receive(out.data() + done, want, kBodyWaitSeconds);
        if (got == 0)
            break;
        done += got;
    }
    // A body that ends early is a broken reply, not a shorter one.
    if (done != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

bool COnlineHTTPClient::ReadChunkedBody(CTCPSocket& socket, std::vector<std::uint8_t>& out) const
{
    out.clear();
    out.reserve(20480);
    std::string line;
    for (;;) {
        if (!ReadLine(socket, line, kChunkLineLimit + 2, kBodyWaitSeconds)) {
            out.clear();
            return false;
        }
        const std::string sizeText = TrimRight(line);
        if (sizeText.empty())
            return true;
        bool any = false;
        const std::uint64_t size = ReadHex(sizeText, any);
        if (!any) {
            out.clear();
            return false;
        }
        if (size == 0) {
            ReadLine(socket, line, 1024, kBodyWaitSeconds);
            return true;
        }
        if (size > kReplyLimit - out.size()) {
            out.clear();
            return false;
        }
        const std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < size) {
            const std::size_t want = std::min<std::size_t>(kChunkSlice, static_cast<std::size_t>(size) - done);
            if (!socket.ReceiveAll(out.data() + start + done, want, kBodyWaitSeconds)) {
                out.clear();
                return false;
            }
            done += want;
        }
        for (int i = 0; i < 15; ++i) {
            char c = 0;
            if (!socket.ReceiveAll(&c, 1, kBodyWaitSeconds) || c == '\n')
                break;
        }
    }
}

int COnlineHTTPClient::Exchange(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs,
                                const std::uint8_t* body, std::size_t length, std::vector<std::uint8_t>& reply,
                                bool connectFirst)
{
    const std::string header = BuildRequestHeader(length);
    if (connectFirst && Connect(socket, cancel, timeoutMs) != kOk)
        return kNoConnection;
    const int wait = WaitSeconds(timeoutMs);
    if (!socket.SendAll(header.data(), header.size(), wait, true) || !socket.SendAll(body, length, wait))
        return kSendFailed;
    return ReceiveReply(socket, timeoutMs, reply);
}

int COnlineHTTPClient::ReceiveReply(CTCPSocket& socket, std::uint32_t timeoutMs, std::vector<std::uint8_t>& reply) const
{
    reply.clear();
    const ResponseHeader response = ReadResponseHeader(socket, WaitSeconds(timeoutMs));
    bool read = false;
    if (response.body == Body::Length)
        read = ReadBody(socket, response.contentLength, reply);
    else if (response.body == Body::Chunked)
        read = ReadChunkedBody(socket, reply);
    if (!read || reply.empty())
        return kReplyFailed;
    return kOk;
}

int COnlineHTTPClient::PostText(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs, CString& request,
                                CString& reply, bool connectFirst)
{
    if (!EncryptText(request))
        return kNothingToSend;
    const std::string body = request.ToUtf8();
    // The body and its terminator fit the request buffer, or nothing is sent.
    if (body.empty() || body.size() + 1 > kBodyLimit)
        return kNothingToSend;
    std::vector<std::uint8_t> raw;
    const int result = Exchange(socket, cancel, timeoutMs, reinterpret_cast<const std::uint8_t*>(body.data()),
                                body.size(), raw, connectFirst);
    if (result != kOk)
        return result;
    // Base64 is ASCII: the reply's bytes are decoded as they came.
    CString text;
    if (!DecryptBase64(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), text))
        return kReplyFailed;
    reply = std::move(text);
    return kOk;
}

int COnlineHTTPClient::PostBinary(CTCPSocket& socket, Semaphore* cancel, std::uint32_t timeoutMs,
                                  const std::uint8_t* request, std::size_t length, std::vector<std::uint8_t>& reply,
                                  bool connectFirst)
{
    // Encrypted where it is sent from, and the reply decrypted where it was received: a block is
    // copied once on its way out and once on its way in, into room kept from the last block.
    const std::span<const std::uint8_t> body = EncryptRequest(request, length);
    if (body.empty())
        return kNothingToSend;
    const int result = Exchange(socket, cancel, timeoutMs, body.data(), body.size(), reply, connectFirst);
    if (result != kOk)
        return result;
    if (!CipherInPlace(reply, false))
        return kReplyFailed;
    return kOk;
}
