#pragma once
// The fake online service (tests/online/fake_online_service.py) started on loopback for a test, with
// its control requests: scripts, download contents, the gate of held requests and the decoded log.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace orquil::test {

/// A CA and server certificates made by openssl for the TLS sign-in.
struct TestCertificates {
    std::filesystem::path caCert;
    std::filesystem::path serverCert; // localhost and 127.0.0.1, signed by the CA
    std::filesystem::path serverKey;
    std::filesystem::path otherHostCert; // only "other.invalid", signed by the CA
    std::filesystem::path strangerCert;  // localhost, signed by a CA nobody trusts
    bool ok = false;
};
TestCertificates MakeTestCertificates(const std::filesystem::path& folder);
/// A new folder of this process in the temporary folder, for what a suite shares.
std::filesystem::path MakeSuiteFolder(const std::string& name);

class FakeOnlineService {
public:
    /// cert and key: the TLS sign-in port's certificate (none: no TLS port).
    explicit FakeOnlineService(const std::filesystem::path& cert = {}, const std::filesystem::path& key = {},
                               const std::string& secret = "0123456789abcdefSESSION");
    ~FakeOnlineService();
    FakeOnlineService(const FakeOnlineService&) = delete;
    FakeOnlineService& operator=(const FakeOnlineService&) = delete;

    bool Running() const { return m_httpPort != 0; }
    int HttpPort() const { return m_httpPort; }
    int HttpsPort() const { return m_httpsPort; }
    std::string HttpHost() const { return "127.0.0.1:" + std::to_string(m_httpPort); }

    /// Replaces the rules with a JSON list (see the script's help).
    void Script(const std::string& rulesJson);
    void SetContent(const std::string& servicePath, const std::string& bytes);
    void Release();
    /// Held requests made after this wait again for the next Release.
    void Rehold();
    QJsonArray Log();
    QJsonObject Stats();
    /// The blocks an upload of the service path received and their bytes joined.
    QJsonObject Upload(const std::string& servicePath);
    std::string Control(const std::string& path, const std::string& body, bool post);

private:
    pid_t m_pid = 0;
    int m_stdin = -1;
    int m_httpPort = 0;
    int m_httpsPort = 0;
};

} // namespace orquil::test
