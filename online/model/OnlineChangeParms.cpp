/*
 * Builds the change records of the online model and passes them to the observers. The Notify
 * methods fill a record on their own stack and hand it to Send, so an observer that wants data
 * beyond the call must copy it. NotifyNodesChanged either sends one record for a whole list or
 * fans out to NotifyNodeChanged, which walks the tree. AsOnlineChange turns an untyped hint back
 * into such a record.
 */
#include "online/model/OnlineChangeParms.h"

#include "online/model/COnlineDataTree.h"

const COnlineChangeParms* AsOnlineChange(void* hint)
{
    // The hint must be null or point to an UpdateType, because a cast from void* checks nothing.
    // The code range, both ends included, is tested first; the dynamic_cast then gives null for an
    // object of another type whose code lies in that range.
    auto* change = static_cast<UpdateType*>(hint);
    if (!change || change->GetCode() < OCP_CHILDRENADDED || change->GetCode() > OCP_SESSIONLOST)
        return nullptr;
    return dynamic_cast<const COnlineChangeParms*>(change);
}

bool COnlineChangeNotifier::Send(COnlineChangeParms& change)
{
    NotifyObservers(&change);
    // True says that the record was passed on, not that an observer acted on it.
    return true;
}

bool COnlineChangeNotifier::NotifyChildrenAdded(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes, int complete,
                                                int pending)
{
    COnlineChangeParms change(OCP_CHILDRENADDED);
    change.Node = std::move(node);
    change.Nodes = nodes;
    change.Complete = complete;
    change.Pending = pending;
    return Send(change);
}

bool COnlineChangeNotifier::NotifyChildrenRemoved(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes, int pending)
{
    COnlineChangeParms change(OCP_CHILDRENREMOVED);
    change.Node = std::move(node);
    change.Nodes = nodes;
    change.Pending = pending;
    return Send(change);
}

bool COnlineChangeNotifier::NotifyChildrenRenamed(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes, int pending)
{
    COnlineChangeParms change(OCP_CHILDRENRENAMED);
    change.Node = std::move(node);
    change.Nodes = nodes;
    change.Pending = pending;
    return Send(change);
}

// The three flags add up, and with none of them set nothing is sent although the result is still
// true. A file gets no record from withSubfolders, only from the other two flags.
bool COnlineChangeNotifier::NotifyNodeChanged(OnlineNodePtr node, bool withSubfolders, bool withAncestors, bool withParent)
{
    // Subfolders are reported before the folder that holds them: for A containing B containing C,
    // the records come as C, B, A.
    if (node && node->IsFolder() && withSubfolders) {
        // The loop runs over its own vector, so an observer that changes the tree does not disturb
        // it. A node without a tree counts as having no children.
        std::vector<OnlineNodePtr> children = node->Tree ? node->Tree->GetChildren(node) : std::vector<OnlineNodePtr>();
        for (const OnlineNodePtr& child : children) {
            // The recursion clears the last two flags; otherwise every subfolder would report the
            // same ancestors again.
            if (child->IsFolder())
                NotifyNodeChanged(child, true, false, false);
        }
        COnlineChangeParms change(OCP_NODECHANGED);
        change.Node = node;
        Send(change);
    }
    if (withAncestors && node) {
        // Goes from the direct parent up to the node that has no parent; the starting node is not
        // included.
        for (OnlineNodePtr up = node->Parent; up; up = up->Parent) {
            COnlineChangeParms change(OCP_NODECHANGED);
            change.Node = up;
            Send(change);
        }
    }
    if (withParent && node) {
        COnlineChangeParms change(OCP_NODECHANGED);
        // Here Node is the parent and Nodes holds the changed node, unlike the records above,
        // which leave Nodes empty. For a node without a parent, Node is null. With withAncestors
        // also set, the parent gets both forms.
        change.Node = node->Parent;
        change.Nodes.push_back(node);
        Send(change);
    }
    return true;
}

bool COnlineChangeNotifier::NotifyNodesChanged(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes,
                                               bool withSubfolders, bool withAncestors)
{
    // With either flag the node argument is not used, since each entry is reported under its own
    // parent. Three files in a folder directly below the root, sent with withAncestors, make nine
    // records: two ancestors and one parent form for each file. An empty list sends nothing on
    // this path, but one record on the other.
    if (withSubfolders || withAncestors) {
        for (const OnlineNodePtr& n : nodes)
            NotifyNodeChanged(n, withSubfolders, withAncestors, true);
        return true;
    }
    COnlineChangeParms change(OCP_NODECHANGED);
    change.Node = std::move(node);
    change.Nodes = nodes;
    return Send(change);
}

bool COnlineChangeNotifier::NotifyThumbnailsReady(OnlineNodePtr node, const std::vector<OnlineNodePtr>& nodes)
{
    COnlineChangeParms change(OCP_THUMBNAILSREADY);
    change.Node = std::move(node);
    change.Nodes = nodes;
    return Send(change);
}

bool COnlineChangeNotifier::NotifyCurrentFolderChanged(OnlineNodePtr node)
{
    COnlineChangeParms change(OCP_CURRENTFOLDERCHANGED);
    change.Node = std::move(node);
    return Send(change);
}

bool COnlineChangeNotifier::NotifyRequestFailed(OnlineNodePtr node, int errorKind)
{
    COnlineChangeParms change(OCP_REQUESTFAILED);
    change.Node = std::move(node);
    change.ErrorKind = errorKind;
    return Send(change);
}

bool COnlineChangeNotifier::NotifyFileDownloaded(const std::u16string& path)
{
    COnlineChangeParms change(OCP_FILEDOWNLOADED);
    change.Text = path;
    return Send(change);
}

bool COnlineChangeNotifier::NotifyRootReplaced(OnlineNodePtr node)
{
    COnlineChangeParms change(OCP_ROOTREPLACED);
    change.Node = std::move(node);
    return Send(change);
}

bool COnlineChangeNotifier::NotifyTreeReset(OnlineNodePtr node, const std::u16string& path)
{
    COnlineChangeParms change(OCP_TREERESET);
    change.Node = std::move(node);
    change.Text = path;
    return Send(change);
}

bool COnlineChangeNotifier::NotifyShowPage(const std::u16string& address)
{
    // Text holds an address here but a path in the download and tree reset records, so an observer
    // must look at the code before it reads Text.
    COnlineChangeParms change(OCP_SHOWPAGE);
    change.Text = address;
    return Send(change);
}

// Defines a notification whose code is its whole message; the other fields keep their defaults.
#define ORQUIL_PLAIN_NOTIFICATION(NAME, CODE)                                                                            \
    bool COnlineChangeNotifier::NAME()                                                                                 \
    {                                                                                                                  \
        COnlineChangeParms change(CODE);                                                                               \
        return Send(change);                                                                                           \
    }

ORQUIL_PLAIN_NOTIFICATION(NotifyAccountChanged, OCP_ACCOUNTCHANGED)
ORQUIL_PLAIN_NOTIFICATION(NotifyConnectionLost, OCP_CONNECTIONLOST)
ORQUIL_PLAIN_NOTIFICATION(NotifyConnectionRestored, OCP_CONNECTIONRESTORED)
ORQUIL_PLAIN_NOTIFICATION(NotifySignedIn, OCP_SIGNEDIN)
ORQUIL_PLAIN_NOTIFICATION(NotifySignedOut, OCP_SIGNEDOUT)
ORQUIL_PLAIN_NOTIFICATION(NotifySessionLost, OCP_SESSIONLOST)

#undef ORQUIL_PLAIN_NOTIFICATION
