#pragma once
// The sign-in's HTTPS POST over the crypto module's TLS client: the peer's certificate must chain
// to the system's authorities and name the host. Waits run on the program's clock.

#include "platform/base/CString.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CTCPSocket;

class CSecureHTTP {
public:
    CSecureHTTP();
    ~CSecureHTTP();
    CSecureHTTP(const CSecureHTTP&) = delete;
    CSecureHTTP& operator=(const CSecureHTTP&) = delete;

    /// url: "https://host:port/target". 0 when a 2xx reply arrived (reply holds its body), else 1.
    int PostXml(const CString& url, const CString& request, CString& reply, std::uint32_t timeoutMs);
    /// Drops the connection of the last exchange.
    int Reset();
    /// Ends a running exchange from another thread.
    void Abort();
    /// Why the last exchange could not start: the crypto module's reason, naming its file; empty
    /// when it started.
    std::u16string GetSetupError();

    /// One more trusted authority (a PEM file) beside the system's: a deployment's own service or
    /// the tests' certificates. Peers are still checked against it and the host name. The crypto
    /// module's (orquil::crypto::SetExtraAuthority), so the account pages trust it too.
    static void SetExtraAuthority(const std::string& pemPath);
    static std::string GetExtraAuthority();

private:
    struct Connection;
    std::mutex m_lock; // guards m_connection for Abort
    std::shared_ptr<Connection> m_connection;
    std::u16string m_setupError; // guarded by m_lock
};
