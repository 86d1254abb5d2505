#pragma once
// The one session of the online client and the requests that make, end and read it: SignIn over
// HTTPS, SignOut and GetProfile over the client's own HTTP. Each request runs on a worker thread of
// its own and ends in the caller's call-back on that thread. The worker shares its operation and
// the manager's state with the manager, so a worker that outlives a cancel or the manager touches
// nothing freed and its outcome reaches nobody.

#include "onlineclient/OnlineHosts.h"
#include "platform/base/CString.h"

#include <cstdint>
#include <memory>
#include <mutex>

struct COLMSession {
    CString uid;
    std::int32_t sessionId = 0;
    CString sessionSecret;
    CString profile;
    void Clear();
};

/// What a request's call-back receives; it lives only during the call.
struct COLMResult {
    std::int32_t status = 0;
    std::int32_t error = 0;
    std::uintptr_t userData = 0;
    CString uid;
    CString profile;
    CString errorDescription;
};

using COLMCallback = void (*)(const COLMResult& result);

class COnlineLoginManager {
public:
    enum State : std::int32_t { kSignedOut = 0, kSignedIn = 1, kSigningIn = 2, kSigningOut = 3 };
    enum Error : std::int32_t {
        kNoError = 0,
        kNoConnection = 2,
        kNoReply = 3,
        kCancelled = 4,
        kRefused = 5,
        kOtherRefusal = 6,
        kAccountLocked = 7,
    };
    static constexpr int kAttempts = 10;

    explicit COnlineLoginManager(const COnlineServiceHosts& hosts);
    virtual ~COnlineLoginManager();
    COnlineLoginManager(const COnlineLoginManager&) = delete;
    COnlineLoginManager& operator=(const COnlineLoginManager&) = delete;

    void Reset();
    BOOL SignIn(const CString& userName, const CString& password, COLMCallback callback, std::uintptr_t userData,
                std::uint32_t timeoutMs);
    BOOL SignOut(COLMCallback callback, std::uintptr_t userData, std::uint32_t timeoutMs);
    BOOL GetProfile(COLMCallback callback, std::uintptr_t userData, std::uint32_t timeoutMs);
    int CancelSignIn(std::uint32_t waitMs);
    int CancelSignOut(std::uint32_t waitMs);
    /// Asks the running request to stop and waits for it (0: without limit); a worker that does not
    /// answer in time is dropped and its outcome discarded.
    BOOL CancelOperation(std::uint32_t waitMs);
    BOOL Shutdown();

    std::int32_t GetState() const;
    CString GetUid() const;
    std::int32_t GetSessionId() const;
    CString GetSessionSecret() const;
    CString GetProfileText() const;
    /// True while a request's worker runs.
    bool IsBusy() const;

    struct Shared;
    struct OLMOperation;

private:
    BOOL Start(int kind, const CString& userName, const CString& password, COLMCallback callback,
               std::uintptr_t userData, std::uint32_t timeoutMs);

    std::shared_ptr<Shared> m_shared;
};
