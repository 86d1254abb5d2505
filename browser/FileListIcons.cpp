/*
 * Looks up file-type icons in the system image lists, answering -1 or an empty icon when there is
 * no list.
 */
#include "browser/FileListIcons.h"

#include "core/ui/BitmapFunctions.h"

SystemImageList* FileListSmallIconList()
{
    return GetSystemImageList(true);
}

int FileListIconIndex(SystemImageList* list, const std::string& mimeType)
{
    return list ? list->IndexOfMimeType(mimeType) : -1;
}

QIcon FileListIcon(bool large, const std::string& mimeType)
{
    // The argument asks for the small list, hence the negation.
    SystemImageList* list = GetSystemImageList(!large);
    return list ? list->Icon(list->IndexOfMimeType(mimeType)) : QIcon();
}
