/*
 * Runs requests to the online storage service in the background and reports each outcome through a
 * callback. The public methods pass a message kind and the addresses of their arguments to
 * Request; HandleRequest copies them into an item, registers it under a new id, answers the poster
 * with that id and then lets Perform do the HTTP exchange, parse the reply and call back. The
 * copying has to be finished before the answer, because the addresses belong to the poster. m_lock
 * guards the table of running requests, the id counter and the cancelled flags, and it is not held
 * during the exchange or the callback.
 */
#include "onlineclient/COnlineStorageManager.h"

#include "core/DebugPrint.h"
#include "core/Semaphore.h"
#include "core/ThreadLib.h"
#include "imageio/Image.h"
#include "onlineclient/COnlineHTTPClient.h"
#include "onlineclient/COnlineLoginManager.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"
#include "onlineclient/CTCPSocket.h"
#include "onlineclient/OnlineHosts.h"

#include <string>

namespace {

// The table follows the numeric order of the kinds from 101 to 118, so a new kind needs its name
// at the matching place: 116 - 101 = 15 gives MESSAGE_PING. Null marks an unknown kind, which
// HandleRequest refuses.
const char16_t* MessageName(std::uint64_t kind)
{
    static constexpr const char16_t* kNames[] = {
        u"MESSAGE_GETASSETSANDSUBFOLDERS", u"MESSAGE_GETASSETSONLY", u"MESSAGE_GETSUBFOLDERSONLY",
        u"MESSAGE_GETMULTIASSETSMINIORIGINALS", u"MESSAGE_GETASSETLARGEPREVIEW", u"MESSAGE_COPYMULTIONLINEASSETS",
        u"MESSAGE_MOVEMULTIONLINEASSETS", u"MESSAGE_DELETEMULTIONLINEASSETS", u"MESSAGE_RENAMEONLINEASSET",
        u"MESSAGE_COPYONLINEFOLDER", u"MESSAGE_MOVEONLINEFOLDER", u"MESSAGE_DELETEONLINEFOLDER",
        u"MESSAGE_RENAMEONLINEFOLDER", u"MESSAGE_CREATEONLINEFOLDER", u"MESSAGE_SETFOLDERPUBLIC", u"MESSAGE_PING",
        u"MESSAGE_MOVE_MULTI_ONLINEFOLDERS", u"MESSAGE_DELETE_MULTI_ONLINEFOLDERS",
    };
    return kind >= 101 && kind <= 118 ? kNames[kind - 101] : nullptr;
}

// The slot holds the address of the poster's own string, not a copy. It may be read only until the
// poster is answered, and only for a kind that puts a string in that position.
const CString& Text(std::uint64_t slot)
{
    return *reinterpret_cast<const CString*>(static_cast<std::uintptr_t>(slot));
}

const std::vector<CString>& List(std::uint64_t slot)
{
    return *reinterpret_cast<const std::vector<CString>*>(static_cast<std::uintptr_t>(slot));
}

// The positions of each kind's arguments after the kind: the texts and lists it copies, then flags.
bool CopyArguments(std::uint64_t kind, int count, const std::uint64_t* a, COSAItem& item)
{
    // Each kind ends with callback, user data and timeout, so count must be at least at + 3; the
    // case checks that before calling. A null callback gives false, which matters because Perform
    // calls it without a test.
    auto tail = [&](int at) {
        item.callback = reinterpret_cast<COSACallback>(static_cast<std::uintptr_t>(a[at]));
        item.userData = static_cast<std::uintptr_t>(a[at + 1]);
        item.timeout = static_cast<std::uint32_t>(a[at + 2]);
        return item.callback != nullptr;
    };
    switch (kind) {
    case MESSAGE_GETASSETSANDSUBFOLDERS:
    case MESSAGE_GETASSETSONLY:
    case MESSAGE_GETSUBFOLDERSONLY:
    case MESSAGE_DELETEONLINEFOLDER:
    case MESSAGE_CREATEONLINEFOLDER:
        // count includes the kind in a[0]: kind, folder and the three tail values make 5.
        if (count < 5) return false;
        item.folderPath = Text(a[1]);
        return tail(2);
    case MESSAGE_GETMULTIASSETSMINIORIGINALS:
    case MESSAGE_DELETEMULTIONLINEASSETS:
        if (count < 5) return false;
        item.assetPaths = List(a[1]);
        return tail(2);
    case MESSAGE_GETASSETLARGEPREVIEW:
        if (count < 5) return false;
        item.assetPath = Text(a[1]);
        return tail(2);
    case MESSAGE_COPYMULTIONLINEASSETS:
    case MESSAGE_MOVEMULTIONLINEASSETS:
        // Two addresses and the overwrite flag fill a[1] to a[3], so the tail takes a[4] to a[6]
        // and 7 values are needed.
        if (count < 7) return false;
        item.assetPaths = List(a[1]);
        item.folderPath = Text(a[2]);
        item.overwrite = static_cast<std::int32_t>(a[3]);
        return tail(4);
    case MESSAGE_RENAMEONLINEASSET:
        if (count < 6) return false;
        item.sourceAssetPath = Text(a[1]);
        item.targetAssetPath = Text(a[2]);
        return tail(3);
    case MESSAGE_COPYONLINEFOLDER:
        if (count < 7) return false;
        item.sourceFolderPath = Text(a[1]);
        item.destinationFolderPath = Text(a[2]);
        item.overwrite = static_cast<std::int32_t>(a[3]);
        return tail(4);
    case MESSAGE_MOVEONLINEFOLDER:
        // The new name in a[3] pushes overwrite to a[4] and the tail to a[5], one place later than
        // in a folder copy.
        if (count < 8) return false;
        item.sourceFolderPath = Text(a[1]);
        item.destinationFolderPath = Text(a[2]);
        item.newFolderName = Text(a[3]);
        item.overwrite = static_cast<std::int32_t>(a[4]);
        return tail(5);
    case MESSAGE_RENAMEONLINEFOLDER:
        if (count < 6) return false;
        item.sourceFolderPath = Text(a[1]);
        item.targetFolderPath = Text(a[2]);
        return tail(3);
    case MESSAGE_SETFOLDERPUBLIC:
        if (count < 6) return false;
        item.folderPath = Text(a[1]);
        item.folderAccessFlag = static_cast<std::int32_t>(a[2]);
        return tail(3);
    case MESSAGE_PING:
        // The smallest message: the kind and the tail, with nothing to copy.
        if (count < 4) return false;
        return tail(1);
    case MESSAGE_MOVE_MULTI_ONLINEFOLDERS:
        // Has the layout of the single folder move, but a[1] and a[3] are lists. Reading one of
        // them with Text would treat a vector as a string.
        if (count < 8) return false;
        item.folderPaths = List(a[1]);
        item.folderPath = Text(a[2]);
        item.newFolderNames = List(a[3]);
        item.overwrite = static_cast<std::int32_t>(a[4]);
        return tail(5);
    case MESSAGE_DELETE_MULTI_ONLINEFOLDERS:
        if (count < 5) return false;
        item.folderPaths = List(a[1]);
        return tail(2);
    default:
        return false;
    }
}

} // namespace

// login may be null; HandleRequest then finds no session and refuses each request.
COnlineStorageManager::COnlineStorageManager(COnlineLoginManager* login, const CString& apiHost)
    : Service(u"COnlineStorageManager", MultiBoundedNonpool, kWorkers), m_login(login), m_apiHost(apiHost)
{
    ThreadLib::Initialize();
}

COnlineStorageManager::~COnlineStorageManager()
{
    // Comes first, while the members that a running request uses still exist. The lock is taken
    // only afterwards, so a request that is just ending can still get it to unregister itself.
    Stop();
    std::lock_guard guard(m_lock);
    m_requests.clear();
}

std::uint32_t COnlineStorageManager::RegisterItem(const std::shared_ptr<COSAItem>& item)
{
    std::lock_guard guard(m_lock);
    // 0 is skipped because it is the answer for a refused request, and an id still in use is
    // skipped so that two running requests never share one. If the counter wraps to 0 while
    // request 1 is still running, the next id is 2.
    do {
        ++m_lastRequestId;
    } while (m_lastRequestId == 0 || m_requests.count(m_lastRequestId));
    item->requestId = m_lastRequestId;
    m_requests.emplace(m_lastRequestId, item);
    return m_lastRequestId;
}

// Called after Perform has returned; from then on CancelRequest no longer finds the id.
void COnlineStorageManager::UnregisterItem(std::uint32_t requestId)
{
    std::lock_guard guard(m_lock);
    m_requests.erase(requestId);
}

// Only sets a flag, which Perform reads once after the exchange. The callback still comes, with
// status -1. TRUE means that the id was still registered, not that the cancel took effect: one
// that arrives after Perform's test changes nothing.
BOOL COnlineStorageManager::CancelRequest(DWORD requestId)
{
    std::lock_guard guard(m_lock);
    const auto found = m_requests.find(requestId);
    if (found == m_requests.end())
        return FALSE;
    found->second->cancelled = 1;
    return TRUE;
}

// Takes the lock because CancelRequest writes the flag from another thread.
bool COnlineStorageManager::IsCancelled(const COSAItem& item)
{
    std::lock_guard guard(m_lock);
    return item.cancelled != 0;
}

// Every path answers the poster exactly once: 0 for a refusal, otherwise the new id. A refused
// request gets no callback, so the poster must not wait for one after 0.
DWORD COnlineStorageManager::HandleRequest(DWORD client, int count, const std::uint64_t* arguments)
{
    auto answer = [&](DWORD value) {
        ThreadMessage reply;
        reply.m_code = value;
        ThreadLib::ReplyFor(client, GetFrontDeskThreadId(), &reply);
    };
    auto item = std::make_shared<COSAItem>();
    // The session is copied into the item at the start, and Perform uses these copies rather than
    // asking the login manager again in the middle of a request.
    item->accountId = m_login ? m_login->GetUid() : CString();
    item->sessionId = m_login ? m_login->GetSessionId() : 0;
    item->sessionSecret = m_login ? m_login->GetSessionSecret() : CString();
    // Without a complete session nothing is sent, not even a ping. The count test protects the
    // read of arguments[0] below.
    if (item->sessionId == 0 || item->accountId.IsEmpty() || item->sessionSecret.IsEmpty() || count < 1) {
        answer(0);
        return FALSE;
    }
    const std::uint64_t kind = arguments[0];
    const char16_t* name = MessageName(kind);
    const DWORD self = ThreadLib::GetCurrentThreadId();
    item->handlerThread = self;
    // The name test comes first, so only kinds 101 to 118 reach the copying. Too few arguments or
    // a null callback end here as well.
    if (!name || !CopyArguments(kind, count, arguments, *item)) {
        ThreadLib::SetThreadName(self, u"COnlineStorageManager::UNKNOWN");
        answer(0);
        return TRUE;
    }
    // Registered before the answer, so the poster can cancel the request as soon as it has the id.
    const std::uint32_t id = RegisterItem(item);
    ThreadLib::SetThreadName(self, (std::u16string(u"COnlineStorageManager::") + name).c_str());
    // The poster goes on while the request runs.
    answer(id);
    // Runs on this thread until the callback has returned. The id stays registered meanwhile, so
    // CancelRequest still finds it from inside the callback.
    Perform(kind, *item);
    UnregisterItem(id);
    return TRUE;
}

// Does the exchange and calls back exactly once, whether the request succeeded, failed or was
// cancelled. The return value tells only whether the reply was understood, regardless of
// cancelling or the service's verdict.
bool COnlineStorageManager::Perform(std::uint64_t kind, COSAItem& item)
{
    const CString target = CString(u"/client/osm.php?osap=2-0-0&sid=") +
                           CString(std::to_string(item.sessionId).c_str());
    CString host;
    int port = 80;
    SplitHostPort(m_apiHost, COnlineHTTPClient::DefaultPort(), host, port);
    COnlineHTTPClient client(host, port, target, item.sessionSecret);
    COSAccessResults results;
    // Prepares the containers the reply handlers fill. A handler drops entries that have no
    // container, so a new list kind needs a case here; the image count below also relies on
    // results.images being there.
    switch (kind) {
    case MESSAGE_GETASSETSANDSUBFOLDERS:
        results.assetRecords = std::make_unique<std::vector<COnlineAssetRec>>();
        results.folderRecords = std::make_unique<std::vector<COnlineFolderRec>>();
        break;
    case MESSAGE_GETASSETSONLY:
        results.assetRecords = std::make_unique<std::vector<COnlineAssetRec>>();
        break;
    case MESSAGE_GETSUBFOLDERSONLY:
        results.folderRecords = std::make_unique<std::vector<COnlineFolderRec>>();
        break;
    case MESSAGE_GETMULTIASSETSMINIORIGINALS:
        results.images = std::make_unique<std::vector<std::unique_ptr<Image>>>();
        break;
    case MESSAGE_COPYMULTIONLINEASSETS:
    case MESSAGE_MOVEMULTIONLINEASSETS:
    case MESSAGE_DELETEMULTIONLINEASSETS:
    case MESSAGE_RENAMEONLINEASSET:
    case MESSAGE_MOVE_MULTI_ONLINEFOLDERS:
    case MESSAGE_DELETE_MULTI_ONLINEFOLDERS:
        results.itemResults = std::make_unique<std::vector<std::int32_t>>();
        break;
    default:
        break;
    }
    COnlineStorageAccessProtocol protocol;
    CString request;
    // Message kinds run parallel to the osap kinds, 103 apart: 101 becomes 204 and 118 becomes
    // 221. Inserting a kind in only one of the two enums would send the wrong request.
    protocol.BuildStorageRequest(static_cast<int>(kind + 103), request, item);
    CTCPSocket socket;
    Semaphore cancel(0, 1);
    CString reply;
    bool understood = false;
    // A failed exchange skips the parsing, so understood stays false and the status below becomes
    // 0 unless the request was cancelled.
    if (client.PostText(socket, &cancel, item.timeout, request, reply, true) == COnlineHTTPClient::kOk)
        understood = protocol.ParseStorageReply(reply, item, results) != FALSE;
    // Closed before the callback, so a slow callback does not hold the connection open.
    socket.Close();
    // Saved because the same field is about to carry the overall outcome: 1 for success, 0 for
    // failure, -1 for cancelled.
    const std::int32_t serviceStatus = results.status;
    results.requestId = item.requestId;
    results.userData = item.userData;
    // Tested first, so a cancelled request reports -1 even when its reply arrived complete.
    // Records already parsed stay in results.
    if (IsCancelled(item)) {
        results.status = -1;
    } else if (kind == MESSAGE_GETMULTIASSETSMINIORIGINALS) {
        // Every requested asset must have produced an image: 19 images for 20 paths is a failure,
        // since the images carry no paths and could not be matched. understood is tested first.
        results.status = understood && results.images->size() == item.assetPaths.size() ? 1 : 0;
    } else if (kind >= MESSAGE_RENAMEONLINEASSET && kind < MESSAGE_PING) {
        // The service's own verdict: a refused rename, creation, sharing change or delete is no success.
        // A ping asks only whether the service answers, so any understood reply counts.
        results.status = understood && serviceStatus == 1 ? 1 : 0;
    } else {
        // For the list kinds, 1 means only that the reply was understood. Single items may still
        // have been refused, which shows in itemResults.
        results.status = understood ? 1 : 0;
    }
    DebugPrintf(u"COnlineStorageManager::Perform - kind=%d, status=%d", static_cast<int>(kind), results.status);
    // results is local, so its records and images go away when the callback returns; the callback
    // has to move out or copy what it wants to keep. It runs on this thread, not the poster's.
    item.callback(&results);
    return understood;
}

// Hands over the address of folder, so the string has to stay alive until HandleRequest has
// answered. The same holds for every string and list passed by the methods below.
DWORD COnlineStorageManager::GetAssetsAndSubFolders(const CString& folder, COSACallback callback,
                                                    std::uintptr_t user, DWORD timeout)
{
    // The first number counts the values after it and has to agree with the count test in
    // CopyArguments for this kind.
    return Request(5, MESSAGE_GETASSETSANDSUBFOLDERS, &folder, callback, user, timeout);
}

DWORD COnlineStorageManager::GetAssetsOnly(const CString& folder, COSACallback callback, std::uintptr_t user,
                                           DWORD timeout)
{
    return Request(5, MESSAGE_GETASSETSONLY, &folder, callback, user, timeout);
}

DWORD COnlineStorageManager::GetSubFoldersOnly(const CString& folder, COSACallback callback, std::uintptr_t user,
                                               DWORD timeout)
{
    return Request(5, MESSAGE_GETSUBFOLDERSONLY, &folder, callback, user, timeout);
}

// Passes the address of the whole list as one argument, so the count stays 5 however many assets
// there are.
DWORD COnlineStorageManager::GetMultiAssetsMiniOriginals(const Paths& assets, COSACallback callback,
                                                         std::uintptr_t user, DWORD timeout)
{
    return Request(5, MESSAGE_GETMULTIASSETSMINIORIGINALS, &assets, callback, user, timeout);
}

// Status 1 does not promise a picture: a reply without a usable preview is still understood, so
// the callback has to test previewImage.
DWORD COnlineStorageManager::GetAssetLargePreview(const CString& asset, COSACallback callback, std::uintptr_t user,
                                                  DWORD timeout)
{
    return Request(5, MESSAGE_GETASSETLARGEPREVIEW, &asset, callback, user, timeout);
}

// folder is the destination for all the assets. The outcome of each one is in itemResults, not in
// the status.
DWORD COnlineStorageManager::CopyMultiOnlineAssets(const Paths& assets, const CString& folder, BOOL overwrite,
                                                   COSACallback callback, std::uintptr_t user, DWORD timeout)
{
    return Request(7, MESSAGE_COPYMULTIONLINEASSETS, &assets, &folder, overwrite, callback, user, timeout);
}

DWORD COnlineStorageManager::MoveMultiOnlineAssets(const Paths& assets, const CString& folder, BOOL overwrite,
                                                   COSACallback callback, std::uintptr_t user, DWORD timeout)
{
    return Request(7, MESSAGE_MOVEMULTIONLINEASSETS, &assets, &folder, overwrite, callback, user, timeout);
}

DWORD COnlineStorageManager::DeleteMultiOnlineAssets(const Paths& assets, COSACallback callback, std::uintptr_t user,
                                                     DWORD timeout)
{
    return Request(5, MESSAGE_DELETEMULTIONLINEASSETS, &assets, callback, user, timeout);
}

// Status 1 needs the service's own consent here, as for the single folder operations below, apart
// from a ping.
DWORD COnlineStorageManager::RenameOnlineAsset(const CString& source, const CString& target, COSACallback callback,
                                               std::uintptr_t user, DWORD timeout)
{
    return Request(6, MESSAGE_RENAMEONLINEASSET, &source, &target, callback, user, timeout);
}

DWORD COnlineStorageManager::CopyOnlineFolder(const CString& source, const CString& destination, BOOL overwrite,
                                              COSACallback callback, std::uintptr_t user, DWORD timeout)
{
    return Request(7, MESSAGE_COPYONLINEFOLDER, &source, &destination, overwrite, callback, user, timeout);
}

// newName has its own slot between destination and overwrite; CopyArguments reads by position, so
// the order here must not change.
DWORD COnlineStorageManager::MoveOnlineFolder(const CString& source, const CString& destination,
                                              const CString& newName, BOOL overwrite, COSACallback callback,
                                              std::uintptr_t user, DWORD timeout)
{
    return Request(8, MESSAGE_MOVEONLINEFOLDER, &source, &destination, &newName, overwrite, callback, user, timeout);
}

DWORD COnlineStorageManager::DeleteOnlineFolder(const CString& folder, COSACallback callback, std::uintptr_t user,
                                                DWORD timeout)
{
    return Request(5, MESSAGE_DELETEONLINEFOLDER, &folder, callback, user, timeout);
}

DWORD COnlineStorageManager::RenameOnlineFolder(const CString& source, const CString& target, COSACallback callback,
                                                std::uintptr_t user, DWORD timeout)
{
    return Request(6, MESSAGE_RENAMEONLINEFOLDER, &source, &target, callback, user, timeout);
}

// The callback finds the new folder's id in newFolderId, which is 0 when the reply gave none.
DWORD COnlineStorageManager::CreateOnlineFolder(const CString& folder, COSACallback callback, std::uintptr_t user,
                                                DWORD timeout)
{
    return Request(5, MESSAGE_CREATEONLINEFOLDER, &folder, callback, user, timeout);
}

// access travels by value in a[2], unlike the folder, which goes by address.
DWORD COnlineStorageManager::SetFolderPublic(const CString& folder, std::int32_t access, COSACallback callback,
                                             std::uintptr_t user, DWORD timeout)
{
    return Request(6, MESSAGE_SETFOLDERPUBLIC, &folder, access, callback, user, timeout);
}

// Status 1 means that the service answered in a form that was understood, whatever result it gave.
// A ping still needs a signed-in session.
DWORD COnlineStorageManager::Ping(COSACallback callback, std::uintptr_t user, DWORD timeout)
{
    return Request(4, MESSAGE_PING, callback, user, timeout);
}

// Both lists and the destination go by address and are copied before the answer, so the caller may
// change them once this returns.
DWORD COnlineStorageManager::MoveMultiOnlineFolders(const Paths& folders, const CString& destination,
                                                    const Paths& newNames, BOOL overwrite, COSACallback callback,
                                                    std::uintptr_t user, DWORD timeout)
{
    return Request(8, MESSAGE_MOVE_MULTI_ONLINEFOLDERS, &folders, &destination, &newNames, overwrite, callback, user,
                   timeout);
}

// Judged like the other list operations: status 1 can go together with refusals of single folders
// in itemResults.
DWORD COnlineStorageManager::DeleteMultiOnlineFolders(const Paths& folders, COSACallback callback, std::uintptr_t user,
                                                      DWORD timeout)
{
    return Request(5, MESSAGE_DELETE_MULTI_ONLINEFOLDERS, &folders, callback, user, timeout);
}
