#include "import/dialog/CImportMetadataHost.h"

#include "core/ExifRotateSetting.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/AutoExposeImageFile.h"
#include "imageio/CMetadataLibWrapper.h"
#include "imageio/Image.h"
#include "imageio/RotateImageFileInPlace.h"
#include "metadata/CMetadataHandler.h"
#include "qxm/common/PlugInInterface.h"
#include "metadata/ExifMetadata.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "platform/base/TimeConv.h"
#include "viewer/editors/CMultiValueOwner.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orquil::importdialog {

namespace {

constexpr int kKeywordsTag = 22;
constexpr int kCategoriesTag = 23;
constexpr int kTaggedTag = 24;
/// The largest side of the thumbnail decoded for the catalogue (its display thumbnail).
constexpr int kThumbnailSide = 320;

/// The words of a list text (split at "," and ";", blanks trimmed, empty words dropped).
std::vector<std::u16string> ListWords(const std::u16string& text)
{
    std::vector<std::u16string> words;
    std::u16string word;
    const auto flush = [&] {
        const std::size_t first = word.find_first_not_of(u" \t");
        const std::size_t last = word.find_last_not_of(u" \t");
        if (first != std::u16string::npos)
            words.push_back(word.substr(first, last - first + 1));
        word.clear();
    };
    for (const char16_t c : text) {
        if (c == u',' || c == u';')
            flush();
        else
            word += c;
    }
    flush();
    return words;
}

/// The value the file or the catalogue takes: the typed value, with a list's typed words joined.
bool BuildValue(const MetadataField* field, const CImportFileMetadata::Value& entry, MetadataValue& value)
{
    if (MetadataField::IsListType(field->GetType())) {
        MetadataValue::LookupItemList items;
        if (entry.value.GetField() != nullptr)
            entry.value.GetStringList(items);
        for (const std::u16string& word : ListWords(entry.text))
            if (std::none_of(items.begin(), items.end(), [&word](const auto& item) { return item.value == word; }))
                items.push_back(MetadataLookupItem{0, field->GetLookupListID(), {}, word});
        if (items.empty())
            return false;
        return value.SetStringList(field, items);
    }
    if (entry.value.GetField() != nullptr && entry.value.IsSet()) {
        value = entry.value;
        return true;
    }
    if (entry.text.empty())
        return false;
    value = MetadataValue(field, entry.text);
    return true;
}

DirEntryRefCountPtr EntryOf(CDataManager* data, const std::u16string& path)
{
    return data != nullptr ? data->GetDirEntryFromPathString(path, {}) : DirEntryRefCountPtr();
}

} // namespace

void CImportMetadataHost::ApplyFileMetadata(const std::u16string& path, const CImportFileMetadata& record,
                                            int /*counter*/)
{
    m_lastResult = -1;
    if (m_handler == nullptr)
        return;
    std::vector<std::uint32_t> slots;
    std::vector<MetadataValue> values;
    for (const CImportFileMetadata::Value& entry : record.Values()) {
        if (!CMetadataHandler::IsIptcTag(entry.tag))
            continue;
        const MetadataField* field = m_handler->GetField(entry.tag);
        if (field == nullptr || field->IsReadOnly())
            continue;
        MetadataValue value;
        if (!BuildValue(field, entry, value))
            continue;
        slots.push_back(static_cast<std::uint32_t>(entry.tag));
        values.push_back(value);
    }
    if (slots.empty())
        return;
    // A file the encoder cannot take keeps what it had; the import goes on.
    m_lastResult = CMetadataLibWrapper().SetIPTCMetadata(path, slots, values, *m_handler);
}

void CImportMetadataHost::ExcludeFromCatalogue(const std::u16string& folder)
{
    DirEntryRefCountPtr entry = EntryOf(m_data, folder);
    std::int64_t id = 0;
    if (!entry.IsNull() && entry->EnsureFolderCatalogID(id, true))
        entry->SetOutsideCatalog(true);
}

void CImportMetadataHost::CatalogueFile(const std::u16string& path)
{
    DirEntryRefCountPtr entry = EntryOf(m_data, path);
    if (entry.IsNull())
        return;
    entry->SaveRecord(true, false);
    if (entry->IsOutsideCatalog(0, true))
        return;
    // The catalogue's thumbnail, so the imported folder shows at once; files the decoders do
    // not take (sound, video) get theirs when the folder is browsed.
    Image image(path.c_str(), 0);
    if (image.ReadAllPageInfo() != 0)
        return;
    ImageDecodeRequest request;
    request.width = kThumbnailSide;
    request.height = kThumbnailSide;
    request.paletteMode = 1;
    request.grey = 1;
    request.rasteriseVectorPages = 1;
    request.pluginOption = 1;
    request.pixelBudget = 1;
    if (!image.Decode(request))
        return;
    const CDIBPtr thumbnail = image.GetPageDIB();
    if (thumbnail.IsValid())
        m_data->StoreThumbnail(MakeSaverEntry(entry, m_data), thumbnail);
}

void CImportMetadataHost::ApplyCatalogueMetadata(const std::u16string& path, const CImportFileMetadata& record)
{
    DirEntryRefCountPtr entry = EntryOf(m_data, path);
    CMetadataHandler* handler = m_data != nullptr ? m_data->GetMetadataHandler() : nullptr;
    if (entry.IsNull() || handler == nullptr || entry->IsOutsideCatalog(0, true))
        return;
    const EntryList entries{entry};
    for (const CImportFileMetadata::Value& entryValue : record.Values()) {
        if (entryValue.tag == kKeywordsTag) {
            // Typed keywords name a keyword and then its parents ("Beach<Places"); missing
            // ones are made.
            AssignedMultiValues assigned;
            CMultiValueOwner owner(kKeywordsTag);
            std::u16string text = entryValue.text;
            const MetadataIDEntry* held = nullptr;
            std::int64_t count = 0;
            std::vector<std::int64_t> ids;
            if (entryValue.value.GetField() != nullptr && entryValue.value.GetKeywordIDs(held, count))
                for (std::int64_t i = 0; i < count; ++i)
                    ids.push_back(held[i].id);
            if (!text.empty() && owner.TokenizeKeywords(text, nullptr, assigned, m_data))
                for (const AssignedMultiValue& value : assigned)
                    if (std::find(ids.begin(), ids.end(), value.id) == ids.end())
                        ids.push_back(value.id);
            if (!ids.empty() && m_data->GetKeywordManager() != nullptr)
                m_data->GetKeywordManager()->AssignKeywordsToEntries(ids, entries, nullptr, false);
            continue;
        }
        if (entryValue.tag == kCategoriesTag || !CImportFileMetadata::IsCatalogueTag(entryValue.tag))
            continue;
        if (entryValue.tag == kTaggedTag) {
            // The tagged state is a flag of the record, not a field value.
            std::int32_t on = 0;
            if (entryValue.value.GetField() != nullptr)
                entryValue.value.GetInt(on);
            else
                on = entryValue.text == u"1" ? 1 : 0;
            entry->GetAsset()->SetTagged(on != 0, kUpdateStore, true, true);
            continue;
        }
        const MetadataField* field = handler->GetField(entryValue.tag);
        MetadataValue value;
        if (field == nullptr || !BuildValue(field, entryValue, value))
            continue;
        entry->GetAsset()->SetMetadataValue(entryValue.tag, value, kUpdateStore, 0, 0);
    }
    std::vector<std::int64_t> categories;
    record.GetCategoryIDs(categories);
    if (CCategoryManager* manager = m_data->GetCategoryManager())
        for (const std::int64_t id : categories)
            manager->AddEntriesToCategory(id, entries, nullptr);
    entry->SaveRecord(true, false);
}

void CImportMetadataHost::SetCatalogueDate(const std::u16string& path, const FILETIME& time, bool toLocal)
{
    DirEntryRefCountPtr entry = EntryOf(m_data, path);
    if (entry.IsNull() || entry->IsOutsideCatalog(0, true))
        return;
    FILETIME date = time;
    if (toLocal && !FileTimeToLocalFileTime(&time, &date))
        return;
    entry->GetAsset()->SetDatabaseDate(date, kUpdateStore, true);
    entry->SaveRecord(true, false);
}

bool CImportMetadataHost::GetExifDate(const std::u16string& path, FILETIME& date)
{
    DirEntryRefCountPtr entry = EntryOf(m_data, path);
    FILETIME taken{};
    if (entry.IsNull() || !entry->GetExifDate(taken, kReadFileOnly) || (taken.dwLowDateTime == 0 && taken.dwHighDateTime == 0))
        return false;
    return LocalFileTimeToFileTime(&taken, &date) != FALSE;
}

int CImportMetadataHost::ReadOrientation(const std::u16string& path)
{
    Image image(path.c_str(), 0);
    if (image.ReadAllPageInfo() != 0)
        return 0;
    ExifMetadata* exif = image.GetPageExifMetadata(-1);
    const ExifMetadataItem* item = exif ? exif->FindItem(274) : nullptr;
    if (item == nullptr || item->count != 1 || item->type != 3)
        return 0;
    std::uint16_t number = 0;
    std::memcpy(&number, item->value.inlineBytes, sizeof number);
    return number;
}

bool CImportMetadataHost::IsExifAutoRotateEnabled() { return orquil::ReadExifRotateSetting() != 0; }

bool CImportMetadataHost::RotateFile(const std::u16string& path, int angle)
{
    bool jpeg = false;
    {
        Image probe(path.c_str(), 0);
        jpeg = probe.ReadAllPageInfo() == 0 && probe.GetFormatCode() == MakeFormatId("JPG");
    }
    const int orientation = angle == 0 ? ReadOrientation(path) : 0;
    if (angle == 0 && (orientation < 2 || orientation > 8))
        return false;
    // A JPEG turns only losslessly; other pictures are decoded and encoded again.
    bool done = false;
    if (jpeg)
        done = angle == 0 ? TurnJpegUprightInPlace(path, orientation).done
                          : RotateImageFileInPlace(path, static_cast<std::uint32_t>(angle)).done;
    else
        done = angle == 0 ? TransformImageFileUpright(path, orientation) : TransformImageFile(path, angle);
    if (done)
        if (DirEntryRefCountPtr entry = EntryOf(m_data, path); !entry.IsNull() && !entry->IsOutsideCatalog(0, true))
            entry->SaveRecord(true, true);
    return done;
}

} // namespace orquil::importdialog
