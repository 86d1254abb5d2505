#pragma once
// What the user copied of one item to paste onto others: its IPTC values, its GPS position and
// its catalogue information (caption, author, notes, label, rating, catalogue date, keywords,
// categories).

#include "filemodel/DirEntryRefCountPtr.h"
#include "metadata/MetadataValue.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKeywordManager;
class CCategoryManager;
class CMetadataHandler;

class CMetadataClipboard {
public:
    CMetadataClipboard(CMetadataHandler* handler, CKeywordManager* keywords, CCategoryManager* categories)
        : m_handler(handler), m_keywords(keywords), m_categories(categories)
    {
    }
    ~CMetadataClipboard() { Clear(); }

    bool HasContent() const { return m_iptcHeld || m_catalogueHeld || m_gpsHeld; }
    void CopyFrom(const DirEntryRefCountPtr& entry, bool copyIptc, bool copyCatalogue, bool copyGps);
    /// Into the item's record only; the caller writes the file afterwards.
    void PasteFileValues(const DirEntryRefCountPtr& entry, bool pasteGps, bool pasteIptc);
    void PasteCatalogueInfo(const DirEntryRefCountPtr& entry);
    /// The tag of each held value in order (-1 for a value without field).
    std::vector<std::int32_t> GetIptcTags() const { return TagsOf(m_iptc); }
    std::vector<std::int32_t> GetGpsTags() const { return TagsOf(m_gps); }
    void Clear();

    bool IsIptcHeld() const { return m_iptcHeld; }
    bool IsGpsHeld() const { return m_gpsHeld; }
    bool IsCatalogueInfoHeld() const { return m_catalogueHeld; }
    const std::vector<std::int64_t>& GetKeywordIdCache() const { return m_keywordIds; }

private:
    using ValueList = std::vector<std::unique_ptr<MetadataValue>>;
    static std::vector<std::int32_t> TagsOf(const ValueList& values);
    void AddValue(const DirEntryRefCountPtr& entry, std::int32_t slot, ValueList& values);
    void Paste(const DirEntryRefCountPtr& entry, const ValueList& values);

    CMetadataHandler* m_handler;
    CKeywordManager* m_keywords;
    CCategoryManager* m_categories;
    ValueList m_iptc;
    ValueList m_gps;
    MetadataValue m_keywordsValue;
    MetadataValue m_categoriesValue;
    std::vector<std::int64_t> m_keywordIds;
    bool m_keywordIdsMade = false;
    std::u16string m_caption;
    std::u16string m_author;
    std::u16string m_notes;
    std::u16string m_label;
    std::int32_t m_rating = -1;
    FILETIME m_date{};
    bool m_iptcHeld = false;
    bool m_catalogueHeld = false;
    bool m_gpsHeld = false;
};
