/*
 * Holds the basket's contents and tells the change handler what enters and leaves. Folders own
 * their files, while each file and folder also has a counted entry that lists can hold on to,
 * which the owner detaches when it is destroyed. A file is announced before it joins its folder's
 * list, and its removal after it has left. Lookups go by entry ids or by names without regard to
 * case.
 */
#include "output/burn/BurnModel.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "output/burn/BurnDirEntries.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace {

// Two null entries do not count as the same, so a lookup with a null entry finds nothing.
bool SameEntry(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
{
    return a && b && a->GetUniqueID() == b->GetUniqueID();
}

} // namespace

bool SameBasketName(std::u16string_view a, std::u16string_view b)
{
    // Every script's capitals, not only Latin ones: a disc's file system tells no case apart.
    return orquil::text::EqualsNoCase(a, b);
}

CBurnFile::CBurnFile(DirEntryRefCountPtr diskEntry, std::u16string name) : m_name(std::move(name))
{
    // The entry is given this object's address. Folders hold files by unique_ptr, so moving a file
    // in or out of a list leaves that address unchanged.
    m_entry.AttachNew(new CBurnFileDirEntry(this, std::move(diskEntry)));
}

CBurnFile::~CBurnFile()
{
    // Lists may hold the entry a little longer than the file lives.
    static_cast<CBurnFileDirEntry&>(m_entry.GetEntry()).Detach();
}

std::u16string CBurnFile::GetPath() const
{
    return m_entry->GetPath();
}

DirEntryRefCountPtr CBurnFile::GetDiskEntry() const
{
    // The cast holds because only the constructor sets m_entry, and it puts a CBurnFileDirEntry
    // there.
    return static_cast<CBurnFileDirEntry&>(m_entry.GetEntry()).GetDiskEntry();
}

CBurnFolder::CBurnFolder(std::u16string name, IChangeHandler* handler) : m_name(std::move(name)), m_handler(handler)
{
    // Made before the announcement, so the handler can already ask the new folder for its entry.
    m_entry.AttachNew(new CBurnFolderDirEntry(this));
    if (m_handler)
        m_handler->OnFolderAdded(this);
}

CBurnFolder::~CBurnFolder()
{
    // The folder is announced while it still holds its files, then each file follows, and the
    // entry is detached last. Handlers can therefore still use the entry throughout.
    if (m_handler)
        m_handler->OnFolderRemoved(this);
    RemoveAllFiles();
    static_cast<CBurnFolderDirEntry&>(m_entry.GetEntry()).Detach();
}

void CBurnFolder::AddFile(std::unique_ptr<CBurnFile> file)
{
    // A handler that looks through GetFiles now does not find the new file yet. The pointer it
    // gets stays good, since only the unique_ptr moves afterwards.
    if (m_handler)
        m_handler->OnFileAdded(file.get());
    m_files.push_back(std::move(file));
}

std::unique_ptr<CBurnFile> CBurnFolder::RemoveFile(const DirEntryRefCountPtr& entry)
{
    const auto found = std::find_if(m_files.begin(), m_files.end(),
                                    [&](const auto& file) { return SameEntry(file->GetEntry(), entry); });
    if (found == m_files.end())
        return nullptr;
    // Ownership leaves the list first, so the handler sees a folder without the file while the
    // file itself is still alive. A caller that drops the result, as DeleteFile does, destroys it.
    std::unique_ptr<CBurnFile> file = std::move(*found);
    m_files.erase(found);
    if (m_handler)
        m_handler->OnFileRemoved(file.get());
    return file;
}

void CBurnFolder::RemoveAllFiles()
{
    while (!m_files.empty()) {
        // Each file is unlinked before its announcement and destroyed at the end of the turn,
        // after the handler has returned.
        std::unique_ptr<CBurnFile> file = std::move(m_files.front());
        m_files.pop_front();
        if (m_handler)
            m_handler->OnFileRemoved(file.get());
    }
}

bool CBurnFolder::RenameFile(const DirEntryRefCountPtr& entry, std::u16string name)
{
    CBurnFile* file = FindFileByEntry(entry);
    if (!file)
        return false;
    file->SetName(std::move(name));
    return true;
}

CBurnFile* CBurnFolder::FindFileByName(std::u16string_view name) const
{
    for (const auto& file : m_files)
        if (SameBasketName(file->GetName(), name))
            return file.get();
    return nullptr;
}

CBurnFolder* CBurnFolder::FindSubfolderByName(std::u16string_view name) const
{
    for (CBurnFolder* child = GetFirstSubfolder(); child; child = child->GetNextFolder())
        if (SameBasketName(child->GetName(), name))
            return child;
    return nullptr;
}

bool CBurnFolder::ContainsName(std::u16string_view name) const
{
    // Subfolders and files share one set of names: a file "docs" clashes with a folder "Docs".
    return FindSubfolderByName(name) || FindFileByName(name);
}

CBurnFile* CBurnFolder::FindFileByEntry(const DirEntryRefCountPtr& entry) const
{
    for (const auto& file : m_files)
        if (SameEntry(file->GetEntry(), entry))
            return file.get();
    return nullptr;
}

CBurnFile* CBurnFolder::FindFileByAssetUniqueID(const DirEntryRefCountPtr& entry) const
{
    if (!entry)
        return nullptr;
    // Goes by the asset id, not the unique id, so the entry passed in need not be the basket's
    // own. The first match in list order wins.
    const std::uint32_t asset = entry->GetAssetUniqueID();
    for (const auto& file : m_files)
        if (file->GetEntry()->GetAssetUniqueID() == asset)
            return file.get();
    return nullptr;
}

CBurnFile* CBurnFolder::FindFileByUniqueID(std::int32_t uniqueId) const
{
    for (const auto& file : m_files)
        if (file->GetEntry()->GetUniqueID() == uniqueId)
            return file.get();
    return nullptr;
}

void CBurnFolder::GetEntries(CDirRefTable& table) const
{
    // Room for every row at once: the table grows by a fixed step, so filling a large folder
    // entry by entry would copy it over and over.
    std::size_t rows = m_files.size();
    for (CBurnFolder* child = GetFirstSubfolder(); child; child = child->GetNextFolder())
        ++rows;
    // With 10 rows present, 3 subfolders and 200 files, 213 rows are needed; a table with room for
    // 100 is replaced by one for 213 and the 10 rows are carried over. The upper bound keeps the
    // cast to int in range.
    const std::size_t needed = static_cast<std::size_t>(table.GetCount()) + rows;
    if (needed > static_cast<std::size_t>(table.GetCapacity()) && needed < static_cast<std::size_t>(INT_MAX / 2)) {
        CDirRefTable grown(static_cast<int>(needed));
        for (const DirEntryRefCountPtr& entry : table)
            grown.Append(entry);
        table = std::move(grown);
    }
    for (CBurnFolder* child = GetFirstSubfolder(); child; child = child->GetNextFolder())
        table.Add(child->GetEntry());
    for (const auto& file : m_files)
        table.Add(file->GetEntry());
}

void CBurnFolder::ReorderFiles(const CDirRefTable& table)
{
    // The files by entry, found at once: a search per row would make a large reversed order
    // quadratic.
    std::unordered_map<std::int32_t, FileList::iterator> byId;
    byId.reserve(m_files.size());
    for (auto it = m_files.begin(); it != m_files.end(); ++it)
        if (const DirEntryRefCountPtr& entry = (*it)->GetEntry())
            byId.emplace(entry->GetUniqueID(), it);
    FileList ordered;
    for (const DirEntryRefCountPtr& row : table) {
        if (!row)
            continue;
        const auto found = byId.find(row->GetUniqueID());
        if (found == byId.end())
            continue;
        // Splicing relinks the list node, so the other iterators in byId stay valid. Files A, B, C
        // with rows C, A end up as C, A, B.
        ordered.splice(ordered.end(), m_files, found->second);
        byId.erase(found); // a row listed twice moves its file once
    }
    // A file the table left out keeps its place at the end rather than vanishing unannounced.
    ordered.splice(ordered.end(), m_files);
    m_files.swap(ordered);
}

bool CBurnFolder::HasDescendant(const CBurnFolder* folder) const
{
    for (CBurnFolder* child = GetFirstSubfolder(); child; child = child->GetNextFolder())
        if (child->IsSameFolder(folder) || child->HasDescendant(folder))
            return true;
    return false;
}

bool CBurnFolder::IsSameFolder(const CBurnFolder* folder) const
{
    // Identity goes by the entries' unique ids, not by address; a null folder gives false.
    return folder && SameEntry(m_entry, folder->m_entry);
}

CBurnModel::CBurnModel(std::unique_ptr<CTree> tree, std::int32_t hasCustomSort, std::int32_t includeCatalog)
    : m_tree(std::move(tree)), m_hasCustomSort(hasCustomSort), m_includeCatalog(includeCatalog)
{
}

CBurnModel::~CBurnModel() = default;

// The root's constructor announces it to the handler, so a handler must be ready for OnFolderAdded
// before this call.
std::unique_ptr<CTree> MakeBurnTree(std::u16string label, CBurnFolder::IChangeHandler* handler)
{
    return std::make_unique<CTree>(std::make_unique<CBurnFolder>(std::move(label), handler));
}
