/*
 * Declares the adapter between the online list's request interface and the online model. It keeps
 * no state besides a reference to the model, and its two private helpers exchange nodes for
 * directory entries for the requests that need them.
 */
#pragma once
// The online list's service requests, sent through the family's online model.

#include "online/filelist/list/OnlineListRequests.h"

class COnlineModel;

class COnlineModelListRequests : public IOnlineListRequests {
public:
    explicit COnlineModelListRequests(COnlineModel& model) : m_model(model) {}

    bool DeleteNodes(const std::vector<OnlineNodePtr>& nodes) override;
    bool RenameNode(const OnlineNodePtr& node, const std::u16string& newName) override;
    bool CreateFolder(const std::u16string& name, const OnlineNodePtr& parent) override;
    bool MoveNodes(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& target) override;
    bool CopyNodes(const std::vector<OnlineNodePtr>& nodes, const OnlineNodePtr& target) override;
    bool UploadLocal(const std::vector<std::u16string>& paths, const OnlineNodePtr& target) override;
    bool SetShareState(const OnlineNodePtr& folder, int state) override;
    bool GetShareLink(const OnlineNodePtr& folder, std::u16string& link) override;
    bool IsShared(const OnlineNodePtr& folder) override;

private:
    // Built on EntryOf, so a node without an entry is missing from the table.
    CDirRefTable EntriesOf(const std::vector<OnlineNodePtr>& nodes);
    DirEntryRefCountPtr EntryOf(const OnlineNodePtr& node);

    // Not owned: the model must outlive this object.
    COnlineModel& m_model;
};
