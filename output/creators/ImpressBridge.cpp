/*
 * Gives automation callers access to Impress through a helper process, exchanging tab-separated
 * text lines over a socket pair. A BridgeObject turns each Invoke into one CALL line, waits for
 * one reply line and has ParseBridgeReply make a value or an error of it. The objects share
 * ownership of a CImpressBridge, which holds the socket and the process and shuts both down when
 * the last object goes. After a broken or late exchange m_dead refuses further requests, since
 * replies are matched to requests by order alone.
 */
#include "output/creators/ImpressBridge.h"

#include "platform/base/Text.h"
#include "platform/kernel/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace orquil::creators {

namespace {

constexpr std::int32_t kBridgeFailure = static_cast<std::int32_t>(0x80010108u); // object disconnected
constexpr char16_t kSource[] = u"Impress";

AutomationError Error(const std::string& text)
{
    return AutomationError{kBridgeFailure, orquil::text::Utf8ToUtf16(text), kSource};
}

// Tabs separate fields and a line feed ends the message, so neither may appear raw inside a text.
// The backslash is doubled so that a real backslash followed by t is not read back as a tab.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Reads from left to right, taking an escape as a pair: two backslashes and a t give one backslash
// and a t, not a tab. An unknown escape yields its second character, and a lone backslash at the
// end is kept.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[++i];
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Empty fields are kept, so a text reply that ends right after its second tab still has three
// fields and is a valid empty string. An empty line gives one empty field.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

bool ParseInt(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise fail a good number. The end check refuses a text such as "12x".
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// Stands for one object in the helper, known by its handle. Handle 0 is the application itself,
// for which no RELEASE is sent.
class BridgeObject : public IAutomationObject {
public:
    BridgeObject(std::shared_ptr<CImpressBridge> bridge, long long handle) : m_bridge(std::move(bridge)), m_handle(handle)
    {
    }
    ~BridgeObject() override
    {
        // Nothing reads a reply to RELEASE; if the helper sent one, it would be taken for the
        // answer to the next request.
        if (m_handle != 0)
            m_bridge->Send("RELEASE\t" + std::to_string(m_handle));
    }

    bool Invoke(std::int32_t dispid, int kind, const std::vector<AutomationValue>& arguments, AutomationValue& result,
                AutomationError& error) override
    {
        // The line holds the handle, the dispid and the kind, then one field for each argument
        // with its type in front: the integer 12 travels as I:12.
        std::string line = "CALL\t" + std::to_string(m_handle) + "\t" + std::to_string(dispid) + "\t" + std::to_string(kind);
        for (const AutomationValue& argument : arguments) {
            switch (argument.vt) {
            case kVtI4: line += "\tI:" + std::to_string(argument.i4); break;
            case kVtR4: {
                std::ostringstream number;
                // The classic locale fixes the decimal point; a locale with a decimal comma would
                // write 1.5 as 1,5.
                number.imbue(std::locale::classic());
                number << argument.r4;
                line += "\tR:" + number.str();
                break;
            }
            case kVtBstr: line += "\tS:" + Escape(orquil::text::Utf16ToUtf8(argument.bstr)); break;
            // The refusal comes before anything is sent, so the bridge stays usable for the next
            // call.
            default: error = Error("An argument the bridge cannot carry."); return false;
            }
        }
        std::string reply;
        if (!m_bridge->Request(line, reply, m_bridge->Options().requestTimeoutMs, error))
            return false;
        return Parse(reply, result, error);
    }

    bool Parse(const std::string& reply, AutomationValue& result, AutomationError& error)
    {
        // Each object returned in a reply gets its own share of the bridge and keeps it running
        // even after the object it came from is gone.
        return ParseBridgeReply(reply, result, error, [this](long long handle) -> AutomationPtr {
            return std::make_shared<BridgeObject>(m_bridge, handle);
        });
    }

private:
    std::shared_ptr<CImpressBridge> m_bridge;
    long long m_handle;
};

} // namespace

// Accepts ERR with a text, OK with E for no value, and OK with a type letter and a value; the
// number of fields must match exactly. Anything else fails with a general error and leaves result
// untouched, without closing the bridge.
bool ParseBridgeReply(const std::string& reply, AutomationValue& result, AutomationError& error,
                      const std::function<AutomationPtr(long long)>& objectOf)
{
    const std::vector<std::string> fields = Fields(reply);
    long long number = 0;
    if (fields.size() == 2 && fields[0] == "ERR") {
        const std::string description = Unescape(fields[1]);
        error = Error(description.empty() ? "Impress reported an error." : description);
        return false;
    }
    if (fields.size() == 2 && fields[0] == "OK" && fields[1] == "E") {
        result = AutomationValue{};
        return true;
    }
    if (fields.size() == 3 && fields[0] == "OK") {
        // The number is parsed in a wider type and then checked, so 2147483648 is refused rather
        // than wrapped to a negative value.
        if (fields[1] == "I" && ParseInt(fields[2], number) && number >= INT32_MIN && number <= INT32_MAX) {
            result = AutomationValue::I4(static_cast<std::int32_t>(number));
            return true;
        }
        if (fields[1] == "R") {
            std::istringstream in(fields[2]);
            in.imbue(std::locale::classic());
            double value = 0;
            // Reading must also reach the end of the field, so "1.5x" is not accepted as 1.5.
            if (in >> value && in.eof()) {
                result = AutomationValue::R4(static_cast<float>(value));
                return true;
            }
        }
        if (fields[1] == "S") {
            result = AutomationValue::Bstr(orquil::text::Utf8ToUtf16(Unescape(fields[2])));
            return true;
        }
        // Zero is refused as a handle here; the application's own handle reaches the factory by a
        // direct comparison of the reply text.
        if (fields[1] == "O" && ParseInt(fields[2], number) && number > 0) {
            result = AutomationValue::Object(objectOf(number));
            return true;
        }
    }
    error = Error("The bridge to Impress answered something it should not.");
    return false;
}


std::shared_ptr<CImpressBridge> CImpressBridge::Start(const ImpressBridgeOptions& options, AutomationError& error)
{
    int sockets[2] = {-1, -1};
    // SOCK_CLOEXEC keeps both original descriptors from passing into a started program. The
    // duplicates made below as standard input and output do not carry the flag, so those stay open
    // in the helper.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        error = Error("The bridge to Impress could not be started.");
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Isolated (-I): no module from the working folder, the user's site folder or PYTHON* variables.
    std::vector<std::string> args = {options.python, "-I", "-c",
                                     options.programOverride.empty() ? ImpressBridgeProgram() : options.programOverride};
    if (options.headless)
        args.push_back("--headless");
    // The pointers lead into the strings of args, so args must be complete before this loop and
    // unchanged until the process is started.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = SpawnChild(pid, options.python, argv.data(), &actions);
    // Our copy of the helper's end is closed next, whether or not the start worked: while it
    // stayed open, recv would not report the end when the helper exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(sockets[1]);
    if (spawned != 0) {
        ::close(sockets[0]);
        error = Error("The bridge to Impress could not be started.");
        return nullptr;
    }
    // From here on the bridge owns the socket and the process, so each early return below has its
    // destructor close the one and wait for the other.
    std::shared_ptr<CImpressBridge> bridge(new CImpressBridge());
    bridge->m_options = options;
    bridge->m_socket = sockets[0];
    bridge->m_pid = pid;
    std::string ready;
    // Starting the bridge is part of the start, as its first request is.
    if (!bridge->ReadLine(ready, options.startTimeoutMs, error))
        return nullptr;
    // The helper speaks first, before it has been asked anything. An ERR line in place of READY
    // carries its own reason, which is passed on.
    if (ready != "READY") {
        const std::vector<std::string> fields = Fields(ready);
        error = Error(fields.size() == 2 && fields[0] == "ERR" ? Unescape(fields[1])
                                                              : "The bridge to Impress answered something it should not.");
        return nullptr;
    }
    return bridge;
}

CImpressBridge::~CImpressBridge()
{
    Stop();
}

void CImpressBridge::Stop()
{
    // QUIT asks a working helper to leave, and shutting down the sending side shows it the end of
    // input as well. The socket stays open for reading until the process is gone. A second call
    // finds both members at -1 and does nothing.
    if (m_socket >= 0) {
        if (!m_dead)
            ::send(m_socket, "QUIT\n", 5, MSG_NOSIGNAL);
        ::shutdown(m_socket, SHUT_WR);
    }
    if (m_pid > 0) {
        // The bridge closes a headless Impress it started; give it the time that takes.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        // Looks every 20 ms without blocking, so the time limit can take effect. The wait after a
        // kill is still needed, as an ended child stays in the process table until it is
        // collected.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            ::poll(nullptr, 0, 20);
        }
        m_pid = -1;
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

void CImpressBridge::Send(const std::string& line)
{
    if (m_dead || m_socket < 0)
        return;
    const std::string data = line + "\n";
    // A partly sent line would run into the next one, so a short write counts as a broken bridge
    // just like an error. MSG_NOSIGNAL turns a write to an ended helper into an error instead of a
    // signal that would end this program.
    if (::send(m_socket, data.data(), data.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(data.size()))
        m_dead = true;
}

bool CImpressBridge::Request(const std::string& line, std::string& reply, int timeoutMs, AutomationError& error)
{
    if (m_dead) {
        error = Error("The bridge to Impress has stopped.");
        return false;
    }
    Send(line);
    // Send returns nothing; a failure shows only in m_dead, so it is tested again before waiting
    // for a reply that could not come.
    if (m_dead) {
        error = Error("The bridge to Impress has stopped.");
        return false;
    }
    // A CREATE line replaces the caller's limit with the start limit, because it can include the
    // start of Impress.
    const bool starting = line.rfind("CREATE", 0) == 0;
    return ReadLine(reply, starting ? m_options.startTimeoutMs : timeoutMs, error);
}

bool CImpressBridge::ReadLine(std::string& line, int timeoutMs, AutomationError& error)
{
    // The limit covers the whole line, not each piece received, so a reply that trickles in cannot
    // extend it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        // Bytes after the line end stay in m_buffer for the next call: from "READY" and a line
        // feed followed by "OK", the first line is returned and "OK" waits for its rest.
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            // A late answer could be taken for the next request's: the bridge is given up.
            m_dead = true;
            ::kill(m_pid, SIGKILL);
            error = Error("Impress did not answer in time.");
            return false;
        }
        pollfd fd{m_socket, POLLIN, 0};
        // One wait lasts a second at most; the loop then works out the remaining time again, so
        // waking early or without data costs nothing but another round.
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (got <= 0) {
            // What came before the end without its line end is not a reply.
            m_dead = true;
            m_buffer.clear();
            error = Error("The bridge to Impress has stopped.");
            return false;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
        // Caps what a helper that never ends its line can make us store: beyond 1,048,576 bytes
        // the bridge is given up.
        if (m_buffer.size() > (1u << 20)) {
            m_dead = true;
            error = Error("The bridge to Impress answered something it should not.");
            return false;
        }
    }
}

AutomationServerFactory MakeImpressBridgeFactory(ImpressBridgeOptions options)
{
    // One Impress for every application object made while one is alive, as a single-instance
    // automation server behaves: the build's object and the wizard's held one share it.
    auto running = std::make_shared<std::weak_ptr<CImpressBridge>>();
    return [options, running](const std::u16string& progId, std::int32_t& status) -> AutomationPtr {
        status = static_cast<std::int32_t>(0x800401F3u);
        if (progId != u"PowerPoint.Application")
            return nullptr;
        AutomationError error;
        // Only a weak reference is kept, so the factory does not hold the helper open. While the
        // wizard's object lives, the build's joins the same bridge; after the last one goes, the
        // next request starts a new one.
        std::shared_ptr<CImpressBridge> bridge = running->lock();
        if (!bridge)
            bridge = CImpressBridge::Start(options, error);
        std::string reply;
        // The application must come back as handle 0, the handle the object returned below is
        // built with; a different reply counts as a failed start.
        if (!bridge || !bridge->Request("CREATE", reply, options.requestTimeoutMs, error) || reply != "OK\tO\t0") {
            status = static_cast<std::int32_t>(0x80080005u); // server execution failed
            return nullptr;
        }
        *running = bridge;
        return std::make_shared<BridgeObject>(bridge, 0);
    };
}

// Looks for the soffice program first, which is cheap, then starts a helper and asks for a PING
// reply to show that the bridge itself works. No CREATE is sent, and the helper is stopped on
// return.
bool IsPowerPointAvailable(const ImpressBridgeOptions& options)
{
    if (FindProgram("soffice").empty())
        return false;
    AutomationError error;
    std::shared_ptr<CImpressBridge> bridge = CImpressBridge::Start(options, error);
    std::string reply;
    return bridge && bridge->Request("PING", reply, options.requestTimeoutMs, error) && reply == "OK\tE";
}

} // namespace orquil::creators
