#pragma once
// The root of the online client: the service's hosts and the long-lived managers (sign-in,
// storage requests, transfers, network state), started once and shut down in the reverse order. The hosts come
// from three registry values; each may end in ":port". Without them the defaults name hosts under
// the reserved ".invalid" domain, so an unconfigured program never reaches any real service.

#include "onlineclient/OnlineHosts.h"

#include <memory>

class COnlineLoginManager;
class COnlineStorageManager;
class COnlineTransferManager;
class COnlineNetworkStateManager;
class IOnlineTransferLimits;
class CONSMethods;

inline constexpr char16_t kDefaultOnlineApiHost[] = u"api.orquil-online.invalid";
inline constexpr char16_t kDefaultOnlineUploadHost[] = u"upload.orquil-online.invalid";
inline constexpr char16_t kDefaultOnlineWebHost[] = u"www.orquil-online.invalid";
inline constexpr char16_t kOnlineClientVersion[] = u"1.0.0";

class COnlineServices {
public:
    /// Reads the hosts under the program key.
    COnlineServices();
    ~COnlineServices();
    COnlineServices(const COnlineServices&) = delete;
    COnlineServices& operator=(const COnlineServices&) = delete;

    int Start();
    void Shutdown();
    void SetUserAgent(const CString& agent);
    /// The transfer manager's job-done call-back.
    static void OnTransferJobDone(std::uintptr_t context, std::int32_t errorCode);

    const COnlineServiceHosts& GetHosts() const { return m_hosts; }
    COnlineLoginManager* GetLoginManager() const { return m_login.get(); }
    COnlineStorageManager* GetStorageManager() const { return m_storage.get(); }
    COnlineTransferManager* GetTransferManager() const { return m_transfers.get(); }
    /// The transfer manager as the option groups see it; null before Start and after Shutdown.
    IOnlineTransferLimits* GetTransferLimits() const;
    COnlineNetworkStateManager* GetNetworkStateManager() const { return m_network.get(); }

private:
    std::unique_ptr<COnlineLoginManager> m_login;
    std::unique_ptr<COnlineStorageManager> m_storage;
    std::unique_ptr<COnlineTransferManager> m_transfers;
    std::unique_ptr<COnlineNetworkStateManager> m_network;
    std::unique_ptr<CONSMethods> m_methods;
    COnlineServiceHosts m_hosts;
};
