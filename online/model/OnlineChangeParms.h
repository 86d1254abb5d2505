#pragma once
// The one channel through which everything on the online side of a window family is announced:
// a notification object with its code and the data tree nodes concerned, and the notifier that
// sends it to the observers synchronously on the thread that caused the change. Observers copy
// what they need and post it to their window; they touch no window inside Update.

#include "browser/UpdateTypes.h"
#include "core/Observable.h"
#include "core/RefCountPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class COnlineDataTreeNode;
using OnlineNodePtr = RefCountPtr<COnlineDataTreeNode>;

enum OnlineChangeCode : std::int32_t {
    OCP_CHILDRENADDED = 52,
    OCP_CHILDRENREMOVED = 53,
    OCP_CHILDRENRENAMED = 54,
    OCP_NODECHANGED = 55,
    OCP_THUMBNAILSREADY = 56,
    OCP_CURRENTFOLDERCHANGED = 57,
    OCP_REQUESTFAILED = 58,
    OCP_FILEDOWNLOADED = 59,
    OCP_ROOTREPLACED = 60,
    OCP_ACCOUNTCHANGED = 61,
    OCP_TREERESET = 62,
    OCP_SHOWPAGE = 63,
    OCP_CONNECTIONLOST = 64,
    OCP_CONNECTIONRESTORED = 65,
    OCP_SIGNEDIN = 66,
    OCP_SIGNEDOUT = 67,
    OCP_SESSIONLOST = 68,
};

class COnlineChangeParms : public UpdateType {
public:
    explicit COnlineChangeParms(std::int32_t code) : UpdateType(code) {}

    /// Codes 52 to 54: 1 while the operation is still running on the service.
    std::int32_t Pending = 0;
    OnlineNodePtr Node;
    std::vector<OnlineNodePtr> Nodes;
    /// Code 52: 0 when more children may follow.
    std::int32_t Complete = 1;
    /// Code 58: what failed (4 a rename, 6 a folder listing).
    std::int32_t ErrorKind = 0;
    /// Codes 59, 62, 63.
    std::u16string Text;
};

/// The hint of an Observer::Update as an online notification; null for anything else.
const COnlineChangeParms* AsOnlineChange(void* hint);

class COnlineChangeNotifier : public Observable {
public:
    void Notify(UpdateType& change) { NotifyObservers(&change); }

    bool NotifyChildrenAdded(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes, int complete, int pending);
    bool NotifyChildrenRemoved(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes, int pending);
    bool NotifyChildrenRenamed(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes, int pending);
    /// A sub-tree bottom-up (with subfolders), then the ancestors from the nearest, then the node
    /// inside its parent.
    bool NotifyNodeChanged(OnlineNodePtr node, bool withSubfolders, bool withAncestors, bool withParent);
    bool NotifyNodesChanged(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes, bool withSubfolders,
                            bool withAncestors);
    bool NotifyThumbnailsReady(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes);
    bool NotifyCurrentFolderChanged(OnlineNodePtr node);
    bool NotifyRequestFailed(OnlineNodePtr node, int errorKind);
    bool NotifyFileDownloaded(const std::u16string& path);
    bool NotifyRootReplaced(OnlineNodePtr node);
    bool NotifyAccountChanged();
    bool NotifyTreeReset(OnlineNodePtr node, const std::u16string& path);
    bool NotifyShowPage(const std::u16string& address);
    bool NotifyConnectionLost();
    bool NotifyConnectionRestored();
    bool NotifySignedIn();
    bool NotifySignedOut();
    bool NotifySessionLost();

private:
    bool Send(COnlineChangeParms& change);
};
