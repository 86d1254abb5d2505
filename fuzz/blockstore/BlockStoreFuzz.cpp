// Feeds arbitrary bytes to both block-store classes as a store file: opens it read-only and
// writable, checks its structure, reads every block, then writes, copies and frees blocks.

#include "core/CCachedBlockStore.h"
#include "core/CMappedBlockStore.h"
#include "fuzz/support/ScratchFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Writes each input to one scratch file and drives both store classes over it through the same
// templates. Run puts the bytes down afresh for each class, because its second pass, Change,
// alters the file. The first pass only reads, and its store is destroyed before the second one
// opens the file. No results are compared: a failed Open just skips that pass.
constexpr int kMostBlocks = 2000;

void Put(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

template <typename Store> void ReadAll(Store& store)
{
    (void)store.IsValid();
    (void)store.GetUsagePercent();
    void* header = nullptr;
    std::uint32_t size = 0;
    store.GetUserHeader(&header, &size);
    // The cap bounds the loop whatever block count the input makes the store report.
    const int count = std::min(store.GetBlockCount(), kMostBlocks);
    unsigned sum = 0;
    for (int n = 0; n < count; ++n) {
        void* payload = nullptr;
        std::uint32_t value = 0;
        std::uint32_t length = 0;
        if (store.GetBlock(n, &payload, &value, &length) == 0) {
            const auto* bytes = static_cast<const unsigned char*>(payload);
            if (length)
                sum += bytes[0] + bytes[length - 1]; // the whole payload must be readable
            if constexpr (requires { store.ReleaseBlock(n, false); })
                store.ReleaseBlock(n, n % 2 == 0);
        }
    }
    // The header pointer was taken before the loop, so it has to stay valid through the block
    // calls in between.
    if (size)
        sum += static_cast<const unsigned char*>(header)[size - 1];
    // The volatile store keeps the compiler from dropping the reads that feed sum.
    static volatile unsigned sink;
    sink = sum;
}

template <typename Store> void Change(Store& store)
{
    static const std::string payload(300, 'p');
    const int count = std::min(store.GetBlockCount(), kMostBlocks);
    // Frees blocks 0, 3, 6 and so on: of seven blocks, 1, 2, 4 and 5 are left, so the copy of
    // block 1 below does not name one freed here.
    for (int n = 0; n < count; n += 3)
        store.FreeBlock(n);
    for (std::size_t length : {0, 10, 300})
        store.WriteBlock(payload.data(), 7, std::uint32_t(length));
    store.CopyBlock(1);
    ReadAll(store);
}

template <typename Store> void Run(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    Put(path, data, size);
    {
        Store store;
        if (store.Open(path.c_str(), 1) == 0)
            ReadAll(store);
    }
    Store store;
    if (store.Open(path.c_str(), 0) == 0)
        Change(store);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = (orquil::fuzz::ScratchFolder("blockstore", true) / "store.bin").string();
    Run<CMappedBlockStore>(path, data, size);
    Run<CCachedBlockStore>(path, data, size);
    return 0;
}
