#include "onlineclient/COnlineServices.h"

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "onlineclient/COnlineHTTPClient.h"
#include "onlineclient/CSecureHTTP.h"
#include "onlineclient/COnlineLoginManager.h"
#include "onlineclient/COnlineNetworkStateManager.h"
#include "onlineclient/SystemConnectivity.h"
#include "onlineclient/COnlineStorageManager.h"
#include "onlineclient/COnlineTransferManager.h"

#include <filesystem>
#include <system_error>

namespace {

CString ReadHost(CRegistrySettings& settings, const char16_t* name, const char16_t* fallback)
{
    std::unique_ptr<char16_t[]> value(settings.ReadString(name));
    if (!value || !*value.get())
        return CString(fallback);
    return CString(value.get());
}

} // namespace

/// The network-state manager's way to the service: a ping through the storage requests, and whether
/// anyone is signed in. After the services begin to shut down it answers "reachable" at once.
class CONSMethods : public COnlineNetworkStateManager::IOnlineMethods {
public:
    explicit CONSMethods(COnlineServices* services) : m_services(services) {}

    void Detach()
    {
        std::lock_guard guard(m_lock);
        m_services = nullptr;
    }

    void Ping(void* userData, Completion completion, DWORD timeoutMs) override
    {
        std::lock_guard guard(m_lock);
        COnlineStorageManager* storage = m_services ? m_services->GetStorageManager() : nullptr;
        if (storage) {
            auto* record = new PingRecord{completion, userData};
            if (storage->Ping(&CONSMethods::PingDone, reinterpret_cast<std::uintptr_t>(record), timeoutMs))
                return;
            delete record; // not posted: nobody can say the service is unreachable
        }
        completion(userData, true);
    }

    bool IsSignedIn() override
    {
        std::lock_guard guard(m_lock);
        COnlineLoginManager* login = m_services ? m_services->GetLoginManager() : nullptr;
        return login && login->GetSessionId() != 0 && !login->GetUid().IsEmpty();
    }

private:
    struct PingRecord {
        Completion completion;
        void* userData;
    };
    static void PingDone(COSAccessResults* results)
    {
        std::unique_ptr<PingRecord> record(reinterpret_cast<PingRecord*>(results->userData));
        record->completion(record->userData, results->status == 1);
    }

    std::mutex m_lock;
    COnlineServices* m_services;
};

COnlineServices::COnlineServices()
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    m_hosts.apiHost = ReadHost(settings, u"OnlineAPIServerHostName", kDefaultOnlineApiHost);
    m_hosts.uploadHost = ReadHost(settings, u"OnlineUploadServerHostName", kDefaultOnlineUploadHost);
    m_hosts.webHost = ReadHost(settings, u"OnlineWebServerHostName", kDefaultOnlineWebHost);
    m_hosts.clientVersion = kOnlineClientVersion;
    // A service with a certificate of its own authority (a test service run by hand): that
    // authority is trusted besides the system's, never any certificate at all.
    if (char16_t* authority = settings.ReadString(u"OnlineTrustedCAFile")) {
        const std::string path = CString(authority).ToUtf8();
        delete[] authority;
        std::error_code error;
        if (!path.empty() && std::filesystem::is_regular_file(path, error))
            CSecureHTTP::SetExtraAuthority(path);
    }
    settings.Close();
}

COnlineServices::~COnlineServices()
{
    Shutdown();
}

int COnlineServices::Start()
{
    if (m_login)
        return 1;
    m_login = std::make_unique<COnlineLoginManager>(m_hosts);
    m_login->Reset();
    m_storage = std::make_unique<COnlineStorageManager>(m_login.get(), m_hosts.apiHost);
    m_storage->Start(COnlineStorageManager::kStartBuckets);
    m_transfers = std::make_unique<COnlineTransferManager>(m_login.get(), m_hosts.uploadHost);
    m_transfers->Start();
    m_methods = std::make_unique<CONSMethods>(this);
    m_network = std::make_unique<COnlineNetworkStateManager>(m_methods.get());
    m_network->SetConnectivity(MakeSystemConnectivity(m_network.get()));
    m_network->Start();
    m_transfers->SetJobDoneCallback(reinterpret_cast<std::uintptr_t>(this), &COnlineServices::OnTransferJobDone);
    return 1;
}

void COnlineServices::Shutdown()
{
    if (m_methods)
        m_methods->Detach();
    if (m_transfers)
        m_transfers->SetJobDoneCallback(0, nullptr);
    if (m_login) {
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
    if (m_network) {
        // The system's change events stop reaching the manager before it goes.
        m_network->SetConnectivity(nullptr);
        m_network->Stop(3000);
        m_network.reset();
    }
    m_methods.reset();
}

IOnlineTransferLimits* COnlineServices::GetTransferLimits() const
{
    return m_transfers.get();
}

void COnlineServices::SetUserAgent(const CString& agent)
{
    COnlineHTTPClient::SetUserAgent(agent);
}

void COnlineServices::OnTransferJobDone(std::uintptr_t context, std::int32_t errorCode)
{
    if (!context)
        return;
    auto* services = reinterpret_cast<COnlineServices*>(context);
    COnlineNetworkStateManager* network = services->GetNetworkStateManager();
    if (!network)
        return;
    // No connection at all: unavailable at once, checked again later. A block that failed on every
    // attempt: a check now.
    if (errorCode == 2)
        network->ForceState(1, true);
    else if (errorCode == 5)
        network->RecheckNow();
}
