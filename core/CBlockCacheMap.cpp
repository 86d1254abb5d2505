/*
 * Hash map with chained nodes, each owned by the link before it. Insert, Find and Remove all pick
 * a chain through BucketOf, whose result depends on the current bucket count, so Grow must rehang
 * every node when that count changes. Nodes are relinked rather than copied, so entry pointers
 * handed out stay valid until that entry is removed or the map cleared.
 */
#include "core/CBlockCacheMap.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::uint32_t, 23> kPrimes = {3,      7,      17,      37,      79,      163,      331,     673,
                                                   1361,   2729,   5471,    10949,   21911,   43853,    87719,   175447,
                                                   350899, 701819, 1403641, 2807303, 5614657, 11229331, 22458671};

// 2729 gives 2729 and 2730 gives 5471; a request above the last prime gets the last prime.
std::uint32_t PrimeAtLeast(std::uint64_t wanted)
{
    const auto it = std::lower_bound(kPrimes.begin(), kPrimes.end(), wanted);
    return it == kPrimes.end() ? kPrimes.back() : *it;
}

} // namespace

CBlockCacheMap::CBlockCacheMap(std::uint32_t buckets) : m_buckets(PrimeAtLeast(buckets)) {}

std::size_t CBlockCacheMap::BucketOf(std::int32_t key) const
{
    // The key's magnitude in 32 bits: the same bucket as its absolute value, at a fraction of a 64-bit division.
    const std::uint32_t magnitude = key < 0 ? 0u - std::uint32_t(key) : std::uint32_t(key);
    // INT32_MIN becomes 2147483648 with no signed overflow; with 7 buckets, -10 and 10 both land
    // in bucket 3.
    return magnitude % std::uint32_t(m_buckets.size());
}

void CBlockCacheMap::Grow()
{
    const std::uint32_t next = PrimeAtLeast(m_buckets.size() + 1);
    if (next <= m_buckets.size())
        return; // the table ends here: chains just get longer
    std::vector<std::unique_ptr<Node>> old(next);
    // Swapped before the loop, because BucketOf must already divide by the new count.
    old.swap(m_buckets);
    for (auto& bucket : old) {
        while (bucket) {
            std::unique_ptr<Node> node = std::move(bucket);
            bucket = std::move(node->next);
            auto& target = m_buckets[BucketOf(node->key)];
            node->next = std::move(target);
            target = std::move(node);
        }
    }
}

BlockCacheEntry* CBlockCacheMap::Insert(std::int32_t key, BlockCacheEntry entry)
{
    if (Find(key))
        return nullptr;
    // Must come before the bucket reference is taken, as Grow replaces the vector. With 3 buckets
    // the limit is 2, so the fourth insertion moves to 7.
    if (m_count > std::size_t(double(m_buckets.size()) * 0.9))
        Grow();
    auto& bucket = m_buckets[BucketOf(key)];
    bucket = std::unique_ptr<Node>(new Node{key, std::move(entry), std::move(bucket)});
    ++m_count;
    return &bucket->entry;
}

BlockCacheEntry* CBlockCacheMap::Find(std::int32_t key)
{
    for (Node* node = m_buckets[BucketOf(key)].get(); node; node = node->next.get())
        if (node->key == key)
            return &node->entry;
    return nullptr;
}

bool CBlockCacheMap::Remove(std::int32_t key, BlockCacheEntry* taken)
{
    // Walks the links rather than the nodes, so unhooking the first node of a chain needs no
    // special case.
    for (std::unique_ptr<Node>* link = &m_buckets[BucketOf(key)]; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            if (taken)
                *taken = std::move((*link)->entry);
            *link = std::move((*link)->next);
            --m_count;
            return true;
        }
    }
    return false;
}

void CBlockCacheMap::Clear()
{
    // Unlinked one by one, so a long chain is not freed recursively.
    for (auto& bucket : m_buckets)
        while (bucket)
            bucket = std::move(bucket->next);
    m_count = 0;
}
