#pragma once
// Extension to catalogue file-type ID, one table per data manager. An extension the catalogue
// does not know gets a file type of its own the first time it is met; a lookup that fails is
// remembered too (ID 0), so the catalogue is asked at most once per extension.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The catalogue side the table asks (the data manager's gateway).
class IFileTypeCatalog {
public:
    virtual ~IFileTypeCatalog() = default;
    /// The first file type whose extension text holds extension; 0 when none.
    virtual std::int64_t FindFileTypeByExtension(const std::u16string& extension) = 0;
    /// The ID of a new file type; 0 on failure.
    virtual std::int64_t AddFileType(const std::u16string& name, const std::u16string& extensions) = 0;
};

class CFileTypeCache {
public:
    /// catalog answers the catalogue to ask at the time of a lookup, or null when none is open.
    explicit CFileTypeCache(std::function<IFileTypeCatalog*()> catalog);
    ~CFileTypeCache();
    CFileTypeCache(const CFileTypeCache&) = delete;
    CFileTypeCache& operator=(const CFileTypeCache&) = delete;

    /// The file type of extension (case does not matter). Not locked: one caller at a time.
    std::int64_t GetFileTypeID(std::u16string_view extension);

    std::size_t GetCount() const { return m_count; }

    static constexpr std::size_t kBucketCount = 401;
    static constexpr std::size_t kKeyLength = 260;
    /// (h + 1) * upper(c) over the key, 32-bit, modulo the bucket count.
    static std::size_t BucketOf(std::u16string_view key);

private:
    struct Node {
        std::unique_ptr<Node> next;
        std::u16string key;
        std::int64_t fileTypeId = 0;
    };

    std::function<IFileTypeCatalog*()> m_catalog;
    std::vector<std::unique_ptr<Node>> m_buckets;
    std::size_t m_count = 0;
};
