#pragma once
// What the online file list asks of the online side beyond the model's browsing: the service
// requests that change online items, the upload of local files, and the pending selection that
// picks a new folder once the service reports it. The transfers engine answers the requests; the
// stand-in below sends nothing and says so.

#include "online/model/COnlineDataTree.h"
#include "online/model/COnlineModel.h"

#include <mutex>
#include <string>
#include <vector>

class COnlineModel;

class IOnlineListRequests {
public:
    virtual ~IOnlineListRequests() = default;

    virtual bool DeleteNodes(const std::vector<OnlineNodePtr>& nodes) = 0;
    virtual bool RenameNode(const OnlineNodePtr& node, const std::u16string& newName) = 0;
    virtual bool CreateFolder(const std::u16string& name, const OnlineNodePtr& parent) = 0;
    /// Online items moved or copied into the target folder.
    virtual bool MoveNodes(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& target) = 0;
    virtual bool CopyNodes(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& target) = 0;
    /// Local files and folders uploaded into the target folder.
    virtual bool UploadLocal(const std::vector<std::u16string>& paths, const OnlineNodePtr& target) = 0;
    /// 2 shared, 1 private.
    virtual bool SetShareState(const OnlineNodePtr& folder, int state) = 0;
    virtual bool GetShareLink(const OnlineNodePtr& folder, std::u16string& link) = 0;
    /// Whether the folder is shared on the service.
    virtual bool IsShared(const OnlineNodePtr& folder) = 0;
};

/// Sends nothing: every request fails.
class COnlineListRequestsStandIn : public IOnlineListRequests {
public:
    bool DeleteNodes(const std::vector<OnlineNodePtr>&) override { return false; }
    bool RenameNode(const OnlineNodePtr&, const std::u16string&) override { return false; }
    bool CreateFolder(const std::u16string&, const OnlineNodePtr&) override { return false; }
    bool MoveNodes(const std::vector<OnlineNodePtr>&, const OnlineNodePtr&) override { return false; }
    bool CopyNodes(const std::vector<OnlineNodePtr>&, const OnlineNodePtr&) override { return false; }
    bool UploadLocal(const std::vector<std::u16string>&, const OnlineNodePtr&) override { return false; }
    bool SetShareState(const OnlineNodePtr&, int) override { return false; }
    bool GetShareLink(const OnlineNodePtr&, std::u16string&) override { return false; }
    bool IsShared(const OnlineNodePtr&) override { return false; }
};

/// What every item of one list shares: the model, the requests and the pending selection.
struct OnlineItemContext {
    COnlineModel* Model = nullptr;
    IOnlineListRequests* Requests = nullptr;
    OnlinePendingSelection* Pending = nullptr;
};
