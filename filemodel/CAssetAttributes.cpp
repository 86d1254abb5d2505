// Asset attributes that the catalogue keeps (caption, author, notes, label, rating, tagged,
// catalogue date), the file's read-only and hidden attributes, the embed-pending state, and
// writing the record's metadata back into the file.

#include "filemodel/CAsset.h"
#include "filemodel/CAssetHeldFile.h"

#include "core/ReplaceFileSafely.h"
#include "filemodel/CDirEntry.h"

#include "imageio/CMetadataLibWrapper.h"
#include "imageio/FileImageSource.h"
#include "imageio/FileMetadataWriter.h"
#include "imageio/MetadataLibWriter.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataTagTables.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "metadata/XmpMappingTables.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace {

std::uint64_t AttributeTicks(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool TimesDifferByMs(const FILETIME& a, const FILETIME& b)
{
    constexpr std::uint64_t kTicksPerMs = 10000;
    return AttributeTicks(a) / kTicksPerMs != AttributeTicks(b) / kTicksPerMs;
}

/// The drive type of an optical drive, as entries answer it.
constexpr int kDriveOptical = 5;

bool InRecordModes(int mode)
{
    return mode >= kUpdateFileFirst && mode <= kUpdateRecordOnly;
}

} // namespace

void CAsset::TouchSyncTime()
{
    std::lock_guard guard(m_lock);
    m_record.ZELDBLMT = GetCurrentFileTimeUtc();
    m_record.MarkChanged(kFieldZelDbLmt);
}

void CAsset::StampScanTime()
{
    std::lock_guard guard(m_lock);
    m_record.LMTSCNCMPL = AttributeTicks(m_diskWriteTime) != 0 ? m_diskWriteTime : m_record.FTMODIFIED;
    m_record.MarkChanged(kFieldLmtScnCmpl);
}

FILETIME CAsset::GetLastScanTime()
{
    std::lock_guard guard(m_lock);
    return m_record.LMTSCNCMPL;
}

void CAsset::ClearLastScanTime()
{
    std::lock_guard guard(m_lock);
    m_record.LMTSCNCMPL = FILETIME{};
    m_record.MarkChanged(kFieldLmtScnCmpl);
    if (!IsOutsideCatalog(0))
        StoreRecord(false, false);
}

TriState CAsset::GetHasExifScn()
{
    std::lock_guard guard(m_lock);
    return m_record.HASEXIFSCN;
}

void CAsset::SetHasExifScn(TriState scanned)
{
    std::lock_guard guard(m_lock);
    m_record.HASEXIFSCN = scanned;
    m_record.MarkChanged(kFieldHasExifScn);
}

void CAsset::SetHasZelDbSc(TriState found)
{
    std::lock_guard guard(m_lock);
    m_record.HASZELDBSC = found;
    m_record.MarkChanged(kFieldHasZelDbSc);
}

bool CAsset::HasLabel(int mode)
{
    std::lock_guard guard(m_lock);
    return LoadTextField(kFieldLabel, 31, mode) && !m_record.LABEL.empty();
}

bool CAsset::HasRating(int mode)
{
    return GetRating(mode) > 0;
}

void CAsset::FlagEmbedPending()
{
    std::lock_guard guard(m_lock);
    if (IsXmpFile())
        return;
    // Only a file that can be written later waits: none without a folder, none in an archive, an
    // offline disc or on an optical drive.
    DirEntryRefCountPtr parent = GetParent();
    if (parent.IsNull())
        return;
    if (parent->HasFolderObject()) {
        switch (parent->GetFolderKind()) {
        case kFolderArchive:
        case kFolderPrivateArchive:
        case kFolderOffline:
        case kFolderOfflineDisc: return;
        default: break;
        }
    }
    if (parent->GetDriveType() == kDriveOptical)
        return;
    m_record.ZELDBUPOFF = kTriYes;
    m_record.MarkChanged(kFieldZelDbUpOff);
}

void CAsset::SetEmbedPending(bool pending)
{
    std::lock_guard guard(m_lock);
    if (pending) {
        FlagEmbedPending();
    } else {
        m_record.ZELDBUPOFF = kTriNo;
        m_record.MarkChanged(kFieldZelDbUpOff);
    }
    if (m_record.ASSET_ID != 0)
        StoreRecord(false, false);
}

bool CAsset::IsEmbedPending(bool& pending, int mode)
{
    std::lock_guard guard(m_lock);
    pending = false;
    bool result = false;
    switch (mode) {
    case kReadCatalogThenFile:
    case kReadCatalogOnly:
        if (!m_record.IsLoaded(kFieldZelDbUpOff) && !IsOutsideCatalog(0))
            LoadFromCatalog({}, kFieldZelDbUpOff);
        result = m_record.IsLoaded(kFieldZelDbUpOff);
        break;
    case kReadReloadCatalog:
        if (!IsOutsideCatalog(0))
            LoadFromCatalog({}, kFieldZelDbUpOff);
        result = m_record.IsLoaded(kFieldZelDbUpOff);
        break;
    case kReadRecordOnly: result = true; break;
    default: return false;
    }
    pending = m_record.ZELDBUPOFF == kTriYes;
    return result;
}

void CAsset::StoreByKind(bool sync)
{
    if (sync)
        SyncWithCatalog(true);
    else
        QuickStore();
}

bool CAsset::SetInfoText(SparseText AssetRecord::*column, std::uint64_t bit, const std::u16string& text, int mode,
                         bool quiet, bool sync, bool clearInfoInRecordMode)
{
    std::lock_guard guard(m_lock);
    if (IsOutsideCatalog(0))
        return false;
    if (!InRecordModes(mode))
        return true;
    if (!quiet && m_record.*column != text) {
        FlagEmbedPending();
        TouchSyncTime();
    }
    m_record.*column = text;
    m_record.MarkChanged(bit);
    if (mode != kUpdateRecordOnly || clearInfoInRecordMode)
        m_record.loadedMask &= ~static_cast<std::uint64_t>(kFieldHasCatalogueInfo);
    if (mode != kUpdateRecordOnly)
        StoreByKind(sync);
    return true;
}

bool CAsset::SetCaption(const std::u16string& text, int mode, bool quiet)
{
    return SetInfoText(&AssetRecord::CAPTION, kFieldCaption, text, mode, quiet, false, true);
}

bool CAsset::SetAuthor(const std::u16string& text, int mode, bool quiet)
{
    return SetInfoText(&AssetRecord::AUTHOR, kFieldAuthor, text, mode, quiet, false, true);
}

bool CAsset::SetNotes(const std::u16string& text, int mode, bool quiet)
{
    return SetInfoText(&AssetRecord::NOTES, kFieldNotes, text, mode, quiet, false, true);
}

bool CAsset::SetLabel(const std::u16string& text, int mode, bool quiet)
{
    return SetInfoText(&AssetRecord::LABEL, kFieldLabel, text, mode, quiet, true, false);
}

bool CAsset::GetLabel(std::u16string& text, int mode)
{
    std::lock_guard guard(m_lock);
    const bool established = LoadTextField(kFieldLabel, 31, mode);
    text = m_record.LABEL;
    return established;
}

bool CAsset::GetAuthor(std::u16string& text, int mode)
{
    std::lock_guard guard(m_lock);
    const bool established = LoadTextField(kFieldAuthor, 17, mode);
    text = m_record.AUTHOR;
    return established;
}

bool CAsset::GetNotes(std::u16string& text, int mode)
{
    std::lock_guard guard(m_lock);
    const bool established = LoadTextField(kFieldNotes, 20, mode);
    text = m_record.NOTES;
    return established;
}

bool CAsset::SetRating(std::int32_t rating, int mode, bool quiet)
{
    std::lock_guard guard(m_lock);
    if (IsOutsideCatalog(0))
        return false;
    if (!InRecordModes(mode))
        return true;
    if (!quiet && m_record.RATING != rating) {
        FlagEmbedPending();
        TouchSyncTime();
    }
    m_record.RATING = rating;
    m_record.MarkChanged(kFieldRating);
    if (mode != kUpdateRecordOnly) {
        m_record.loadedMask &= ~static_cast<std::uint64_t>(kFieldHasCatalogueInfo);
        StoreByKind(true);
    }
    return true;
}

bool CAsset::SetSortOrder(std::int32_t position, int mode)
{
    std::lock_guard guard(m_lock);
    if (IsOutsideCatalog(0))
        return false;
    if (!InRecordModes(mode))
        return true;
    // An order is the catalogue's alone: nothing waits to be written into the file.
    m_record.SORT_ORDER = position;
    m_record.MarkChanged(kFieldSortOrder);
    if (mode != kUpdateRecordOnly)
        StoreByKind(true);
    return true;
}

bool CAsset::SetTagged(bool tagged, int mode, bool noteChange, bool quiet)
{
    std::lock_guard guard(m_lock);
    if (IsOutsideCatalog(0))
        return false;
    if (!InRecordModes(mode))
        return true;
    if (noteChange && !quiet && m_record.TAGGED != ToTri(tagged)) {
        FlagEmbedPending();
        TouchSyncTime();
    }
    m_record.TAGGED = ToTri(tagged);
    m_record.MarkChanged(kFieldTagged);
    if (mode != kUpdateRecordOnly) {
        m_record.loadedMask &= ~static_cast<std::uint64_t>(kFieldHasCatalogueInfo);
        StoreByKind(true);
    }
    return true;
}

bool CAsset::GetDatabaseDate(FILETIME& date, int mode)
{
    std::lock_guard guard(m_lock);
    const bool established = LoadTextField(kFieldZelDate, 18, mode);
    date = m_record.ZELDATE;
    return established;
}

bool CAsset::SetDatabaseDate(const FILETIME& date, int mode, bool quiet)
{
    std::lock_guard guard(m_lock);
    if (IsOutsideCatalog(0))
        return false;
    if (!InRecordModes(mode))
        return true;
    if (!quiet && TimesDifferByMs(m_record.ZELDATE, date)) {
        FlagEmbedPending();
        TouchSyncTime();
    }
    m_record.ZELDATE = date;
    m_record.MarkChanged(kFieldZelDate);
    if (mode != kUpdateRecordOnly)
        QuickStore();
    return true;
}

bool CAsset::SetFileAttribute(TriState AssetRecord::*column, std::uint64_t bit, bool on, int mode, bool hidden)
{
    std::lock_guard guard(m_lock);
    if (mode == kUpdateFileFirst) {
        DWORD attributes = GetFileAttributesW(GetPath());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return false;
        const DWORD flag = hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_READONLY;
        // Already as asked: nothing changes, not even the record.
        if (((attributes & flag) != 0) == on)
            return true;
        // Read-only is the absence of write bits; hidden is the layer's hidden mark.
        const std::string native = orquil::text::Utf16ToUtf8(GetPath());
        if (hidden) {
            if (!SetHiddenMark(GetPath(), on))
                return false;
        } else {
            struct stat info {};
            if (::stat(native.c_str(), &info) != 0)
                return false;
            const mode_t bits = on ? (info.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                                   : (info.st_mode | S_IWUSR);
            if (::chmod(native.c_str(), bits & 07777) != 0)
                return false;
        }
    }
    if (!InRecordModes(mode))
        return false;
    m_record.*column = ToTri(on);
    m_record.MarkChanged(bit);
    if (mode != kUpdateRecordOnly)
        QuickStore();
    return true;
}

bool CAsset::SetReadOnly(bool readOnly, int mode)
{
    return SetFileAttribute(&AssetRecord::ISREADONLY, kFieldIsReadOnly, readOnly, mode, false);
}

bool CAsset::SetHidden(bool hidden, int mode)
{
    return SetFileAttribute(&AssetRecord::ISHIDDEN, kFieldIsHidden, hidden, mode, true);
}

namespace {

/// No slot of the write rewrites the file before the EXIF and IPTC writer does (the comment
/// and the program's own fields do).
bool WritesThroughTrialAlone(const std::vector<int>& slots)
{
    return std::none_of(slots.begin(), slots.end(), [](int slot) { return slot == 53 || (slot >= 17 && slot <= 39); });
}

/// The record column behind a program slot the file is written from; 0 for none.
std::uint64_t ProgramSlotColumn(int slot)
{
    switch (slot) {
    case 17: return kFieldAuthor;
    case 18: return kFieldZelDate;
    case 19: return kFieldCaption;
    case 20: return kFieldNotes;
    case 21: return kFieldRating;
    case 24: return kFieldTagged;
    case 25: return kFieldRpp;
    case 27: return kFieldImgEdited;
    case 30: return kFieldRppUsed;
    case 31: return kFieldLabel;
    default: return 0;
    }
}

/// The record holds the field as a date set to none (not merely without a value).
bool HoldsClearedDate(const AssetRecord& record, const MetadataField& field, int slot)
{
    AssetFieldValueMap* map = record.fieldValues.Get();
    const std::int64_t key = field.GetExtra() != 0 ? field.GetExtra() : -static_cast<std::int64_t>(slot);
    const AssetFieldValue* stored = map ? map->Find(key) : nullptr;
    const auto* time = stored ? std::get_if<std::int64_t>(&stored->content) : nullptr;
    return field.GetType() == kFieldTypeDateTime && time && stored->status == 1 && *time == 0;
}

/// A slot the writer changed in the file beside a written one.
struct WrittenPartner {
    int slot = -1;
    int written = -1;
    bool copiesText = false; // the file's value becomes the written text itself
};

/// The EXIF and IPTC slots the writer keeps in step with a written one (caption, copyright,
/// author, dates), where only one of the two was written: the file's value of the other changed.
std::vector<WrittenPartner> PartnerSlotsOfWrite(CMetadataHandler& handler, const std::vector<int>& written)
{
    constexpr int kIptcDateCreatedSlot = 491; // 2:55 with its time 2:60, read as one value
    constexpr std::uint16_t kExifArtist = 0x013B;
    MetadataTagTables& tables = handler.GetMetadataLibWrapper();
    auto isWritten = [&](int slot) { return std::find(written.begin(), written.end(), slot) != written.end(); };
    std::vector<WrittenPartner> partners;
    for (const ExifIptcPair& pair : ExifIptcPairs()) {
        std::int32_t exifSlot = -1;
        std::int32_t iptcSlot = -1;
        if (tables.FindSlotForTag(kTagKindExif, pair.exifTag, exifSlot) == 0)
            exifSlot = -1;
        if (pair.iptcKey == static_cast<std::uint32_t>(MakeIptcKey(2, 55)))
            iptcSlot = kIptcDateCreatedSlot;
        else if (tables.FindSlotForTag(kTagKindIptc, pair.iptcKey, iptcSlot) == 0)
            iptcSlot = -1;
        if (exifSlot < 0 || iptcSlot < 0 || isWritten(exifSlot) == isWritten(iptcSlot))
            continue;
        WrittenPartner partner;
        partner.written = isWritten(exifSlot) ? exifSlot : iptcSlot;
        partner.slot = isWritten(exifSlot) ? iptcSlot : exifSlot;
        // An IPTC caption or copyright goes into EXIF as it stands (the other way a text may be
        // cut to the dataset's limit, and by-lines and dates follow rules of their own).
        partner.copiesText = pair.secondIptcKey == 0 && pair.exifTag != kExifArtist && partner.written == iptcSlot;
        partners.push_back(partner);
    }
    return partners;
}

} // namespace

void CAsset::RescanPartnersOfWrite(const std::vector<int>& written)
{
    CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
    if (handler == nullptr)
        return;
    // The record (and so the catalogue) takes the partner's new value from the file, as a rescan
    // would; copying the written value over would miss the writer's own rules (joined by-lines,
    // dates kept only where the file had them). A record that holds the copied text already (the
    // pane mirrors the caption) reads nothing.
    std::lock_guard guard(m_lock);
    auto recordText = [&](int slot, std::u16string& text) {
        MetadataValue value;
        return GetMetadataValue(slot, value, kReadRecordOnly) && value.IsSet() && value.GetDisplayText(text);
    };
    for (const WrittenPartner& partner : PartnerSlotsOfWrite(*handler, written)) {
        std::u16string writtenText, partnerText;
        if (partner.copiesText && recordText(partner.written, writtenText) &&
            recordText(partner.slot, partnerText) && writtenText == partnerText)
            continue;
        ScanFileMetadata(partner.slot, 0);
    }
}

bool CAsset::WriteMetadataIntoFile(const std::vector<int>& slots, std::vector<int>& written)
{
    written.clear();
    bool result = true;
    {
        std::lock_guard guard(m_lock);
        // The record's values are read below without the file; what the format holds must be
        // known first, or an entry made afresh (its file rewritten since) would write nothing.
        // Where that opens the file, the writer reads it through the same opening.
        const bool kindsFromFile = !KindsFromNameAlone();
        // Inside a batch, a write that goes through the EXIF and IPTC writer alone makes its
        // trial open first and reads the kinds through it: the file is opened and read once, and
        // the open also says it is there.
        std::optional<MetadataWriteTrial> trial;
        std::unique_ptr<Image> openedByTrial;
        if (kindsFromFile && SafeReplaceBatch::IsOpen() && WritesThroughTrialAlone(slots)) {
            trial.emplace(GetPath());
            if (trial->Held()) {
                openedByTrial = std::make_unique<Image>(
                    new FileImageSource(GetPath().c_str(), FileImageSource::Descriptor{trial->Descriptor(),
                                                                                      &trial->Status(), trial->Kept()}),
                    true);
                if (openedByTrial->Open() != IMAGE_OK)
                    openedByTrial.reset();
            }
            if (!openedByTrial)
                trial.reset();
        }
        const HeldFile held(*this, std::move(openedByTrial));
        int supported = 0;
        // A vanished file is a failed write, not one with nothing to do. Asked first where the
        // kinds come from the file; else the trial below answers it.
        if (kindsFromFile && !trial && !ItemExists(GetPath()))
            return false;
        if (kindsFromFile)
            SupportsExifMetadata(supported, kReadCatalogThenFile);
        CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
        std::vector<MetadataWriteValue> comment, exif, iptc;
        std::vector<std::uint32_t> programSlots;
        std::vector<MetadataValue> programValues;
        for (const int slot : slots) {
            if (slot >= 172 && slot <= 195)
                continue;
            if (slot >= 17 && slot <= 39) {
                // Only values the record holds; a column never loaded would erase the file's.
                const std::uint64_t column = ProgramSlotColumn(slot);
                if (slot != 22 && (column == 0 || !m_record.IsLoaded(column)))
                    continue;
                MetadataValue value;
                if (GetMetadataValue(slot, value, kReadRecordOnly) && value.IsSet()) {
                    programSlots.push_back(static_cast<std::uint32_t>(slot));
                    programValues.push_back(std::move(value));
                }
                continue;
            }
            const MetadataField* field = handler != nullptr ? handler->GetField(slot) : nullptr;
            if (field == nullptr)
                continue;
            MetadataValue value;
            MetadataWriteValue write;
            write.slot = static_cast<std::uint32_t>(slot);
            write.fieldType = field->GetType();
            write.nativeTag = static_cast<std::uint32_t>(field->GetNativeTag());
            // Only values the record holds go to the writer: a missing one must not reach the
            // file as an empty value (an empty date would erase the file's own).
            write.isSet = GetMetadataValue(slot, value, kReadRecordOnly) && value.IsSet();
            if (!write.isSet && (slot == 489 || slot == 491) && HoldsClearedDate(m_record, *field, slot)) {
                // A date the record was given as none clears the file's pair of datasets.
                write.isSet = true;
                iptc.push_back(std::move(write));
                continue;
            }
            if (!write.isSet)
                continue;
            {
                if (write.fieldType == kFieldTypeDateTime) {
                    std::int64_t ticks = 0;
                    value.GetInt64(ticks);
                    write.fileTime = ticks;
                } else if (write.fieldType == 8 || write.fieldType == 9 || write.fieldType == 11) {
                    // One element per value: the joined display text would land as a single keyword.
                    MetadataValue::LookupItemList items;
                    if (value.GetStringList(items)) {
                        for (const MetadataLookupItem& item : items)
                            write.list.push_back(item.value);
                    }
                    value.GetDisplayText(write.displayText);
                } else {
                    value.GetDisplayText(write.displayText);
                }
            }
            if (slot == 53)
                comment.push_back(std::move(write));
            else if (slot >= 482 && slot <= 519)
                iptc.push_back(std::move(write));
            else
                exif.push_back(std::move(write));
        }
        const std::u16string path = GetPath();
        // A file the comment or program write changes is read afresh after it.
        const bool rewrittenFirst = !comment.empty() || !programSlots.empty();
        // The EXIF and IPTC write's trial open, made here so that it also says the file is there.
        if (!trial && !rewrittenFirst && (!exif.empty() || !iptc.empty()) && held.OpenedHere() == nullptr)
            trial.emplace(path);
        // A file open here, or held by the trial, is there.
        if (!kindsFromFile && held.OpenedHere() == nullptr && !(trial && trial->Held()) && !ItemExists(path))
            return false;
        if (Image* image = held.OpenedHere(); image != nullptr && rewrittenFirst)
            image->Close();
        if (!comment.empty())
            result = SetCommentMetadata(path, comment.front()) != 0;
        if (result && !programSlots.empty() && handler != nullptr) {
            int error = 0;
            result = CMetadataLibWrapper().SetProgramMetadata(path, programSlots, programValues, *handler, IsRAW(),
                                                              IsXmpFile(), error, false) != 0;
        }
        if (result && (!exif.empty() || !iptc.empty())) {
            result = SetIPTCAndEXIFMetadata(path, iptc, exif, rewrittenFirst ? nullptr : held.OpenedHere(),
                                            trial ? &*trial : nullptr) != 0;
        }
        if (!result)
            return false;
        for (const auto* side : {&exif, &iptc})
            for (const MetadataWriteValue& write : *side)
                written.push_back(static_cast<int>(write.slot));
    }
    return true;
}

bool CAsset::WriteMetadataToFile(const std::vector<int>& slots, bool refreshDates)
{
    std::vector<int> written;
    if (!WriteMetadataIntoFile(slots, written))
        return false;
    // Inside a batch the new version may still be held back: what is read back comes from it.
    if (!SafeReplaceBatch::Settle(GetPath()))
        return false;
    ReadBackMetadataWrite(written, refreshDates);
    return true;
}

bool CAsset::ReadBackMetadataWrite(const std::vector<int>& written, bool refreshDates, bool storeLater)
{
    {
        std::lock_guard guard(m_lock);
        if (!written.empty())
            RescanPartnersOfWrite(written);
        // With the dates refreshed the record is stored once, after them.
        if (!refreshDates && !IsOutsideCatalog(0)) {
            if (storeLater)
                return true;
            StoreRecord(true, false);
        }
    }
    if (refreshDates) {
        MetadataValue modified;
        GetMetadataValue(10, modified, kReadFileOnly);
        std::lock_guard guard(m_lock);
        StampScanTime();
        // A RAW file's sidecar is stored after it, so it keeps to its own store.
        const bool raw = IsRAW();
        if (!IsOutsideCatalog(0)) {
            if (storeLater && !raw)
                return true;
            StoreRecord(true, false);
        }
        if (raw) {
            DirEntryRefCountPtr sidecar = GetXmpSidecarEntry();
            if (!sidecar.IsNull() && sidecar->GetAsset() != nullptr && sidecar->GetAsset().get() != this) {
                MetadataValue sidecarModified;
                sidecar->GetAsset()->GetMetadataValue(10, sidecarModified, kReadFileOnly);
                sidecar->GetAsset()->SaveRecord(false, false);
            }
        }
    }
    return false;
}

void CAsset::StoreRecordsTogether(const std::vector<std::shared_ptr<CAsset>>& assets)
{
    // Only locks that are free at once are taken, so holding many never waits on another thread.
    std::map<ICatalogAccess*, std::vector<CAsset*>> byCatalog;
    std::vector<std::unique_lock<RecordLock>> held;
    std::vector<CAsset*> alone;
    std::set<CAsset*> seen;
    for (const std::shared_ptr<CAsset>& asset : assets) {
        if (!asset || !seen.insert(asset.get()).second)
            continue;
        std::unique_lock lock(asset->m_lock, std::try_to_lock);
        ICatalogAccess* catalog = asset->m_dataManager ? asset->m_dataManager->GetCatalogAccess() : nullptr;
        if (!lock.owns_lock()) {
            alone.push_back(asset.get());
            continue;
        }
        if (catalog == nullptr)
            continue;
        asset->EnsureFolderID();
        asset->GetFileTypeID();
        asset->SpellOutName();
        byCatalog[catalog].push_back(asset.get());
        held.push_back(std::move(lock));
    }
    std::vector<bool> ok;
    for (auto& [catalog, members] : byCatalog) {
        std::vector<AssetRecord*> records;
        for (CAsset* asset : members)
            records.push_back(&asset->m_record);
        catalog->UpdateAssetsTogether(records, true, ok);
    }
    held.clear();
    for (CAsset* asset : alone)
        asset->StoreRecord(true, false);
}

std::int32_t CAsset::HasCategories(bool cachedOnly, bool force)
{
    std::lock_guard guard(m_lock);
    if (force || (!cachedOnly && !m_record.IsLoaded(kFieldHasCategories))) {
        if (IsOutsideCatalog(0))
            return m_record.hasCategories;
        if (IsFolder(false)) {
            m_record.hasCategories = 0;
            m_record.MarkLoaded(kFieldHasCategories);
        } else if (!LoadFromCatalog({}, kFieldHasCategories)) {
            m_record.hasCategories = 0;
        }
    }
    return m_record.hasCategories;
}

std::int32_t CAsset::HasKeywords(bool cachedOnly, bool force)
{
    std::lock_guard guard(m_lock);
    const std::uint64_t mask = kFieldHasCategories | kFieldHasKeywords;
    if (force || (!cachedOnly && !m_record.IsLoaded(mask))) {
        if (IsOutsideCatalog(0))
            return m_record.hasKeywords;
        if (IsFolder(false)) {
            m_record.hasKeywords = 0;
            m_record.hasCategories = 0;
            m_record.MarkLoaded(mask);
        } else if (!LoadFromCatalog({}, mask)) {
            m_record.hasKeywords = 0;
        }
    }
    return m_record.hasKeywords;
}

void CAsset::SetHasCategories(std::int32_t flag)
{
    std::lock_guard guard(m_lock);
    if (IsOutsideCatalog(0))
        return;
    m_record.hasCategories = flag;
    m_record.MarkLoaded(kFieldHasCategories);
}

void CAsset::SetHasKeywords(std::int32_t flag)
{
    std::lock_guard guard(m_lock);
    if (IsOutsideCatalog(0))
        return;
    m_record.hasKeywords = flag;
    m_record.MarkLoaded(kFieldHasKeywords);
}

void CAsset::ForgetCatalogueInfo()
{
    std::lock_guard guard(m_lock);
    m_record.loadedMask &= ~static_cast<std::uint64_t>(kFieldHasCatalogueInfo);
}
