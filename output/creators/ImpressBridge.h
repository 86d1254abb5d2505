#pragma once
// The automation server of the presentation build: a Python UNO bridge program, started by the
// system's python3, that maps the closed set of calls the build makes onto Impress. Requests go
// one a line; every request has a time-out, a dead bridge is an automation error with its
// message, and a partial reply is never trusted.

#include "output/creators/OleDispatch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::creators {

struct ImpressBridgeOptions {
    std::string python = "/usr/bin/python3";
    /// Impress without windows, in a fresh profile that the bridge removes again (tests).
    bool headless = false;
    int startTimeoutMs = 120000; ///< the bridge's start and its first request, which starts Impress
    int requestTimeoutMs = 30000;
    /// In place of the bridge program (tests of a bridge that crashes, hangs or answers garbage).
    std::string programOverride;
};

/// One reply line of the bridge into the call's result; false with the error set for an error
/// reply or anything malformed. objectOf makes the proxy of an object handle.
bool ParseBridgeReply(const std::string& reply, AutomationValue& result, AutomationError& error,
                      const std::function<AutomationPtr(long long)>& objectOf);

/// The bridge program's text.
const char* ImpressBridgeProgram();

class CImpressBridge {
public:
    ~CImpressBridge();
    CImpressBridge(const CImpressBridge&) = delete;
    CImpressBridge& operator=(const CImpressBridge&) = delete;

    /// Starts the bridge; null with the error set when it does not answer.
    static std::shared_ptr<CImpressBridge> Start(const ImpressBridgeOptions& options, AutomationError& error);
    /// One request; false with the error set for an error reply, a time-out or a dead bridge.
    bool Request(const std::string& line, std::string& reply, int timeoutMs, AutomationError& error);
    /// A request without reply (object releases).
    void Send(const std::string& line);
    const ImpressBridgeOptions& Options() const { return m_options; }

private:
    CImpressBridge() = default;
    bool ReadLine(std::string& line, int timeoutMs, AutomationError& error);
    void Stop();

    ImpressBridgeOptions m_options;
    int m_socket = -1;
    int m_pid = -1;
    bool m_dead = false;
    std::string m_buffer;
};

/// Application objects of "PowerPoint.Application" through the bridge: one bridge per object.
AutomationServerFactory MakeImpressBridgeFactory(ImpressBridgeOptions options = {});
/// Impress is installed and the bridge answers.
bool IsPowerPointAvailable(const ImpressBridgeOptions& options = {});

} // namespace orquil::creators
