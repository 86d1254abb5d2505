#pragma once
// The handle of one local catalogue folder, passed to the request manager's operations. It holds
// the session token of the pool's session it began (0 none).

#include "catalog/requests/CAssetDatabase.h"

#include <cstdint>
#include <string>

class CLocalDatabase : public CAssetDatabase {
public:
    /// Served by the request manager's local protocols.
    explicit CLocalDatabase(std::u16string folder);
    CLocalDatabase(std::u16string folder, CProtocols* protocols)
        : CAssetDatabase(u"CLocalDatabase", folder, protocols), m_folder(std::move(folder))
    {
    }

    const std::u16string& GetFolder() const { return m_folder; }
    std::int32_t GetSessionToken() const override { return m_session; }
    void SetSessionToken(std::int32_t token) override { m_session = token; }
    std::int32_t* GetSessionTokenField() override { return &m_session; }
    void ClearSessionToken() { m_session = 0; }

private:
    std::u16string m_folder;
    std::int32_t m_session = 0;
};
