/*
 * Finishes a develop run by storing the settings, rendering the picture and saving the result
 * through the store. A result for a format that can be encoded is also committed in place of the
 * entry's file; otherwise only the developed result is saved. Settings come first, so a failed
 * render can still be made up for later from what was stored. The renderer and the store are
 * interfaces, and the store here reaches the files through a saver data manager.
 */
#include "viewer/session/DevelopCompletion.h"

#include "core/DeltaTimer.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "imageio/CDevelopedController.h"
#include "imageio/CFileSystemDataManager.h"
#include "imaging/CDIB.h"
#include "imaging/CResample.h"
#include "metadata/CMetadataItem.h"
#include "platform/qxm/MD_MetadataList.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace orquil::viewer {

namespace {

/// A plain file-system data manager for a frame without the family's one.
ISaverDataManager& FileSystemData()
{
    // One shared instance, made on first use. Its address also serves as a mark: SaverEntryFor
    // compares against it to choose how an entry is looked up.
    static CFileSystemDataManager manager;
    return manager;
}

CDIBPtr ResampledTo(const CDIBPtr& image, SIZE size)
{
    CResample resample;
    CResampleParams params;
    params.targetSize = size;
    params.filterId = 5;
    CDIBPtr output;
    return resample.Apply(output, image, params);
}

} // namespace

int DevelopRenderFlags(bool canEncode, bool alwaysGeneratePreviews)
{
    // The ability to encode takes precedence; the preview setting counts only for a format that
    // cannot be encoded.
    if (canEncode)
        return kRenderForOwnFormat;
    return alwaysGeneratePreviews ? kRenderPreviewAlways : 0;
}

SIZE DevelopThumbnailBox(int thumbWidth, double aspect)
{
    const int width = std::max(1, thumbWidth);
    // Written as a negated comparison so that NaN is caught together with zero and negative
    // values; infinity is caught by the second test. The fallback of 0.75 turns a width of 160
    // into a box of 160 by 120.
    if (!(aspect > 0) || !std::isfinite(aspect))
        aspect = 0.75;
    if (aspect > 1)
        return SIZE{static_cast<LONG>(std::lround(width * (2 - std::min(aspect, 2.0)))), width};
    return SIZE{width, static_cast<LONG>(std::lround(width * aspect))};
}

ISaverDataManager* SaverDataOr(ISaverDataManager* data)
{
    return data ? data : &FileSystemData();
}

SaverEntryPtr SaverEntryFor(const DirEntryRefCountPtr& entry, ISaverDataManager* data)
{
    if (entry.IsNull() || !data)
        return nullptr;
    // The plain file-system manager finds its own entry by path, while another manager gets a
    // saver entry wrapped around the given one.
    if (data == &FileSystemData())
        return data->GetDirEntryFromPath(entry->GetPath());
    return MakeSaverEntry(entry, data);
}

bool AttachColourProfile(MD_MetadataList* list, const std::u16string& path)
{
    if (list == nullptr || path.empty())
        return false;
    CFileMetadataItem* item = CFileMetadataItem::Create(MetadataKind::ColourProfile, std::filesystem::path(path));
    if (item == nullptr)
        return false;
    // An item without content counts as unread. The list is then left as it was, so a profile
    // already in it survives a failed read.
    const bool read = item->GetSize() > 0;
    if (read) {
        // The old profile is removed before the new one is added, so the list does not end up with
        // two.
        list->RemoveKind(MetadataKind::ColourProfile);
        list->AddItem(item);
    }
    item->Release();
    return read;
}

// A null manager is replaced by the shared file-system one, so the methods can use m_data without
// a check. The store does not own it.
CDevelopResultStore::CDevelopResultStore(ISaverDataManager* data) : m_data(SaverDataOr(data)) {}

namespace {

SaverEntryPtr SaverOf(const DirEntryRefCountPtr& entry, ISaverDataManager* data)
{
    return SaverEntryFor(entry, data);
}

} // namespace

bool CDevelopResultStore::StoreSettings(const DirEntryRefCountPtr& entry, const std::u16string& settings)
{
    const SaverEntryPtr saver = SaverOf(entry, m_data);
    return saver && saver->SetDevelopSettings(settings, nullptr, 1) != 0;
}

// The unnamed flag, for which CompleteDevelopRun passes whether the render was reduced, has no
// effect in this store. The preview path goes by reference to the controller, and the caller hands
// it on to CommitResult.
bool CDevelopResultStore::WriteResult(const CDIBPtr& result, const std::u16string& settings,
                                      const DirEntryRefCountPtr& entry, SIZE thumbBox, int maxDisplayThumb, bool,
                                      std::u16string& previewPath)
{
    const SaverEntryPtr saver = SaverOf(entry, m_data);
    if (!saver)
        return false;
    return m_data->GetDevelopedController().SaveDevelopedResult(result, settings, saver, true, thumbBox,
                                                                maxDisplayThumb, true, previewPath, true);
}

bool CDevelopResultStore::CommitResult(const DirEntryRefCountPtr& entry, const std::u16string& previewPath,
                                       const std::u16string& settings)
{
    const SaverEntryPtr saver = SaverOf(entry, m_data);
    if (!saver || !m_data->GetDevelopedController().ReplaceWithDevelopedFile(saver, previewPath))
        return false;
    // Only now is there a kept original whose sidecar holds the settings in force.
    return saver->SetDevelopSettings(settings, nullptr, 1) != 0;
}

DevelopRunResult CompleteDevelopRun(const DevelopRunInput& input, IDevelopResultRenderer& renderer,
                                    IDevelopResultStore& store)
{
    DevelopRunResult run;
    run.renderFlags = DevelopRenderFlags(input.canEncode, input.alwaysGeneratePreviews);
    // Without an entry, or when settings are not to be stored, nothing is rendered or written and
    // the result carries just the render flags.
    if (input.entry.IsNull() || !input.storeSettings)
        return run;
    const auto lap = [&](const char16_t* step) {
        if (input.stopwatch)
            input.stopwatch->Print(step, true, true);
    };
    const bool stored = store.StoreSettings(input.entry, input.settings);
    lap(u"SetRAWProcessingParameters");
    if (!stored) {
        run.settingsFailed = true;
        return run;
    }
    CDIBPtr result = renderer.Render(run.renderFlags, run.reduced);
    // Only an encodable format gets a second attempt, with the retry flag added to the same flags.
    if (!result.IsValid() && input.canEncode)
        result = renderer.Render(run.renderFlags | kRenderRetry, run.reduced);
    lap(u"GetDevelopedImage");
    if (!result.IsValid()) {
        // The preview is made again in the background from the stored settings.
        run.queueRegeneration = true;
        return run;
    }
    // A smaller render is brought up to full size: 3000 by 2000 becomes 6000 by 4000 when that is
    // the renderer's full size. An unknown size or a failed resample keeps the picture as
    // rendered.
    if (!input.canEncode || run.reduced) {
        const SIZE full = renderer.GetFullSize();
        if (full.cx > 0 && full.cy > 0 && (full.cx != result->GetWidth() || full.cy != result->GetHeight())) {
            const CDIBPtr resampled = ResampledTo(result, full);
            if (resampled.IsValid())
                result = resampled;
        }
    }
    // Set before writing, so the caller has the picture even when saving fails.
    run.result = result;
    const SIZE box = input.canEncode ? input.thumbBox : input.viewBox;
    const bool written =
        store.WriteResult(result, input.settings, input.entry, box, input.maxDisplayThumb, run.reduced, run.previewPath);
    // An encodable format succeeds only if the commit does too, and the commit is not tried after
    // a failed write.
    run.succeeded = written && (!input.canEncode || store.CommitResult(input.entry, run.previewPath, input.settings));
    lap(u"Replace RIP");
    // The background regeneration of a full render brings the rest of the entry's previews up to
    // date; a reduced one was already made to the full size here.
    run.queueRegeneration = !run.reduced && run.succeeded;
    return run;
}

void DevelopTouchedEntries::Add(const DirEntryRefCountPtr& entry)
{
    if (!entry.IsNull() && !Contains(entry))
        m_entries.push_back(entry);
}

bool DevelopTouchedEntries::Contains(const DirEntryRefCountPtr& entry) const
{
    if (entry.IsNull())
        return false;
    const std::u16string path = entry->GetPath();
    // Two entry objects with the same path count as one file, so a file reached through different
    // objects is kept once.
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const DirEntryRefCountPtr& kept) { return kept == entry || kept->GetPath() == path; });
}

std::vector<DirEntryRefCountPtr> DevelopTouchedEntries::Take()
{
    // Hands the list over and leaves an empty one, so a second call returns nothing until more
    // entries are added.
    return std::exchange(m_entries, {});
}

} // namespace orquil::viewer
