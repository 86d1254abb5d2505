#pragma once
// The catalogue information of a picture (caption, rating, notes, author, label, date, categories
// and keywords) taken before a batch write and given to what the write made.

#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/EntryDatabaseInfo.h"

#include <optional>

/// The catalogue managers of the entry's data manager; none for an entry outside one.
EntryTreeManagers TreeManagersOf(const DirEntryRefCountPtr& entry);

/// What the catalogue holds of the entry; nothing for a missing entry or one outside the catalogue.
std::optional<EntryDatabaseInfo> CaptureCatalogueInfo(const DirEntryRefCountPtr& entry);

/// After a write: with keep, the output takes the snapshot (the output is a new file or an older
/// output, or the source written over); without keep, an output that replaced its source loses
/// that item's catalogue information. False when something was to be written and could not be.
bool RestoreCatalogueInfo(const DirEntryRefCountPtr& source, const DirEntryRefCountPtr& output,
                          const std::optional<EntryDatabaseInfo>& snapshot, bool keep);
