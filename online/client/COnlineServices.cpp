/*
 * Sets up and tears down the online client: one login manager, and a storage and a transfer
 * manager that both work through it. The constructor only settles the host names; Start creates
 * the managers, and Shutdown, which the destructor also runs, removes them. Both managers hold a
 * plain pointer to the login manager, so it is created first and destroyed last.
 */
#include "online/client/COnlineServices.h"

#include "core/DebugPrint.h"
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "online/client/COnlineHTTPClient.h"
#include "online/client/COnlineLoginManager.h"
#include "online/client/COnlineStorageManager.h"
#include "online/client/COnlineTransferManager.h"

namespace {

CString ReadHost(CRegistrySettings& settings, const char16_t* name, const char16_t* fallback)
{
    std::unique_ptr<char16_t[]> value(settings.ReadString(name));
    // An empty setting counts as absent, so clearing the registry value brings the built-in host
    // back.
    if (!value || !*value.get())
        return CString(fallback);
    return CString(value.get());
}

} // namespace

COnlineServices::COnlineServices()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    m_hosts.apiHost = ReadHost(settings, u"OnlineAPIServerHostName", kDefaultOnlineApiHost);
    m_hosts.uploadHost = ReadHost(settings, u"OnlineUploadServerHostName", kDefaultOnlineUploadHost);
    m_hosts.webHost = ReadHost(settings, u"OnlineWebServerHostName", kDefaultOnlineWebHost);
    m_hosts.clientVersion = kOnlineClientVersion;
    settings.Close();
}

COnlineServices::~COnlineServices()
{
    Shutdown();
}

int COnlineServices::Start()
{
    // The login manager doubles as the "started" mark: a second Start changes nothing, and
    // Shutdown clears the mark so that Start can run again.
    if (m_login)
        return 1;
    m_login = std::make_unique<COnlineLoginManager>(m_hosts);
    m_login->Reset();
    m_storage = std::make_unique<COnlineStorageManager>(m_login.get(), m_hosts.apiHost);
    m_storage->Start(COnlineStorageManager::kStartBuckets);
    m_transfers = std::make_unique<COnlineTransferManager>(m_login.get(), m_hosts.uploadHost);
    m_transfers->Start();
    m_transfers->SetJobDoneCallback(reinterpret_cast<std::uintptr_t>(this), &COnlineServices::OnTransferJobDone);
    return 1;
}

void COnlineServices::Shutdown()
{
    // The callback carries this object's address, so it is withdrawn before anything is taken
    // down.
    if (m_transfers)
        m_transfers->SetJobDoneCallback(0, nullptr);
    if (m_login) {
        // The login manager is shut down here but not yet destroyed, since the other two still
        // point to it until they are reset.
        m_login->Shutdown();
    }
    if (m_storage) {
        m_storage->Stop();
        m_storage.reset();
    }
    if (m_transfers) {
        m_transfers->Stop();
        m_transfers.reset();
    }
    m_login.reset();
}

void COnlineServices::SetUserAgent(const CString& agent)
{
    COnlineHTTPClient::SetUserAgent(agent);
}

void COnlineServices::OnTransferJobDone(std::uintptr_t context, std::int32_t errorCode)
{
    if (!context)
        return;
    // Codes 2 (no connection) and 5 (a block failed on every attempt) are what the network-state
    // tracking reacts to; until it exists they are only noted.
    if (errorCode == 2 || errorCode == 5)
        DebugPrintf(u"COnlineServices::OnTransferJobDone - network error code %d", errorCode);
}
