/*
 * Carries out the rules behind commands that remove metadata, toggle tags, rotate, classify files
 * for develop settings, export captions and discard kept originals. The loops choose the entries,
 * order the steps and gather log lines, while item changes go mostly through callbacks or an
 * interface the caller supplies. A file that fails is logged and the loop goes on to the next.
 * Metadata removal takes two calls: RemoveMetadataFromItems, then FinishMetadataRemoval with the
 * items it returned.
 */
#include "manage/MetadataCommandSteps.h"

#include "core/ReplaceFileSafely.h"

#include <optional>

namespace orquil::browser {

// Rewriting a file and forgetting its data are separate steps, so an item whose rewrite failed
// still has its record and can be run again. After a cancel, files already rewritten are still
// finished and returned.
std::vector<IMetadataRemovalItem*> RemoveMetadataFromItems(const std::vector<IMetadataRemovalItem*>& items,
                                                           const RemoveMetadataChoice& choice,
                                                           const MetadataRewriter& rewrite, ProcessingLog& log,
                                                           const std::function<bool()>& cancelled)
{
    std::vector<IMetadataRemovalItem*> processed;
    // fromCatalogue has no effect alone: with programXmp false the catalogue fields stay, even if
    // fromCatalogue is true.
    const bool clearCatalogue = choice.programXmp && choice.fromCatalogue;
    auto forget = [&](IMetadataRemovalItem* item) {
        item->ResetFileInfo();
        if (choice.exifAndIptc)
            item->DropCachedMetadata();
        if (clearCatalogue)
            item->ClearCatalogueFields();
        // Saved last, after the cached and catalogue data have been dropped.
        item->SaveRecord(choice.exifAndIptc);
        processed.push_back(item);
    };
    auto logFailure = [&log](const std::u16string& path) {
        log.push_back({kOperationString, kRemoveMetadataFailedReason, kRemoveMetadataDetail, path});
    };
    // The new files are all made first and put in place together at the end, each flushed
    // before it takes its name: one wait for the disk for the run, and no new file made
    // right after each rename, which some file systems make slow. Inside a caller's batch the
    // files stand only once that batch ends, after this returns, so the run goes as it used to.
    const bool ownBatch = !SafeReplaceBatch::IsOpen();
    std::optional<SafeReplaceBatch> batch;
    if (ownBatch)
        batch.emplace();
    for (IMetadataRemovalItem* item : items) {
        if (cancelled && cancelled())
            break;
        if (item == nullptr)
            continue;
        const std::u16string path = item->Path();
        // The file still holds what the catalogue would lose: keep both as they are.
        if (rewrite(path, choice.exifAndIptc, choice.programXmp) != 1) {
            logFailure(path);
            continue;
        }
        if (!ownBatch) {
            forget(item);
            continue;
        }
        // The catalogue loses its copy only once the file without it stands.
        SafeReplaceBatch::AfterFinishWithOutcome(path, [&, item, path](SafeReplaceBatch::Outcome outcome) {
            if (outcome == SafeReplaceBatch::Outcome::Failed)
                logFailure(path);
            else
                forget(item);
        });
    }
    // Must come before processed is returned: the callbacks registered above fill that list, and
    // they hold references to this function's locals.
    if (batch)
        batch->Finish();
    return processed;
}

void FinishMetadataRemoval(const std::vector<IMetadataRemovalItem*>& processed, const RemoveMetadataChoice& choice)
{
    if (!choice.programXmp)
        return;
    // With the catalogue kept, the flag becomes true, since the file has just lost what the
    // catalogue still holds; with the catalogue cleared too, it becomes false.
    for (IMetadataRemovalItem* item : processed)
        item->SetEmbedPending(!choice.fromCatalogue);
}

// Examples: one tagged item gives false, one untagged item gives true, and a tagged and an
// untagged item give true in either order. Folders neither set the reference nor count as a
// difference.
std::optional<bool> ChooseTagState(const std::vector<TagItem>& items)
{
    std::optional<bool> reference;
    for (const TagItem& item : items) {
        if (item.isFolder)
            continue;
        if (!reference)
            reference = item.tagged;
        else if (item.tagged != *reference)
            return true;
    }
    if (!reference)
        return std::nullopt;
    return !*reference;
}

// Reads blanks, one optional sign, then digits up to the first other character. "6" gives true, "
// +1 x" reads as 1 and gives false, and "-5" gives true because the sign is kept in the
// comparison.
bool OrientationAllowsAutoRotate(std::u16string_view orientationText)
{
    std::size_t i = 0;
    while (i < orientationText.size() && (orientationText[i] == u' ' || orientationText[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < orientationText.size() && (orientationText[i] == u'-' || orientationText[i] == u'+'))
        negative = orientationText[i++] == u'-';
    long long value = 0;
    for (; i < orientationText.size() && orientationText[i] >= u'0' && orientationText[i] <= u'9'; ++i) {
        // Stopping just past a million keeps a long run of digits from overflowing value.
        value = value * 10 + (orientationText[i] - u'0');
        if (value > 1'000'000)
            break; // far past any orientation; stays "allowed"
    }
    if (negative)
        value = -value;
    return value != 0 && value != 1 && value != 5 && value != 9;
}

// Example: a JPEG of type 1 that has develop settings but no original is turned in its settings;
// once it has an original, it is turned in its pixels.
bool RotatesInPixels(bool isJpeg, bool developed, bool hasOriginal, int imageType)
{
    return (isJpeg && !developed) || hasOriginal || imageType > 1;
}

DevelopTarget ClassifyDevelopTarget(const DevelopCandidate& candidate)
{
    // Tested first, so a missing or read-only media file is skipped quietly instead of being
    // reported as Missing or ReadOnly.
    if (candidate.isMediaFile || !candidate.isImage || candidate.imageType != 1)
        return DevelopTarget::Skip;
    if (!candidate.exists)
        return DevelopTarget::Missing;
    if (candidate.readOnly)
        return DevelopTarget::ReadOnly;
    return DevelopTarget::Work;
}

} // namespace orquil::browser

#include "core/DescriptionFile.h"

namespace orquil::browser {

DescriptionExportResult ExportDescriptions(std::u16string_view path, const std::vector<DescribedFile>& files)
{
    DescriptionExportResult result;
    DescriptionFile out(path, false, false, false);
    for (const DescribedFile& file : files) {
        // Comes before the name check, so a file without a caption is not listed as skipped,
        // whatever its name holds.
        if (file.caption.empty() || file.name.empty())
            continue;
        if (file.name.find_first_of("\"\r\n") != std::string::npos) {
            result.skipped.push_back(file.name);
            continue;
        }
        std::string caption;
        for (std::size_t i = 0; i < file.caption.size(); ++i) {
            const char c = file.caption[i];
            // Only the CR of a pair is dropped; the LF then becomes the space. "a\r\nb" gives "a
            // b", and "a\n\nb" gives two spaces.
            if (c == '\r' && i + 1 < file.caption.size() && file.caption[i + 1] == '\n')
                continue; // CR LF is one break
            caption += (c == '\r' || c == '\n') ? ' ' : c;
        }
        out.SetDescription(file.name, caption);
        ++result.described;
    }
    // With nothing described, Write is not called and written stays false, so callers tell
    // "nothing to write" from a failed write by looking at described.
    if (result.described > 0)
        result.written = out.Write();
    return result;
}

} // namespace orquil::browser

namespace orquil::browser {

int DiscardKeptOriginals(const std::vector<DiscardCandidate>& candidates, ProcessingLog& log,
                         const std::function<void(int index, int count)>& before)
{
    int discarded = 0;
    int index = 0;
    const int count = static_cast<int>(candidates.size());
    for (const DiscardCandidate& candidate : candidates) {
        // Called for entries that are then passed over as well, so the index runs through the
        // whole list: three candidates give 0, 1 and 2 of 3.
        if (before)
            before(index++, count);
        if (!candidate.developedOrHasOriginal)
            continue;
        if (candidate.inReadOnlyFolder) {
            log.push_back({kOperationString, kDiscardReadOnlyReason, kDiscardDetail, candidate.path});
            continue;
        }
        // An entry without a discard function is logged as a failure.
        if (!candidate.discard || !candidate.discard()) {
            log.push_back({kOperationString, kDiscardFailedReason, kDiscardDetail, candidate.path});
            continue;
        }
        ++discarded;
    }
    return discarded;
}

} // namespace orquil::browser

#include "imaging/DevelopSettingsText.h"

#include <algorithm>
#include <string>

namespace orquil::browser {

int RotateEntries(const std::vector<RotateCandidate>& candidates, bool clockwise, const RotateActions& actions,
                  ProcessingLog& log)
{
    // Has to match the checks in the loop below; otherwise the count given to start and proceed
    // would not fit the number of files reached.
    const auto passesChecks = [](const RotateCandidate& c) {
        return !c.isMediaFile && c.isImage && c.exists && !c.readOnly && c.opens;
    };
    const int count = static_cast<int>(std::count_if(candidates.begin(), candidates.end(), passesChecks));
    if (count > 0 && actions.start)
        actions.start(count);
    int turned = 0;
    int index = 0;
    for (const RotateCandidate& c : candidates) {
        if (c.isMediaFile || !c.isImage)
            continue;
        if (!c.exists) {
            log.push_back({kOperationString, kRotateMissingReason, kRotateMissingDetail, c.path});
            continue;
        }
        if (c.readOnly) {
            log.push_back({kOperationString, kRotateReadOnlyReason, kRotateDetail, c.path});
            continue;
        }
        if (!c.opens) {
            log.push_back({kOperationString, kRotateCannotOpenReason, kRotateDetail, c.path});
            continue;
        }
        if (actions.proceed && !actions.proceed(index, count))
            break;
        // Counts failed turns too, so it follows the files attempted, while turned counts the
        // successes.
        ++index;
        // Clockwise is 90 degrees in the pixels or +1 in the settings; the other way is 270 or -1.
        // A missing callback counts as a failed turn.
        const bool done = RotatesInPixels(c.isJpeg, c.developed, c.hasOriginal, c.imageType)
                              ? actions.transform && actions.transform(c, clockwise ? 90 : 270)
                              : actions.developRotate && actions.developRotate(c, clockwise ? 1 : -1);
        if (!done) {
            log.push_back({kOperationString, kRotateFailedReason, kRotateDetail, c.path});
            continue;
        }
        ++turned;
    }
    return turned;
}

// Describes the turn as a parameter set in which just the rotation group is filled in here, then
// has RotateDevelopSettingsText combine it with the given text.
std::optional<std::u16string> AddQuarterTurn(std::u16string_view settings, int direction, bool raw)
{
    CDevelopParams step(raw ? 1 : 0);
    step.Rotation.Active = 1;
    step.Rotation.Rotate90 = direction;
    std::u16string result;
    if (RotateDevelopSettingsText(settings, result, step) < 0)
        return std::nullopt;
    return result;
}

} // namespace orquil::browser
