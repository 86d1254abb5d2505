// Copying metadata of one item and pasting it onto others.

#include "filemodel/CMetadataClipboard.h"

#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "imageio/Image.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataTagTables.h"

namespace {

constexpr std::int32_t kClipKeywordsSlot = 22;
constexpr std::int32_t kClipCategoriesSlot = 23;
constexpr std::int32_t kClipReleaseDateTimeSlot = 489;
constexpr std::int32_t kClipDateTimeCreatedSlot = 491;
// GPS latitude and longitude with their references, as the EXIF table numbers them.
constexpr std::uint32_t kFirstGpsTag = 45057;
constexpr std::uint32_t kLastGpsTag = 45060;

bool HasEntries(const MetadataValue& value, bool keywords)
{
    const MetadataIDEntry* ids = nullptr;
    std::int64_t count = 0;
    if (!value.IsSet())
        return false;
    const bool read = keywords ? value.GetKeywordIDs(ids, count) : value.GetCategoryIDs(ids, count);
    return read && count > 0;
}

} // namespace

std::vector<std::int32_t> CMetadataClipboard::TagsOf(const ValueList& values)
{
    std::vector<std::int32_t> tags;
    for (const auto& value : values) {
        std::int32_t tag = -1;
        if (!value->GetTag(tag))
            tag = -1;
        tags.push_back(tag);
    }
    return tags;
}

void CMetadataClipboard::AddValue(const DirEntryRefCountPtr& entry, std::int32_t slot, ValueList& values)
{
    auto value = std::make_unique<MetadataValue>();
    if (entry->GetAsset()->GetMetadataValue(slot, *value, kReadCatalogThenFile) && value->IsSet())
        values.push_back(std::move(value));
}

void CMetadataClipboard::CopyFrom(const DirEntryRefCountPtr& entry, bool copyIptc, bool copyCatalogue, bool copyGps)
{
    if (entry.IsNull() || entry->GetAsset() == nullptr || m_handler == nullptr)
        return;
    CAsset& asset = *entry->GetAsset();
    std::unique_ptr<Image> image = asset.OpenImage(4, true);
    if (!image)
        return;
    Clear();
    MetadataTagTables& tables = m_handler->GetMetadataLibWrapper();
    if (copyGps) {
        if (ExifMetadata* exif = image->GetPageExifMetadata(-1)) {
            for (int i = 0; i < exif->GetCount(); ++i) {
                const std::uint32_t tag = exif->GetAt(i)->tag;
                std::int32_t slot = -1;
                if (tag >= kFirstGpsTag && tag <= kLastGpsTag && tables.FindSlotForTag(kTagKindExif, tag, slot))
                    AddValue(entry, slot, m_gps);
            }
        }
        m_gpsHeld = !m_gps.empty();
    }
    if (copyIptc) {
        IptcMetadata* iptc = image->GetPageIptcMetadata(-1);
        if (iptc != nullptr && iptc->GetCount() > 0) {
            bool release = false;
            bool created = false;
            for (int i = 0; i < iptc->GetCount(); ++i) {
                const std::int32_t key = iptc->GetAt(i)->key;
                std::int32_t slot = -1;
                if (tables.FindSlotForTag(kTagKindIptc, static_cast<std::uint32_t>(key), slot)) {
                    AddValue(entry, slot, m_iptc);
                    continue;
                }
                // Dates and times without a slot of their own share one.
                release = release || key == MakeIptcKey(2, 30) || key == MakeIptcKey(2, 35);
                created = created || key == MakeIptcKey(2, 55) || key == MakeIptcKey(2, 60);
            }
            if (release)
                AddValue(entry, kClipReleaseDateTimeSlot, m_iptc);
            if (created)
                AddValue(entry, kClipDateTimeCreatedSlot, m_iptc);
        }
        m_iptcHeld = !m_iptc.empty();
    }
    if (copyCatalogue) {
        asset.GetMetadataValue(kClipKeywordsSlot, m_keywordsValue, kReadCatalogThenFile);
        asset.GetMetadataValue(kClipCategoriesSlot, m_categoriesValue, kReadCatalogThenFile);
        asset.GetCaption(m_caption, kReadCatalogThenFile);
        asset.GetAuthor(m_author, kReadCatalogThenFile);
        asset.GetNotes(m_notes, kReadCatalogThenFile);
        asset.GetLabel(m_label, kReadCatalogThenFile);
        m_rating = asset.GetRating(kReadCatalogThenFile);
        asset.GetDatabaseDate(m_date, kReadCatalogThenFile);
        m_catalogueHeld = !m_caption.empty() || !m_author.empty() || !m_notes.empty() || !m_label.empty() ||
                          m_rating > 0 || m_date.dwHighDateTime != 0 || HasEntries(m_keywordsValue, true) ||
                          HasEntries(m_categoriesValue, false);
    }
}

void CMetadataClipboard::Paste(const DirEntryRefCountPtr& entry, const ValueList& values)
{
    for (const auto& value : values) {
        std::int32_t tag = -1;
        if (value->GetTag(tag) && tag != -1)
            entry->GetAsset()->SetMetadataValue(tag, *value, kUpdateRecordOnly, 0, 0);
    }
}

void CMetadataClipboard::PasteFileValues(const DirEntryRefCountPtr& entry, bool pasteGps, bool pasteIptc)
{
    if (entry.IsNull() || entry->GetAsset() == nullptr)
        return;
    if (pasteGps && m_gpsHeld)
        Paste(entry, m_gps);
    if (pasteIptc && m_iptcHeld)
        Paste(entry, m_iptc);
}

void CMetadataClipboard::PasteCatalogueInfo(const DirEntryRefCountPtr& entry)
{
    if (!m_catalogueHeld || entry.IsNull() || entry->GetAsset() == nullptr)
        return;
    CAsset& asset = *entry->GetAsset();
    if (!m_caption.empty())
        asset.SetCaption(m_caption, kUpdateRecordOnly, false);
    if (!m_author.empty())
        asset.SetAuthor(m_author, kUpdateRecordOnly, false);
    if (!m_notes.empty())
        asset.SetNotes(m_notes, kUpdateRecordOnly, false);
    if (!m_label.empty())
        asset.SetLabel(m_label, kUpdateRecordOnly, false);
    if (m_rating > 0)
        asset.SetRating(m_rating, kUpdateRecordOnly, false);
    if (m_date.dwHighDateTime != 0)
        asset.SetDatabaseDate(m_date, kUpdateRecordOnly, false);
    const MetadataIDEntry* ids = nullptr;
    std::int64_t count = 0;
    if (m_keywords != nullptr && HasEntries(m_keywordsValue, true)) {
        if (!m_keywordIdsMade && m_keywordsValue.GetKeywordIDs(ids, count)) {
            for (std::int64_t i = 0; i < count; ++i)
                m_keywordIds.push_back(ids[i].id);
            m_keywordIdsMade = true;
        }
        m_keywords->AssignKeywordsToEntries(m_keywordIds, {entry}, nullptr, false);
        MetadataValue renewed;
        asset.GetMetadataValue(kClipKeywordsSlot, renewed, kReadCatalogOnly);
    }
    if (m_categories != nullptr && HasEntries(m_categoriesValue, false) && m_categoriesValue.GetCategoryIDs(ids, count)) {
        for (std::int64_t i = 0; i < count; ++i)
            m_categories->AddEntriesToCategory(ids[i].id, {entry}, nullptr);
        MetadataValue renewed;
        asset.GetMetadataValue(kClipCategoriesSlot, renewed, kReadCatalogOnly);
    }
}

void CMetadataClipboard::Clear()
{
    m_iptc.clear();
    m_gps.clear();
    m_keywordsValue = MetadataValue();
    m_categoriesValue = MetadataValue();
    m_keywordIds.clear();
    m_keywordIdsMade = false;
    m_caption.clear();
    m_author.clear();
    m_notes.clear();
    m_label.clear();
    m_rating = -1;
    m_date = FILETIME{};
    m_iptcHeld = m_catalogueHeld = m_gpsHeld = false;
}
