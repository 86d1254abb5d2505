/*
 * Connects the online transfers with the local catalogue. For an upload, WriteCatalogueMetaXml
 * wraps a file's entry in a DirEntryOnlineMetadata, from which COnlineMetadataXml writes its text,
 * while OnlineUploadLocalFiles supplies entries and thumbnails. For a download,
 * OnlineDownloadCatalogue scans the file, applies develop settings and reads the text back through
 * the same wrapper. The wrapper's setters store values at once and note the changed tags, which
 * Commit then hands to WriteMetadata. Entries are looked up by path on each call, and a missing
 * entry or data manager makes a call do nothing or report failure.
 */
#include "online/mode/browserview/OnlineCatalogueLinks.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/CEntryCategoryKeywordTrees.h"
#include "filemodel/DevelopSettingsExchange.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "imageio/CFileSystemDataManager.h"
#include "imaging/CDIB.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/CategoryKeywordText.h"
#include "metadata/MetadataCatalog.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/OnlineOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/gdi/CDC.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kKeywordsTag = 22;
// Counted in UTF-16 units, after the blanks around the name are gone.
constexpr std::size_t kMaxLevelLength = 125;

/// A tree level from outside as the keyword dialogs take one: characters names may not hold
/// become "_", blanks around it go. False for what no dialog would take.
bool CleanLevel(std::u16string& name)
{
    for (char16_t& c : name)
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            c = u'_';
    // An empty name and one of blanks only both end here, which also keeps front() below valid.
    const std::size_t first = name.find_first_not_of(u' ');
    if (first == std::u16string::npos)
        return false;
    // Replacement comes before trimming, so " a/b " becomes "a_b". A leading dot is refused, not
    // replaced.
    name = name.substr(first, name.find_last_not_of(u' ') - first + 1);
    return name.size() <= kMaxLevelLength && name.front() != u'.';
}

// An item without a value is shown by its key, so the list never loses an entry for want of a
// text.
std::u16string LookupText(const MetadataLookupItem& item)
{
    return item.value.empty() ? orquil::text::Utf8ToUtf16(item.key) : item.value;
}

} // namespace

// The path serves only to name the file when there is no entry. Without a data manager the handler
// is null, and the field lookups then find no definition.
DirEntryOnlineMetadata::DirEntryOnlineMetadata(DirEntryRefCountPtr entry, CDataManager* data, std::u16string path)
    : m_entry(std::move(entry)), m_data(data), m_handler(data ? data->GetMetadataHandler() : nullptr),
      m_path(std::move(path))
{
}

// Walks the levels from the root, node 0, finding or creating each one below the node before it,
// and assigns only the last node. For the levels "Places", "Coast" the entry gets "Coast", whose
// parent is "Places". Too deep a path is refused before anything is created.
void DirEntryOnlineMetadata::AssignPath(const std::vector<std::u16string>& levels, bool keywords)
{
    if (m_entry.IsNull() || !m_data || levels.empty() || levels.size() > static_cast<std::size_t>(kMaxCategoryDepth))
        return;
    CEntryCategoryKeywordTrees trees(*m_data, m_entry);
    if (!trees.CanCatalogue())
        return;
    std::int64_t node = 0;
    // Each level is copied because CleanLevel changes it in place.
    for (std::u16string level : levels) {
        if (!CleanLevel(level))
            return;
        node = keywords ? trees.FindOrCreateKeyword(node, level) : trees.FindOrCreateCategory(node, level);
        // Going on with 0 would put the next level at the root instead of below its parent.
        if (node == 0)
            return;
    }
    if (keywords)
        trees.AssignKeyword(node);
    else
        trees.AssignCategory(node);
}

void DirEntryOnlineMetadata::AssignCategoryPath(const std::vector<std::u16string>& levels)
{
    AssignPath(levels, false);
}

void DirEntryOnlineMetadata::AssignKeywordPath(const std::vector<std::u16string>& levels)
{
    AssignPath(levels, true);
}

// True only for a value that has both a field and data, so the callers can go straight to
// converting it.
bool DirEntryOnlineMetadata::Read(int field, MetadataValue& value)
{
    return !m_entry.IsNull() && m_entry->GetMetadata(field, value, kReadCatalogThenFile, true) && value.GetField() &&
           value.HasData();
}

std::u16string DirEntryOnlineMetadata::GetName()
{
    // The entry's own path wins over the stored one. "a/b/c.jpg" gives "c.jpg", and a path without
    // a slash is returned whole.
    const std::u16string path = m_entry.IsNull() ? m_path : m_entry->GetPath();
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

int DirEntryOnlineMetadata::GetRating()
{
    AssetPtr asset = m_entry.IsNull() ? AssetPtr() : m_entry->GetAsset();
    // A rating outside 0 to 5 is brought into that range; no asset reads as 0.
    return asset ? std::clamp<int>(asset->GetRating(kReadCatalogThenFile), 0, 5) : 0;
}

std::u16string DirEntryOnlineMetadata::GetCatalogCaption()
{
    std::u16string caption;
    AssetPtr asset = m_entry.IsNull() ? AssetPtr() : m_entry->GetAsset();
    // Only the catalogue is asked here, unlike the rating and the fields, which may also come from
    // the file.
    if (!asset || !asset->GetCaption(caption, kReadCatalogOnly))
        return {};
    return caption;
}

std::u16string DirEntryOnlineMetadata::GetDisplayText(int field)
{
    MetadataValue value;
    std::u16string text;
    if (!Read(field, value) || !value.GetDisplayText(text))
        return {};
    return text;
}

std::vector<std::u16string> DirEntryOnlineMetadata::GetItems(int field)
{
    MetadataValue value;
    std::vector<std::u16string> items;
    if (!Read(field, value))
        return items;
    // Keywords form a tree, so they are taken as paths before the general list reading gets a
    // chance to flatten them.
    if (field == kKeywordsTag) {
        value.GetKeywordPathList(items);
        return items;
    }
    MetadataValue::LookupItemList list;
    if (value.GetStringList(list)) {
        for (const MetadataLookupItem& item : list)
            items.push_back(LookupText(item));
        return items;
    }
    // A field that is no list still gives one item, its display text, unless that is empty.
    std::u16string text;
    if (value.GetDisplayText(text) && !text.empty())
        items.push_back(text);
    return items;
}

// Fills the display text for each kind, then the members that belong to the field's type. On
// false, out may already be partly filled, so the caller must not use it.
bool DirEntryOnlineMetadata::GetValue(int field, OnlineMetadataValue& out)
{
    MetadataValue value;
    if (!Read(field, value) || !value.GetDisplayText(out.Display))
        return false;
    out.Kind = value.GetFieldType();
    switch (out.Kind) {
    case kFieldTypeInteger:
    case kFieldTypeBoolean: return value.GetInt(out.Int);
    case kFieldTypeDouble: return value.GetDouble(out.Real);
    case kFieldTypeDateTime: {
        std::int64_t ticks = 0;
        // Zero and negative tick counts are no usable date and are treated as no value.
        if (!value.GetInt64(ticks) || ticks <= 0)
            return false;
        FILETIME time;
        // FILETIME holds the 64-bit count as two 32-bit halves: 0x100000002 splits into high 1 and
        // low 2. SetValue joins them again the same way.
        time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
        time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
        SYSTEMTIME system{};
        if (!FileTimeToSystemTime(&time, &system))
            return false;
        out.Year = system.wYear;
        out.Month = system.wMonth;
        out.Day = system.wDay;
        out.Hour = system.wHour;
        out.Minute = system.wMinute;
        out.Second = system.wSecond;
        return true;
    }
    case kFieldTypeString:
    case kFieldTypeMemo: return true;
    case kFieldTypeSingleLookupList: {
        MetadataValue::LookupItemList list;
        if (!value.GetStringList(list))
            return false;
        // The count is passed on in any case, but the key only when it is unambiguous, that is for
        // exactly one item.
        out.LookupItems = static_cast<int>(list.size());
        if (list.size() == 1)
            out.LookupKey = orquil::text::Utf8ToUtf16(list.front().key);
        return true;
    }
    case kFieldTypeRational: {
        Rational rational;
        if (!value.GetRational(rational))
            return false;
        out.Numerator = rational.GetNumerator();
        out.Denominator = rational.GetDenominator();
        return true;
    }
    case kFieldTypeMultiLookupList:
    case kFieldTypeMultiStringList: {
        // Both list types are reported as the string list, so the receiver has one kind to handle.
        // The items come from GetItems, which reads the field again and turns keywords into paths.
        out.Kind = kFieldTypeMultiStringList;
        out.Items = GetItems(field);
        return true;
    }
    default: return false;
    }
}

void DirEntryOnlineMetadata::NoteChanged(int tag)
{
    // Each tag is kept once, so a field set twice is not listed twice in Commit.
    if (std::find(m_changed.begin(), m_changed.end(), tag) == m_changed.end())
        m_changed.push_back(tag);
}

void DirEntryOnlineMetadata::SetRating(int rating)
{
    AssetPtr asset = m_entry.IsNull() ? AssetPtr() : m_entry->GetAsset();
    // The tag is noted only when the asset accepted the rating; a refused change leaves Commit
    // nothing to write for it.
    if (asset && asset->SetRating(std::clamp(rating, 0, 5), kUpdateStore, true))
        NoteChanged(21);
}

int DirEntryOnlineMetadata::GetFieldKind(int field)
{
    const MetadataField* definition = m_handler ? m_handler->GetField(field) : nullptr;
    // -1 stands for a field the handler does not know, or for no handler at all.
    return definition ? definition->GetType() : -1;
}

bool DirEntryOnlineMetadata::IsInLookupList(int field, const std::u16string& item)
{
    const MetadataField* definition = m_handler ? m_handler->GetField(field) : nullptr;
    if (!definition)
        return false;
    const int kind = definition->GetType();
    // Free lists take any item; lookup lists only those they hold.
    if (kind == kFieldTypeMultiStringList)
        return !item.empty();
    // The value is tried first, then the key, in the same order as in SetValue, so an item
    // accepted here is also found there.
    return definition->FindLookupItemByValue(item) != nullptr || definition->FindLookupItemByKey(item) != nullptr;
}

// Builds a value by the type in the field's own definition; in.Kind is not consulted, so the
// caller must have filled the members that type reads. Input that cannot be converted leaves the
// stored value as it was.
void DirEntryOnlineMetadata::SetValue(int field, const OnlineMetadataValue& in)
{
    const MetadataField* definition = m_handler ? m_handler->GetField(field) : nullptr;
    if (!definition || m_entry.IsNull())
        return;
    MetadataValue value;
    bool made = false;
    switch (definition->GetType()) {
    case kFieldTypeInteger:
    case kFieldTypeBoolean: made = value.SetInt(definition, in.Int); break;
    case kFieldTypeDouble: made = value.SetDouble(definition, in.Real); break;
    case kFieldTypeDateTime: {
        SYSTEMTIME system{};
        system.wYear = static_cast<WORD>(in.Year);
        system.wMonth = static_cast<WORD>(in.Month);
        system.wDay = static_cast<WORD>(in.Day);
        system.wHour = static_cast<WORD>(in.Hour);
        system.wMinute = static_cast<WORD>(in.Minute);
        system.wSecond = static_cast<WORD>(in.Second);
        FILETIME time{};
        // Fails for impossible dates, such as month 0, and the field is then left alone.
        if (!SystemTimeToFileTime(&system, &time))
            return;
        // The high half is widened before the shift; shifting a 32-bit value by 32 is undefined.
        made = value.SetInt64(definition, static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                                    time.dwLowDateTime));
        break;
    }
    case kFieldTypeString:
    case kFieldTypeMemo: made = value.SetString(definition, in.Display); break;
    case kFieldTypeRational:
        // A fraction without a denominator has no value, so it is dropped before a Rational is
        // made of it.
        if (in.Denominator == 0)
            return;
        made = value.SetRational(definition, Rational(in.Numerator, in.Denominator));
        break;
    case kFieldTypeSingleLookupList:
    case kFieldTypeMultiLookupList:
    case kFieldTypeMultiStringList: {
        MetadataValue::LookupItemList items;
        std::vector<std::u16string> texts = in.Items;
        // The key stands in only when no items were given. This takes back what GetValue delivers
        // for a single lookup, which fills LookupKey and leaves Items empty.
        if (texts.empty() && !in.LookupKey.empty())
            texts.push_back(in.LookupKey);
        for (const std::u16string& text : texts) {
            const MetadataLookupItem* known = definition->FindLookupItemByValue(text);
            if (!known)
                known = definition->FindLookupItemByKey(text);
            // A known item is copied from the definition, so its key and value stay paired even if
            // the text matched only one of them. An unknown text becomes a new item in free lists
            // and is skipped in lookup lists.
            if (known) {
                items.push_back(*known);
            } else if (definition->GetType() == kFieldTypeMultiStringList) {
                MetadataLookupItem item;
                item.value = text;
                items.push_back(std::move(item));
            }
        }
        // With no text recognised, the present value is kept rather than replaced by an empty
        // list.
        if (items.empty())
            return;
        made = value.SetStringList(definition, items);
        break;
    }
    default: return;
    }
    // The store is updated here, while WriteMetadata waits for Commit, so several fields can be
    // written in one call.
    if (made && m_entry->SetMetadata(field, value, kUpdateStore, true))
        NoteChanged(field);
}

void DirEntryOnlineMetadata::Commit()
{
    // Without a noted change WriteMetadata is not called at all.
    if (m_entry.IsNull() || m_changed.empty())
        return;
    m_entry->WriteMetadata(m_changed.data(), static_cast<int>(m_changed.size()), false);
}

// The text is written either way; the result only tells whether the path had an entry.
bool WriteCatalogueMetaXml(CDataManager& data, const std::u16string& path, std::u16string& text, int ratingConversion)
{
    text.clear();
    DirEntryRefCountPtr entry = data.GetDirEntryFromPath(path, {});
    // Without an entry the document still names the file, so that the upload goes on.
    DirEntryOnlineMetadata document(entry, &data, path);
    COnlineMetadataXml(ratingConversion).Write(document, text);
    return !entry.IsNull();
}

int CurrentRatingConversion(COptions* options)
{
    if (!options)
        return 1;
    LockedSharedRef<COnlineOptions> ref = options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    const COnlineOptions* online = guard.Lock();
    // The options are read while the guard is alive. If they cannot be locked, the answer is 1,
    // the same as without options.
    return online ? static_cast<int>(online->OnlineRatingConversion) : 1;
}

// Wraps the fixed number in a function, so ApplyMetaXml has a single way to ask for the
// conversion.
OnlineDownloadCatalogue::OnlineDownloadCatalogue(CDataManager* data, CThumbnailCache* cache,
                                                 orquil::browse::CScanParam scan, int ratingConversion)
    : OnlineDownloadCatalogue(data, cache, std::move(scan), [ratingConversion] { return ratingConversion; })
{
}

// The conversion is asked for at each ApplyMetaXml, so a function that reads the options sees a
// later change of them.
OnlineDownloadCatalogue::OnlineDownloadCatalogue(CDataManager* data, CThumbnailCache* cache,
                                                 orquil::browse::CScanParam scan, std::function<int()> ratingConversion)
    : m_data(data), m_cache(cache), m_scan(std::move(scan)), m_ratingConversion(std::move(ratingConversion))
{
}

DirEntryRefCountPtr OnlineDownloadCatalogue::Entry(const std::u16string& path)
{
    return m_data ? m_data->GetDirEntryFromPath(path, {}) : DirEntryRefCountPtr();
}

bool OnlineDownloadCatalogue::ApplyDevelopSettings(const std::u16string& path, const std::u16string& settingsPath)
{
    DirEntryRefCountPtr entry = Entry(path);
    AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    if (!asset)
        return false;
    // The settings travel in the sidecar kept beside the original (or as a settings file).
    std::u16string text;
    // A settings file that can be read comes first; no path or a failed read leads to the XMP data
    // of the file itself.
    if (settingsPath.empty() || orquil::develop::ReadRppFile(settingsPath, text) != orquil::develop::RppReadResult::Ok)
        text = ReadDevelopSettingsFromXmp(path);
    // Having no settings counts as success. False is left for a path without an asset or a failed
    // save.
    if (text.empty())
        return true;
    return asset->SaveDevelopSettings(text, entry, nullptr, true);
}

void OnlineDownloadCatalogue::SetEdited(const std::u16string& path)
{
    DirEntryRefCountPtr entry = Entry(path);
    if (AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset())
        asset->SetImageEdited(true, kUpdateStore);
}

void OnlineDownloadCatalogue::QueueDevelopedPreview(const std::u16string& path)
{
    const DataManagerAppCallbacks& callbacks = GetDataManagerAppCallbacks();
    CBackgroundEngine* engine = callbacks.GetBackgroundEngine ? callbacks.GetBackgroundEngine() : nullptr;
    DirEntryRefCountPtr entry = Entry(path);
    // The background engine comes from an application callback that may not be set; the preview is
    // then skipped. The sizes are those of the scan parameters.
    if (engine && !entry.IsNull())
        engine->QueueRIPGeneration(entry, m_cache, SIZE{m_scan.thumbnailWidth, m_scan.thumbnailHeight},
                                   m_scan.largeThumbnailSize);
}

orquil::browse::CScanParam DownloadScanParam(COptions* options, CThumbnailCache* cache)
{
    orquil::browse::CScanParam scan;
    scan.thumbnails = 1;
    scan.thumbnailCache = cache;
    // Default box, kept when there are no options or the thumbnail options cannot be locked.
    ThumbnailBoxSize box = CThumbnailOptions::ListBoxOf(nullptr);
    if (options) {
        auto thumbnails = options->GetThumbnailOptions();
        // The guard lives only as long as this if statement, so it is gone before the file list
        // options are locked below.
        if (auto guard = thumbnails.GetGuard(); const CThumbnailOptions* values = guard.Lock()) {
            box = CThumbnailOptions::ListBoxOf(values);
            scan.largeThumbnailSize = static_cast<std::int32_t>(values->MaxDisplayThumbSize);
        }
        auto list = options->GetFileListOptions();
        if (auto guard = list.GetGuard(); const CFileListOptions* values = guard.Lock()) {
            scan.previewOption = values->UseEmbeddedThumbnails != 0 ? 1 : 0;
            scan.dateOption = static_cast<std::int32_t>(values->DBDateMode);
        }
    }
    scan.thumbnailWidth = box.width;
    scan.thumbnailHeight = box.height;
    return scan;
}

void OnlineDownloadCatalogue::ScanDownloaded(const std::u16string& path)
{
    DirEntryRefCountPtr entry = Entry(path);
    if (entry.IsNull())
        return;
    // The scan works on a table, so the single entry is put into one. It uses the parameters given
    // at construction.
    CDirRefTable entries;
    entries.InsertAt(0, entry);
    orquil::browse::ScanEntriesSynchronously(m_data, &m_scan, nullptr, entries, false, {});
}

bool OnlineDownloadCatalogue::ApplyMetaXml(const std::u16string& path, const std::u16string& text)
{
    DirEntryRefCountPtr entry = Entry(path);
    if (entry.IsNull())
        return false;
    DirEntryOnlineMetadata document(entry, m_data, path);
    // Falls back to conversion 1 when no function was given, the same default as in
    // CurrentRatingConversion.
    return COnlineMetadataXml(m_ratingConversion ? m_ratingConversion() : 1).Read(text, document);
}

DirEntryRefCountPtr OnlineUploadLocalFiles::GetLocalEntry(const std::u16string& path)
{
    return m_data ? m_data->GetDirEntryFromPath(path, {}) : DirEntryRefCountPtr();
}

bool OnlineUploadLocalFiles::GetLocalThumbnail(const DirEntryRefCountPtr& entry, QSize box, QImage& out, bool decode)
{
    if (!m_cache || entry.IsNull() || box.isEmpty())
        return false;
    const SIZE size{box.width(), box.height()};
    CDIBPtr thumbnail;
    // The decode flag picks the source: GetFittedThumbnail when set, else GetEntryThumbnail, whose
    // picture may be larger than the box.
    const bool found = decode ? m_cache->GetFittedThumbnail(entry, size, thumbnail, false)
                              : m_cache->GetEntryThumbnail(entry, size, 0, thumbnail, false, true);
    if (!found || !thumbnail.IsValid())
        return false;
    // copy() gives the image its own pixels, so it stays valid after the thumbnail is released.
    out = DibToQImage(thumbnail->GetBitmapInfo(), thumbnail->GetBits()).copy();
    // Only shrinks, keeping the proportions: 400 x 300 in a box of 200 x 200 becomes 200 x 150,
    // while a smaller picture stays as it is.
    if (!decode && (out.width() > box.width() || out.height() > box.height()))
        out = out.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return !out.isNull();
}

void OnlineDataManagerReports::OnEntryDeleted(const DirEntryRefCountPtr& entry)
{
    if (!m_data || entry.IsNull())
        return;
    const std::u16string path = entry->GetPath();
    // Paths the data manager does not hold in its cache are passed over, so the lookup below runs
    // only for cached ones. The check takes the path in normalised form.
    if (path.empty() || !m_data->IsPathCached(CDataManager::NormalizeRootPath(path)))
        return;
    const DirEntryRefCountPtr known = m_data->GetDirEntryFromPath(path, {});
    // The manager is given the entry it finds for the path, not the one the caller passed in.
    if (!known.IsNull())
        m_data->OnEntryDeleted(known, true, true, 1, nullptr);
}
