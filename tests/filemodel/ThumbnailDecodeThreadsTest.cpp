// A folder's list thumbnails decoded through the cache on several threads at once, as the file
// list's decode threads do: camera pictures carrying their own small JPEG in the EXIF block, ones
// whose small JPEG is too small to stand in, and ones with none. Every thumbnail must come out,
// the same bytes a decode alone gives.

#include "FakeEntryServices.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace orquil::test {
namespace {

// Generates a folder of JPEG pictures, decodes each thumbnail on one thread for reference, then
// does the work again on six threads and compares the pixels. Pattern and Jpeg make the content,
// the fixture's Folder writes it to a temporary directory and returns the entries, and SameBytes
// judges the results. The threads share one cache and read the same entry list, while each result
// slot is written by a single thread. Results are compared only after the joins.
constexpr SIZE kBox{160, 120};

// The seed shifts all three channels, so pictures with different seeds differ and a thumbnail
// delivered for the wrong entry shows up as a mismatch. Sums above 255 wrap in the cast: at x = 0
// a seed of 100 gives 1300, stored as 20.
CDIBPtr Pattern(int width, int height, int seed)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<BYTE>(x * 255 / width + seed * 13);
            row[3 * x + 1] = static_cast<BYTE>(y * 255 / height + seed * 7);
            row[3 * x + 2] = static_cast<BYTE>((x ^ y) + seed);
        }
    }
    return dib;
}

// EXPECT is used because ASSERT cannot return from a function with a result. A failed encoding is
// therefore recorded while the caller goes on with whatever bytes there are.
std::vector<std::uint8_t> Jpeg(int width, int height, int seed)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(EncodeThumbnailBlob(Pattern(width, height, seed), bytes, 90));
    return bytes;
}

struct Kind {
    const char* name;
    int width;
    int height;
    int thumbnailWidth; // 0: no EXIF thumbnail
    int thumbnailHeight;
};

// A thumbnail that covers the box stands in for the picture; a smaller one does not.
const Kind kKinds[] = {
    {"camera", 1280, 960, 160, 120},
    {"small-exif", 1024, 768, 80, 60},
    {"plain", 800, 600, 0, 0},
    {"portrait-camera", 960, 1280, 120, 160},
    // Camera-sized: the file is mapped rather than read.
    {"camera-sized", 4000, 3000, 160, 120},
    {"camera-sized-plain", 4000, 3000, 0, 0},
};

// Sets why only when it returns false. The validity check comes first because the later ones
// dereference both pictures.
bool SameBytes(const CDIBPtr& a, const CDIBPtr& b, std::string& why)
{
    if (!a.IsValid() || !b.IsValid()) {
        why = "missing";
        return false;
    }
    // A differing bit count gets the same message, so two equal sizes in the text point to the
    // depth.
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->GetBitCount() != b->GetBitCount()) {
        why = "size " + std::to_string(a->GetWidth()) + "x" + std::to_string(a->GetHeight()) + " against " +
              std::to_string(b->GetWidth()) + "x" + std::to_string(b->GetHeight());
        return false;
    }
    // Counts only the bytes that hold pixels, rounded up to a whole byte, so padding at the end of
    // a row cannot cause a mismatch. A row of 160 pixels at 24 bits gives 480.
    const std::size_t rowBytes = static_cast<std::size_t>((a->GetWidth() * a->GetBitCount() + 7) / 8);
    for (int y = 0; y < a->GetHeight(); ++y) {
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), rowBytes) != 0) {
            why = "line " + std::to_string(y);
            return false;
        }
    }
    return true;
}

class ThumbnailDecodeThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ORQUIL_HOME", m_home.path().c_str(), 1);
        // Created once ORQUIL_HOME points at the temporary directory, so anything that looks the
        // variable up while loading finds that one.
        m_plugIns = std::make_unique<DecoderPlugIns>();
        m_folder = m_manager.Folder(U16(m_dir.path()));
        // Fixes the reported memory at 1 GiB, so the cache is not given a figure that depends on
        // the machine running the test.
        CThumbnailCache::SetPhysicalMemoryProvider([] { return 1024ull * 1024 * 1024; });
    }
    void TearDown() override
    {
        // The provider is set through a static call and would otherwise carry over into the next
        // test.
        CThumbnailCache::SetPhysicalMemoryProvider(nullptr);
        m_plugIns.reset();
        ::unsetenv("ORQUIL_HOME");
    }

    /// count pictures, the kinds in turn, each of its own content.
    std::vector<DirEntryRefCountPtr> Folder(int count)
    {
        std::vector<DirEntryRefCountPtr> entries;
        for (int i = 0; i < count; ++i) {
            // With six kinds, 24 pictures give four of each; picture 7 takes kind 1 and is named
            // small-exif-7.jpg.
            const Kind& kind = kKinds[static_cast<std::size_t>(i) % std::size(kKinds)];
            std::vector<std::uint8_t> bytes = Jpeg(kind.width, kind.height, i);
            // The embedded thumbnail has its own seed, so its pixels differ from the main
            // picture's and the two sources can be told apart. For 24 pictures the seeds are 0 to
            // 23 and 100 to 123, which never meet.
            if (kind.thumbnailWidth > 0)
                bytes = JpegWithExif(bytes,
                                     ExifWithJpegThumbnail(Jpeg(kind.thumbnailWidth, kind.thumbnailHeight, i + 100)));
            const std::string name = std::string(kind.name) + "-" + std::to_string(i) + ".jpg";
            WriteFile(m_dir.path() / name, std::string(bytes.begin(), bytes.end()));
            entries.push_back(m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name)));
        }
        return entries;
    }

    // Members are destroyed in reverse order: m_folder is released before the manager that
    // supplied it, and the manager goes before the directory its entries refer to.
    ScopedTempDir m_home;
    std::unique_ptr<DecoderPlugIns> m_plugIns;
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
};

TEST_F(ThumbnailDecodeThreadsTest, DecodesSideBySideGiveWhatEachGivesAlone)
{
    const std::vector<DirEntryRefCountPtr> entries = Folder(24);
    CThumbnailCache cache(nullptr);
    std::vector<CDIBPtr> alone(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        ASSERT_TRUE(cache.DecodeThumbnail(entries[i], kBox, true, true, alone[i])) << i;

    // Every thread decodes the whole folder, each from its own place, so the same and different
    // files are in work together.
    constexpr int kThreads = 6;
    // All slots exist before the threads start, so no vector is resized while they run and thread
    // t writes only to made[t].
    std::vector<std::vector<CDIBPtr>> made(kThreads, std::vector<CDIBPtr>(entries.size()));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            // Holds each thread until all six have arrived; otherwise the first could be well
            // through the folder before the last one starts.
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (std::size_t n = 0; n < entries.size(); ++n) {
                // The starting places are 0, 5, 10, 15, 20 and, after wrapping at 24, 1. Thread 5
                // thus runs one entry ahead of thread 0, while the others begin on different
                // files.
                const std::size_t i = (n + static_cast<std::size_t>(t) * 5) % entries.size();
                // The return value is not checked here; a slot left empty fails later in SameBytes
                // as "missing".
                cache.DecodeThumbnail(entries[i], kBox, true, true, made[static_cast<std::size_t>(t)][i]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::string why;
            EXPECT_TRUE(SameBytes(made[static_cast<std::size_t>(t)][i], alone[i], why))
                << "thread " << t << ", " << orquil::text::Utf16ToUtf8(entries[i]->GetName()) << ": " << why;
        }
    }
}

TEST_F(ThumbnailDecodeThreadsTest, AFolderFetchedOnSeveralThreadsHasEveryThumbnailInTheCache)
{
    const std::vector<DirEntryRefCountPtr> entries = Folder(24);
    CThumbnailCache cache(nullptr);
    cache.SetThumbnailSize(kBox, true);
    std::vector<CDIBPtr> alone(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        ASSERT_TRUE(cache.DecodeThumbnail(entries[i], kBox, true, true, alone[i])) << i;

    constexpr int kThreads = 6;
    // Hands out the indexes, so here each entry is fetched by exactly one thread, unlike the test
    // above where every thread decodes them all.
    std::atomic<std::size_t> next{0};
    // Starts at -1, so an entry no thread reached cannot pass for a fetched one. The threads write
    // to separate elements, which needs no lock.
    std::vector<int> results(entries.size(), -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // The increment is atomic, so no index is given out twice. Each thread stops at its
            // first index past the end, which leaves the counter at 30 for 24 entries and six
            // threads.
            for (std::size_t i = next++; i < entries.size(); i = next++)
                results[i] = cache.FetchThumbnail(entries[i], kBox, kBox, true, true, false);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(entries[i]->GetName()));
        EXPECT_EQ(results[i], 2);
        CDIBPtr cached;
        // Asks the cache itself after the joins, so a fetch that reported success but left no
        // thumbnail behind fails here.
        ASSERT_TRUE(cache.GetEntryThumbnail(entries[i], kBox, 0, cached, false, false));
        std::string why;
        EXPECT_TRUE(SameBytes(cached, alone[i], why)) << why;
    }
}

} // namespace
} // namespace orquil::test
