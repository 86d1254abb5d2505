#pragma once
// Shared by the block-store tests: raw access to a store file and a uniform read of a block.

#include "core/CCachedBlockStore.h"
#include "core/CMappedBlockStore.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace blockstore_test {

inline std::uint32_t Raw32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes.at(at + std::size_t(i)));
    return v;
}

inline void SetRaw32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + std::size_t(i)) = char(v >> (8 * i));
}

struct Block {
    std::uint32_t value = 0;
    std::string payload;
    friend bool operator==(const Block&, const Block&) = default;
};

/// Reads a block through either class (the cached one pins, so it is released again).
template <typename Store> std::optional<Block> Read(Store& store, int number, int* code = nullptr)
{
    void* payload = nullptr;
    Block block;
    std::uint32_t length = 0;
    const int rc = store.GetBlock(number, &payload, &block.value, &length);
    if (code)
        *code = rc;
    if (rc != 0)
        return std::nullopt;
    block.payload.assign(static_cast<const char*>(payload), length);
    if constexpr (std::is_same_v<Store, CCachedBlockStore>)
        store.ReleaseBlock(number, false);
    return block;
}

template <typename Store> int Write(Store& store, const std::string& payload, std::uint32_t value = 1)
{
    return store.WriteBlock(payload.data(), value, std::uint32_t(payload.size()));
}

} // namespace blockstore_test
