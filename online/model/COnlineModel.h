#pragma once
// The online model of one window family as the online windows see it: the sign-in session, the
// connection, the current online folder, the data tree and the change notifier. The transfers
// manager implements it; until it runs, the frame works on the stand-in below, which is signed out
// and cannot reach the service.

#include "core/PathFunctions.h"
#include "filemodel/CDirRefTable.h"
#include "online/model/COnlineDataTree.h"
#include "online/model/OnlineChangeParms.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QImage;

/// Receives a large preview picture, on the request service's thread.
class CLargePreviewCallback {
public:
    virtual ~CLargePreviewCallback() = default;
    virtual void OnLargePreview(int request, const OnlineNodePtr& item, const QImage& picture) = 0;
};

/// The account block of the signed-in user, as the model keeps it (a copy).
struct OnlineAccountInfo {
    std::int64_t Quota = 0;
    std::int64_t Used = 0;
    std::int32_t Files = 0;
};

/// A name and its folder: an item the views want selected once its folder is listed again (a folder
/// just made, an item just renamed). One per window family, shared by its list and tree.
class OnlinePendingSelection {
public:
    void Set(const std::u16string& name, const OnlineNodePtr& folder);
    void Clear();
    bool HasName() const;
    /// The name (case-sensitive) in that folder.
    bool Is(const std::u16string& name, const OnlineNodePtr& folder) const;
    /// A name is pending in that folder.
    bool IsFolder(const OnlineNodePtr& folder) const;
    OnlineNodePtr GetFolder() const;
    /// The name and its folder; false when no name is pending.
    bool Get(std::u16string& name, OnlineNodePtr& folder) const;

private:
    mutable std::mutex m_lock;
    std::u16string m_name;
    OnlineNodePtr m_folder;
};

class COnlineModel {
public:
    virtual ~COnlineModel() = default;

    /// The item the online file list wants selected once its folder is listed again.
    OnlinePendingSelection& GetPendingSelection() { return m_pendingSelection; }

    virtual bool IsConnected() const = 0;
    virtual bool IsSignedIn() const = 0;
    /// Starts the sign-in without waiting; the answer comes as code 66 (signed in) or 63 (a page).
    virtual void SignIn(const std::u16string& userName, const std::u16string& password) = 0;
    virtual void SignOut() = 0;
    /// Prompt kind 1 closing, 0 signing out; false when the user keeps running transfers.
    virtual bool EndOnlineSession(int promptKind) = 0;
    /// Makes the folder current (code 57) and lists it; false when the service is not available.
    virtual bool BrowseFolder(const OnlineNodePtr& folder, bool makeCurrent, bool reload, bool withFiles) = 0;
    virtual bool OpenFolderByPath(const std::u16string& onlinePath, bool makeCurrent, bool reload) = 0;
    /// Waits until no folder listing is outstanding; with progress a long wait goes on behind the
    /// progress dialog. False when it was cancelled or never ended. A model without a service has
    /// nothing to wait for.
    virtual bool WaitForListings(bool showProgress) { return (void)showProgress, true; }
    virtual OnlineNodePtr GetCurrentFolder() const = 0;
    virtual COnlineDataTree& GetDataTree() = 0;
    virtual COnlineChangeNotifier& GetNotifier() = 0;
    /// The online root ("//orquil-online-root"), then "/" and the account's root folder name when there is one.
    virtual std::u16string GetRootPath() const = 0;
    virtual std::u16string GetAccountDisplayName() const = 0;
    /// The MD5 of the signed-in user's name, as the service's pages report it (lower-case hex).
    virtual std::u16string GetSignedInUserMD5() const = 0;
    /// The service's pages asked the client to fetch the account profile again.
    virtual void RefreshClientProfile() = 0;
    /// A copy of the account block, taken under the model's lock.
    virtual OnlineAccountInfo GetAccountInfo() const { return {}; }
    /// Asks the service for an item's large preview; the request's id, 0 when it cannot be sent.
    virtual int RequestLargePreview(const OnlineNodePtr&, CLargePreviewCallback*) { return 0; }
    /// Cancels a pending request; returns once no call-back of it runs any more.
    virtual void CancelRequest(int) {}
    /// The folder page must be reloaded after a sign-in for sharing.
    bool FolderPageOutdated = false;

    // The folder operations of the folder tree. Requests answer whether they were queued; the
    // outcome arrives as a notification.
    virtual bool CreateFolder(const std::u16string&, const OnlineNodePtr&) { return false; }
    virtual bool RenameFolder(const OnlineNodePtr&, const std::u16string&) { return false; }
    virtual void DeleteFolders(const std::vector<OnlineNodePtr>&) {}
    virtual void SetFolderPublic(const OnlineNodePtr&, bool) {}
    virtual void UploadLocalItems(const CDirRefTable&, const DirEntryRefCountPtr&) {}
    /// Whether an upload takes the local file (its kind and, for a video, its size); a model
    /// without transfers takes every file.
    virtual bool IsUploadableFile(const std::u16string& /*localPath*/) const { return true; }
    /// Whether the folder already has a child folder of that name (case-blind, as the service).
    virtual bool HasChildFolderNamed(const OnlineNodePtr& folder, const std::u16string& name);
    /// Whether the folder has a child of that name of either kind (case-blind, as the service, which
    /// takes no two such names in one folder). The online manager lists the folder first.
    virtual bool ChildExists(const OnlineNodePtr& folder, const std::u16string& name);
    /// The folder's web link: "?profileid=%s&folderid=%d", or "?profileid=%s" for the root.
    virtual std::u16string GetShareLink(const OnlineNodePtr&) { return {}; }
    virtual bool MoveItems(const CDirRefTable&, const DirEntryRefCountPtr&, int) { return false; }
    virtual bool CopyItems(const CDirRefTable&, const DirEntryRefCountPtr&) { return false; }

    // The folder just created from the tree, until the model lists it: it then arrives with
    // nothing to fetch below it.
    virtual void SetPendingNewFolder(const std::u16string& name, const OnlineNodePtr& parent);
    virtual void ClearPendingNewFolder();
    /// True when a pending name exists and the node is its parent.
    virtual bool IsPendingParent(const OnlineNodePtr& node) const;
    /// False when there is no pending folder.
    virtual bool GetPendingNewFolder(std::u16string& name, OnlineNodePtr& parent) const;

private:
    OnlinePendingSelection m_pendingSelection;
    OnlinePendingSelection m_pendingNewFolder;
};

/// The web link of a folder for an account's profile identifier.
std::u16string MakeOnlineShareLink(const std::u16string& profileId, const OnlineNodePtr& folder);

/// The model while the transfers manager is not there: signed out, the service not reachable, a
/// data tree of the root alone.
class COnlineModelStandIn : public COnlineModel {
public:
    COnlineModelStandIn();

    bool IsConnected() const override { return false; }
    bool IsSignedIn() const override { return false; }
    void SignIn(const std::u16string&, const std::u16string&) override {}
    void SignOut() override {}
    bool EndOnlineSession(int) override { return true; }
    bool BrowseFolder(const OnlineNodePtr&, bool, bool, bool) override { return false; }
    bool OpenFolderByPath(const std::u16string&, bool, bool) override { return false; }
    OnlineNodePtr GetCurrentFolder() const override { return {}; }
    COnlineDataTree& GetDataTree() override { return m_tree; }
    COnlineChangeNotifier& GetNotifier() override { return m_notifier; }
    std::u16string GetRootPath() const override { return kOnlineStorageRoot; }
    std::u16string GetAccountDisplayName() const override { return {}; }
    std::u16string GetSignedInUserMD5() const override { return {}; }
    void RefreshClientProfile() override {}

private:
    COnlineChangeNotifier m_notifier;
    COnlineDataTree m_tree;
};
