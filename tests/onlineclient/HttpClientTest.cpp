/*
 * Checks the HTTP client from its payload encoding down to the slices in which its socket sends.
 * The encoding tests need no server: they encrypt and decrypt in memory and compare the results
 * with pinned digests. The HttpClientTest fixture talks to the fake service, whose scripted
 * replies and log show what the client accepts and what it sent. The last tests use socket pairs,
 * where the test itself holds the other end and can compare the whole request. Client and service
 * must share one secret, and the user agent and the slice observer are process-wide, so tests put
 * them back.
 */
#include "core/Semaphore.h"
#include "onlineclient/Base64.h"
#include "onlineclient/COnlineHTTPClient.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"
#include "onlineclient/CTCPSocket.h"
#include "onlineclient/TransferPayload.h"
#include "tests/onlineclient/FakeOnlineService.h"
#include "tests/support/TestClock.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <algorithm>
#include <atomic>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Equals the default secret of FakeOnlineService; with another one the service could not decode
// the requests of the fixture's clients.
const CString kSecret = u"0123456789abcdefSESSION";

TEST(PayloadEncoding, TextsRoundTripThroughCipherAndCompressor)
{
    COnlineHTTPClient client(u"h", 80, u"/t", kSecret);
    CString text = u"0123456789";
    // EncryptText replaces the text in place with the Base64 form of the cipher bytes, and
    // DecryptText turns it back the same way.
    ASSERT_TRUE(client.EncryptText(text));
    std::vector<std::uint8_t> cipher;
    ASSERT_TRUE(Base64DecodeToBytes(text.ToUtf8(), cipher));
    EXPECT_EQ(cipher.size() % 8, 0u);
    ASSERT_TRUE(client.DecryptText(text));
    EXPECT_EQ(text, CString(u"0123456789"));

    CString unicode = u"<name>Å&\u4e2d</name>";
    ASSERT_TRUE(client.EncryptText(unicode));
    ASSERT_TRUE(client.DecryptText(unicode));
    EXPECT_EQ(unicode, CString(u"<name>Å&\u4e2d</name>"));

    // The bad texts fail at different depths. QUJD is valid Base64 but gives 3 bytes, not a
    // multiple of 8. The last one gives exactly 8 bytes, so its length passes and it has to fail
    // in what follows. A failure leaves the text empty, so a caller cannot mistake the raw reply
    // for a decoded one.
    for (const char16_t* bad : {u"not base64!", u"QUJD", u"", u"AAAAAAAAAAA="}) {
        CString reply = bad;
        EXPECT_FALSE(client.DecryptText(reply)) << CString(bad).ToUtf8();
        EXPECT_TRUE(reply.IsEmpty());
    }
    // This secret has 15 characters, which is too short: encryption is refused and the text is
    // emptied instead of being left readable.
    COnlineHTTPClient shortKey(u"h", 80, u"/t", u"0123456789abcde");
    CString refused = u"text";
    EXPECT_FALSE(shortKey.EncryptText(refused));
    EXPECT_TRUE(refused.IsEmpty());
}

TEST(PayloadEncoding, PayloadsArePaddedToEightAndLimited)
{
    COnlineHTTPClient client(u"h", 80, u"/t", kSecret);
    std::vector<std::uint8_t> out(COnlineHTTPClient::kBodyLimit);
    const std::vector<std::uint8_t> thirteen(13, 0x41);
    // 13 bytes are filled up to the next multiple of 8, which is 16. The return value is the
    // number of bytes written, with 0 for a refusal.
    EXPECT_EQ(client.EncryptBytes(thirteen.data(), 13, out.data(), out.size()), 16u);
    std::vector<std::uint8_t> plain;
    ASSERT_TRUE(client.DecryptBytes(out.data(), 16, plain));
    ASSERT_EQ(plain.size(), 16u);
    // Decryption keeps the padding: 16 bytes come back, the last three of them zero. The real
    // length has to come from the payload itself.
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin(), plain.begin() + 13), thirteen);
    EXPECT_EQ(plain[13] | plain[14] | plain[15], 0);

    const std::vector<std::uint8_t> block(65536 + 200, 7);
    // 65536 + 200 is 65736, already a multiple of 8, so nothing is added.
    EXPECT_EQ(client.EncryptBytes(block.data(), block.size(), out.data(), out.size()), 65736u);
    const std::vector<std::uint8_t> large(102401, 1);
    EXPECT_EQ(client.EncryptBytes(large.data(), large.size(), out.data(), out.size()), 0u);
    EXPECT_FALSE(client.DecryptBytes(out.data(), 15, plain)); // not a multiple of 8
}

// The texts of the encoding pins: sizes in UTF-16 units.
CString PinnedText(int kind, std::size_t units)
{
    // Builds the same text on every run, which the pinned digests depend on. The loops append
    // until there are at least the wanted units and the end is then cut off; for 0 units no loop
    // runs and the text stays empty.
    std::u16string text;
    if (kind == 0) {
        while (text.size() < units)
            text += u"<asset><name>IMG_" + CString::FromUtf8(std::to_string(text.size())).Str() +
                    u".jpg</name><width>4000</width></asset>\r\n";
    } else if (kind == 1) {
        // Every character here is a single UTF-16 unit, so the cut at the end cannot split a
        // surrogate pair. In UTF-8 they take one, two or three bytes.
        static constexpr char16_t kMixed[] = u"<name>\u00c5\u00e4 \u4e2d\u6587 &amp; \u00df\u20ac</name>\r\n";
        while (text.size() < units)
            text += kMixed;
    } else {
        // Printable noise that hardly deflates.
        std::uint32_t state = 12345;
        while (text.size() < units) {
            // The unsigned product wraps at 32 bits, which is well defined and the same
            // everywhere. The upper half modulo 95 plus 0x20 lies between 0x20 and 0x7E: the first
            // state is 3554416254, its upper half 54236, the remainder 86, and the character is v.
            state = state * 1103515245u + 12345u;
            text.push_back(static_cast<char16_t>(0x20 + (state >> 16) % 95));
        }
    }
    text.resize(units);
    return CString(std::move(text));
}

// The length is passed explicitly, so zero bytes inside the data count too.
std::string Sha256Hex(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// One pinned encoding: which kind of text, how many UTF-16 units, and the SHA-256 of the Base64
// text it encrypts to. A changed cipher, padding or compression level can still round-trip; the
// digest is what notices it.
struct EncodingCase {
    int kind;
    std::size_t units;
    const char* sha256;
};

// Digests of the encoded texts as first written, for the osap-like, the non-ASCII and the noise texts.
const EncodingCase kEncodingCases[] = {
    {0, 0, "58b6ac4039ecef869d1156ff2f9038d17b812c035d44de69e5d225b00f0752af"},
    {0, 1, "8faefe178c743c5fd4ea6e1b932d93e75e27c420ae79b55dd699cc117cccf274"},
    {0, 13, "4c6470138c3e9d3467f31b6560350f7aa397e397a259cab91b98f6df52f66de9"},
    {0, 4095, "2d91ddf4a13d14aea28e4634f816be34aafb0bd57462e4ff869459d6bf6cbd45"},
    {0, 65536, "092a65c3032f59723e35d4ac5a697798a72036840afde2e467772f3c10d10853"},
    {0, 102400, "3c0e3b9767ef1877b028984bd4adaeef062d09f9a3fb603ebd7d99ee21734d5e"},
    {0, 102401, "c22ee6b61a7ca925b2eca18430d00ecdba00d390c1a77f360b5a51567978a644"},
    {1, 13, "888a3a789f5a4636640554672c19e07e32474d28a7792a1061f894034e5b3c96"},
    {1, 4095, "b4bc9c4c5a5ccdc880be459a5e9578b7833a9ffc4ddf591a4c74a0ed49f3d2d3"},
    {1, 65536, "9c465fbb97f6dc5d0f3a339448e2a229d04411c0d19d76d0f2f0a3cdcb4045ca"},
    {1, 102401, "188577bacc6c23c8cecb6fba82f0ea8df2363d2137270686711cf440e0c40393"},
    {2, 1, "aa622aeca86bf41ef2f539cc6cd7d9e5bc19cb0842c2441dfd8a5b752b80279d"},
    {2, 13, "5d37ba4055b2522c8e727a8189bcb13c67ce82be644dd2a25aafaf5903ee3654"},
    {2, 4095, "36b2cfb2a3ea6ef19db4a5425dc3f1fa9d959dad16c8debda324aaaf6e55cebb"},
    {2, 65536, "f365ae8c16ae41a475806bbdd595022d46ae41c53ca22c7e936bf7bfacf5affb"},
    {2, 102400, "ab5bc7f65a1f037de2b4a7fdddbf690790fff8c29c8e4bd2e878e1484178915b"},
    {2, 102401, "f6563999d56f648b29b435fde988c8749ccec1037a16ef9f9935e325120f8e3d"},
    // Larger than any block, as a long reply may be.
    {1, 300000, "7086881a4d1400e8d8b5ef2d249a44efd7ded8988d42e1f53cea823cb75e6979"},
    {2, 600000, "2f372f1c836ec032cbae572916ae549935ab5c7233aec75539c4e0540ae1ded6"},
};

// Encodes every case in the given order; each must give its pinned text and decode back.
void CheckEncodings(const COnlineHTTPClient& client, bool reversed)
{
    const std::size_t count = std::size(kEncodingCases);
    for (std::size_t n = 0; n < count; ++n) {
        // With 19 cases the reversed order starts at index 18, the text of 600000 units, and ends
        // at the empty one.
        const EncodingCase& c = kEncodingCases[reversed ? count - 1 - n : n];
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.units << " units");
        // The source is kept apart because encrypting and decrypting both rewrite the text they
        // are given.
        const CString source = PinnedText(c.kind, c.units);
        CString text = source;
        // A failed ASSERT leaves only this function; the test that called it goes on with its next
        // call.
        ASSERT_TRUE(client.EncryptText(text));
        EXPECT_EQ(Sha256Hex(text.ToUtf8()), c.sha256);
        ASSERT_TRUE(client.DecryptText(text));
        EXPECT_TRUE(text == source);
    }
}

TEST(PayloadEncoding, TheEncodedTextsStayTheSameInAnyOrderAndOnAnyThread)
{
    COnlineHTTPClient client(u"h", 80, u"/t", kSecret);
    // Large after small and small after large: nothing of one text may reach the next.
    CheckEncodings(client, false);
    CheckEncodings(client, true);
    CheckEncodings(client, false);
    // Both threads use the same client at once in opposite orders, so a buffer shared between
    // calls would mix long and short texts. The join must come before the client goes out of
    // scope.
    std::thread other([&] { CheckEncodings(client, true); });
    CheckEncodings(client, false);
    other.join();
}

// Gives each test its own service, so a log starts empty and its first entry belongs to the test's
// first request.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_service.Running())
            GTEST_SKIP() << "python3 is not installed";
    }

    COnlineHTTPClient Client(const char16_t* target = u"/client/osm.php?osap=2-0-0&sid=42") const
    {
        return COnlineHTTPClient(u"127.0.0.1", m_service.HttpPort(), target, kSecret);
    }

    // Gives the same text for each call; the exchange test relies on that when it compares a newly
    // built text with the one the service decoded.
    CString PingText() const
    {
        COSAItem item;
        item.sessionId = 42;
        CString text;
        COnlineStorageAccessProtocol().BuildStorageRequest(OSAP_PING, text, item);
        return text;
    }

    // One complete exchange on a new socket, so a broken reply cannot disturb the next one. The
    // final true lets PostText connect the socket itself; the block upload test passes false with
    // a socket that is already attached.
    int Ping(CString& reply, std::uint32_t timeout = 30000)
    {
        CTCPSocket socket;
        CString request = PingText();
        COnlineHTTPClient client = Client();
        return client.PostText(socket, nullptr, timeout, request, reply, true);
    }

    orquil::test::FakeOnlineService m_service;
};

TEST_F(HttpClientTest, ATextExchangeSendsSixHeaderLinesAndDecodesTheReply)
{
    CString reply;
    ASSERT_EQ(Ping(reply), COnlineHTTPClient::kOk);
    COSAccessResults results;
    EXPECT_TRUE(COnlineStorageAccessProtocol().ParseStorageReply(reply, COSAItem(), results));
    EXPECT_EQ(results.status, 1);

    const QJsonArray log = m_service.Log();
    ASSERT_EQ(log.size(), 1);
    const QJsonObject entry = log[0].toObject();
    EXPECT_EQ(entry["text"].toString().toStdString(), PingText().ToUtf8()); // the fake decoded the body
    // The head is compared as a whole, so an added, missing or reordered line fails. Only the body
    // length is taken from the log, because the encrypted size is not known here.
    const std::string expected = "POST /client/osm.php?osap=2-0-0&sid=42 HTTP/1.1\r\nHost: 127.0.0.1:" +
                                 std::to_string(m_service.HttpPort()) +
                                 "\r\nUser-Agent: OrquilTavrelClient\r\nAccept: application/xml, */*\r\n"
                                 "Content-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(entry["body_length"].toInt()) + "\r\n\r\n";
    EXPECT_EQ(entry["head"].toString().toStdString(), expected);
}

TEST_F(HttpClientTest, RepliesThatAreNotWholeAndAcceptedFail)
{
    struct Case {
        const char* name;
        std::string rule;
        int result;
    };
    // The raw replies break the framing: a length far beyond the three bytes that follow, a huge
    // chunk size, a chunk of hex 10 (16 bytes) with three sent, a length field without a space
    // after its colon, and a status line with no blank line behind it.
    const std::string badLength = "HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\nabc";
    const std::string lyingChunk = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\nabc";
    const std::string shortChunk = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc";
    const std::string noLength = "HTTP/1.1 200 OK\r\nContent-Length:12\r\n\r\nabcdefghijkl";
    const std::string interim = "HTTP/1.1 100 Continue\r\n";
    // Base64 again, because the line breaks of a raw reply may not stand inside a JSON string.
    auto raw = [](const std::string& bytes) {
        return R"({"raw": ")" + QByteArray::fromStdString(bytes).toBase64().toStdString() + R"("})";
    };
    // The first three replies are whole and must be accepted with 0; every other one must give 4,
    // whether its status, its headers, its length or its body is at fault.
    const Case cases[] = {
        {"plain", "{}", 0},
        {"chunked", R"({"chunked": 7})", 0},
        {"chunked beats length", R"({"length_and_chunked": true, "chunked": 5})", 0},
        {"redirect", R"({"status": "HTTP/1.1 302 Found", "headers": ["Location: http://elsewhere/"]})", 4},
        {"not found", R"({"status": "HTTP/1.1 404 Not Found"})", 4},
        {"server error", R"({"status": "HTTP/1.1 500 Internal Server Error"})", 4},
        {"not modified", R"({"status": "HTTP/1.1 304 Not Modified"})", 4},
        {"file reply", R"({"headers": ["Content-Disposition: attachment; filename=a.jpg"]})", 4},
        {"early close", R"({"truncate": 10})", 4},
        {"long header line", R"({"long_header": 5000})", 4},
        {"undecodable", R"({"plain_body": "garbage!"})", 4},
        {"oversized length", raw(badLength), 4},
        {"lying chunk size", raw(lyingChunk), 4},
        {"short chunk", raw(shortChunk), 4},
        {"length without space", raw(noLength), 4},
        {"status only", raw(interim), 4},
        {"nothing", raw(""), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule is wrapped into a list of one. Script replaces the earlier rules, so no case
        // inherits the reply of the one before.
        m_service.Script("[" + c.rule + "]");
        CString reply;
        EXPECT_EQ(Ping(reply), c.result);
        // A result of 0 is not enough: the decoded text must hold the accepted action, which shows
        // that the chunks were joined properly.
        if (c.result == 0) {
            EXPECT_NE(reply.Find(u"<action-result>1</action-result>"), -1);
        }
    }
}

TEST_F(HttpClientTest, PayloadExchangesCarryTextAndData)
{
    CUploadJob job;
    job.sessionId = 42;
    job.uid = u"u1";
    job.onlinePath = u"//orquil-online-root/u1/a.jpg";
    COTMOutputPayload payload;
    payload.SetText(u"<?xml version='1.0'?>\r\n<osap version='1.1'>\r\n<protocol-id>UploadBlock</protocol-id>\r\n"
                    u"<protocol-params>\r\n<assetpath>/a.jpg</assetpath>\r\n<blockindex>0</blockindex>\r\n"
                    u"<lastblock>0</lastblock>\r\n</protocol-params>\r\n</osap>\r\n");
    const std::string data(5000, 'd');
    // The payload carries a text part and a data part; the service logs the data length
    // separately, which shows that both came through as their own parts.
    payload.SetData(data.data(), data.size());
    CBinaryBlock bytes;
    payload.Serialize(bytes);
    CTCPSocket socket;
    COnlineHTTPClient client = Client(u"/client/otm.php?osap=2-0-0&sid=42");
    std::vector<std::uint8_t> reply;
    // Unlike PostText, the reply comes back as decrypted bytes, which COTMInputPayload then takes
    // apart.
    ASSERT_EQ(client.PostBinary(socket, nullptr, 30000, bytes.GetData(), bytes.GetLength(), reply, true), 0);
    COTMInputPayload in(reply.data(), reply.size());
    std::int32_t value = 0, parent = 0, restart = 0;
    CString profile;
    EXPECT_TRUE(COnlineStorageAccessProtocol().ParseUploadReply(in.GetText(), value, profile, parent, restart));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(m_service.Log()[0].toObject()["data_length"].toInt(), 5000);

    // Too large to encrypt into the body buffer: nothing is sent.
    const std::vector<std::uint8_t> large(COnlineHTTPClient::kBodyLimit + 1, 1);
    // The refusal gives 1 and happens before anything is sent, which the unchanged log size
    // confirms.
    EXPECT_EQ(client.PostBinary(socket, nullptr, 30000, large.data(), large.size(), reply, true), 1);
    EXPECT_EQ(m_service.Log().size(), 1);
}

TEST_F(HttpClientTest, ConnectsFailOrAreCancelled)
{
    CTCPSocket socket;
    CString request = PingText();
    CString reply;
    EXPECT_EQ(COnlineHTTPClient(u"", 80, u"/", kSecret).PostText(socket, nullptr, 1000, request, reply, true), 2);
    // A port nobody listens on: refused at once, not after the whole time-out.
    const int closedPort = 1; // never served on loopback in the tests
    // The semaphore starts at 0 and nothing here releases it, so the connects that get it are not
    // cancelled.
    Semaphore cancel(0, 1);
    EXPECT_EQ(COnlineHTTPClient(u"127.0.0.1", closedPort, u"/", kSecret).Connect(socket, &cancel, 60000), 2);
    // The .invalid domain is reserved and never resolves, so this does not depend on the network.
    // The socket's error tells an unknown name from a refused connection, though both return 2.
    EXPECT_EQ(COnlineHTTPClient(u"no-such-host.invalid", 80, u"/", kSecret).Connect(socket, nullptr, 0), 2);
    EXPECT_EQ(socket.GetLastError(), CTCPSocket::kErrorUnresolved);
    // The same socket is used after the failed attempts, so a failure must leave it fit for
    // another connect.
    EXPECT_EQ(Client().Connect(socket, &cancel, 1000), 0);
    EXPECT_EQ(socket.IsConnected(), 1);
}

TEST_F(HttpClientTest, ASilentServerEndsOnTheClock)
{
    orquil::test::TestClock clock;
    m_service.Script(R"([{"silent": true}])");
    // -1 means that the exchange is still running. The value is atomic because the waiting thread
    // polls it while the other one writes it.
    std::atomic<int> result{-1};
    std::thread exchange([&] {
        CString reply;
        result = Ping(reply, 5000);
    });
    // The header wait reads the test clock: moving it past 5 s ends the wait; the limit only ends a hang.
    orquil::test::WaitUntil([&] { return result != -1; }, [&] { clock.AdvanceMs(1000); });
    exchange.join();
    EXPECT_EQ(result, COnlineHTTPClient::kReplyFailed);
}

TEST_F(HttpClientTest, TheUserAgentIsReplacedForLaterRequests)
{
    // The user agent is shared by all clients of the process. It has to be put back, or the exact
    // header comparison and the request digests of the other tests would fail. The check in
    // between is an EXPECT, so a failed exchange does not skip the restoring.
    COnlineHTTPClient::SetUserAgent(u"Frame/2");
    CString reply;
    EXPECT_EQ(Ping(reply), 0);
    COnlineHTTPClient::SetUserAgent(u"OrquilTavrelClient");
    EXPECT_NE(m_service.Log()[0].toObject()["head"].toString().indexOf("User-Agent: Frame/2\r\n"), -1);
}

} // namespace

namespace {

// The observer is a plain function without a context argument, so the current list is reached
// through this global. It must be set before the observer is installed, and the observer removed
// before the list goes out of scope.
std::vector<std::size_t>* g_slices = nullptr;

void RecordSlice(std::size_t bytes)
{
    g_slices->push_back(bytes);
}

// The peer of one block upload: takes the request off the other end of the pair and answers it.
std::string TakeRequestAndAnswer(int fd, const std::vector<std::uint8_t>& answer)
{
    std::string request;
    char chunk[8192];
    std::size_t end = std::string::npos;
    std::size_t length = 0;
    // Runs until the blank line has been found and the whole body after it has arrived. The first
    // half guards the sum, which would wrap around while end is still npos.
    while (end == std::string::npos || request.size() < end + 4 + length) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        // Also ends when the client shuts its side down, so a post that failed does not leave this
        // thread waiting for ever.
        if (n <= 0)
            break;
        request.append(chunk, static_cast<std::size_t>(n));
        if (end == std::string::npos && (end = request.find("\r\n\r\n")) != std::string::npos) {
            // The field name with its colon and space is 16 characters long, so the number starts
            // at field + 16. A match beyond the header does not count, and without the field the
            // body is taken as empty.
            const std::size_t field = request.find("Content-Length: ");
            length = field < end ? std::stoul(request.substr(field + 16)) : 0;
        }
    }
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(answer.size()) + "\r\n\r\n";
    reply.append(reinterpret_cast<const char*>(answer.data()), answer.size());
    // The client may have shut down by now; without MSG_NOSIGNAL the write could end the test
    // program with SIGPIPE.
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    return request;
}

TEST(BlockUpload, TheBytesSentForEachSizeOfBlockStayTheSame)
{
    // Digests of the whole request (header and encrypted payload) as first sent.
    struct Case {
        std::size_t data;
        const char* sha256;
    };
    // The sizes cover an empty block, lengths around the padding and the send slice, a full block,
    // the 4464 bytes left of a 70000-byte file, and 102144 bytes, which leave just a little room
    // for the text. Each digest covers the header too, so a changed user agent or target alters
    // all of them.
    const Case cases[] = {
        {0, "ec4b30105226c402ffa450f0a58ce66444e55a79596dc8960ee95f22768e8157"},
        {1, "1b13b61f233d0a461f714be3595ae8a56d0489245c136abfc1de9c41e1cc0974"},
        {7, "7606bef87adbff6cbb892b387a7621ba7e6fbe16d21bcab62c3a4a763a96183e"},
        {13, "3c74898901f6c355e40bab11739247867df172256b07d675d5d122171ee19672"},
        {4000, "950ab5b7b2f67a6d95a4a4750ca5401bc158dfd2e749760b2d2648a8b428dbc0"},
        {4096, "0089ff9b03468f223b9ee6e093fb46d2b2798ac64524b9fc741f0d02cffc3f05"},
        {10000, "5f03a5147f1905ba71cc99b5193d77a4e68bd79eae3c420e1c3ae6a675812293"},
        {65536, "4d24d15d88cf250931f2d63502763003f1ebb76adacd844b4d10399fe3fc5805"},
        {70000 - 65536, "384519aea1473395978dba4c5e8e0958ac8672ac5a10c17654eb30d6b8cc2690"},
        {102400 - 256, "be6ed4497026ead0465c2b4800f4e601d2193048cb365247bcb12f692cd146f8"},
    };
    // Nothing connects to this address: the posts below run over a socket pair, and the host and
    // port only serve the header.
    COnlineHTTPClient client(u"127.0.0.1", 80, u"/client/otm.php?osap=2-0-0&sid=42", kSecret);
    COTMOutputPayload answerPayload;
    answerPayload.SetText(u"<osap><action-result>1</action-result></osap>");
    CBinaryBlock answerBytes;
    answerPayload.Serialize(answerBytes);
    // Sized to the limit to give the encryption room, then cut to what it really wrote. The same
    // client encrypts the answer, so its secret fits when the reply is decrypted.
    std::vector<std::uint8_t> answer(COnlineHTTPClient::kBodyLimit);
    answer.resize(client.EncryptBytes(answerBytes.GetData(), answerBytes.GetLength(), answer.data(), answer.size()));
    // One reply for every block, first holding more than any answer: nothing of it may stay.
    std::vector<std::uint8_t> reply(3 * answer.size(), 0xee);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        COTMOutputPayload payload;
        payload.SetText(
            u"<?xml version='1.0'?>\r\n<osap version='1.1'>\r\n<protocol-id>UploadBlock</protocol-id>\r\n"
            u"<protocol-params>\r\n<assetpath>/A&amp;B/a.jpg</assetpath>\r\n</protocol-params>\r\n</osap>\r\n");
        std::vector<std::uint8_t> data(c.data);
        // The added i / 251 shifts the pattern as it goes on, so that it does not simply repeat
        // every 256 bytes and exchanged slices change the digest.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        payload.SetData(data.data(), data.size());
        CBinaryBlock bytes;
        payload.Serialize(bytes);

        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        CTCPSocket socket;
        // The socket takes over ends[0]; the test closes only ends[1] itself.
        socket.Attach(ends[0]);
        std::string request;
        // The peer must be reading before the post starts: a large request can fill the pair's
        // buffer, and the post then waits for an answer that only this thread gives.
        std::thread peer([&] { request = TakeRequestAndAnswer(ends[1], answer); });
        std::vector<std::size_t> slices;
        g_slices = &slices;
        CTCPSocket::SetSliceObserver(&RecordSlice);
        const int result = client.PostBinary(socket, nullptr, 30000, bytes.GetData(), bytes.GetLength(), reply, false);
        CTCPSocket::SetSliceObserver(nullptr);
        socket.Shutdown(); // a refused post leaves the peer waiting
        peer.join();
        close(ends[1]);
        // Checked only after the join and the close. Leaving the test earlier would destroy a
        // thread that is still joinable, which ends the whole program.
        ASSERT_EQ(result, COnlineHTTPClient::kOk);

        // The reply is the answer's bytes with their padding.
        ASSERT_EQ(reply.size(), (answerBytes.GetLength() + 7) / 8 * 8);
        EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.begin() + answerBytes.GetLength()),
                  answerBytes.Bytes());
        // Rounds up to a multiple of 8 in integer arithmetic: 13 gives 20 / 8 = 2, times 8 is 16,
        // while 16 stays 16.
        const std::size_t padded = (bytes.GetLength() + 7) / 8 * 8;
        const std::string head = client.BuildRequestHeader(padded);
        // The size has to match before the header is cut out and compared. Knowing it also shows
        // that nothing was sent beyond the body.
        ASSERT_EQ(request.size(), head.size() + padded);
        EXPECT_EQ(request.substr(0, head.size()), head);
        // The header in one slice, then the body in slices of 4096 bytes.
        std::vector<std::size_t> expected{head.size()};
        // Subtracting the smaller of the rest and the slice brings the unsigned counter to exactly
        // 0; taking off a full slice each time would wrap it round on the last, shorter one.
        for (std::size_t left = padded; left > 0; left -= std::min<std::size_t>(left, CTCPSocket::kSendSlice))
            expected.push_back(std::min<std::size_t>(left, CTCPSocket::kSendSlice));
        EXPECT_EQ(slices, expected);
        const QByteArray digest =
            QCryptographicHash::hash(QByteArray(request.data(), static_cast<qsizetype>(request.size())),
                                     QCryptographicHash::Sha256)
                .toHex();
        EXPECT_EQ(digest.toStdString(), c.sha256);
    }
}

TEST(TcpSocket, SendsGoInSlicesAndWaitsEndAsAsked)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    CTCPSocket sender;
    CTCPSocket receiver;
    sender.Attach(ends[0]);
    receiver.Attach(ends[1]);
    std::vector<std::size_t> slices;
    g_slices = &slices;
    CTCPSocket::SetSliceObserver(&RecordSlice);
    const std::vector<std::uint8_t> bytes(10000, 0x5a);
    // A wait of -1 has no limit. The 10000 bytes fit into the buffer of the pair, so one thread
    // can send everything first and receive afterwards.
    EXPECT_TRUE(sender.SendAll(bytes.data(), bytes.size(), -1));
    CTCPSocket::SetSliceObserver(nullptr);
    // Two full slices make 8192 bytes, which leaves 1808 for the last.
    EXPECT_EQ(slices, (std::vector<std::size_t>{4096, 4096, 1808}));
    std::vector<std::uint8_t> got(10000);
    EXPECT_TRUE(receiver.ReceiveAll(got.data(), got.size(), -1));
    EXPECT_EQ(got, bytes);

    // Nothing waiting: a wait of 0 seconds fails at once.
    std::uint8_t byte = 0;
    EXPECT_EQ(receiver.Receive(&byte, 1, 0), 0u);
    EXPECT_FALSE(receiver.ReceiveAll(&byte, 1, 0));
    // The peer's shutdown ends a wait without limit.
    sender.Shutdown();
    // A return value of false is the proof here: if the shutdown did not reach the receiver, this
    // call would never come back.
    EXPECT_FALSE(receiver.ReceiveAll(&byte, 1, -1));

    // A peer that reads nothing: once its socket is full, a send with a wait of 0 seconds fails at
    // once, though the socket itself blocks (the wait's own time-out, 10060).
    int full[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, full), 0);
    CTCPSocket filling;
    filling.Attach(full[0]);
    const std::vector<std::uint8_t> block(65536, 0x33);
    bool refused = false;
    // The bound is 256 blocks of 65536 bytes, 16 MiB in all, so a socket that kept accepting data
    // would fail the check below and not loop for ever.
    for (int i = 0; i < 256 && !refused; ++i)
        refused = !filling.SendAll(block.data(), block.size(), 0);
    EXPECT_TRUE(refused);
    EXPECT_EQ(filling.GetLastError(), 10060);
    filling.Close();
    close(full[1]);

    // Create makes a socket but connects it to nothing. Sending then fails with its own error
    // code, different from a time-out, and receiving gives 0 bytes.
    CTCPSocket unconnected;
    unconnected.Create();
    EXPECT_FALSE(unconnected.SendAll(bytes.data(), 1, 0));
    EXPECT_EQ(unconnected.GetLastError(), CTCPSocket::kErrorNotConnected);
    EXPECT_EQ(unconnected.Receive(&byte, 1, 0), 0u);
}

} // namespace
