#pragma once
// The start step's view of the program's directory entries.

#include "output/slideshow/SlideShowStart.h"

#include "filemodel/CDirRefTable.h"

class COptions;

namespace orquil::slideshow {

/// An entry of a table, for the start step.
std::shared_ptr<ISlideEntry> MakeDirSlideEntry(const DirEntryRefCountPtr& entry);
/// Every entry of a table but the originals folder.
SlideEntryList MakeDirSlideEntries(const CDirRefTable& entries);

/// How the captions' date and time fields read ("OutputCustomFormatSelected" and its pictures).
struct CaptionDateFormats {
    bool custom = false;
    std::u16string date;
    std::u16string time;
};
/// The formats of a frame's browser options; the plain ones without an option set.
CaptionDateFormats CaptionDateFormatsOf(COptions* options);
/// Expands caption templates with the entry's metadata fields; a template shows as typed where
/// the entry has no metadata handler.
CaptionExpander MakeMetadataCaptionExpander(CaptionDateFormats formats);

} // namespace orquil::slideshow
