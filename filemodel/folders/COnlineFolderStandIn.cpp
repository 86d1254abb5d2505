/*
 * Presents the online root as a folder with an empty but successful listing, picks an item's icon
 * from the text of its path and turns down every request to make a directory.
 */
#include "filemodel/folders/COnlineFolderStandIn.h"

#include "filemodel/folders/FolderIcons.h"

COnlineFolder::COnlineFolder(bool topOfRoot, IFolderDataManager* dataManager)
    : CVirtualFolder(dataManager, kFolderOnline, topOfRoot)
{
}

bool COnlineFolder::ListContents(const DirEntryRefCountPtr& /*folder*/, CDirRefTable& /*table*/,
                                 const ListOptions& /*options*/, BrowseJob* /*job*/)
{
    return true;
}

std::int32_t COnlineFolder::GetSystemIconIndex(bool open, bool isFolder, LPCITEMIDLIST /*list*/,
                                               const std::u16string& path, const DirEntryRefCountPtr& /*entry*/)
{
    if (path.empty())
        return 0;
    const std::size_t slash = path.find_last_of(u'/');
    // "music/song.mp3" is looked up as "song.mp3"; a path without a slash is already the name. The
    // open state counts for folders only.
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    return GetFileIconIndexByName(name, isFolder, open && isFolder);
}

bool COnlineFolder::CreateFolder(const std::u16string& /*path*/, bool& alreadyExisted)
{
    alreadyExisted = false;
    return false;
}
