/*
 * Wraps an ordinary archive folder, m_inner, and forwards calls to it under the rules of the
 * private folder. Until SetInnerFolder has supplied one, questions answer false, empty or -1 and
 * notifications do nothing. Listing, existence checks, folder creation and copying in add a
 * condition of their own before they forward; the rest pass straight through.
 */
#include "filemodel/folders/CPrivateArchiveFolder.h"

// The private folder's state is a plain pointer that is not deleted here, so it must outlive this
// object. m_inner starts out empty.
CPrivateArchiveFolder::CPrivateArchiveFolder(IFolderDataManager* dataManager, IPrivateFolderState* privateFolder)
    : CVirtualFolder(dataManager, kFolderPrivateArchive), m_privateFolder(privateFolder)
{
}

void CPrivateArchiveFolder::OnPathChanged(const std::u16string& path)
{
    if (m_inner)
        m_inner->OnPathChanged(path);
}

void CPrivateArchiveFolder::Invalidate()
{
    if (m_inner)
        m_inner->Invalidate();
}

void CPrivateArchiveFolder::OnItemChanged(const DirEntryRefCountPtr& entry)
{
    if (m_inner)
        m_inner->OnItemChanged(entry);
}

void CPrivateArchiveFolder::SetPassword(const std::u16string& password)
{
    if (m_inner)
        m_inner->SetPassword(password);
}

bool CPrivateArchiveFolder::ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table,
                                         const ListOptions& options, BrowseJob* job)
{
    if (!m_inner)
        return false;
    // The caller's options are const, so the prompt is allowed again in a copy, even where the
    // caller had switched it off.
    ListOptions prompting = options;
    prompting.noPasswordPrompt = false;
    return m_inner->ListContents(folder, table, prompting, job);
}

bool CPrivateArchiveFolder::IsContainerItem(const ShellFolder* shellFolder, LPCITEMIDLIST list,
                                            const std::u16string& path)
{
    return m_inner && m_inner->IsContainerItem(shellFolder, list, path);
}

bool CPrivateArchiveFolder::CreateFolder(const std::u16string& path, bool& alreadyExisted)
{
    // Set before the checks, so the caller's flag is defined on a refusal too.
    alreadyExisted = false;
    // An empty password refuses the folder here, before the inner folder can change the container.
    if (!m_inner || m_inner->GetPassword().empty())
        return false;
    return m_inner->CreateFolder(path, alreadyExisted);
}

bool CPrivateArchiveFolder::CanWriteFiles(const std::u16string& folderPath, std::u16string& message)
{
    return m_inner && m_inner->CanWriteFiles(folderPath, message);
}

bool CPrivateArchiveFolder::CanRename(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path)
{
    return m_inner && m_inner->CanRename(shellFolder, list, path);
}

bool CPrivateArchiveFolder::CanDelete(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path)
{
    return m_inner && m_inner->CanDelete(shellFolder, list, path);
}

bool CPrivateArchiveFolder::CanCopy(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path)
{
    return m_inner && m_inner->CanCopy(shellFolder, list, path);
}

bool CPrivateArchiveFolder::CanMove(const ShellFolder* shellFolder, LPCITEMIDLIST list, const std::u16string& path)
{
    return m_inner && m_inner->CanMove(shellFolder, list, path);
}

bool CPrivateArchiveFolder::HasSubfolders(const DirEntryRefCountPtr& entry, bool countFiles, bool includeHidden,
                                          bool useCatalog)
{
    return m_inner && m_inner->HasSubfolders(entry, countFiles, includeHidden, useCatalog);
}

bool CPrivateArchiveFolder::GetCatalogPath(const std::u16string& path, std::u16string& localPath)
{
    return m_inner && m_inner->GetCatalogPath(path, localPath);
}

std::unique_ptr<Image> CPrivateArchiveFolder::OpenItemImageByName(const std::u16string& path, int flags)
{
    // PathExists answers true only with an inner folder set, which is why m_inner is used here
    // without a test of its own. A path outside the open private folder gives no picture.
    return PathExists(path) ? m_inner->OpenItemImageByName(path, flags) : nullptr;
}

bool CPrivateArchiveFolder::PathExists(const std::u16string& path)
{
    if (!m_inner || m_privateFolder == nullptr)
        return false;
    const std::u16string storage = m_privateFolder->GetStoragePath();
    // The length test comes first, so that reading the character after the prefix stays in range.
    // With the storage path "/d/1", "/d/1/0.zip" passes, "/d/1" itself is too short, and
    // "/d/10/0.zip" fails because a '0' stands where the slash must be.
    if (storage.empty() || path.size() <= storage.size() || path.compare(0, storage.size(), storage) != 0 ||
        path[storage.size()] != u'/')
        return false;
    return m_inner->PathExists(path);
}

int CPrivateArchiveFolder::RenameItem(const std::u16string& oldPath, const std::u16string& newName)
{
    // -1 means that no inner folder is set; other results are the inner folder's own.
    return m_inner ? m_inner->RenameItem(oldPath, newName) : -1;
}

int CPrivateArchiveFolder::CopyFileIn(const std::u16string& sourcePath, const std::u16string& destinationPath,
                                      bool* replaced)
{
    if (!m_inner)
        return -1;
    // Without the password the plug-in would put a member of an empty container in the clear.
    std::u16string password = m_inner->GetPassword();
    // Only whether a password exists matters here; the copy is not handed on. The refusal comes
    // before the container is touched.
    if (password.empty())
        return AMP_ERROR_CANCELLED;
    std::fill(password.begin(), password.end(), u'\0');
    return m_inner->CopyFileIn(sourcePath, destinationPath, replaced);
}

int CPrivateArchiveFolder::DeleteItems(const std::vector<std::u16string>& paths, std::vector<std::u16string>& deleted)
{
    return m_inner ? m_inner->DeleteItems(paths, deleted) : -1;
}

std::u16string CPrivateArchiveFolder::GetArchivePath()
{
    return m_inner ? m_inner->GetArchivePath() : std::u16string();
}

std::u16string CPrivateArchiveFolder::GetContentsPath()
{
    return m_inner ? m_inner->GetContentsPath() : std::u16string();
}

std::u16string CPrivateArchiveFolder::GetTempFolder()
{
    return m_inner ? m_inner->GetTempFolder() : std::u16string();
}

std::u16string CPrivateArchiveFolder::GetParentTempFolder()
{
    return m_inner ? m_inner->GetParentTempFolder() : std::u16string();
}

std::u16string CPrivateArchiveFolder::GetArchiveKey()
{
    return m_inner ? m_inner->GetArchiveKey() : std::u16string();
}

std::u16string CPrivateArchiveFolder::GetPassword()
{
    return m_inner ? m_inner->GetPassword() : std::u16string();
}

bool CPrivateArchiveFolder::ContainsPath(const std::u16string& path, const std::u16string& other)
{
    return m_inner && m_inner->ContainsPath(path, other);
}

bool CPrivateArchiveFolder::IsOpen()
{
    return m_inner && !m_inner->GetPassword().empty();
}
