#pragma once
// The cached block store's map from block number to cached record: separate chains over a prime
// number of buckets that doubles (to the next prime of a fixed table) past a load of 0.9.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct BlockCacheEntry {
    std::unique_ptr<std::byte[]> record; // 32-byte head and payload, as in the file
    std::uint32_t length = 0;            // payload bytes
    std::uint32_t offset = 0;            // of the record in the file
    std::uint32_t capacity = 0;          // bytes of record, which may hold more than this record
    std::uint16_t pins = 0;              // GetBlock calls not yet matched by ReleaseBlock
};

class CBlockCacheMap {
public:
    /// Takes the smallest prime of the table not below the requested count.
    explicit CBlockCacheMap(std::uint32_t buckets);

    /// The entry as stored, or null when the key is present already.
    BlockCacheEntry* Insert(std::int32_t key, BlockCacheEntry entry);
    BlockCacheEntry* Find(std::int32_t key);
    /// False when the key is absent; the entry removed goes to taken where given.
    bool Remove(std::int32_t key, BlockCacheEntry* taken = nullptr);
    void Clear();

    std::size_t GetCount() const { return m_count; }
    std::size_t GetBucketCount() const { return m_buckets.size(); }

    /// Calls f(key, entry) for every node, bucket by bucket.
    template <typename F> void ForEach(F&& f)
    {
        for (auto& bucket : m_buckets)
            for (Node* node = bucket.get(); node; node = node->next.get())
                f(node->key, node->entry);
    }

private:
    struct Node {
        std::int32_t key;
        BlockCacheEntry entry;
        std::unique_ptr<Node> next;
    };
    std::size_t BucketOf(std::int32_t key) const;
    void Grow();

    std::vector<std::unique_ptr<Node>> m_buckets;
    std::size_t m_count = 0;
};
