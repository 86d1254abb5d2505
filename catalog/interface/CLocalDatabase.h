#pragma once
// The handle of one catalogue folder, passed to the request manager's operations.

#include <cstdint>
#include <string>

class CProtocols;

class CLocalDatabase {
public:
    CLocalDatabase(std::u16string folder, CProtocols* protocols) : m_folder(std::move(folder)), m_protocols(protocols)
    {
    }
    virtual ~CLocalDatabase() = default;

    const char16_t* GetName() const { return u"CLocalDatabase"; }
    const std::u16string& GetFolder() const { return m_folder; }
    CProtocols* GetProtocols() const { return m_protocols; }
    std::int64_t GetSession() const { return m_session; }
    /// Storing always succeeds.
    bool SetSession(std::int64_t session)
    {
        m_session = session;
        return true;
    }

private:
    std::u16string m_folder;
    CProtocols* m_protocols;
    std::int64_t m_session = 0;
};
