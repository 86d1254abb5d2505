#pragma once
// The item data of the online folder tree: one node per online folder, the account's root, a
// text-only node and the placeholder that stands under a folder whose subfolders were not fetched
// yet. The tree asks a node everything about its item and hands every folder operation to it; the
// node passes it on to the online model. Nodes never show messages: refusals are false results.

#include "filemodel/CDirRefTable.h"
#include "online/model/COnlineDataTree.h"
#include "online/model/OnlineDragFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TREEITEM_RECORD;

class COnlineModel;
class COnlineSyncList;

/// Turns dragged items into entries. Online items need a path inside the online root; local ones
/// are made by the program's entry maker (none in a bare tree: local items then yield nothing).
class OnlineDragItemResolver {
public:
    using LocalEntryMaker = std::function<DirEntryRefCountPtr(const std::u16string& path)>;
    explicit OnlineDragItemResolver(std::u16string onlineRoot, LocalEntryMaker local = {})
        : m_root(std::move(onlineRoot)), m_local(std::move(local))
    {
    }
    /// Null when the item cannot become an entry.
    DirEntryRefCountPtr GetEntry(const OnlineDragItem& item) const;
    const std::u16string& GetRoot() const { return m_root; }

private:
    std::u16string m_root;
    LocalEntryMaker m_local;
};

/// Whether the path is the online root or lies inside it.
bool IsInOnlineRoot(const std::u16string& path, const std::u16string& root);

/// A data tree path in the sync list's form: below the account's root (the tree's root), without
/// a leading separator. The tree, the list and the sync commands all turn paths with this.
std::u16string SyncListPathOf(COnlineModel* model, const std::u16string& path);

class IOnlineFolderNode {
public:
    virtual ~IOnlineFolderNode() = default;

    virtual std::u16string GetDisplayName() const = 0;
    virtual std::u16string GetPath() const = 0;
    virtual std::u16string GetShareLink() const = 0;
    virtual int GetIconIndex() const = 0;
    virtual bool CanRename() const = 0;
    virtual bool Rename(const std::u16string& name) = 0;
    virtual bool IsHeader() const = 0;
    virtual bool IsPlaceholder() const = 0;
    virtual bool FetchSubfolders() = 0;
    virtual bool Browse() = 0;
    virtual bool IsBusy() const = 0;
    virtual bool HasMixedPendingOperations() const = 0;
    /// 0 no sharing state, 1 private, 2 public.
    virtual int GetSharing() const = 0;
    virtual bool CanChangeSharing() const = 0;
    virtual void SetSharing(int state) = 0;
    virtual bool CanMove() const = 0;
    virtual bool CanCopy() const = 0;
    virtual bool MoveItemsHere(const std::vector<OnlineDragItem>& items, const OnlineDragItemResolver& resolver) = 0;
    virtual bool CopyItemsHere(const std::vector<OnlineDragItem>& items, const OnlineDragItemResolver& resolver) = 0;
    /// The data node's address; 0 for nodes without one.
    virtual std::intptr_t GetDataKey() const = 0;
    virtual bool CanDelete() const = 0;
    virtual bool Delete() = 0;
    virtual bool CanCreateSubfolder() const = 0;
    virtual bool CreateSubfolder(const std::u16string& name) = 0;
    /// Whether a child of that name, file or folder, is there: a new or renamed folder may not take it.
    virtual bool HasSubfolderNamed(const std::u16string& name) const = 0;
    /// True for a folder in the sync list or inside a folder that is.
    virtual bool IsInSyncList(const COnlineSyncList& syncList) const = 0;
    /// Returns the sync list's identifier of the folder, 0 when it is not there.
    virtual std::uint32_t FindInSyncList(const COnlineSyncList& syncList) const = 0;
    virtual DirEntryRefCountPtr GetEntry() const = 0;
    virtual OnlineNodePtr GetDataNode() const = 0;

    /// Set once the node's subfolders were fetched and inserted; never cleared.
    bool ChildrenLoaded = false;
    /// The tree's scratch place while it sorts siblings.
    int SortSlot = 0;
    /// The tree's item showing the node, and the node's links in the tree's list of the nodes it
    /// owns: kept here so a folder costs no index entries of its own.
    TREEITEM_RECORD* TreeItem = nullptr;
    IOnlineFolderNode* OwnedPrev = nullptr;
    IOnlineFolderNode* OwnedNext = nullptr;
};

class OnlineFolderNode : public IOnlineFolderNode {
public:
    OnlineFolderNode(COnlineModel* model, OnlineNodePtr dataNode);

    std::u16string GetDisplayName() const override;
    std::u16string GetPath() const override;
    std::u16string GetShareLink() const override;
    int GetIconIndex() const override;
    bool CanRename() const override { return !IsBusy(); }
    bool Rename(const std::u16string& name) override;
    bool IsHeader() const override { return false; }
    bool IsPlaceholder() const override { return false; }
    bool FetchSubfolders() override;
    bool Browse() override;
    bool IsBusy() const override;
    bool HasMixedPendingOperations() const override;
    int GetSharing() const override;
    bool CanChangeSharing() const override { return !IsHeader(); }
    void SetSharing(int state) override;
    bool CanMove() const override { return !IsBusy(); }
    bool CanCopy() const override { return !IsBusy(); }
    bool MoveItemsHere(const std::vector<OnlineDragItem>& items, const OnlineDragItemResolver& resolver) override;
    bool CopyItemsHere(const std::vector<OnlineDragItem>& items, const OnlineDragItemResolver& resolver) override;
    std::intptr_t GetDataKey() const override;
    bool CanDelete() const override { return !IsBusy(); }
    bool Delete() override;
    bool CanCreateSubfolder() const override { return !HasMixedPendingOperations(); }
    bool CreateSubfolder(const std::u16string& name) override;
    bool HasSubfolderNamed(const std::u16string& name) const override;
    bool IsInSyncList(const COnlineSyncList& syncList) const override;
    std::uint32_t FindInSyncList(const COnlineSyncList& syncList) const override;
    DirEntryRefCountPtr GetEntry() const override;
    OnlineNodePtr GetDataNode() const override { return m_dataNode; }

    /// Dropped items as entries: shortcuts give their target when it exists, unresolved items
    /// nothing.
    static CDirRefTable ResolveItems(const std::vector<OnlineDragItem>& items, const OnlineDragItemResolver& resolver);

protected:
    OnlineNodePtr m_dataNode;
    COnlineModel* m_model;
};

class OnlineRootFolderNode : public OnlineFolderNode {
public:
    OnlineRootFolderNode(COnlineModel* model, OnlineNodePtr dataNode, std::u16string name);

    std::u16string GetDisplayName() const override { return m_name; }
    int GetIconIndex() const override { return -1; }
    bool CanRename() const override { return false; }
    /// Only the caption changes (the model renamed the account).
    bool Rename(const std::u16string& name) override;
    bool IsHeader() const override { return true; }
    bool CanChangeSharing() const override { return false; }
    bool CanMove() const override { return false; }
    bool CanCopy() const override { return false; }
    bool CanDelete() const override { return false; }
    bool Delete() override { return false; }
    bool IsInSyncList(const COnlineSyncList&) const override { return false; }
    std::uint32_t FindInSyncList(const COnlineSyncList&) const override { return 0; }

private:
    std::u16string m_name;
};

class OnlineSpecialFolderNode : public IOnlineFolderNode {
public:
    explicit OnlineSpecialFolderNode(std::u16string text) : m_text(std::move(text)) {}

    std::u16string GetDisplayName() const override { return m_text; }
    std::u16string GetPath() const override { return m_text; }
    std::u16string GetShareLink() const override { return {}; }
    int GetIconIndex() const override { return -1; }
    bool CanRename() const override { return false; }
    bool Rename(const std::u16string&) override { return true; }
    bool IsHeader() const override { return false; }
    bool IsPlaceholder() const override { return false; }
    bool FetchSubfolders() override { return false; }
    bool Browse() override { return false; }
    bool IsBusy() const override { return false; }
    bool HasMixedPendingOperations() const override { return false; }
    int GetSharing() const override { return 0; }
    bool CanChangeSharing() const override { return false; }
    void SetSharing(int) override {}
    bool CanMove() const override { return false; }
    bool CanCopy() const override { return false; }
    bool MoveItemsHere(const std::vector<OnlineDragItem>&, const OnlineDragItemResolver&) override { return false; }
    bool CopyItemsHere(const std::vector<OnlineDragItem>&, const OnlineDragItemResolver&) override { return false; }
    std::intptr_t GetDataKey() const override { return 0; }
    bool CanDelete() const override { return false; }
    bool Delete() override { return false; }
    bool CanCreateSubfolder() const override { return false; }
    bool CreateSubfolder(const std::u16string&) override { return false; }
    bool HasSubfolderNamed(const std::u16string&) const override { return false; }
    bool IsInSyncList(const COnlineSyncList&) const override { return false; }
    std::uint32_t FindInSyncList(const COnlineSyncList&) const override { return 0; }
    DirEntryRefCountPtr GetEntry() const override { return {}; }
    OnlineNodePtr GetDataNode() const override { return {}; }

private:
    std::u16string m_text;
};

class OnlinePlaceholderChildNode : public OnlineSpecialFolderNode {
public:
    OnlinePlaceholderChildNode();
    /// With the text loaded already (a tree makes many).
    explicit OnlinePlaceholderChildNode(std::u16string text);
    bool IsPlaceholder() const override { return true; }
};

/// The placeholder's text.
inline constexpr int kPlaceholderTextString = 21728;

std::unique_ptr<IOnlineFolderNode> MakeOnlineRootFolderNode(COnlineModel* model, const std::u16string& name);
std::unique_ptr<IOnlineFolderNode> MakeOnlineFolderNode(COnlineModel* model, OnlineNodePtr dataNode);
std::unique_ptr<IOnlineFolderNode> MakePlaceholderChildNode();
