#pragma once
// The start step's view of the program's directory entries.

#include "output/slideshow/SlideShowStart.h"

#include "filemodel/CDirRefTable.h"

namespace orquil::slideshow {

/// An entry of a table, for the start step.
std::shared_ptr<ISlideEntry> MakeDirSlideEntry(const DirEntryRefCountPtr& entry);
/// Every entry of a table but the originals folder.
SlideEntryList MakeDirSlideEntries(const CDirRefTable& entries);

} // namespace orquil::slideshow
