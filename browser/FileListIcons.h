#pragma once
// File-type icons of the system image lists for the file list, by MIME type.

#include <QIcon>

#include <string>

class SystemImageList;

/// The process's small-icon list.
SystemImageList* FileListSmallIconList();
/// The icon's index in the list; -1 without a list.
int FileListIconIndex(SystemImageList* list, const std::string& mimeType);
/// The type's icon from the small or large list.
QIcon FileListIcon(bool large, const std::string& mimeType);
