/*
 * Answers what the list asks about one row from the online node behind it, and passes the row's
 * commands to the model or the request sink found in the shared item context. An item copies none
 * of the node's texts or states, so each answer shows the node as it is at that moment. Commands
 * that change the node itself ask CanChange first, while creating a subfolder has a looser test.
 * Drops are first sorted into online nodes and local paths, and the batch delete gathers nodes so
 * that one request covers them.
 */
#include "online/filelist/list/OnlineFileItem.h"

#include "filemodel/CDirEntry.h"
#include "metadata/MetadataValue.h"
#include "online/filelist/bars/OnlineFolderNodes.h"
#include "online/model/COnlineEntry.h"
#include "online/model/COnlineModel.h"
#include "options/OnlineSyncList.h"

#include <filesystem>
#include <optional>
#include <system_error>

// Kinds other than 2 and 3 read as idle here, although CanChange accepts kind 0 alone.
int BusyStateOfKind(int busyKind)
{
    return busyKind == 2 ? kItemBusyBelow : busyKind == 3 ? kItemBusyItself : kItemIdle;
}

OnlineFileItem::OnlineFileItem(const OnlineItemContext* context, OnlineNodePtr node)
    : m_context(context), m_node(std::move(node))
{
}

// Measured on the display name, so it is 0 while the name is hidden, whatever the node is called.
int OnlineFileItem::GetNameLength()
{
    return static_cast<int>(GetDisplayName().size());
}

std::u16string OnlineFileItem::GetDisplayName()
{
    if (m_nameHidden || !m_node)
        return {};
    return m_node->GetName();
}

std::u16string OnlineFileItem::GetPath()
{
    return m_node ? m_node->GetPath() : std::u16string();
}

// A file's path is cut at its last slash: "/a/b.jpg" gives "/a", while "/b.jpg" and a path without
// a slash both give an empty string.
std::u16string OnlineFileItem::GetFolderPath()
{
    std::u16string path = GetPath();
    if (IsFolder())
        return path;
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

bool OnlineFileItem::GetShareLink(std::u16string& link)
{
    return IsFolder() && m_context->Requests && m_context->Requests->GetShareLink(m_node, link);
}

bool OnlineFileItem::GetThumbnail(QSize box, QImage& out)
{
    if (!m_node || !m_node->Entry || !m_node->Tree)
        return false;
    // A null image counts as failure even when the tree reports success, so a caller that gets
    // true can draw the picture.
    return m_node->Tree->GetNodeThumbnail(m_node, box, out, m_node->BusyKind == 3) && !out.isNull();
}

int OnlineFileItem::GetIconIndex()
{
    // The program keeps no system image list: icons come from the theme.
    return -1;
}

QIcon OnlineFileItem::GetIcon(bool)
{
    if (!m_node || !m_node->Entry)
        return {};
    // The theme is searched at every look-up and the list asks for each cell it paints: the two
    // icons are looked up once (a theme icon follows a change of theme by itself). Kept for the
    // program's life, past the application object; user-interface thread only, as the look-up is.
    struct ThemeIcons {
        QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
        QIcon file = QIcon::fromTheme(QStringLiteral("image-x-generic"));
    };
    static const ThemeIcons* icons = new ThemeIcons;
    return IsFolder() ? icons->folder : icons->file;
}

// Identity is that of the node, not of the item object: two items made for the same node are the
// same, and an item of another class never is.
bool OnlineFileItem::IsSameItem(IOnlineFileListItem& other)
{
    auto* item = dynamic_cast<OnlineFileItem*>(&other);
    return item && item->m_node.Get() == m_node.Get();
}

bool OnlineFileItem::IsFolder()
{
    return m_node && m_node->Entry && m_node->Entry->IsFolder(0);
}

bool OnlineFileItem::Exists()
{
    return m_node && m_node->Entry && m_node->Entry->Exists();
}

bool OnlineFileItem::Open()
{
    // The result says nothing about the browsing itself: it is true even when there is no node or
    // model to ask.
    if (m_node && m_context->Model)
        m_context->Model->BrowseFolder(m_node, true, false, false);
    return true;
}

// Splits a drop into nodes found by path in the model's tree and local paths. What cannot be
// resolved is left out silently, so both results may be empty or shorter than the input.
void OnlineFileItem::ResolveDropped(const std::vector<OnlineDragItem>& items, std::vector<OnlineNodePtr>& online,
                                    std::vector<std::u16string>& local) const
{
    for (const OnlineDragItem& item : items) {
        if (item.Online) {
            if (!m_context->Model)
                continue;
            if (OnlineNodePtr node = m_context->Model->GetDataTree().FindNodeByPath(item.Path))
                online.push_back(node);
            continue;
        }
        std::error_code error;
        const std::filesystem::path path(item.Path);
        // symlink_status looks at the link itself rather than its target, so a link whose target
        // is gone still gets past this test and is sorted out below.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            continue;
        // A link contributes what it points to, and nothing when that is gone.
        if (std::filesystem::is_symlink(path, error)) {
            // canonical follows a chain of links to its end and sets the error when the target is
            // missing.
            const std::filesystem::path target = std::filesystem::canonical(path, error);
            if (error || !std::filesystem::exists(target, error))
                continue;
            local.push_back(target.u16string());
            continue;
        }
        local.push_back(item.Path);
    }
}

// Only online nodes lead to a request here; local paths in the drop start nothing, and the result
// is true either way.
bool OnlineFileItem::MoveItemsHere(const std::vector<OnlineDragItem>& items)
{
    std::vector<OnlineNodePtr> online;
    std::vector<std::u16string> local;
    ResolveDropped(items, online, local);
    if (m_context->Requests && !online.empty())
        m_context->Requests->MoveNodes(online, m_node);
    return true;
}

bool OnlineFileItem::CopyItemsHere(const std::vector<OnlineDragItem>& items)
{
    std::vector<OnlineNodePtr> online;
    std::vector<std::u16string> local;
    ResolveDropped(items, online, local);
    // False means that nothing in the drop could be resolved, neither a node nor a local path.
    if (online.empty() && local.empty())
        return false;
    if (!m_context->Requests)
        return true;
    // The first item decides: online items are copied on the service, local ones uploaded.
    const bool firstOnline = !items.empty() && items.front().Online && !online.empty();
    // One kind per drop: with an online item first and a local file second, the node is copied and
    // the file is not uploaded; in the opposite order only the file is uploaded.
    if (firstOnline)
        m_context->Requests->CopyNodes(online, m_node);
    else if (!local.empty())
        m_context->Requests->UploadLocal(local, m_node);
    return true;
}

bool OnlineFileItem::GetFieldText(int tag, std::u16string& text)
{
    if (!m_node || !m_node->Entry)
        return false;
    // The name comes straight from the node, without a metadata look-up, and stays available while
    // the display name is hidden.
    if (tag == 4) {
        text = m_node->GetName();
        return true;
    }
    MetadataValue value;
    if (!m_node->Entry->GetMetadata(tag, value, 3, false) || !value.IsSet())
        return false;
    return value.GetDisplayText(text);
}

// The common gate for moving, copying, renaming and deleting. A request below the node (kind 2)
// blocks these as much as one on the node itself (kind 3).
bool OnlineFileItem::CanChange()
{
    return m_node && m_node->BusyKind == 0;
}

bool OnlineFileItem::Delete()
{
    if (!CanChange() || !m_context->Requests)
        return false;
    return m_context->Requests->DeleteNodes({m_node});
}

bool OnlineFileItem::Rename(const std::u16string& newName)
{
    if (!CanChange() || !m_context->Requests)
        return false;
    return m_context->Requests->RenameNode(m_node, newName);
}

// Looser than CanChange: a folder with a request pending somewhere below it (kind 2) still takes a
// new subfolder; only kind 3 refuses. IsFolder has already ruled out a null node.
bool OnlineFileItem::CanCreateSubfolder()
{
    return IsFolder() && m_node->BusyKind != 3;
}

bool OnlineFileItem::CreateSubfolder(const std::u16string& name)
{
    if (!CanCreateSubfolder() || !m_context->Requests)
        return false;
    return m_context->Requests->CreateFolder(name, m_node);
}

bool OnlineFileItem::HasChildNamed(const std::u16string& name)
{
    if (!IsFolder())
        return false;
    // The model's answer is preferred; the tree is searched directly only when the context has no
    // model.
    if (m_context->Model)
        return m_context->Model->ChildExists(m_node, name);
    return m_node->Tree && m_node->Tree->FindChildByName(m_node, name);
}

int OnlineFileItem::GetBusyState()
{
    return m_node ? BusyStateOfKind(m_node->BusyKind) : kItemIdle;
}

// Whatever is not a folder, a missing node included, reads as a file. Without a request sink a
// folder counts as private.
int OnlineFileItem::GetShareState()
{
    if (!IsFolder())
        return kShareFile;
    return m_context->Requests && m_context->Requests->IsShared(m_node) ? kShareShared : kSharePrivate;
}

namespace {

std::optional<OnlineEntryFigures> ListedFigures(const OnlineNodePtr& node)
{
    // The cast gives null for an entry of another class, which then simply has no figures.
    auto* online = node && node->Entry ? dynamic_cast<COnlineEntry*>(node->Entry.GetEntryOrNull()) : nullptr;
    return online ? online->GetKnownFigures() : std::nullopt;
}

} // namespace

bool OnlineFileItem::IsDeveloped()
{
    const std::optional<OnlineEntryFigures> figures = IsFolder() ? std::nullopt : ListedFigures(m_node);
    return figures && figures->developed;
}

bool OnlineFileItem::IsEdited()
{
    const std::optional<OnlineEntryFigures> figures = IsFolder() ? std::nullopt : ListedFigures(m_node);
    return figures && figures->edited;
}

bool OnlineFileItem::SetShareState(int state)
{
    // kShareFile is an answer of GetShareState, not a state that can be set, so only private and
    // shared pass.
    if (!IsFolder() || (state != kSharePrivate && state != kShareShared) || !m_context->Requests)
        return false;
    return m_context->Requests->SetShareState(m_node, state);
}

bool OnlineFileItem::IsInSyncList(COnlineSyncList* syncList)
{
    if (!syncList || !m_node || !m_node->Entry)
        return false;
    // The sync list is asked with the path SyncListPathOf makes of the online path. Being a sync
    // folder and lying inside one both count as yes.
    const std::int32_t status =
        OnlineSyncStatusOfPath(SyncListPathOf(m_context ? m_context->Model : nullptr, GetPath()), IsFolder(), syncList);
    return status == SYNCSTATUS_SYNCFOLDER || status == SYNCSTATUS_INSYNCFOLDER;
}

DirEntryRefCountPtr OnlineFileItem::GetEntry()
{
    return m_node ? m_node->Entry : DirEntryRefCountPtr();
}

std::unique_ptr<IOnlineFileListItem> CreateOnlineFileItem(const OnlineItemContext* context, OnlineNodePtr node)
{
    return std::make_unique<OnlineFileItem>(context, std::move(node));
}

// Busy items are skipped without stopping the others: of three items with one busy, the request
// carries two nodes. With no nodes left, no request is made.
void DeleteOnlineItems(const OnlineItemContext* context, const std::vector<IOnlineFileListItem*>& items)
{
    std::vector<OnlineNodePtr> nodes;
    for (IOnlineFileListItem* item : items) {
        if (!item)
            continue;
        if (item->DeletesSingly()) {
            item->Delete();
            continue;
        }
        auto* online = dynamic_cast<OnlineFileItem*>(item);
        if (online && online->CanChange())
            nodes.push_back(online->GetNodeRef());
    }
    if (!nodes.empty() && context->Requests)
        context->Requests->DeleteNodes(nodes);
}
