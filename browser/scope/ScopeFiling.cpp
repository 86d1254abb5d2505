/*
 * Spreads a filing body over several threads and, separately, filters directory entries by file
 * type. RunFilingRanges cuts the entries with SplitFilingRanges, gives all but the last range to
 * threads registered in the CThreadStore, files the last one itself and returns once each running
 * job has released its semaphore. ApplyFileTypeFilter shares nothing with that path: it reads one
 * table and fills two.
 */
#include "browser/scope/ScopeFiling.h"

#include "core/ThreadLib.h"
#include "core/ThreadStore.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <memory>
#include <semaphore>
#include <thread>

namespace orquil::scope {
namespace {

// Owned by RunFilingRanges and lent to one thread as a raw pointer. The job and the function
// behind body must both live until done is released.
struct FilingJob {
    const FilingBody* body = nullptr;
    FilingRange range;
    CThreadStore::QuitThreadPtr quit;
    std::binary_semaphore done{0};
};

DWORD RunFilingJob(void* data)
{
    auto* job = static_cast<FilingJob*>(data);
    // This copy keeps the quit object alive without the job, which may be gone as soon as done is
    // released.
    const CThreadStore::QuitThreadPtr quit = job->quit;
    (*job->body)(job->range.first, job->range.end, [&quit] { return quit->IsQuitRequested() != 0; });
    quit->Unregister();
    // The caller frees the job once every semaphore is released.
    job->done.release();
    return 0;
}

// The extension must be given in lower case and without its dot, since only the name is lowered.
// "a.xmp" passes with the dot at index 1; ".xmp" fails because its 4 characters leave no name
// before the dot.
bool HasExtension(const DirEntryRefCountPtr& entry, std::u16string_view extension)
{
    if (entry.IsNull())
        return false;
    const std::u16string name = entry->GetName();
    if (name.size() <= extension.size() + 1 || name[name.size() - extension.size() - 1] != u'.')
        return false;
    return orquil::text::ToLower(name.substr(name.size() - extension.size())) == extension;
}

} // namespace

std::vector<FilingRange> SplitFilingRanges(int n, int processors)
{
    if (n <= 0)
        return {};
    const int chunks = n / kFilingChunk + (n % kFilingChunk != 0 ? 1 : 0);
    if (processors < 2 || chunks == 1)
        return {{0, n}};
    // There are never more threads than chunks, and the last range takes the remainder: 10 entries
    // on 3 threads give 0 to 3, 3 to 6 and 6 to 10, each end exclusive.
    const int threads = std::min(processors, chunks);
    const int part = n / threads;
    std::vector<FilingRange> ranges;
    for (int k = 0; k + 1 < threads; ++k)
        ranges.push_back({k * part, (k + 1) * part});
    ranges.push_back({(threads - 1) * part, n});
    return ranges;
}

int SystemProcessorCount()
{
    // The standard library may answer 0 when the count is not known.
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

// The body runs on several threads at once over ranges that do not overlap, so whatever else it
// shares must allow that. Only the started threads pass on quit requests; on the calling thread
// the quit test is always false.
void RunFilingRanges(int n, int processors, CThreadStore& store, const FilingBody& body)
{
    const std::vector<FilingRange> ranges = SplitFilingRanges(n, processors);
    if (ranges.empty())
        return;
    std::vector<std::unique_ptr<FilingJob>> jobs;
    for (std::size_t k = 0; k + 1 < ranges.size(); ++k) {
        auto job = std::make_unique<FilingJob>();
        job->body = &body;
        job->range = ranges[k];
        job->quit = CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread);
        const DWORD id = ThreadLib::CreateThread(&RunFilingJob, job.get());
        if (id == 0) {
            // No thread: this range is filed here instead.
            body(job->range.first, job->range.end, [] { return false; });
            continue;
        }
        // The thread does not run until it is resumed, so the store knows it before the body
        // starts.
        store.AddThread(job->quit, id);
        if (ThreadLib::ResumeThread(id) == 0) {
            ThreadLib::KillThread(id);
            job->quit->Unregister();
            body(job->range.first, job->range.end, [] { return false; });
            continue;
        }
        jobs.push_back(std::move(job));
    }
    body(ranges.back().first, ranges.back().end, [] { return false; });
    // Only jobs whose thread was resumed are in the list, so no wait is spent on a range that was
    // filed here.
    for (const std::unique_ptr<FilingJob>& job : jobs)
        job->done.acquire();
}

bool IsXmpFile(const DirEntryRefCountPtr& entry)
{
    return HasExtension(entry, u"xmp");
}

bool IsThmFile(const DirEntryRefCountPtr& entry)
{
    return HasExtension(entry, u"thm");
}

// The first pass drops entries without a trace; removed receives only the XMP and THM files of the
// second pass and is never cleared here. With clearFirst, source must not be the same table as
// result, or it would be emptied before it is read.
void ApplyFileTypeFilter(const FileTypeOptions& options, const CDirRefTable& source, CDirRefTable& result,
                         CDirRefTable& removed, bool clearFirst)
{
    if (clearFirst)
        result.RemoveAll();
    CDirRefTable kept;
    for (int i = 0; i < source.GetCount(); ++i) {
        DirEntryRefCountPtr entry = source.GetAt(i);
        if (entry.IsNull())
            continue;
        const bool hidden = entry->IsHidden();
        if (hidden && !options.showHidden)
            continue;
        bool keep = false;
        // The first branch that applies decides, so calendarOnlyImages overrides even showAll.
        if (options.calendarOnlyImages)
            keep = entry->IsImage() && !entry->IsArchive();
        else if (options.showAll)
            keep = true;
        else if (options.showFolders && entry->IsFolder(0, true))
            keep = true;
        else if (options.showArchives && entry->IsArchive())
            keep = true;
        else if (options.showMedia && entry->IsVideoOrAudio())
            keep = true;
        else if (options.showImages && entry->IsImage() && !entry->IsVideoOrAudio() && !entry->IsArchive())
            keep = true;
        else if (options.listing && options.showXmp && IsXmpFile(entry))
            keep = true;
        if (keep)
            kept.Add(entry);
    }
    const bool dropThm = !options.showThm && (options.showAll || options.showImages);
    for (int i = 0; i < kept.GetCount(); ++i) {
        DirEntryRefCountPtr entry = kept.GetAt(i);
        if ((dropThm && IsThmFile(entry)) || (!options.showXmp && IsXmpFile(entry)))
            removed.Add(entry);
        else
            result.Add(entry);
    }
}

} // namespace orquil::scope
