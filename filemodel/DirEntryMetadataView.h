#pragma once
// An entry as sorting and grouping read it, and the entry list's sorts.

#include "filemodel/CDirRefTable.h"
#include "metadata/CMetadataSorter.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class CDirEntry;
class IEntryDataManager;

/// An entry as sorting reads it: every question goes to the entry, and only the path is kept (it is
/// handed out by reference). The caller keeps the entry alive while the reader is used.
class DirEntryMetadataReader : public IMetadataEntry {
public:
    explicit DirEntryMetadataReader(CDirEntry* entry) : m_entry(entry) {}

    const std::u16string& GetPath() override;
    bool IsFolder(int mode, bool follow) override;
    std::int32_t GetSortOrder(int readMode) override;
    std::int32_t GetCategorySortOrder() override;
    bool GetWidth(std::int32_t& width, int readMode) override;
    bool GetHeight(std::int32_t& height, int readMode) override;
    bool GetBitDepth(std::int32_t& bits, int readMode) override;
    bool GetPageCount(std::int32_t& pages, int readMode) override;
    bool GetImageFormatCode(std::uint32_t& code, int readMode) override;
    bool GetFileSize(std::uint64_t& size, int readMode) override;
    std::int32_t GetRating(int readMode) override;
    bool IsTagged(int readMode) override;
    bool IsDeveloped(int readMode) override;
    bool IsImageEdited(int readMode) override;
    bool GetMetadataValue(std::int32_t tag, MetadataValue& value, int readMode) override;
    bool GetDateTicks(std::int32_t tag, std::int64_t& ticks, int readMode) override;
    void Prefetch(int level) override;

protected:
    CDirEntry* m_entry;

private:
    // Made when first asked for (a sort by value asks only on ties): a sort holds one reader per
    // entry, and a small one keeps the sort's memory small.
    std::unique_ptr<std::u16string> m_path;
};

/// An entry as grouping reads it, asked the same questions again: the folder test, the custom
/// position and the last value asked for are kept as well.
class DirEntryMetadataView : public DirEntryMetadataReader {
public:
    /// The caller keeps the entry alive while the view is used.
    explicit DirEntryMetadataView(CDirEntry* entry) : DirEntryMetadataReader(entry) {}

    bool IsFolder(int mode, bool follow) override;
    std::int32_t GetSortOrder(int readMode) override;
    bool GetMetadataValue(std::int32_t tag, MetadataValue& value, int readMode) override;

private:
    std::optional<bool> m_folder;
    int m_folderMode = 0;
    bool m_folderFollow = false;
    std::optional<std::int32_t> m_sortOrder;
    std::int32_t m_valueTag = -1;
    int m_valueMode = -1;
    bool m_valueFound = false;
    MetadataValue m_value;
};

/// Sorts the list in place by key (the entry list's sort): custom positions are loaded first when
/// asked, key 9 sorts as key 8, names follow the data manager's numeric-aware setting.
void SortEntryList(CDirRefTable& list, IEntryDataManager* dataManager, int key, bool descending,
                   int folderTestArgument, bool foldersFirst, bool customOrder, bool categoryOrder, int readMode);
/// Loads the custom position of every entry's asset.
void LoadSortOrders(CDirRefTable& list, IEntryDataManager* dataManager);
/// Sorts by full path without case, ascending.
void SortEntryListByPath(CDirRefTable& list);

/// Hands categories and keywords read from the entry's file to its data manager's receivers;
/// nothing happens for an entry without data manager.
void HandOverEmbeddedCategories(const DirEntryRefCountPtr& entry, std::string_view xmlUtf8);
void HandOverEmbeddedKeywords(const DirEntryRefCountPtr& entry, const std::vector<std::u16string>& paths);
