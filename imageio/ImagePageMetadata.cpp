// The metadata of a document's pages: the list each decoder reports, fetched once and kept with
// the page, filtered copies of it, the page texts, and the kinds present (answered from the kind
// lists of the image and page information, without fetching anything).

#include "imageio/Image.h"

#include "core/ReplaceFileSafely.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/ImageSource.h"
#include "metadata/CMetadataList.h"
#include "metadata/DngMakerNote.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MediaMetadata.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpReconcile.h"
#include "metadata/ZelMetadata.h"
#include "platform/dng/dng_xmp_sdk.h"
#include "plugins/ID_PlugIn.h"

#include "platform/base/Text.h"

#include <cstring>
#include <iterator>
#include <string>

namespace {

// Searches a global memory block of GUIDs. The stated count is limited by what the block can hold:
// a count of 5 with a 48-byte block looks at 3 entries of 16 bytes. A missing, empty or unlockable
// block counts as not holding the kind.
bool ListHoldsKind(HGLOBAL kinds, std::int32_t count, const GUID& kind)
{
    if (kinds == nullptr || count <= 0)
        return false;
    const std::size_t present =
        std::min<std::size_t>(static_cast<std::size_t>(count), GlobalSize(kinds) / sizeof(GUID));
    const auto* guids = static_cast<const GUID*>(GlobalLock(kinds));
    if (guids == nullptr)
        return false;
    bool found = false;
    for (std::size_t i = 0; i < present && !found; ++i)
        found = std::memcmp(&guids[i], &kind, sizeof(GUID)) == 0;
    GlobalUnlock(kinds);
    return found;
}

} // namespace

// Returns a reference the caller must release, in the filtered and the unfiltered case alike. Null
// means only that there is no page record; a decoder failure gives an empty list, with the reason
// in m_lastResult.
CMetadataList* Image::GetPageMetadataList(int page, int count, const GUID* kinds)
{
    const int index = PageIndex(page);
    // The page record has to exist before a list can be kept in it. An open handle is used as it
    // is; otherwise the document is opened just for this and closed again.
    if (m_pages.GetAt(index) == nullptr) {
        if (m_handle != nullptr) {
            ReadPageInfo(index);
        } else {
            m_lastResult = Open();
            if (m_lastResult == IMAGE_OK)
                ReadPageInfo(index);
            Close();
        }
    }
    Page* record = m_pages.GetAt(index);
    if (record == nullptr)
        return nullptr;
    if (record->metadataList == nullptr) {
        // Kept even when the decoder fails, so that it is not asked again.
        record->metadataList = CMetadataList::Create();
        m_lastResult = IMAGE_OK;
        // Remembers whether the handle was opened here, so that a document the caller had open
        // stays open.
        const bool opened = m_handle == nullptr;
        if (opened)
            m_lastResult = Open();
        if (m_lastResult == IMAGE_OK && m_handle != nullptr)
            m_lastResult =
                m_decoder->GetMetadataList(m_handle, static_cast<std::uint32_t>(index), record->metadataList);
        if (opened)
            Close();
    }
    // Without a filter the caller shares the page's own list, so a change made through it is seen
    // by later callers.
    if (count <= 0 || kinds == nullptr) {
        record->metadataList->AddRef();
        return record->metadataList;
    }
    // A new list in the order of the requested kinds, with at most one item for each; kinds that
    // are absent are skipped, so it may be empty. The reference from the search is released once
    // the item has been added.
    CMetadataList* filtered = CMetadataList::Create();
    for (int i = 0; i < count; ++i) {
        if (MD_MetadataItem* item = FindMetadataItemByKind(record->metadataList, kinds[i]); item != nullptr) {
            filtered->AddItem(item);
            item->Release();
        }
    }
    return filtered;
}

// The returned pointer belongs to store and lasts until the next successful call with the same
// string. When the text is missing, store keeps its former content and null is returned.
const char16_t* Image::PageTextOfKind(int page, const GUID& kind, std::u16string& store)
{
    CMetadataList* list = GetPageMetadataList(page, 1, &kind);
    if (list == nullptr)
        return nullptr;
    std::uint32_t size = 0;
    const std::uint8_t* bytes = std::memcmp(&kind, &MetadataKind::PageText, sizeof(GUID)) == 0
                                    ? GetPageTextBytes(list, &size)
                                    : GetSecondPageTextBytes(list, &size);
    const bool found = bytes != nullptr;
    if (found) {
        std::string text(reinterpret_cast<const char*>(bytes), size);
        // Cuts at the first null byte, since the stored size may include a terminator or padding:
        // the four bytes "Hi" and two nulls become "Hi".
        text.resize(strnlen(text.c_str(), text.size()));
        store = orquil::text::Utf8ToUtf16(text);
    }
    // Released only after the conversion, because bytes points into an item of the list.
    list->Release();
    return found ? store.c_str() : nullptr;
}

// This text and the second one have separate strings, so fetching one leaves a pointer to the
// other valid.
const char16_t* Image::GetPageText(int page)
{
    return PageTextOfKind(page, MetadataKind::PageText, m_pageText);
}

const char16_t* Image::GetPageText2(int page)
{
    return PageTextOfKind(page, MetadataKind::SecondPageText, m_pageText2);
}

const ImageResolutionRecord* Image::GetPageResolution(int page)
{
    CMetadataList* list = GetPageMetadataList(page);
    if (list == nullptr)
        return nullptr;
    // Points into the list the page keeps, so it is valid until ReleasePageMetadataList drops that
    // list.
    const ImageResolutionRecord* record = GetResolutionRecord(list);
    // The record stays with the page's own list.
    list->Release();
    return record;
}

// The next request asks the decoder again. Tables already built from the list stay with the page,
// and holders of their own reference keep the old list.
void Image::ReleasePageMetadataList(int page)
{
    Page* record = PageAt(page);
    if (record != nullptr && record->metadataList != nullptr) {
        record->metadataList->Release();
        record->metadataList = nullptr;
    }
}

// Builds the Exif, IPTC and Zel tables in one go, because reconciling them needs all the sources
// together. The page then owns the results.
void Image::BuildPageMetadataTables(int page, MD_MetadataList* list)
{
    Page* record = PageAt(page);
    if (record == nullptr || list == nullptr)
        return;
    // The file name decides whether the format can hold metadata natively. Without a name the list
    // itself is the evidence: with neither Exif nor IPTC in it, the page is treated as having no
    // native metadata.
    const char16_t* name = m_source != nullptr ? m_source->GetName() : nullptr;
    const bool withoutNative = name != nullptr && *name != 0 ? IsMetadataUnsupportedNatively(name, nullptr)
                                                             : !HasMetadataKind(list, MetadataKind::Exif) &&
                                                                   !HasMetadataKind(list, MetadataKind::Iptc);
    try {
        RegisterXmpNamespaces();
    } catch (const dng_exception&) {
        // Without the toolkit the tables hold the list's own fields; the packet is skipped.
    }
    ExifMetadata* exif = nullptr;
    IptcMetadata* iptc = nullptr;
    ZelMetadata* zel = nullptr;
    GetReconciledTables(list, withoutNative, exif, iptc, zel, true);
    // A table that is already there wins and the new one is deleted, because callers may still
    // hold pointers to the old one.
    auto keep = [](auto*& slot, auto* built) {
        if (slot == nullptr)
            slot = built;
        else
            delete built;
    };
    keep(record->exifTable, exif);
    keep(record->iptcTable, iptc);
    keep(record->zelTable, zel);
    // Set even when some tables are null, so that PageTable does not rebuild for a table the page
    // does not have.
    record->tablesBuilt = true;
}

namespace {

/// The kinds the reconciliation reads, in the order they are asked for.
constexpr GUID kTableKinds[] = {MetadataKind::Exif, MetadataKind::Iptc, MetadataKind::XmpPacket,
                                MetadataKind::ProgramFields, MetadataKind::Flag32};

} // namespace

// Shared by the three getters below, which differ only in the slot they name. The first call to
// any of them builds all three tables; the page keeps ownership of the one returned.
template <class Table> Table* Image::PageTable(int page, Table* IImage::Page::*slot)
{
    // A null slot is ambiguous by itself; tablesBuilt tells "built, and absent" from "not built
    // yet".
    if (const Page* record = PageAt(page); record != nullptr && (record->*slot != nullptr || record->tablesBuilt))
        return record->*slot;
    // Fetching the list makes the page record when it is missing.
    CMetadataList* list = GetPageMetadataList(page, static_cast<int>(std::size(kTableKinds)), kTableKinds);
    if (list == nullptr)
        return nullptr;
    BuildPageMetadataTables(page, list);
    list->Release();
    // Looked up again, since the record may not have existed before the list was fetched.
    const Page* record = PageAt(page);
    return record != nullptr ? record->*slot : nullptr;
}

ExifMetadata* Image::GetPageExifMetadata(int page)
{
    return PageTable(page, &Page::exifTable);
}

IptcMetadata* Image::GetPageIptcMetadata(int page)
{
    return PageTable(page, &Page::iptcTable);
}

ZelMetadata* Image::GetPageZelMetadata(int page)
{
    return PageTable(page, &Page::zelTable);
}

// The copy belongs to the caller and can be changed or outlive the page. It is null when the page
// has no table, and an item that cannot be copied is left out.
ExifMetadata* Image::CopyPageExifMetadata(int page)
{
    const ExifMetadata* table = GetPageExifMetadata(page);
    if (table == nullptr)
        return nullptr;
    auto* copy = new ExifMetadata();
    for (int i = 0; i < table->GetCount(); ++i) {
        if (ExifMetadataItem* element = Exif::CopyFrom(*table->GetAt(i))) {
            // The element must start unlinked, as InsertSorted places it in the new table's own
            // chain.
            element->next = nullptr;
            copy->InsertSorted(element);
        }
    }
    return copy;
}

// Built on first use and owned by the page. A table is stored even when the list has no media
// item, so the absence is remembered as well.
MediaMetadata* Image::GetPageMediaMetadata(int page)
{
    if (const Page* record = PageAt(page); record != nullptr && record->mediaTable != nullptr)
        return record->mediaTable;
    CMetadataList* list = GetPageMetadataList(page, 1, &MetadataKind::Media);
    if (list == nullptr)
        return nullptr;
    Page* record = PageAt(page);
    if (record != nullptr && record->mediaTable == nullptr)
        record->mediaTable = new MediaMetadata(GetMediaChain(list));
    list->Release();
    return record != nullptr ? record->mediaTable : nullptr;
}

// The flag says whether the decoder supplied a kind list at all; without it the answer is false,
// which can also mean "not known".
bool Image::HasImageMetadataKind(const GUID& kind)
{
    return (m_info.flags & IMAGE_INFO_KIND_LIST) && ListHoldsKind(m_info.kinds, m_info.kindCount, kind);
}

bool Image::HasPageMetadataKind(const GUID& kind)
{
    // -1 stands for the current page, so the answer depends on which page is selected.
    const Page* record = PageAt(-1);
    return record != nullptr && (record->pageInfo.flags & PAGE_INFO_KIND_LIST) &&
           ListHoldsKind(record->pageInfo.kinds, record->pageInfo.kindCount, kind);
}

// A single-page document is answered from the image's list, any other page count from the current
// page's list.
bool Image::HasKind(const GUID& kind)
{
    OpenLazily();
    return m_info.pageCount != 1 ? HasPageMetadataKind(kind) : HasImageMetadataKind(kind);
}

bool Image::HasPageText()
{
    return HasKind(MetadataKind::PageText);
}
bool Image::HasExif()
{
    return HasKind(MetadataKind::Exif);
}
bool Image::HasIptc()
{
    return HasKind(MetadataKind::Iptc);
}
bool Image::HasMediaInformation()
{
    return HasKind(MetadataKind::Media);
}
// Despite the general name, the one kind tested is the audio annotation.
bool Image::HasSupportedMetadataGUID()
{
    return HasKind(MetadataKind::AudioAnnotation);
}

bool Image::HasColorProfile()
{
    // An output profile path settles the question without opening the document.
    if (GetOutputProfilePath() != nullptr)
        return true;
    OpenLazily();
    return m_info.pageCount == 1 ? HasImageMetadataKind(MetadataKind::ColourProfile)
                                 : HasPageMetadataKind(MetadataKind::ColourProfile);
}

// Gives the same answer as HasColorProfile, with the choice between image and page list left to
// HasKind.
bool Image::SupportsColorProfile()
{
    return GetOutputProfilePath() != nullptr || HasKind(MetadataKind::ColourProfile);
}

bool Image::SaveColorProfile(const char16_t* path)
{
    const bool opened = m_handle == nullptr;
    m_lastResult = opened ? Open() : IMAGE_OK;
    if (m_lastResult == IMAGE_OK && m_handle != nullptr) {
        ColorProfileRequest request{};
        request.fileName = path;
        m_lastResult = m_decoder->GetColorProfile(m_handle, request);
        // A plug-in without a profile entry gets its own result code, so callers can tell it from
        // a failed read.
        if (m_lastResult == ID_PlugIn::kKind.missingCode)
            m_lastResult = IMAGE_NO_PROFILE_ENTRY;
    }
    if (opened)
        Close();
    return m_lastResult == IMAGE_OK;
}

// A page without an annotation writes no file and is not treated as an error here: the answer then
// follows m_lastResult as it stands after the list was fetched.
bool Image::SaveAudioToFile(const char16_t* path)
{
    const GUID kind = MetadataKind::AudioAnnotation;
    CMetadataList* list = GetPageMetadataList(-1, 1, &kind);
    if (list == nullptr)
        return m_lastResult == IMAGE_OK;
    std::uint32_t size = 0;
    const std::uint8_t* bytes = GetAudioAnnotationBytes(list, &size);
    if (bytes != nullptr && size != 0) {
        // Commit runs only when all bytes were written, so a short write counts as a failure and
        // is not committed.
        SafeFileWriter writer;
        if (path == nullptr || !writer.Open(path))
            m_lastResult = -1;
        else
            m_lastResult = writer.WriteAll(bytes, size) && writer.Commit() ? IMAGE_OK : -1;
    }
    list->Release();
    return m_lastResult == IMAGE_OK;
}

// Registers a reader that pulls the maker note out of a JPEG held in memory, by running it through
// the same Image and Exif path as a document.
void InstallEmbeddedJpegMakerNoteReader()
{
    SetEmbeddedJpegMakerNoteReader(
        [](std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& note, std::uint32_t& formatId) {
            // Owns the Exif table that field points into, so it has to live until the note has
            // been copied out at the end.
            Image image(u"embed.jpg", jpeg.data(), jpeg.size());
            const ExifMetadata* exif = image.GetPageExifMetadata(0);
            const ExifMetadataItem* field = exif != nullptr ? exif->FindItem(EXIF_TAG_MAKER_NOTE) : nullptr;
            if (field == nullptr)
                return false;
            CMetadataList* list = image.GetPageMetadataList(0, 1, &MetadataKind::MakerNoteOffset);
            if (list != nullptr) {
                if (list->GetCount() == 1) {
                    std::uint32_t size = 0;
                    if (MD_MetadataItem* item = FindMetadataItemByKind(list, MetadataKind::MakerNoteOffset)) {
                        // The block starts with a 4-byte size that does not count itself, followed
                        // by the data. A size of 4 or more means bytes 4 to 7 can be read as the
                        // format id; otherwise formatId keeps the caller's value. memcpy avoids
                        // any demand on alignment.
                        const auto* block = static_cast<const std::uint8_t*>(item->GetValue());
                        if (block != nullptr) {
                            std::memcpy(&size, block, 4);
                            if (size >= 4)
                                std::memcpy(&formatId, block + 4, 4);
                        }
                        item->Release();
                    }
                }
                list->Release();
            }
            const std::uint8_t* bytes = Exif::GetValuePointer(*field);
            const std::uint64_t length = Exif::ValueByteCount(*field);
            // An empty value counts as no maker note. The note buffer is then unchanged, although
            // formatId may already have been set.
            if (bytes == nullptr || length == 0)
                return false;
            note.assign(bytes, bytes + length);
            return true;
        });
}
