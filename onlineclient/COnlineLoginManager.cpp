#include "onlineclient/COnlineLoginManager.h"

#include "core/DebugPrint.h"
#include "core/Semaphore.h"
#include "core/ThreadLib.h"
#include "onlineclient/COnlineHTTPClient.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"
#include "onlineclient/CSecureHTTP.h"
#include "onlineclient/CTCPSocket.h"
#include "options/OnlineOptions.h"
#include "platform/crypto/Crypto.h"

#include <string>

void COLMSession::Clear()
{
    uid.Empty();
    sessionId = 0;
    sessionSecret.Empty();
    profile.Empty();
}

struct COnlineLoginManager::Shared {
    mutable std::mutex lock;
    std::int32_t state = kSignedOut;
    COLMSession session;
    std::shared_ptr<OLMOperation> operation;
    DWORD worker = 0;
    COnlineServiceHosts hosts;
};

struct COnlineLoginManager::OLMOperation {
    int kind = 0; // 1 sign-in, 2 sign-out, 3 profile
    CString userName;
    CString password;
    std::int32_t sessionId = 0;
    CString sessionSecret;
    COLMCallback callback = nullptr;
    std::uintptr_t userData = 0;
    std::uint32_t timeout = 0;
    bool cancelled = false;
    Semaphore acknowledge{0, 1};
    Semaphore connectCancel{0, 1};
    std::mutex transportLock;
    CSecureHTTP* secure = nullptr; // while an exchange runs, for a cancel to end it
    CTCPSocket* socket = nullptr;
    std::shared_ptr<Shared> shared;

    ~OLMOperation()
    {
        // The password never outlives the request.
        if (!password.IsEmpty()) {
            char16_t* buffer = password.GetBuffer();
            orquil::crypto::Wipe(buffer, static_cast<std::size_t>(password.GetLength()) * sizeof(char16_t));
            password.ReleaseBuffer(0);
        }
    }

    bool IsCancelled() const
    {
        std::lock_guard guard(shared->lock);
        return cancelled;
    }
};

namespace {

using Manager = COnlineLoginManager;

CString Target(const char16_t* endpoint, std::int32_t sessionId)
{
    return CString(endpoint) + u"?osap=" + kOsapProtocolTag + u"&sid=" + CString(std::to_string(sessionId).c_str());
}

// "https://" + host + ":" + port + target.
CString MakeHttpsUrl(const CString& host, int port, const CString& target)
{
    return u"https://" + host + u":" + CString(std::to_string(port).c_str()) + target;
}

struct Outcome {
    COSLoginReply reply;
    bool cancelled = false;
};

// Step 5 of both workers: settled under the lock. Only the manager's current operation may change the
// session; a dropped one (its canceller stopped waiting) changes nothing and calls no one.
bool Settle(const std::shared_ptr<Manager::OLMOperation>& op, Outcome& outcome)
{
    Manager::Shared& shared = *op->shared;
    std::lock_guard guard(shared.lock);
    if (shared.operation != op)
        return false;
    if (op->cancelled) {
        outcome.cancelled = true;
        outcome.reply.status = 0;
        outcome.reply.error = Manager::kCancelled;
    }
    const COSLoginReply& reply = outcome.reply;
    if (op->kind == 1) {
        if (reply.status == 1) {
            shared.state = Manager::kSignedIn;
            shared.session.uid = reply.uid;
            shared.session.sessionId = reply.sessionId;
            shared.session.sessionSecret = reply.sessionSecret;
            shared.session.profile = reply.profile;
        } else {
            shared.state = Manager::kSignedOut;
        }
    } else if (op->kind == 2) {
        if (reply.status == 1) {
            shared.state = Manager::kSignedOut;
            shared.session.Clear();
        } else {
            shared.state = Manager::kSignedIn;
        }
    } else if (reply.status == 1) {
        shared.session.profile = reply.profile;
    }
    if (outcome.cancelled) {
        // The canceller frees the record once it sees the acknowledgement.
        op->acknowledge.Signal();
    } else {
        shared.operation.reset();
        shared.worker = 0;
    }
    return true;
}

void Report(const Manager::OLMOperation& op, const Outcome& outcome)
{
    if (!op.callback)
        return;
    COLMResult result;
    result.status = outcome.reply.status;
    result.error = outcome.reply.error;
    result.userData = op.userData;
    if (op.kind == 1) {
        result.uid = outcome.reply.uid;
        result.errorDescription = outcome.reply.errorDescription;
    }
    if (op.kind != 2)
        result.profile = outcome.reply.profile;
    op.callback(result);
}

/// After one exchange of a request: true when it is settled, by an understood answer or by the
/// last failed attempt (then without a reply).
bool AttemptSettled(bool understood, int& failures, COSLoginReply& reply)
{
    if (understood) {
        if (reply.status == 1)
            reply.error = Manager::kNoError;
        return true;
    }
    if (++failures >= Manager::kAttempts) {
        reply.status = 0;
        reply.error = Manager::kNoReply;
        return true;
    }
    return false;
}

void OLMSecureNetworkThreadFunc(const std::shared_ptr<Manager::OLMOperation>& op)
{
    Outcome outcome;
    COSLoginReply& reply = outcome.reply;
    const COnlineServiceHosts hosts = op->shared->hosts;
    CString host;
    int port = 443;
    SplitHostPort(hosts.apiHost, 443, host, port);
    const CString url = MakeHttpsUrl(host, port, Target(u"/client/olm_s.php", op->sessionId));
    CSecureHTTP transport;
    {
        std::lock_guard guard(op->transportLock);
        op->secure = &transport;
    }
    COnlineStorageAccessProtocol protocol;
    int failures = 0;
    while (!op->IsCancelled()) {
        CString request;
        protocol.BuildLoginRequest(OSAP_SIGNIN, request, hosts.clientVersion, op->userName, op->password, 0);
        CString text;
        bool understood = false;
        if (transport.PostXml(url, request, text, op->timeout) == 0) {
            reply = COSLoginReply();
            understood = protocol.ParseLoginReply(text, reply) != FALSE;
            if (reply.errorDescription.IsEmpty())
                reply.errorDescription = OnlineWebPageAddress(hosts.webHost.Str(), u"/");
        }
        char16_t* buffer = request.GetBuffer();
        orquil::crypto::Wipe(buffer, static_cast<std::size_t>(request.GetLength()) * sizeof(char16_t));
        request.ReleaseBuffer(0);
        if (AttemptSettled(understood, failures, reply))
            break;
        transport.Reset();
    }
    {
        std::lock_guard guard(op->transportLock);
        op->secure = nullptr;
    }
    if (Settle(op, outcome))
        Report(*op, outcome);
}

bool ConnectWithAttempts(COnlineHTTPClient& client, Manager::OLMOperation& op, CTCPSocket& socket)
{
    for (int i = 0; i < Manager::kAttempts; ++i) {
        if (op.IsCancelled())
            return false;
        if (client.Connect(socket, &op.connectCancel, op.timeout) == COnlineHTTPClient::kOk)
            return true;
    }
    return false;
}

void OLMNetworkThreadFunc(const std::shared_ptr<Manager::OLMOperation>& op)
{
    Outcome outcome;
    COSLoginReply& reply = outcome.reply;
    CString host;
    int port = 80;
    SplitHostPort(op->shared->hosts.apiHost, COnlineHTTPClient::DefaultPort(), host, port);
    COnlineHTTPClient client(host, port, Target(u"/client/olm.php", op->sessionId), op->sessionSecret);
    CTCPSocket socket;
    {
        std::lock_guard guard(op->transportLock);
        op->socket = &socket;
    }
    const int kind = op->kind == 2 ? OSAP_SIGNOUT : OSAP_GETPROFILE;
    COnlineStorageAccessProtocol protocol;
    if (!op->IsCancelled()) {
        if (!ConnectWithAttempts(client, *op, socket)) {
            reply.status = 0;
            reply.error = Manager::kNoConnection;
        } else {
            int failures = 0;
            while (!op->IsCancelled()) {
                CString request;
                protocol.BuildLoginRequest(kind, request, CString(), CString(), CString(), op->sessionId);
                CString text;
                const bool understood = client.PostText(socket, &op->connectCancel, op->timeout, request, text,
                                                        true) == COnlineHTTPClient::kOk &&
                                        protocol.ParseLoginReply(text, reply);
                if (AttemptSettled(understood, failures, reply))
                    break;
                socket.Close();
                if (!ConnectWithAttempts(client, *op, socket)) {
                    reply.status = 0;
                    reply.error = Manager::kNoConnection;
                    break;
                }
            }
        }
    }
    {
        std::lock_guard guard(op->transportLock);
        op->socket = nullptr;
    }
    socket.Close();
    if (Settle(op, outcome))
        Report(*op, outcome);
}

DWORD WorkerThread(void* argument)
{
    std::unique_ptr<std::shared_ptr<Manager::OLMOperation>> holder(
        static_cast<std::shared_ptr<Manager::OLMOperation>*>(argument));
    const std::shared_ptr<Manager::OLMOperation> op = *holder;
    if (op->kind == 1)
        OLMSecureNetworkThreadFunc(op);
    else
        OLMNetworkThreadFunc(op);
    return 0;
}

} // namespace

COnlineLoginManager::COnlineLoginManager(const COnlineServiceHosts& hosts) : m_shared(std::make_shared<Shared>())
{
    m_shared->hosts = hosts;
    ThreadLib::Initialize();
}

COnlineLoginManager::~COnlineLoginManager()
{
    Shutdown();
}

void COnlineLoginManager::Reset()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->state = kSignedOut;
    m_shared->session.Clear();
    m_shared->operation.reset();
    m_shared->worker = 0;
}

BOOL COnlineLoginManager::Start(int kind, const CString& userName, const CString& password, COLMCallback callback,
                                std::uintptr_t userData, std::uint32_t timeoutMs)
{
    std::lock_guard guard(m_shared->lock);
    const State required = kind == 1 ? kSignedOut : kSignedIn;
    if (m_shared->state != required || m_shared->operation || m_shared->worker != 0)
        return FALSE;
    auto op = std::make_shared<OLMOperation>();
    op->kind = kind;
    op->userName = userName;
    op->password = password;
    op->sessionId = m_shared->session.sessionId;
    op->sessionSecret = m_shared->session.sessionSecret;
    op->callback = callback;
    op->userData = userData;
    op->timeout = timeoutMs;
    op->shared = m_shared;
    auto* argument = new std::shared_ptr<OLMOperation>(op);
    const DWORD worker = ThreadLib::CreateThread(&WorkerThread, argument);
    if (worker == 0) {
        delete argument;
        return FALSE;
    }
    m_shared->operation = op;
    m_shared->worker = worker;
    if (kind == 1)
        m_shared->state = kSigningIn;
    else if (kind == 2)
        m_shared->state = kSigningOut;
    ThreadLib::SetThreadName(worker, kind == 1 ? u"OLMSecureNetworkThreadFunc" : u"OLMNetworkThreadFunc");
    ThreadLib::ResumeThread(worker);
    return TRUE;
}

BOOL COnlineLoginManager::SignIn(const CString& userName, const CString& password, COLMCallback callback,
                                 std::uintptr_t userData, std::uint32_t timeoutMs)
{
    return Start(1, userName, password, callback, userData, timeoutMs);
}

BOOL COnlineLoginManager::SignOut(COLMCallback callback, std::uintptr_t userData, std::uint32_t timeoutMs)
{
    return Start(2, CString(), CString(), callback, userData, timeoutMs);
}

BOOL COnlineLoginManager::GetProfile(COLMCallback callback, std::uintptr_t userData, std::uint32_t timeoutMs)
{
    return Start(3, CString(), CString(), callback, userData, timeoutMs);
}

int COnlineLoginManager::CancelSignIn(std::uint32_t waitMs)
{
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->state != kSigningIn || !m_shared->operation)
            return 0;
    }
    return CancelOperation(waitMs);
}

int COnlineLoginManager::CancelSignOut(std::uint32_t waitMs)
{
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->state != kSigningOut || !m_shared->operation)
            return 0;
    }
    return CancelOperation(waitMs);
}

BOOL COnlineLoginManager::CancelOperation(std::uint32_t waitMs)
{
    std::shared_ptr<OLMOperation> op;
    {
        std::lock_guard guard(m_shared->lock);
        if (!m_shared->operation || m_shared->worker == 0)
            return TRUE;
        op = m_shared->operation;
        op->cancelled = true;
    }
    op->connectCancel.Signal();
    const bool acknowledged = waitMs == 0 ? op->acknowledge.Wait() : op->acknowledge.WaitFor(waitMs);
    std::lock_guard guard(m_shared->lock);
    if (m_shared->operation == op) {
        if (!acknowledged) {
            // The worker is still inside an exchange: it is dropped, and as its state is no longer the
            // manager's it settles nothing. Its exchange is ended so that it leaves soon.
            DebugPrintf(u"COnlineLoginManager::CancelOperation - worker %lu did not answer", m_shared->worker);
            if (m_shared->state == kSigningIn)
                m_shared->state = kSignedOut;
            else if (m_shared->state == kSigningOut)
                m_shared->state = kSignedIn;
            std::lock_guard transport(op->transportLock);
            if (op->secure)
                op->secure->Abort();
            if (op->socket)
                op->socket->Shutdown();
        }
        m_shared->operation.reset();
        m_shared->worker = 0;
    }
    return TRUE;
}

BOOL COnlineLoginManager::Shutdown()
{
    CancelOperation(3000);
    std::lock_guard guard(m_shared->lock);
    m_shared->session.Clear();
    return TRUE;
}

std::int32_t COnlineLoginManager::GetState() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->state;
}

CString COnlineLoginManager::GetUid() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->session.uid;
}

std::int32_t COnlineLoginManager::GetSessionId() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->session.sessionId;
}

CString COnlineLoginManager::GetSessionSecret() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->session.sessionSecret;
}

CString COnlineLoginManager::GetProfileText() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->session.profile;
}

bool COnlineLoginManager::IsBusy() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->operation != nullptr;
}
