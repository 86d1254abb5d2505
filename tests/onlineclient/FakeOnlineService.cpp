/*
 * Starts a Python script as the fake service, learns its ports from a JSON file that it writes,
 * and steers it with small HTTP requests over loopback. The constructor gives the child a pipe as
 * its standard input, and the destructor closes that pipe to make it quit. Script, SetContent, Log
 * and the other requests go through Control, which opens a new connection per call. A failed start
 * leaves the HTTP port at 0, so Running has to be checked first. Test certificates are made here
 * too, by running openssl.
 */
#include "tests/onlineclient/FakeOnlineService.h"

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orquil::test {

namespace {

const char* kPython = "/usr/bin/python3";
const char* kOpenSsl = "/usr/bin/openssl";

std::string ScriptPath()
{
    return std::string(ORQUIL_SOURCE_DIR) + "/tests/online/fake_online_service.py";
}

bool Run(const std::vector<std::string>& argv)
{
    int status = -1;
    RunProgram(argv, &status);
    return status == 0;
}

} // namespace

std::filesystem::path MakeSuiteFolder(const std::string& name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("orquil-online-" + name + "-XXXXXX")).string();
    // mkdtemp fills in the six X in place, hence the writable buffer, and creates the folder for
    // this user alone. A failure gives an empty path, for which MakeTestCertificates returns with
    // ok false.
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// Once openssl is found, the paths are filled in even if a step failed, so ok must be checked
// before they are used.
TestCertificates MakeTestCertificates(const std::filesystem::path& folder)
{
    TestCertificates made;
    if (folder.empty() || !HaveProgram(kOpenSsl))
        return made;
    std::filesystem::create_directories(folder);
    const auto p = [&](const char* name) { return (folder / name).string(); };
    // Elliptic-curve keys: made in milliseconds where an RSA key takes a large part of a second.
    const auto makeCa = [&](const char* name) {
        // The -nodes option leaves the key unencrypted, so openssl does not stop to ask for a
        // passphrase.
        return Run({kOpenSsl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                    std::string("/CN=") + name, "-keyout", p((std::string(name) + ".key").c_str()), "-out",
                    p((std::string(name) + ".pem").c_str())});
    };
    // The leaves share one subject name; subjectAltName alone says which hosts a certificate is
    // for. The extension file must be written before the second command, which signs the request
    // and reads it.
    const auto makeLeaf = [&](const char* name, const char* ca, const char* san) {
        WriteFile(folder / (std::string(name) + ".ext"), std::string("subjectAltName=") + san + "\n");
        return Run({kOpenSsl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=leaf", "-keyout",
                    p((std::string(name) + ".key").c_str()), "-out", p((std::string(name) + ".csr").c_str())}) &&
               Run({kOpenSsl, "x509", "-req", "-in", p((std::string(name) + ".csr").c_str()), "-CA",
                    p((std::string(ca) + ".pem").c_str()), "-CAkey", p((std::string(ca) + ".key").c_str()),
                    "-CAcreateserial", "-days", "2", "-extfile", p((std::string(name) + ".ext").c_str()), "-out",
                    p((std::string(name) + ".pem").c_str())});
    };
    // The CAs come first because the leaves are signed with their files. The chain ends at the
    // first command that fails.
    made.ok = makeCa("ca") && makeCa("stranger-ca") && makeLeaf("server", "ca", "DNS:localhost,IP:127.0.0.1") &&
              makeLeaf("other", "ca", "DNS:other.invalid") &&
              makeLeaf("stranger", "stranger-ca", "DNS:localhost,IP:127.0.0.1");
    made.caCert = folder / "ca.pem";
    made.serverCert = folder / "server.pem";
    made.serverKey = folder / "server.key";
    made.otherHostCert = folder / "other.pem";
    made.strangerCert = folder / "stranger.pem";
    return made;
}

FakeOnlineService::FakeOnlineService(const std::filesystem::path& cert, const std::filesystem::path& key,
                                     const std::string& secret)
{
    // The client speaks TLS unless told otherwise: a service without a certificate is reached by
    // the explicit plain setting, one with a certificate over TLS.
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        settings.WriteInt(u"OnlinePlainHTTP", cert.empty() ? 1 : 0);
        settings.Close();
    }
    if (!HaveProgram(kPython))
        return;
    // The process id and the serial keep port files apart: the second service of process 700 waits
    // for fake-service-700-2.json. A file left by another service would be taken for this one's
    // ports.
    static int serial = 0;
    const auto portFile = TestHome() / ("fake-service-" + std::to_string(getpid()) + "-" +
                                        std::to_string(++serial) + ".json");
    std::vector<std::string> args = {kPython, ScriptPath(), "--port-file", portFile.string(), "--secret", secret};
    if (!cert.empty()) {
        args.insert(args.end(), {"--cert", cert.string(), "--key", key.string()});
    }
    // posix_spawn takes writable pointers closed by a null. They point into the strings of args,
    // which must not change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child, apart from the copy that dup2 puts on
    // descriptor 0. If a child held the write end, closing m_stdin would not end the service's
    // input.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    // posix_spawn returns an error number and may leave the pid undefined on failure, so it is set
    // back to 0, the mark for no child.
    if (posix_spawn(&m_pid, kPython, &actions, nullptr, argv.data(), environ) != 0)
        m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    m_stdin = pipeFds[1];
    if (!m_pid)
        return;
    // The service writes its ports once it listens; a generous limit only ends a broken start.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (std::filesystem::exists(portFile)) {
            std::ifstream in(portFile);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Text that is no JSON object reads as an empty one: both ports become 0 and Running
            // is false. A missing https entry likewise gives port 0.
            const QJsonObject ports = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
            m_httpPort = ports.value("http").toInt();
            m_httpsPort = ports.value("https").toInt();
            return;
        }
        int status = 0;
        // A child that quits early ends the wait at once. waitpid has already reaped it, so the
        // pid is cleared to keep the destructor from waiting for it.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FakeOnlineService::~FakeOnlineService()
{
    // The pipe must be closed before the wait, since the end of its input is what tells the
    // service to quit.
    if (m_stdin >= 0)
        close(m_stdin);
    if (m_pid) {
        // Closing its input ends it; a hung one is ended after a generous wait.
        orquil::test::WaitForExit(m_pid, std::chrono::seconds(20));
    }
}

// Returns the body without looking at the status line. A failure gives an empty string, just like
// an empty body. The path goes into the request line as it is, so the caller has to percent-encode
// it.
std::string FakeOnlineService::Control(const std::string& path, const std::string& body, bool post)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_httpPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = std::string(post ? "POST " : "GET ") + path + " HTTP/1.1\r\nHost: fake\r\n" +
                                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        // MSG_NOSIGNAL turns a connection closed by the service into an error instead of a SIGPIPE
        // that would end the test program.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            ssize_t got;
            // Reads until the service closes the connection; no length is parsed, so a control
            // connection kept open would block here.
            while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
                answer.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    const size_t start = answer.find("\r\n\r\n");
    return start == std::string::npos ? std::string() : answer.substr(start + 4);
}

void FakeOnlineService::Script(const std::string& rulesJson)
{
    Control("/_script", rulesJson, true);
}

void FakeOnlineService::SetContent(const std::string& servicePath, const std::string& bytes)
{
    QJsonObject item;
    item["path"] = QString::fromStdString(servicePath);
    // Base64 carries bytes that JSON text cannot hold, such as a lone 0xFF; 200000 bytes become
    // 266668 characters.
    item["base64"] = QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64());
    Control("/_content", QJsonDocument(item).toJson(QJsonDocument::Compact).toStdString(), true);
}

void FakeOnlineService::Release()
{
    Control("/_release", "", true);
}

void FakeOnlineService::Rehold()
{
    Control("/_rehold", "", true);
}

QJsonArray FakeOnlineService::Log()
{
    // A failed request parses to an empty array, so to a caller it looks like a log without
    // entries.
    return QJsonDocument::fromJson(QByteArray::fromStdString(Control("/_log", "", false))).array();
}

QJsonObject FakeOnlineService::Stats()
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Control("/_stats", "", false))).object();
}

QJsonObject FakeOnlineService::Upload(const std::string& servicePath)
{
    // Slashes are encoded as well: /a.jpg becomes %2Fa.jpg. A path with an ampersand or a question
    // mark therefore stays one query value.
    const QByteArray query = QUrl::toPercentEncoding(QString::fromStdString(servicePath));
    return QJsonDocument::fromJson(QByteArray::fromStdString(Control("/_upload?path=" + query.toStdString(), "", false)))
        .object();
}

} // namespace orquil::test
