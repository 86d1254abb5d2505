#pragma once
// Where the programs find the album's stylesheet processor (AlbumStylesheets.h).

#include "output/album/AlbumStylesheets.h"

#include <string>

namespace album {

/// The processor's module, opened on the first call and kept; null when it cannot be opened, with
/// the reason (naming the file) in error. A failed open is tried again on the next call.
IAlbumStylesheets* OpenAlbumStylesheets(std::u16string& error);

/// Opens the module at path in place of the one beside the program (empty: beside it again).
void SetAlbumStylesheetsModule(std::u16string path);

} // namespace album
