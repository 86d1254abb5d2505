#pragma once
// Catalogue information written into the files themselves: the nine fields of one entry into its
// file (or its XMP sidecar), and the dialogs that ask, show the progress and sum up a run.

#include "manage/CBrowser.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <string>

namespace orquil::embed {

/// What became of one file. The failures are the reasons the summary lists.
enum EmbedStatus : int {
    kEmbedWritten = 0,
    kEmbedFailed = 1,
    kEmbedFileMissing = 2,
    kEmbedDriveMissing = 3,
    kEmbedWriterRefused = 4,
    kEmbedIsSidecar = 5,
    kEmbedNoPlace = 6,
    kEmbedFileReadOnly = 7,
    kEmbedSidecarReadOnly = 8,
    /// Nothing to write (not pending, or a place that takes no writes): not counted.
    kEmbedSkipped = -1,
};

/// Writes the entry's caption, date, author, rating, notes, tagged state, keywords, categories and
/// colour label into its file, or into its sidecar when the format cannot hold them and sidecars
/// may be written. onlyPending skips an entry whose catalogue says nothing is waiting. A written
/// entry is no longer pending and its record takes the file's new dates.
int EmbedIntoFile(const DirEntryRefCountPtr& entry, bool writeSidecars, bool onlyPending);

/// The reason text the summary shows for a failure status.
std::u16string EmbedStatusText(int status);

/// The progress dialog over the run's lists; returns once its worker has ended and the frames
/// were told which entries changed.
void RunEmbedProgress(QWidget* parent, CBrowser::EmbedRun& run);

/// The dialogs and the writing worker behind the frame's embed commands.
CBrowser::EmbedServices MakeEmbedServices();

} // namespace orquil::embed
