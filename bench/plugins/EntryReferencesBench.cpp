// Copying and releasing one counted entry reference on 8 threads, beside std::shared_ptr doing the
// same. Ours takes the one global entry lock only for a release that leaves one reference (to tell
// the data manager); its other copies and releases are single atomic steps like shared_ptr's.
// The reference copied is a component's, as the roots manager hands them out: the manager keeps
// one of its own, so the threads' copies given back leave two and tell no one, as in the program.
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "plugins/CIDirEntryRefCountPtr.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kThreads = 8;

struct Entry {
    int value = 0;
};

void IgnoreNotice(IDirEntry*) {}

CIDirEntryRefCountPtr& SharedReference()
{
    static CIDirEntryRefCountPtr* reference = [] {
        static CRITICAL_SECTION lock;
        InitializeCriticalSection(&lock);
        SetIDirEntryLock(&lock);
        SetIDirEntryReleaseNotice(&IgnoreNotice);
        static Entry entry;
        static CIDirEntryRefCountPtr managers;
        managers.AttachNew(reinterpret_cast<IDirEntry*>(&entry));
        return new CIDirEntryRefCountPtr(managers);
    }();
    return *reference;
}

std::shared_ptr<Entry>& SharedPointer()
{
    static auto* pointer = new std::shared_ptr<Entry>(std::make_shared<Entry>());
    return *pointer;
}

void BM_EntryReferenceCopyRelease(benchmark::State& state)
{
    const CIDirEntryRefCountPtr& shared = SharedReference();
    for (auto _ : state) {
        CIDirEntryRefCountPtr copy(shared);
        benchmark::DoNotOptimize(copy.GetEntryOrNull());
    }
    // The threads meet at the loop's end: every copy made is released again, as with shared_ptr.
    if (state.thread_index() == 0)
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("references left", shared.GetRefCount(), 2));
}
BENCHMARK(BM_EntryReferenceCopyRelease)->Threads(kThreads)->UseRealTime();

void BM_SharedPtrCopyRelease(benchmark::State& state)
{
    const std::shared_ptr<Entry>& shared = SharedPointer();
    for (auto _ : state) {
        std::shared_ptr<Entry> copy(shared);
        benchmark::DoNotOptimize(copy.get());
    }
    if (state.thread_index() == 0)
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("references left", shared.use_count(), 1));
}
BENCHMARK(BM_SharedPtrCopyRelease)->Threads(kThreads)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("entry-reference-copy-release-8-threads", "BM_EntryReferenceCopyRelease", "BM_SharedPtrCopyRelease",
                   Wall);
