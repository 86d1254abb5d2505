#include "filemodel/folders/COnlineFolderStandIn.h"

COnlineFolder::COnlineFolder(bool topOfRoot, IFolderDataManager* dataManager)
    : CVirtualFolder(dataManager, kFolderOnline, topOfRoot)
{
}

bool COnlineFolder::ListContents(const DirEntryRefCountPtr& /*folder*/, CDirRefTable& /*table*/,
                                 const ListOptions& /*options*/, BrowseJob* /*job*/)
{
    return false;
}
