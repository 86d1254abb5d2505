/*
 * Runs sign-in, the HTTPS exchange and the storage connection against a fake service on the local
 * machine, with certificates the base fixture supplies. A login test starts the service, has the
 * fixture build a manager aimed at its port, starts an operation with one shared call-back and
 * waits until that call-back has counted far enough. The call-back finds the test through a global
 * pointer, so the pointer has to be set before any operation and has to outlive the manager. Other
 * tests drive the exchange and the storage client directly and compare results with what the
 * service logged.
 */
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "onlineclient/COnlineHTTPClient.h"
#include "onlineclient/COnlineLoginManager.h"
#include "onlineclient/CTCPSocket.h"
#include "onlineclient/COnlineServices.h"
#include "onlineclient/CSecureHTTP.h"
#include "platform/base/Text.h"
#include "platform/crypto/Crypto.h"
#include "platform/registry/Registry.h"
#include "tests/onlineclient/FakeOnlineService.h"
#include "tests/onlineclient/TlsServiceTestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// What the call-back saw, and the manager's state at that moment.
struct Seen {
    // Guards the fields the call-back writes while the test thread waits on them.
    std::mutex lock;
    std::condition_variable changed;
    // Holds the latest result only. A test expecting several calls has to read it after each wait.
    std::optional<COLMResult> result;
    // Read inside the call-back because a later look from the test couldn't tell whether the
    // manager changed its state before or after reporting.
    std::int32_t stateInCallback = -1;
    // Runs on for the whole test and is not reset when a new manager is made, so a wait names the
    // total expected so far.
    int calls = 0;
    // Not owned. The call-back uses it without a null check, so it must be set before an operation
    // starts.
    COnlineLoginManager* manager = nullptr;
};
// The call-back is a free function and can't capture the fixture, so it finds the current test's
// record here.
Seen* g_seen = nullptr;

// Calls back into the manager for its state while holding the record's lock, so GetState must be
// usable from within a call-back.
void Record(const COLMResult& result)
{
    std::lock_guard guard(g_seen->lock);
    g_seen->result = result;
    g_seen->stateInCallback = g_seen->manager->GetState();
    ++g_seen->calls;
    g_seen->changed.notify_all();
}

// Adds a manager and a record of its call-backs to the TLS fixture, which supplies the
// certificates and the folder and may skip the test.
class LoginManagerTest : public orquil::test::TlsServiceTest {
protected:
    void SetUp() override
    {
        TlsServiceTest::SetUp();
        // A skip in the base only returns from the base's own SetUp, so it has to be asked for
        // here.
        if (IsSkipped())
            return;
        g_seen = &m_seen;
    }
    void TearDown() override
    {
        // The manager goes first: a call-back arriving after the pointer is cleared would go
        // through null.
        m_manager.reset();
        g_seen = nullptr;
        TlsServiceTest::TearDown();
    }

    // Replaces the manager of an earlier round, so that one must be idle by now, and references to
    // it end here. The returned reference lasts until the next call or TearDown.
    COnlineLoginManager& Manager(const orquil::test::FakeOnlineService& service)
    {
        COnlineServiceHosts hosts;
        hosts.apiHost = CString::FromUtf8("localhost:" + std::to_string(service.HttpsPort()));
        // Names under .invalid never resolve, so a request sent to the web host by mistake can't
        // reach a real server.
        hosts.webHost = u"web.orquil.invalid";
        hosts.clientVersion = u"7.0";
        m_manager = std::make_unique<COnlineLoginManager>(hosts);
        m_seen.manager = m_manager.get();
        return *m_manager;
    }

    /// Waits for the call-back; with a clock, moves it on meanwhile so that waits on it end.
    COLMResult WaitForCallback(orquil::test::TestClock* clock = nullptr, int calls = 1)
    {
        std::unique_lock guard(m_seen.lock);
        // The limit is real time, not test time, so a call-back that never comes fails the test
        // instead of hanging it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_seen.calls < calls && std::chrono::steady_clock::now() < limit) {
            // Waiting frees the lock so that the call-back can get in. The slices are short
            // because the test clock moves once per round: a wait of 2000 ms on it is over after
            // two rounds, about 40 ms of real time.
            m_seen.changed.wait_for(guard, std::chrono::milliseconds(20));
            if (clock)
                clock->AdvanceMs(1000);
        }
        // Equal, not at least: a surplus call fails as well as a missing one.
        EXPECT_EQ(m_seen.calls, calls);
        // Without any call the test gets an empty result to compare, not an access to an unset
        // optional.
        return m_seen.result.value_or(COLMResult());
    }

    void WaitIdle()
    {
        // The call-back may come before the manager counts as idle, and a new operation is refused
        // while one runs. Tests therefore wait here before they start the next one or replace the
        // manager.
        orquil::test::WaitUntil([&] { return !m_manager->IsBusy(); });
    }

    // Declared before the manager and so destroyed after it.
    Seen m_seen;
    std::unique_ptr<COnlineLoginManager> m_manager;
};

// Goes from the registry value through the services' start-up to a sign-in that can only succeed
// if the authority was taken over.
TEST_F(LoginManagerTest, TheTrustedAuthoritySettingLetsTheProgramReachAServiceOfItsOwnAuthority)
{
    const auto setting = [](const std::string& path) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        const CString value = CString::FromUtf8(path);
        // The size is in bytes and includes the terminator: a path of 20 UTF-16 units is written
        // as (20 + 1) * 2 = 42 bytes.
        settings.WriteValue(u"OnlineTrustedCAFile", value.GetString(), (value.GetLength() + 1) * 2, REG_SZ);
        settings.Close();
    };
    // The extra authority is static and outlives single objects. Clearing it makes the sign-in
    // below rest on the setting alone.
    CSecureHTTP::SetExtraAuthority({});
    // A name of no file trusts nothing more.
    setting((s_folder / "missing.pem").string());
    { COnlineServices services; }
    // Building the services is what reads the setting. The object is gone by now, but what it set
    // stays.
    EXPECT_EQ(CSecureHTTP::GetExtraAuthority(), std::string());
    setting(s_certificates.caCert.string());
    { COnlineServices services; }
    EXPECT_EQ(CSecureHTTP::GetExtraAuthority(), s_certificates.caCert.string());

    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    ASSERT_TRUE(Manager(service).SignIn(u"anna", u"secret", &Record, 1, 30000));
    EXPECT_EQ(WaitForCallback().status, 1);
    WaitIdle();
    // The value would otherwise stay in the registry and be picked up by services built in later
    // tests.
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    settings.DeleteValue(u"OnlineTrustedCAFile");
}

// Follows one session from sign-in through a refused sign-out and a profile request to the
// sign-out that ends it, with the call count rising from 1 to 4.
TEST_F(LoginManagerTest, SignInStoresTheSessionBeforeTheCallback)
{
    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    COnlineLoginManager& manager = Manager(service);
    // The password holds two characters that XML reserves, to check below how they are sent.
    ASSERT_TRUE(manager.SignIn(u"anna", u"p<w&d", &Record, 7, 30000));
    EXPECT_FALSE(manager.SignIn(u"anna", u"x", &Record, 7, 30000)); // one at a time
    const COLMResult result = WaitForCallback();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.userData, 7u);
    EXPECT_EQ(result.uid, CString(u"u1"));
    EXPECT_EQ(result.profile, CString(u"<profile user='anna'/>"));
    // The session is in place when the caller is told, so a call-back may already build on it.
    EXPECT_EQ(m_seen.stateInCallback, COnlineLoginManager::kSignedIn);
    WaitIdle();
    EXPECT_EQ(manager.GetSessionId(), 42);
    EXPECT_EQ(manager.GetSessionSecret(), CString(u"0123456789abcdefSESSION"));
    EXPECT_FALSE(manager.SignIn(u"anna", u"x", &Record, 0, 30000)); // already signed in

    const QJsonArray log = service.Log();
    // One entry only: the two refused sign-ins above sent nothing.
    ASSERT_EQ(log.size(), 1);
    const std::string text = log[0].toObject()["text"].toString().toStdString();
    // Reserved characters go out as decimal references of three digits: < is 60 and becomes
    // &#060;, & is 38 and becomes &#038;.
    EXPECT_NE(text.find("<password>p&#060;w&#038;d</password>"), std::string::npos);
    // There is no session yet, so the request must not carry the element, and the query below has
    // sid=0, the id a signed-out manager also reports.
    EXPECT_EQ(text.find("session-id"), std::string::npos);
    EXPECT_EQ(log[0].toObject()["path"].toString(), "/client/olm_s.php");
    EXPECT_EQ(log[0].toObject()["query"].toString(), "osap=2-0-0&sid=0");

    // Sign-out over the plain port of the same host; a refusal keeps the session.
    service.Script(R"([{"kind": "SignOut", "times": 1, "results": "<action-result>0</action-result>"}])");
    // The script refuses one sign-out only, so the second one further down gets the service's
    // normal answer.
    ASSERT_TRUE(manager.SignOut(&Record, 1, 30000));
    // The 2 counts the sign-in's call too; waiting for 1 would return at once with the old result.
    EXPECT_EQ(WaitForCallback(nullptr, 2).status, 0);
    WaitIdle();
    EXPECT_EQ(manager.GetState(), COnlineLoginManager::kSignedIn);
    // Shows that the session kept after the refusal still works and isn't just a state left
    // standing.
    ASSERT_TRUE(manager.GetProfile(&Record, 2, 30000));
    EXPECT_EQ(WaitForCallback(nullptr, 3).profile, CString(u"<profile/>"));
    EXPECT_EQ(m_seen.stateInCallback, COnlineLoginManager::kSignedIn);
    WaitIdle();
    ASSERT_TRUE(manager.SignOut(&Record, 3, 30000));
    EXPECT_EQ(WaitForCallback(nullptr, 4).status, 1);
    WaitIdle();
    EXPECT_EQ(manager.GetState(), COnlineLoginManager::kSignedOut);
    // The end of the session clears the id as well as the state.
    EXPECT_EQ(manager.GetSessionId(), 0);
    // Without a session both operations are turned down at the call itself, before anything is
    // started.
    EXPECT_FALSE(manager.SignOut(&Record, 0, 30000));
    EXPECT_FALSE(manager.GetProfile(&Record, 0, 30000));
}

TEST_F(LoginManagerTest, RefusalsGiveTheirErrors)
{
    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    struct Case {
        const char16_t* user;
        int error;
        const char16_t* description;
    };
    // The user name is all that differs between rounds, and it selects the service's refusal. The
    // number in the name isn't the error reported: refused5 arrives as 6, refused201 as 5.
    const Case cases[] = {
        // The service's web side, where its pages say more, over TLS as every page is.
        {u"refused201", 5, u"https://web.orquil.invalid/"},
        {u"refused202", 7, u"https://web.orquil.invalid/"},
        {u"refused5", 6, u"https://web.orquil.invalid/"},
    };
    // Each round has a new manager but the same record, so the expected count keeps rising.
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.user).ToUtf8());
        COnlineLoginManager& manager = Manager(service);
        ASSERT_TRUE(manager.SignIn(c.user, u"pw", &Record, 0, 30000));
        const COLMResult result = WaitForCallback(nullptr, ++calls);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.errorDescription, CString(c.description));
        EXPECT_EQ(m_seen.stateInCallback, COnlineLoginManager::kSignedOut);
        // The next round destroys this manager, so its worker has to be finished first.
        WaitIdle();
    }
}

TEST_F(LoginManagerTest, ASilentServerIsTriedTenTimesOnTheClock)
{
    // Must exist before the sign-in, so that the worker's waits run on it from the start.
    orquil::test::TestClock clock;
    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    service.Script(R"([{"kind": "SignIn", "silent": true}])");
    COnlineLoginManager& manager = Manager(service);
    ASSERT_TRUE(manager.SignIn(u"anna", u"pw", &Record, 0, 2000));
    // Passing the clock lets the waiting loop push test time on; otherwise the worker's time-outs
    // would never come.
    const COLMResult result = WaitForCallback(&clock);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, COnlineLoginManager::kNoReply);
    EXPECT_EQ(m_seen.stateInCallback, COnlineLoginManager::kSignedOut);
    // Each attempt reaches the service and is logged before it goes unanswered, so the log's size
    // is the number of tries.
    EXPECT_EQ(service.Log().size(), 10);
}

// Covers the two ways a certificate can fail: it comes from an authority that isn't trusted, or it
// names a different host.
TEST_F(LoginManagerTest, CertificatesOfAStrangerOrAnotherHostAreRefused)
{
    for (const auto& cert : {s_certificates.strangerCert, s_certificates.otherHostCert}) {
        SCOPED_TRACE(cert.string());
        auto key = cert;
        // The key lies beside its certificate under the same name, so a.pem leads to a.key.
        key.replace_extension(".key");
        orquil::test::FakeOnlineService service(cert, key);
        COnlineLoginManager& manager = Manager(service);
        // The record carries over from the first round, so the wait is for one call more than
        // before.
        const int before = m_seen.calls;
        ASSERT_TRUE(manager.SignIn(u"anna", u"pw", &Record, 0, 30000));
        const COLMResult result = WaitForCallback(nullptr, before + 1);
        // The caller sees a failed certificate check as the same error a silent server gives.
        EXPECT_EQ(result.error, COnlineLoginManager::kNoReply);
        EXPECT_EQ(service.Log().size(), 0); // the password never left
        WaitIdle();
    }
}

TEST_F(LoginManagerTest, StorageConnectionsAreTlsAndPlainHttpOnlyByTheExplicitSetting)
{
    // Writes the setting where the client looks it up. It is set before the client is made,
    // because the default port depends on it too.
    const auto setPlain = [](int plain) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        settings.WriteInt(u"OnlinePlainHTTP", plain);
        settings.Close();
    };
    // With empty paths the fake service has no certificate and speaks plain HTTP.
    const std::filesystem::path none;
    auto strangerKey = s_certificates.strangerCert;
    strangerKey.replace_extension(".key");
    // Connecting and being encrypted are expected separately, since the last case connects without
    // TLS.
    struct Case {
        const char* what;
        std::filesystem::path cert;
        std::filesystem::path key;
        int plain;
        bool connects;
        bool tls;
    } cases[] = {
        {"a trusted service over TLS", s_certificates.serverCert, s_certificates.serverKey, 0, true, true},
        {"a stranger's certificate", s_certificates.strangerCert, strangerKey, 0, false, false},
        {"a service without TLS is not reached in the clear", none, none, 0, false, false},
        {"plain HTTP by the explicit setting", none, none, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orquil::test::FakeOnlineService service(c.cert, c.key);
        setPlain(c.plain);
        // Tests the default by itself; the client below is given the service's real port.
        EXPECT_EQ(COnlineHTTPClient::DefaultPort(), c.plain ? 80 : 443);
        // The same port speaks TLS or plain HTTP depending on whether the service was given a
        // certificate.
        COnlineHTTPClient client(u"127.0.0.1", service.HttpPort(), u"/client/osm.php", u"0123456789abcdefSESSION");
        CTCPSocket socket;
        // A refusal needs no long limit: a plain server never answers a handshake, so its case ends
        // on the limit.
        EXPECT_EQ(client.Connect(socket, nullptr, c.connects ? 10000 : 1500) == COnlineHTTPClient::kOk, c.connects);
        // After a refused connection this must be false as well: a socket doesn't count as TLS
        // because a handshake was tried.
        EXPECT_EQ(socket.IsTls(), c.tls);
        if (c.connects) {
            // A request and its reply cross the connection whole.
            CString request = u"<request/>";
            CString reply;
            // Any answer will do here, even an error from the service; only a lost connection
            // counts as failure.
            EXPECT_NE(client.PostText(socket, nullptr, 10000, request, reply, false), COnlineHTTPClient::kNoConnection);
            EXPECT_EQ(service.Log().size(), 1);
        } else {
            EXPECT_EQ(service.Log().size(), 0) << "nothing was sent";
        }
    }
    // Back to TLS, because the value stays in the registry after this test.
    setPlain(0);
}

using SecureHttpTest = orquil::test::TlsServiceTest;

// First in its suite's process: the client links no crypto library, the first exchange opens them.
TEST_F(SecureHttpTest, TheCryptoLibrariesWaitForTheFirstExchange)
{
    // If an earlier exchange in this process has opened the module, the state at start can't be
    // seen any more, and the next check passes without saying anything.
    const bool opened = orquil::test::IsMapped(orquil::crypto::kCryptoModuleName);
    EXPECT_TRUE(opened || (!orquil::test::IsMapped("libssl.so") && !orquil::test::IsMapped("libcrypto.so")))
        << "the crypto libraries are loaded at start";
    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    const CString url = CString::FromUtf8("https://localhost:" + std::to_string(service.HttpsPort()) + "/client/olm_s.php");
    CSecureHTTP http;
    CString reply;
    EXPECT_EQ(http.PostXml(url, u"<request/>", reply, 30000), 0) << orquil::text::Utf16ToUtf8(http.GetSetupError());
    // The counterpart of the check above: the exchange did bring the library in, so the name
    // looked for is the right one.
    EXPECT_TRUE(orquil::test::IsMapped("libssl.so"));
}

// The trusted authorities are read once per authority file, and again when the file is written anew.
TEST_F(SecureHttpTest, AnAuthorityFileWrittenAgainIsTrustedAsItNowReads)
{
    // All rounds use this one path, so a cache that went by the name alone would keep the first
    // round's authorities.
    const std::filesystem::path authority = s_folder / "rewritten-authority.pem";
    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    const CString url = CString::FromUtf8("https://localhost:" + std::to_string(service.HttpsPort()) + "/client/olm_s.php");
    struct Case {
        const char* what;
        std::filesystem::path written;
        int result;
    };
    // Each round's answer differs from the one before, so a stale list shows up every time. The
    // last round checks that trust is also taken back.
    const Case cases[] = {
        {"another authority", s_certificates.strangerCert, 1},
        {"the service's authority written over it", s_certificates.caCert, 0},
        {"the other one back", s_certificates.strangerCert, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::copy_file(c.written, authority, std::filesystem::copy_options::overwrite_existing);
        CSecureHTTP::SetExtraAuthority(authority.string());
        // A new object per round: whatever is remembered between rounds lives outside it.
        CSecureHTTP http;
        CString reply;
        EXPECT_EQ(http.PostXml(url, u"<request/>", reply, 30000), c.result);
    }
}

// An address is checked as an address; without the crypto module nothing is sent and the reason
// names the module.
TEST_F(SecureHttpTest, AnAddressIsCheckedAsOneAndAMissingCryptoModuleIsNamed)
{
    const CString request = u"<request/>";
    struct Case {
        const char* what;
        std::filesystem::path cert;
        int result;
    };
    const Case cases[] = {
        {"a certificate naming the address", s_certificates.serverCert, 0},
        {"a certificate naming another host", s_certificates.otherHostCert, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto key = c.cert;
        key.replace_extension(".key");
        orquil::test::FakeOnlineService service(c.cert, key);
        const CString url = CString::FromUtf8("https://127.0.0.1:" + std::to_string(service.HttpsPort()) + "/client/olm_s.php");
        CSecureHTTP http;
        CString reply;
        EXPECT_EQ(http.PostXml(url, request, reply, 30000), c.result);
        EXPECT_EQ(reply.IsEmpty(), c.result != 0);
        // A refused certificate ends the exchange during the handshake, before the request is
        // written.
        EXPECT_EQ(service.Log().size(), c.result == 0 ? 1 : 0);
        // The setup error is for a crypto module that can't be used. A refused certificate leaves
        // it empty although the call returns 1.
        EXPECT_TRUE(http.GetSetupError().empty());
    }

    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    const CString url = CString::FromUtf8("https://localhost:" + std::to_string(service.HttpsPort()) + "/client/olm_s.php");
    struct Restore {
        // The module's path is a setting of the whole process, so it is put back however the test
        // ends.
        ~Restore() { orquil::crypto::SetCryptoModule({}); }
    } restore;
    orquil::crypto::SetCryptoModule(u"/nonexistent/OrquilCrypto.so");
    CSecureHTTP http;
    CString reply;
    EXPECT_EQ(http.PostXml(url, request, reply, 30000), 1);
    EXPECT_NE(orquil::text::Utf16ToUtf8(http.GetSetupError()).find("OrquilCrypto.so"), std::string::npos)
        << orquil::text::Utf16ToUtf8(http.GetSetupError());
    EXPECT_EQ(service.Log().size(), 0);
    orquil::crypto::SetCryptoModule({});
    // The same object works again: neither it nor the module loader holds on to the failure, and
    // the old message is cleared.
    EXPECT_EQ(http.PostXml(url, request, reply, 30000), 0);
    EXPECT_TRUE(http.GetSetupError().empty());
}

TEST_F(LoginManagerTest, ACancelledSignInEndsWithErrorFour)
{
    orquil::test::TestClock clock;
    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    service.Script(R"([{"kind": "SignIn", "silent": true}])");
    COnlineLoginManager& manager = Manager(service);
    ASSERT_TRUE(manager.SignIn(u"anna", u"pw", &Record, 0, 10000));
    // Cancelling keeps this thread busy while the worker sleeps on the test clock, so a second
    // thread has to move the clock.
    std::atomic<bool> cancelling{false};
    std::atomic<bool> done{false};
    // The clock moves only once the cancel is asked for, so the worker sees it between attempts.
    std::thread mover([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done && std::chrono::steady_clock::now() < limit) {
            if (cancelling)
                clock.AdvanceMs(500);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    cancelling = true;
    EXPECT_EQ(manager.CancelSignIn(0), TRUE);
    // Ends the mover's loop; without it the join would last until the loop's limit of 120 seconds.
    done = true;
    mover.join();
    // A cancelled sign-in still makes its call-back, once, with an error of its own.
    const COLMResult result = WaitForCallback();
    EXPECT_EQ(result.error, COnlineLoginManager::kCancelled);
    EXPECT_EQ(manager.GetState(), COnlineLoginManager::kSignedOut);
    // No wait for idle is needed: the cancel returned after the worker had ended.
    EXPECT_FALSE(manager.IsBusy());
    EXPECT_EQ(manager.CancelSignIn(0), 0); // nothing runs
}

// The opposite of the cancel above: the worker is stuck in a held request, can't notice the
// cancel, and is left behind.
TEST_F(LoginManagerTest, AWorkerThatDoesNotAnswerACancelIsDropped)
{
    orquil::test::FakeOnlineService service(s_certificates.serverCert, s_certificates.serverKey);
    service.Script(R"([{"kind": "SignIn", "hold": true}])");
    COnlineLoginManager& manager = Manager(service);
    ASSERT_TRUE(manager.SignIn(u"anna", u"pw", &Record, 0, 30000));
    // Wait until the request is at the service, then give up on it quickly.
    orquil::test::WaitUntil([&] { return service.Log().size() != 0; });
    // Waits up to 50 ms for the worker, far less than the held request needs.
    EXPECT_TRUE(manager.CancelOperation(50));
    EXPECT_EQ(manager.GetState(), COnlineLoginManager::kSignedOut);
    EXPECT_FALSE(manager.IsBusy());
    // Lets the held request finish, so the dropped worker can come to its end.
    service.Release();
    m_manager.reset(); // the worker may still run: it holds what it uses
    std::lock_guard guard(m_seen.lock);
    // A dropped operation stays silent: the state already went back to signed out, and a late
    // report would contradict it.
    EXPECT_EQ(m_seen.calls, 0);
}

} // namespace
