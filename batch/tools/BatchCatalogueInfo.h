#pragma once
// The catalogue information of a picture (caption, rating, notes, author, label, date, categories
// and keywords) taken before a batch write and given to what the write made.

#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/EntryDatabaseInfo.h"

#include <optional>

/// What the catalogue holds of the entry; nothing for a missing entry or one outside the catalogue.
std::optional<EntryDatabaseInfo> CaptureCatalogueInfo(const DirEntryRefCountPtr& entry);
