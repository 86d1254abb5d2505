/*
 * Declares a service in which each of the eighteen posting calls has its own COnlineStorageMessage
 * value, and HandleRequest takes such work as an array of plain numbers. A request is carried by
 * an item kept in a table under the id its caller gets back. CancelRequest has no message value
 * and names its request by that id. The mutex stands beside the table because posting threads and
 * workers both deal with live requests.
 */
#pragma once
// The storage request service of the online client: listings, thumbnails, previews and the
// operations on online files and folders, each one osap exchange on a worker of its own (at most
// ten at once). The posting call returns the request id as soon as a worker has the request; the
// outcome reaches the caller's call-back on that worker.

#include "core/Service.h"
#include "onlineclient/OnlineRecords.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class COnlineLoginManager;

// The underlying type matches the elements of HandleRequest's argument array and the kind that
// Perform takes, so a value passes through either without narrowing. The values are written out
// one by one, so inserting a message does not renumber the others.
enum COnlineStorageMessage : std::uint64_t {
    MESSAGE_GETASSETSANDSUBFOLDERS = 101,
    MESSAGE_GETASSETSONLY = 102,
    MESSAGE_GETSUBFOLDERSONLY = 103,
    MESSAGE_GETMULTIASSETSMINIORIGINALS = 104,
    MESSAGE_GETASSETLARGEPREVIEW = 105,
    MESSAGE_COPYMULTIONLINEASSETS = 106,
    MESSAGE_MOVEMULTIONLINEASSETS = 107,
    MESSAGE_DELETEMULTIONLINEASSETS = 108,
    MESSAGE_RENAMEONLINEASSET = 109,
    MESSAGE_COPYONLINEFOLDER = 110,
    MESSAGE_MOVEONLINEFOLDER = 111,
    MESSAGE_DELETEONLINEFOLDER = 112,
    MESSAGE_RENAMEONLINEFOLDER = 113,
    MESSAGE_CREATEONLINEFOLDER = 114,
    MESSAGE_SETFOLDERPUBLIC = 115,
    MESSAGE_PING = 116,
    MESSAGE_MOVE_MULTI_ONLINEFOLDERS = 117,
    MESSAGE_DELETE_MULTI_ONLINEFOLDERS = 118,
};

class COnlineStorageManager : public Service {
public:
    static constexpr int kWorkers = 10;
    static constexpr int kStartBuckets = 4999;

    COnlineStorageManager(COnlineLoginManager* login, const CString& apiHost);
    ~COnlineStorageManager() override;

    using Paths = std::vector<CString>;
    // The call-back runs on a worker and may do so before the caller has stored the returned id,
    // so whatever it needs should be reachable through user, which is wide enough to hold a
    // pointer.
    DWORD GetAssetsAndSubFolders(const CString& folder, COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD GetAssetsOnly(const CString& folder, COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD GetSubFoldersOnly(const CString& folder, COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD GetMultiAssetsMiniOriginals(const Paths& assets, COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD GetAssetLargePreview(const CString& asset, COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD CopyMultiOnlineAssets(const Paths& assets, const CString& folder, BOOL overwrite, COSACallback callback,
                                std::uintptr_t user, DWORD timeout);
    DWORD MoveMultiOnlineAssets(const Paths& assets, const CString& folder, BOOL overwrite, COSACallback callback,
                                std::uintptr_t user, DWORD timeout);
    DWORD DeleteMultiOnlineAssets(const Paths& assets, COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD RenameOnlineAsset(const CString& source, const CString& target, COSACallback callback, std::uintptr_t user,
                            DWORD timeout);
    DWORD CopyOnlineFolder(const CString& source, const CString& destination, BOOL overwrite, COSACallback callback,
                           std::uintptr_t user, DWORD timeout);
    // Takes newName beside destination, so one request can change both the parent and the name;
    // CopyOnlineFolder has no such parameter.
    DWORD MoveOnlineFolder(const CString& source, const CString& destination, const CString& newName, BOOL overwrite,
                           COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD DeleteOnlineFolder(const CString& folder, COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD RenameOnlineFolder(const CString& source, const CString& target, COSACallback callback, std::uintptr_t user,
                             DWORD timeout);
    DWORD CreateOnlineFolder(const CString& folder, COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD SetFolderPublic(const CString& folder, std::int32_t access, COSACallback callback, std::uintptr_t user,
                          DWORD timeout);
    DWORD Ping(COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD MoveMultiOnlineFolders(const Paths& folders, const CString& destination, const Paths& newNames,
                                 BOOL overwrite, COSACallback callback, std::uintptr_t user, DWORD timeout);
    DWORD DeleteMultiOnlineFolders(const Paths& folders, COSACallback callback, std::uintptr_t user, DWORD timeout);

    /// Marks a live request cancelled (its call-back then gets status -1); FALSE when it is not live.
    BOOL CancelRequest(DWORD requestId);

    // Arguments arrive as bare 64-bit values with a count, so whoever posts a message and this
    // handler must agree on the order and type of each one; the compiler checks neither.
    DWORD HandleRequest(DWORD clientThreadId, int argumentCount, const std::uint64_t* arguments) override;

private:
    // The returned id is what UnregisterItem and CancelRequest take to name the item later.
    std::uint32_t RegisterItem(const std::shared_ptr<COSAItem>& item);
    void UnregisterItem(std::uint32_t requestId);
    bool Perform(std::uint64_t kind, COSAItem& item);
    bool IsCancelled(const COSAItem& item);

    std::mutex m_lock;
    // Shared ownership lets a worker go on using its item after the entry has been erased here.
    std::map<std::uint32_t, std::shared_ptr<COSAItem>> m_requests;
    std::uint32_t m_lastRequestId = 0;
    // A plain pointer, which by itself does not keep the login manager alive.
    COnlineLoginManager* m_login;
    CString m_apiHost;
};
