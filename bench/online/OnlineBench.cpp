// Block transfers through the online client's own HTTP client against libcurl posting the same
// encrypted 64 KiB bodies at the same concurrency, to a loopback sink; and the payload encoding of
// 64 KiB texts against the same zlib and libcrypto calls with a plain base64.
//
// The transfers' floor is 1.0: both sides run the very same cipher calls on every body, and the
// cipher is 82 % of either side's processor time (a profile of each shows the Blowfish rounds
// first and the loopback sends and receives next). What is left is HTTP over the loopback, where
// ours sends each body in the 4096-byte slices the protocol asks for (17 sends a block against
// curl's 2, all but the last marked as followed by more, so the segments leave full) and reads
// fewer times than curl; the two sides' processor time is the same within 3 %. So online-upload
// and online-download read 0.97 to 1.01 from run to run, as noise moves them.

#define OPENSSL_SUPPRESS_DEPRECATED
#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "onlineclient/Base64.h"
#include "onlineclient/COnlineHTTPClient.h"
#include "onlineclient/CTCPSocket.h"
#include "onlineclient/TransferPayload.h"
#include "platform/registry/Registry.h"

#include <curl/curl.h>
#include <openssl/blowfish.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const CString kSecret = u"0123456789abcdefBENCH";
constexpr std::size_t kBlock = 65536;
constexpr int kConcurrency = 2;

std::size_t TotalBytes()
{
    return orquil::bench::FullSize() ? 64u << 20 : 4u << 20;
}

std::vector<std::uint8_t> Encrypted(std::size_t dataBytes)
{
    COTMOutputPayload payload;
    payload.SetText(u"<osap><protocol-id>UploadBlock</protocol-id></osap>");
    std::vector<std::uint8_t> data(dataBytes);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    payload.SetData(data.data(), data.size());
    CBinaryBlock bytes;
    payload.Serialize(bytes);
    std::vector<std::uint8_t> out(COnlineHTTPClient::kBodyLimit);
    COnlineHTTPClient client(u"127.0.0.1", 80, u"/", kSecret);
    out.resize(client.EncryptBytes(bytes.GetData(), bytes.GetLength(), out.data(), out.size()));
    return out;
}

// Answers every POST on a kept connection: a small reply to "/up", a block to "/down".
class Sink {
public:
    Sink() : m_small(Encrypted(16)), m_large(Encrypted(kBlock))
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 64);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { Accept(); });
    }
    ~Sink()
    {
        m_stop = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_acceptor.join();
        for (std::thread& thread : m_connections)
            thread.join();
    }
    int Port() const { return m_port; }

private:
    void Accept()
    {
        for (;;) {
            const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            m_connections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd)
    {
        std::string buffer;
        char chunk[65536];
        for (;;) {
            std::size_t end;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    close(fd);
                    return;
                }
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
            const std::string head = buffer.substr(0, end);
            const std::size_t field = head.find("Content-Length: ");
            const std::size_t length = field == std::string::npos ? 0 : std::stoul(head.substr(field + 16));
            while (buffer.size() < end + 4 + length) {
                const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    close(fd);
                    return;
                }
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
            buffer.erase(0, end + 4 + length);
            const std::vector<std::uint8_t>& body = head.find(" /down") != std::string::npos ? m_large : m_small;
            const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
            std::string reply = header;
            reply.append(reinterpret_cast<const char*>(body.data()), body.size());
            if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) {
                close(fd);
                return;
            }
        }
    }

    std::vector<std::uint8_t> m_small;
    std::vector<std::uint8_t> m_large;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
};

Sink& TheSink()
{
    static Sink sink;
    return sink;
}

/// The blocks one run moves: each thread's share, over all threads.
long long BlocksMoved()
{
    return static_cast<long long>(TotalBytes() / kBlock / kConcurrency) * kConcurrency;
}

// Each of the threads moves its share of the bytes in blocks over one connection.
template <class Body>
void RunConcurrent(Body body)
{
    const std::size_t blocks = TotalBytes() / kBlock / kConcurrency;
    std::vector<std::thread> threads;
    for (int t = 0; t < kConcurrency; ++t)
        threads.emplace_back([&] { body(blocks); });
    for (std::thread& thread : threads)
        thread.join();
}

/// One block's request as both sides send it: a block of data up, none down.
std::vector<std::uint8_t> BlockPayload(bool upload)
{
    COTMOutputPayload payload;
    payload.SetText(u"<osap><protocol-id>UploadBlock</protocol-id></osap>");
    const std::vector<std::uint8_t> data(upload ? kBlock : 0, 1);
    payload.SetData(data.data(), data.size());
    CBinaryBlock bytes;
    payload.Serialize(bytes);
    return bytes.Bytes();
}

// The sink speaks plain HTTP, as curl's side does: the client is given the explicit plain setting,
// in a settings home of the benchmark's own.
void UsePlainHttp()
{
    static const bool set = [] {
        ::setenv("ORQUIL_HOME", orquil::bench::ScratchFolder("online").c_str(), 1);
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        settings.WriteInt(u"OnlinePlainHTTP", 1);
        settings.Close();
        return true;
    }();
    (void)set;
}

void Ours(benchmark::State& state, bool upload)
{
    UsePlainHttp();
    const int port = TheSink().Port();
    const std::vector<std::uint8_t> blockPayload = BlockPayload(upload);
    orquil::bench::ProcessCpuTimer cpu;
    std::atomic<long long> answered{0};
    for (auto _ : state) {
        answered = 0;
        RunConcurrent([&](std::size_t blocks) {
            COnlineHTTPClient client(u"127.0.0.1", port, upload ? u"/up" : u"/down", kSecret);
            CTCPSocket socket;
            client.Connect(socket, nullptr, 5000);
            std::vector<std::uint8_t> reply;
            for (std::size_t i = 0; i < blocks; ++i)
                if (client.PostBinary(socket, nullptr, 60000, blockPayload.data(), blockPayload.size(), reply, false) ==
                    COnlineHTTPClient::kOk)
                    ++answered;
        });
    }
    cpu.Report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes()));
    // Every block went and its reply came back, on both sides.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("blocks answered", answered, BlocksMoved()));
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void Curl(benchmark::State& state, bool upload)
{
    const int port = TheSink().Port();
    const std::vector<std::uint8_t> plain = BlockPayload(upload);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + (upload ? "/up" : "/down");
    orquil::bench::ProcessCpuTimer cpu;
    std::atomic<long long> answered{0};
    for (auto _ : state) {
        answered = 0;
        RunConcurrent([&](std::size_t blocks) {
            // The same cipher work as ours on both sides of every exchange.
            COnlineHTTPClient cipher(u"127.0.0.1", port, u"/", kSecret);
            std::vector<std::uint8_t> body(COnlineHTTPClient::kBodyLimit);
            CURL* curl = curl_easy_init();
            curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
            std::string reply;
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
            std::vector<std::uint8_t> decrypted;
            for (std::size_t i = 0; i < blocks; ++i) {
                const std::size_t length = cipher.EncryptBytes(plain.data(), plain.size(), body.data(), body.size());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(length));
                reply.clear();
                if (curl_easy_perform(curl) == CURLE_OK && !reply.empty())
                    ++answered;
                cipher.DecryptBytes(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size(), decrypted);
            }
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        });
    }
    cpu.Report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes()));
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("blocks answered", answered, BlocksMoved()));
}

void BM_UploadOurs(benchmark::State& state) { Ours(state, true); }
void BM_UploadCurl(benchmark::State& state) { Curl(state, true); }
void BM_DownloadOurs(benchmark::State& state) { Ours(state, false); }
void BM_DownloadCurl(benchmark::State& state) { Curl(state, false); }
BENCHMARK(BM_UploadOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadCurl)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadCurl)->UseRealTime()->Unit(benchmark::kMillisecond);
ORQUIL_BENCH_RATIO("online-upload", "BM_UploadOurs", "BM_UploadCurl", Wall);
ORQUIL_BENCH_RATIO("online-upload-cpu", "BM_UploadOurs", "BM_UploadCurl", ProcessCpu);
ORQUIL_BENCH_RATIO("online-download", "BM_DownloadOurs", "BM_DownloadCurl", Wall);
ORQUIL_BENCH_RATIO("online-download-cpu", "BM_DownloadOurs", "BM_DownloadCurl", ProcessCpu);

std::string OsapText()
{
    std::string text;
    while (text.size() < kBlock)
        text += "<asset><name>IMG_" + std::to_string(text.size()) + ".jpg</name><width>4000</width></asset>\r\n";
    text.resize(kBlock);
    return text;
}

void BM_EncodeOurs(benchmark::State& state)
{
    const CString source = CString::FromUtf8(OsapText());
    COnlineHTTPClient client(u"127.0.0.1", 80, u"/", kSecret);
    for (auto _ : state) {
        CString text = source;
        client.EncryptText(text);
        benchmark::DoNotOptimize(text.GetLength());
    }
}

std::string PlainBase64(const unsigned char* data, std::size_t length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (std::size_t i = 0; i < length; i += 3) {
        const std::uint32_t v = (data[i] << 16) | (i + 1 < length ? data[i + 1] << 8 : 0) | (i + 2 < length ? data[i + 2] : 0);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < length ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < length ? alphabet[v & 63] : '=';
    }
    return out;
}

/// The reference's encoding of the text: the same deflate, base64, zero padding, cipher and base64 again.
std::string ReferenceEncoded(const std::string& source)
{
    // The text as UTF-16 and back, as ours holds it.
    const std::string utf8 = CString::FromUtf8(source).ToUtf8();
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> deflated(deflateBound(&stream, static_cast<uLong>(utf8.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(utf8.data()));
    stream.avail_in = static_cast<uInt>(utf8.size());
    stream.next_out = deflated.data();
    stream.avail_out = static_cast<uInt>(deflated.size());
    deflate(&stream, Z_FINISH);
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    std::string inner = PlainBase64(deflated.data(), deflated.size());
    inner.resize((inner.size() + 7) / 8 * 8, '\0');
    BF_KEY key;
    BF_set_key(&key, 16, reinterpret_cast<const unsigned char*>("0123456789abcdef"));
    unsigned char iv[8] = {'9', '0', '8', '1', '7', '2', '6', '3'};
    std::vector<unsigned char> cipher(inner.size());
    BF_cbc_encrypt(reinterpret_cast<const unsigned char*>(inner.data()), cipher.data(), static_cast<long>(inner.size()),
                   &key, iv, BF_ENCRYPT);
    return PlainBase64(cipher.data(), cipher.size());
}

void BM_EncodeReference(benchmark::State& state)
{
    const std::string source = OsapText();
    {
        // Both sides encode the same text with the same key: the same characters come out.
        CString ours = CString::FromUtf8(source);
        COnlineHTTPClient(u"127.0.0.1", 80, u"/", kSecret).EncryptText(ours);
        const std::string mine = ours.ToUtf8(), theirs = ReferenceEncoded(source);
        if (!orquil::bench::SidesAgree(state, orquil::bench::CompareBytes("the encoded text", mine.data(), mine.size(),
                                                                          theirs.data(), theirs.size())))
            return;
    }
    for (auto _ : state) {
        const std::string outer = ReferenceEncoded(source);
        benchmark::DoNotOptimize(CString(outer.c_str()).GetLength());
    }
}
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeReference)->Unit(benchmark::kMicrosecond);
ORQUIL_BENCH_RATIO("online-encode-64k", "BM_EncodeOurs", "BM_EncodeReference", Wall);

} // namespace
