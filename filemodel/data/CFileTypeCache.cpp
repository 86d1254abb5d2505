#include "filemodel/data/CFileTypeCache.h"

#include <cwctype>

namespace {

char16_t FtcUpper(char16_t c)
{
    return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
}

bool FtcSameKey(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FtcUpper(a[i]) != FtcUpper(b[i]))
            return false;
    }
    return true;
}

} // namespace

CFileTypeCache::CFileTypeCache(std::function<IFileTypeCatalog*()> catalog)
    : m_catalog(std::move(catalog)), m_buckets(kBucketCount)
{
}

CFileTypeCache::~CFileTypeCache()
{
    // Unlink chains one node at a time so a long chain cannot exhaust the stack.
    for (auto& head : m_buckets) {
        while (head)
            head = std::move(head->next);
    }
}

std::size_t CFileTypeCache::BucketOf(std::u16string_view key)
{
    std::uint32_t h = 0;
    for (char16_t c : key)
        h = (h + 1) * static_cast<std::uint32_t>(FtcUpper(c));
    return h % kBucketCount;
}

std::int64_t CFileTypeCache::GetFileTypeID(std::u16string_view extension)
{
    const std::u16string_view key = extension.substr(0, kKeyLength - 1);
    // No extension has no type of its own, and would match every type's extension text.
    if (key.empty())
        return 0;
    std::unique_ptr<Node>& head = m_buckets[BucketOf(key)];
    for (const Node* node = head.get(); node; node = node->next.get()) {
        if (FtcSameKey(node->key, key))
            return node->fileTypeId;
    }

    IFileTypeCatalog* catalog = m_catalog ? m_catalog() : nullptr;
    // Without an open catalogue nothing is known yet; remembering a failure would last for good.
    if (!catalog)
        return 0;
    const std::u16string text(key);
    std::int64_t id = catalog->FindFileTypeByExtension(text);
    if (id == 0)
        id = catalog->AddFileType(text + u" Files", text);

    auto node = std::make_unique<Node>();
    node->key = text;
    node->fileTypeId = id;
    node->next = std::move(head);
    head = std::move(node);
    ++m_count;
    return id;
}
