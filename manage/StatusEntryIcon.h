#pragma once
// The icon a status bar shows before the focused entry's name: the entry's file-format badge, or
// the icon the desktop shows for the file. Every frame's bar shows the same one.

#include "filemodel/DirEntryRefCountPtr.h"

#include <QIcon>

/// Null for an empty reference or an entry with neither.
QIcon StatusEntryIcon(const DirEntryRefCountPtr& entry);
