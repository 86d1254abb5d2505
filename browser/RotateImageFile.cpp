/*
 * Checks the entry, then hands its path to the in-place rotation together with the progress
 * callback and, if wanted, a store for the original.
 */
#include "browser/RotateImageFile.h"

#include "filemodel/CDirEntry.h"
#include "imageio/COriginalsController.h"
#include "imageio/RotateImageFileInPlace.h"

#include <optional>

BOOL RotateImageFile(const DirEntryRefCountPtr& entry, std::uint32_t angle, PlugInProgressCallback progress,
                     void* progressContext, BOOL keepOriginal, ISaverDataManager* dataManager)
{
    if (entry.IsNull() || entry->GetParent().IsNull())
        return FALSE;
    // Declared outside the if because options keeps a pointer to it, which must stay valid until
    // RotateImageFileInPlace returns.
    std::optional<COriginalsController> originals;
    RotateImageFileOptions options;
    options.progress = progress;
    options.progressContext = progressContext;
    if (keepOriginal)
        options.originals = &originals.emplace(dataManager);
    return RotateImageFileInPlace(entry->GetPath(), angle, options).done ? TRUE : FALSE;
}
