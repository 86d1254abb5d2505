#pragma once
// Small routines shared by the dialogs and previews: a free name next to a taken one, and a
// picture fitted into a box.

#include "filemodel/EntryServices.h"
#include "imaging/CDIB.h"

#include <string>
#include <string_view>

/// The name tried after a taken one: photo.jpg gives photo_2.jpg, photo_9.jpg photo_10.jpg,
/// photo2.jpg photo2_2.jpg and photo_.jpg photo_1.jpg (with the separator "_"). A leading "."
/// starts no extension, and a run of more than nine digits is no count to go on from.
std::u16string NextUniqueEntryName(std::u16string_view name, char16_t separator);

/// The path itself when no item exists there; otherwise the first of name_2.ext, name_3.ext ...
/// (a name already ending in the separator and digits counts on from them) that is free.
/// Nothing is written without a data manager; separator 0 means "_".
void MakeUniqueEntryPath(const std::u16string& path, std::u16string& out, char16_t separator,
                         IEntryDataManager* dataManager);

/// The picture scaled to fit the box (a square of side when useSquare), never enlarged; false for
/// no picture or when it cannot be scaled.
bool FitDIBInBox(const CDIBPtr& source, int boxWidth, int boxHeight, int side, bool useSquare, CDIBPtr& result);
