/*
 * Carries an import's metadata into the imported files and their catalogue records, and turns
 * pictures by angle or by their stored orientation. Paths are resolved to directory entries
 * through m_data. A record's values are split by IsCatalogueTag: ApplyFileMetadata writes the ones
 * the file itself holds, ApplyCatalogueMetadata stores the rest. The second does nothing for a
 * file outside the catalogue, so CatalogueFile belongs before it. ApplyFileMetadata leaves its
 * outcome in m_lastResult, which each call resets.
 */
#include "import/dialog/CImportMetadataHost.h"

#include "core/ExifRotateSetting.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/MetadataTemplate.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/AutoExposeImageFile.h"
#include "imageio/CMetadataLibWrapper.h"
#include "imageio/Image.h"
#include "imageio/RotateImageFileInPlace.h"
#include "metadata/CMetadataHandler.h"
#include "platform/qxm/PlugInInterface.h"
#include "metadata/ExifMetadata.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "platform/base/TimeConv.h"
#include "properties/editors/CMultiValueOwner.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orquil::importdialog {

namespace {

// These field tags get handling of their own below, on top of or instead of the general path
// through BuildValue.
constexpr int kKeywordsTag = 22;
constexpr int kCategoriesTag = 23;
constexpr int kTaggedTag = 24;
constexpr int kIptcKeywordsTag = 488;
/// The largest side of the thumbnail decoded for the catalogue (its display thumbnail).
constexpr int kThumbnailSide = 320;

/// The words of a list text (split at "," and ";", blanks trimmed, empty words dropped).
std::vector<std::u16string> ListWords(const std::u16string& text)
{
    std::vector<std::u16string> words;
    std::u16string word;
    const auto flush = [&] {
        // A word of blanks only finds no first character and is dropped: "Sea; Old Town,,Sun"
        // gives "Sea", "Old Town" and "Sun".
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
    // The last word has no separator after it; without this call "Sea,Sun" would lose "Sun".
    flush();
    return words;
}

/// The value the file or the catalogue takes: the typed value, with a list's typed words joined.
bool BuildValue(const MetadataField* field, const CImportFileMetadata::Value& entry, MetadataValue& value)
{
    // For a list field the words already in the value stay in front and typed words are added when
    // not yet there, compared exactly. A value holding "Sea" with the text "Sea, Sun" gives "Sea",
    // "Sun", while "sea" would count as a new word.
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
    // Outside lists a set value wins and the text is not looked at.
    if (entry.value.GetField() != nullptr && entry.value.IsSet()) {
        value = entry.value;
        return true;
    }
    // False means there is nothing to store. The callers then skip the field, so an entry left
    // empty does not clear what is there.
    if (entry.text.empty())
        return false;
    value = MetadataValue(field, entry.text);
    return true;
}

/// The words of a value: its list, or its text split as a list text.
std::vector<std::u16string> ValueWords(const MetadataValue& value)
{
    MetadataValue::LookupItemList items;
    std::vector<std::u16string> words;
    if (value.GetStringList(items) && !items.empty()) {
        for (const MetadataLookupItem& item : items)
            words.push_back(item.value);
        return words;
    }
    std::u16string text;
    // The display text is taken from a temporary copy, since the argument is const.
    MetadataValue(value).GetDisplayText(text);
    return ListWords(text);
}

/// The file's own IPTC keywords come first; the record's follow, each once.
void MergeFileKeywords(CAsset& asset, const MetadataField* field, MetadataValue& value)
{
    // The value is left untouched when the file has no keywords of its own. Otherwise a file with
    // "Sea, Sun" and a record with "Sun, Boat" end as "Sea, Sun, Boat".
    MetadataValue current;
    if (!asset.GetMetadataValue(kIptcKeywordsTag, current, 0) || !current.IsSet())
        return;
    std::vector<std::u16string> words = ValueWords(current);
    if (words.empty())
        return;
    for (const std::u16string& word : ValueWords(value))
        if (std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
    if (MetadataField::IsListType(field->GetType())) {
        MetadataValue::LookupItemList items;
        for (const std::u16string& word : words)
            items.push_back(MetadataLookupItem{0, field->GetLookupListID(), {}, word});
        value.SetStringList(field, items);
        return;
    }
    std::u16string joined;
    // The comma keeps the words apart in a plain text field, and ListWords can split them there
    // again.
    for (const std::u16string& word : words)
        joined += (joined.empty() ? u"" : u", ") + word;
    value = MetadataValue(field, joined);
}

/// The list's words as the field's lookup values, made where missing (as the properties pane
/// makes them); the value stays as it is when the lookup list cannot be read.
void ResolveLookupValues(int tag, const MetadataField* field, CDataManager* data, MetadataValue& value)
{
    // The words are joined with the same "," that TokenizeValues is told to split at, so both
    // sides agree on where a word ends.
    std::u16string joined;
    for (const std::u16string& word : ValueWords(value))
        joined += (joined.empty() ? u"" : u",") + word;
    if (joined.empty())
        return;
    CMultiValueOwner owner(tag);
    AssignedMultiValues assigned;
    if (!owner.TokenizeValues(joined, nullptr, assigned, data, u","))
        return;
    MetadataStringList records;
    owner.GetAssignedRecords(assigned, records);
    // An empty result must not replace the words that the value already has.
    if (!records.empty())
        value.SetStringList(field, records);
}

// A missing data manager yields a null entry, so a caller that has passed its IsNull() check may
// use m_data without testing it again.
DirEntryRefCountPtr EntryOf(CDataManager* data, const std::u16string& path)
{
    return data != nullptr ? data->GetDirEntryFromPathString(path, {}) : DirEntryRefCountPtr();
}

} // namespace

// Sets, then writes, the record's file values. m_lastResult ends as -1 when nothing was there to
// write, 1 when every attempted field was set and the write succeeded, and 0 when a field was
// refused or the write failed.
void CImportMetadataHost::ApplyFileMetadata(const std::u16string& path, const CImportFileMetadata& record, int counter)
{
    m_lastResult = -1;
    DirEntryRefCountPtr entry = EntryOf(m_data, path);
    if (m_handler == nullptr || entry.IsNull() || entry->GetAsset() == nullptr)
        return;
    // The IPTC keywords first, as the set-metadata command takes them.
    std::vector<const CImportFileMetadata::Value*> order;
    // Inserting at the front or the end moves just the IPTC keywords and keeps the others in their
    // order: tags 5, 488, 7 become 488, 5, 7.
    for (const CImportFileMetadata::Value& entryValue : record.Values())
        order.insert(entryValue.tag == kIptcKeywordsTag ? order.begin() : order.end(), &entryValue);
    std::vector<int> tags;
    bool refused = false;
    // A file whose format holds no EXIF or IPTC values is left as it is.
    int exif = 0;
    int iptc = 0;
    entry->SupportsExifMetadata(exif, kReadCatalogThenFile);
    entry->SupportsIptcMetadata(iptc, kReadCatalogThenFile);
    // One of the two kinds is enough to go on; a field that the file still cannot take is caught
    // when SetMetadata fails.
    const bool holdsValues = exif != 0 || iptc != 0;
    for (const CImportFileMetadata::Value* entryValue : order) {
        const int tag = entryValue->tag;
        // The catalogue's own fields wait until the file is catalogued.
        if (CImportFileMetadata::IsCatalogueTag(tag))
            continue;
        const MetadataField* field = m_handler->GetField(tag);
        if (field == nullptr || field->IsReadOnly())
            continue;
        // This comes after the catalogue and read-only checks, so fields that were not meant for
        // the file do not count as refused.
        if (!holdsValues) {
            refused = true;
            continue;
        }
        std::u16string text;
        if (entryValue->value.GetField() != nullptr && entryValue->value.IsSet())
            MetadataValue(entryValue->value).GetDisplayText(text);
        // The typed text is used only when the value has no display text, so tokens are looked for
        // in what the user would see.
        if (text.empty())
            text = entryValue->text;
        MetadataValue value;
        // The pattern is expanded in a copy, because comparing it with the text afterwards shows
        // whether there was anything to expand. A negative counter is raised to 0; cast directly,
        // -1 would become 4294967295.
        std::u16string expanded = text;
        if (!text.empty())
            FormatFieldValuePattern(*m_handler, entry, tag, expanded, MetadataDateFormats{}, false, false,
                                    static_cast<std::uint32_t>(std::max(counter, 0)),
                                    m_data->GetKeywordManager(), m_data->GetCategoryManager());
        // A text without "*" or tokens keeps the value the editors built; else the file's own
        // value and the tokens make a new one.
        const bool built = expanded == text ? BuildValue(field, *entryValue, value)
                                            : BuildValue(field, CImportFileMetadata::Value{tag, expanded, {}}, value);
        if (!built)
            continue;
        // This must run before the lookup step below, so that the file's own keywords are resolved
        // together with the record's.
        if (tag == kIptcKeywordsTag)
            MergeFileKeywords(*entry->GetAsset(), field, value);
        // A catalogued file's record keeps list words as the catalogue's lookup values.
        if (MetadataField::IsListType(field->GetType()) && !entry->IsOutsideCatalog(0, true))
            ResolveLookupValues(tag, field, m_data, value);
        // A refused field does not stop the others. Only tags that were set are collected, and
        // they go to the file in one write after the loop.
        if (!entry->SetMetadata(tag, value, 2, false)) {
            refused = true;
            continue;
        }
        tags.push_back(tag);
    }
    // A record with catalogue fields only ends here with the result still at -1, which is not a
    // failure.
    if (tags.empty()) {
        if (refused)
            m_lastResult = 0;
        return;
    }
    // A file the writer cannot take keeps what it had; the import goes on.
    const bool written = entry->WriteMetadata(tags.data(), static_cast<int>(tags.size()), false);
    // Three fields written and one refused still give 0.
    m_lastResult = written && !refused ? 1 : 0;
}

void CImportMetadataHost::ExcludeFromCatalogue(const std::u16string& folder)
{
    DirEntryRefCountPtr entry = EntryOf(m_data, folder);
    std::int64_t id = 0;
    // The folder needs a catalogue ID before it can be flagged; when none can be had, the flag is
    // not set.
    if (!entry.IsNull() && entry->EnsureFolderCatalogID(id, true))
        entry->SetOutsideCatalog(true);
}

void CImportMetadataHost::CatalogueFile(const std::u16string& path)
{
    DirEntryRefCountPtr entry = EntryOf(m_data, path);
    if (entry.IsNull())
        return;
    // The record is saved before any decoding, so a file whose thumbnail cannot be made is
    // catalogued all the same.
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

// Stores the values that live in the catalogue alone. Keywords, categories and the tagged state
// each have their own route; the other catalogue fields are set on the asset, and the record is
// saved once at the end.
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
            // IDs held by the value come first and typed keywords add theirs once: held 4 and 9
            // with typed 9 and 12 assign 4, 9, 12.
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
        // Categories are assigned after the loop from the record's ID list, and tags that are not
        // the catalogue's belong to ApplyFileMetadata.
        if (entryValue.tag == kCategoriesTag || !CImportFileMetadata::IsCatalogueTag(entryValue.tag))
            continue;
        if (entryValue.tag == kTaggedTag) {
            // The tagged state is a flag of the record, not a field value.
            std::int32_t on = 0;
            // The text counts only when there is no typed value, and then just "1" switches the
            // state on. If GetInt sets nothing, the state is off.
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
    // With toLocal, 10:00 UTC is stored as 12:00 in a zone two hours ahead. A failed conversion
    // returns before the record is touched.
    if (toLocal && !FileTimeToLocalFileTime(&time, &date))
        return;
    entry->GetAsset()->SetDatabaseDate(date, kUpdateStore, true);
    entry->SaveRecord(true, false);
}

bool CImportMetadataHost::GetExifDate(const std::u16string& path, FILETIME& date)
{
    DirEntryRefCountPtr entry = EntryOf(m_data, path);
    FILETIME taken{};
    // A time of zero counts as no date. The caller's date is not written on these early returns.
    if (entry.IsNull() || !entry->GetExifDate(taken, kReadFileOnly) || (taken.dwLowDateTime == 0 && taken.dwHighDateTime == 0))
        return false;
    // EXIF times are local clock times, so the result is converted to UTC: 12:00 in a zone two
    // hours ahead becomes 10:00.
    return LocalFileTimeToFileTime(&taken, &date) != FALSE;
}

int CImportMetadataHost::ReadOrientation(const std::u16string& path)
{
    Image image(path.c_str(), 0);
    if (image.ReadAllPageInfo() != 0)
        return 0;
    ExifMetadata* exif = image.GetPageExifMetadata(-1);
    const ExifMetadataItem* item = exif ? exif->FindItem(274) : nullptr;
    // EXIF tag 274 is the orientation, a single 16-bit number (type 3). Anything else is reported
    // as 0, the same as a missing tag or an unreadable picture.
    if (item == nullptr || item->count != 1 || item->type != 3)
        return 0;
    std::uint16_t number = 0;
    // So short a value sits inside the item itself; copying its bytes avoids a misaligned read.
    // The number is returned unchecked, and RotateFile tests its range.
    std::memcpy(&number, item->value.inlineBytes, sizeof number);
    return number;
}

bool CImportMetadataHost::IsExifAutoRotateEnabled() { return orquil::ReadExifRotateSetting() != 0; }

// Angle 0 means turning the picture upright by its stored orientation; other angles are passed on
// as given. True means the file was changed.
bool CImportMetadataHost::RotateFile(const std::u16string& path, int angle)
{
    bool jpeg = false;
    {
        // The probe is destroyed at the end of this block, before the file is rewritten in place.
        Image probe(path.c_str(), 0);
        jpeg = probe.ReadAllPageInfo() == 0 && probe.GetFormatCode() == MakeFormatId("JPG");
    }
    const int orientation = angle == 0 ? ReadOrientation(path) : 0;
    // Orientation 1 is already upright and 0 means none was found, so false here says that nothing
    // needed turning, not that an attempt failed.
    if (angle == 0 && (orientation < 2 || orientation > 8))
        return false;
    // A JPEG turns only losslessly; other pictures are decoded and encoded again.
    bool done = false;
    if (jpeg)
        done = angle == 0 ? TurnJpegUprightInPlace(path, orientation).done
                          : RotateImageFileInPlace(path, static_cast<std::uint32_t>(angle)).done;
    else
        done = angle == 0 ? TransformImageFileUpright(path, orientation) : TransformImageFile(path, angle);
    // The record is saved again only after a real change, and a file outside the catalogue is
    // passed over.
    if (done)
        if (DirEntryRefCountPtr entry = EntryOf(m_data, path); !entry.IsNull() && !entry->IsOutsideCatalog(0, true))
            entry->SaveRecord(true, true);
    return done;
}

} // namespace orquil::importdialog
