// The date a picture was taken (EXIF date and time of the original), the file type's name and
// colour, and reading a file's metadata into the record as a whole.

#include "filemodel/CAsset.h"
#include "filemodel/CAssetHeldFile.h"
#include "filemodel/CDirEntry.h"

#include "imageio/Image.h"
#include "imageio/MetadataLibWriter.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "platform/base/TimeConv.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

namespace {

constexpr int kSlotExifDateTimeOriginal = 83;

std::int64_t TicksOf(const FILETIME& time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

/// The shell's type name of a name by its extension alone, as the shared MIME database gives it.
std::u16string MimeTypeName(const std::u16string& name)
{
    static const QMimeDatabase database;
    const QString file = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
    const QString comment = database.mimeTypeForFile(file, QMimeDatabase::MatchExtension).comment();
    return std::u16string(reinterpret_cast<const char16_t*>(comment.utf16()), static_cast<std::size_t>(comment.size()));
}

/// Each 8-bit component averaged, rounding down; the top byte is zero.
COLORREF AverageColour(COLORREF a, COLORREF b)
{
    COLORREF result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return result;
}

} // namespace

std::uint32_t CAsset::HeldFileFormat()
{
    std::lock_guard guard(m_lock);
    if (m_heldFormat == 0 && m_heldFile != nullptr && !m_heldFile->IsOpened())
        m_heldFile->Get();
    return m_heldFormat;
}

bool CAsset::GetExifDate(FILETIME& date, int mode)
{
    std::lock_guard guard(m_lock);
    // The picture's kinds and a scan for its date share one opening of the file.
    const HeldFile held(*this);
    int exif = 0;
    if (!SupportsExifMetadata(exif, mode) || exif == 0 || mode < kReadCatalogThenFile || mode > kReadFileOnly) {
        date = m_record.EXIFDATE;
        return false;
    }
    bool result = false;
    bool scan = false;
    switch (mode) {
    case kReadReloadCatalog:
        result = !IsOutsideCatalog(0) && LoadFromCatalog({}, kFieldExifDate) && !IsFileTimeEmpty(m_record.EXIFDATE);
        break;
    case kReadRecordOnly: result = true; break;
    case kReadFileThenStore:
    case kReadFileOnly: scan = true; break;
    default: {
        if (!m_record.IsLoaded(kFieldExifDate) && !IsOutsideCatalog(0))
            LoadFromCatalog({}, kFieldExifDate);
        result = !IsFileTimeEmpty(m_record.EXIFDATE);
        if (!result && mode == kReadCatalogThenFile) {
            // The file is read only once: a scan that found no date is remembered.
            bool scanned = false;
            if (m_record.IsLoaded(kFieldHasExifScn))
                scanned = m_record.HASEXIFSCN == kTriYes;
            else if (!IsOutsideCatalog(0) && LoadFromCatalog({}, kFieldHasExifScn))
                scanned = m_record.HASEXIFSCN == kTriYes;
            scan = !scanned;
        }
        break;
    }
    }
    if (scan && ScanFileMetadata(kSlotExifDateTimeOriginal, 0)) {
        result = !IsFileTimeEmpty(m_record.EXIFDATE);
        if (mode == kReadFileThenStore && !IsOutsideCatalog(0))
            StoreRecord(true, true);
    }
    date = m_record.EXIFDATE;
    return result;
}

bool CAsset::SetExifDate(const FILETIME& date, int mode)
{
    std::lock_guard guard(m_lock);
    if (mode < kUpdateFileFirst || mode > kUpdateRecordOnly)
        return false;
    if (mode == kUpdateFileFirst) {
        CMetadataHandler* handler = m_dataManager ? m_dataManager->GetMetadataHandler() : nullptr;
        const MetadataField* field = handler ? handler->GetField(kSlotExifDateTimeOriginal) : nullptr;
        if (field == nullptr)
            return false;
        MetadataWriteValue write;
        write.slot = kSlotExifDateTimeOriginal;
        write.fieldType = field->GetType();
        write.nativeTag = static_cast<std::uint32_t>(field->GetNativeTag());
        write.isSet = true;
        write.fileTime = TicksOf(date);
        // A failed write leaves the record and the catalogue as they were.
        if (SetEXIFMetadata(GetPath(), {write}) != 1)
            return false;
    }
    m_record.EXIFDATE = date;
    m_record.MarkChanged(kFieldExifDate);
    if (mode != kUpdateRecordOnly)
        QuickStore();
    return true;
}

std::u16string CAsset::GetTypeName()
{
    std::lock_guard guard(m_lock);
    DisplayTexts& texts = Texts();
    if (texts.typeName.empty())
        texts.typeName = MimeTypeName(GetName());
    return texts.typeName;
}

bool CAsset::GetTypeColour(COLORREF& colour)
{
    std::lock_guard guard(m_lock);
    if (m_typeColour == 0xFFFFFFFF && m_dataManager != nullptr && IsImage()) {
        IAssetFormatHost& host = m_dataManager->GetFormatHost();
        const std::uint32_t code = host.CheckFileExtension(GetName());
        if (code != 0) {
            COLORREF format = host.GetFormatColour(code);
            if (format == 0xFFFFFFFF)
                format = 0x0000FFFF;
            m_typeColour = AverageColour(format, m_dataManager->GetWindowColour());
        }
    }
    colour = m_typeColour;
    return m_typeColour != 0xFFFFFFFF;
}

bool CAsset::ScanFileMetadata(int tag, int refreshOnly)
{
    if (m_dataManager == nullptr)
        return false;
    std::lock_guard guard(m_lock);
    // One opening of the file serves the whole scan: whether it is a picture (when that needs
    // the file), its type, its pages and its metadata; the file as it is, without develop
    // settings. A name no decoder reads is not opened.
    HeldFile held(*this);
    if (!IsImage())
        return false;
    if (!m_dataManager->ImportEmbeddedMetadata(held.Get(), *this, tag, refreshOnly))
        return false;
    SetHasExifScn(kTriYes);
    return true;
}

bool CAsset::ReadMetadataFromFile(bool allSlots, int* found, bool& exceptionThrown)
{
    return ImportFromOpenedFile(exceptionThrown, [&](Image& image) {
        return m_dataManager->ImportImageMetadata(image, *this, allSlots, found);
    }) == 1;
}

int CAsset::ReadMetadataUnlessCatalogued(bool allSlots, int* found, bool& exceptionThrown)
{
    exceptionThrown = false;
    std::lock_guard guard(m_lock);
    bool lacking = false;
    if (!IsOutsideCatalog(0) && LookUpAssetID(1, lacking) != 0)
        return -1;
    const auto import = [&](Image& image) { return m_dataManager->ImportImageMetadata(image, *this, allSlots, found); };
    return ImportFromOpenedFile(exceptionThrown, import, lacking) == 1 ? 1 : 0;
}

bool CAsset::ReadScannedMetadata(bool embedded, bool program, int* found, bool& exceptionThrown)
{
    if (found != nullptr)
        *found = 0;
    if (!embedded && !program)
        return false;
    std::lock_guard guard(m_lock);
    const int read = ImportFromOpenedFile(exceptionThrown, [&](Image& image) {
        return m_dataManager->ImportScannedMetadata(image, *this, embedded, program, found);
    });
    // A file opened and read without such metadata has been read all the same.
    if (read >= 0 && !exceptionThrown) {
        if (embedded)
            SetHasExifScn(kTriYes);
        if (program)
            SetHasZelDbSc(kTriYes);
    }
    return read == 1;
}

int CAsset::ImportFromOpenedFile(bool& exceptionThrown, const std::function<bool(Image&)>& import, bool notCatalogued)
{
    exceptionThrown = false;
    std::lock_guard guard(m_lock);
    // One opening of the file serves the whole read: format, image type, pages and metadata.
    std::unique_ptr<Image> opened = OpenImage(2, true, true);
    if (opened == nullptr || m_dataManager == nullptr)
        return -1;
    HeldFile held(*this, std::move(opened));
    if (notCatalogued)
        m_heldNotCatalogued = true;
    try {
        return import(held.Get()) ? 1 : 0;
    } catch (...) {
        exceptionThrown = true;
        return 0;
    }
}

std::int32_t CAsset::HasCatalogueInfo(bool cachedOnly)
{
    std::lock_guard guard(m_lock);
    if (IsOutsideCatalog(0))
        return 0;
    if (!cachedOnly && !m_record.IsLoaded(kFieldHasCatalogueInfo)) {
        std::uint64_t mask = kFieldHasCatalogueInfo;
        if (!m_record.IsLoaded(kFieldLmtScnCmpl))
            mask |= kFieldLmtScnCmpl;
        LoadFromCatalog({}, mask);
    }
    return m_record.hasCatalogueInfo;
}
