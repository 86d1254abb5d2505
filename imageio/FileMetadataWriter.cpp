#include "imageio/FileMetadataWriter.h"

#include "core/SidecarPath.h"
#include "imageio/EncodeParams.h"
#include "imageio/SaverDocument.h"
#include "imageio/SaverPaths.h"
#include "metadata/CMetadataList.h"
#include "plugins/PlugInManager.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace orquil::saving;

namespace {

constexpr std::uint32_t MakeFormatCode(const char* text)
{
    std::uint32_t code = 0;
    for (int i = 0; i < 4 && text[i] != 0; ++i)
        code |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return code;
}
constexpr std::uint32_t kCR2FormatCode = MakeFormatCode("CR2");

bool SameKind(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/// Opens the file as the write check does: -2 when another open of ours holds it without sharing.
bool TryOpenForWriting(const std::u16string& path, bool allowSharing, bool& sharingViolation)
{
    sharingViolation = false;
    const int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = true;
    if (!allowSharing) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            sharingViolation = errno == EAGAIN || errno == EACCES;
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

char* DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

/// Wraps a new item in a new list and writes it; the item's reference is given up.
int WriteNewItem(const char16_t* path, std::uint32_t flags, MD_MetadataItem* item, PlugInProgressCallback progress,
                 void* progressData)
{
    if (item == nullptr)
        return -8;
    const int result = WriteFileMetadataItem(path, flags, item, progress, progressData);
    item->Release();
    return result;
}

} // namespace

namespace orquil::saving {

IE_PlugIn* ChooseMetadataWriter(const std::u16string& path, std::uint32_t* formatCode)
{
    if (formatCode != nullptr)
        *formatCode = kNoFormatId;
    std::u16string extension = ExtensionOf(path);
    if (extension.empty())
        return nullptr;
    PlugInManager& manager = ThePlugInManager();
    if (orquil::text::ToLower(extension).find(u"tif") != std::u16string::npos) {
        // A Canon RAW file with a TIFF extension is written by the RAW writer.
        if (ID_PlugIn* raw = manager.FindDecoderByFormatId(kCR2FormatCode)) {
            ImageOpenRecord record{};
            record.name = path.c_str();
            PlugInHandle handle = nullptr;
            if (raw->OpenImage(record, &handle) == 0) {
                raw->CloseImage(handle);
                extension = u"cr2";
            }
        }
    }
    int index = -1;
    IE_PlugIn* encoder = manager.FindEncoderForExtension(extension, &index);
    if (encoder == nullptr || encoder->GetInfo() == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= encoder->GetInfo()->Count())
        return nullptr;
    if (formatCode != nullptr)
        *formatCode = encoder->GetInfo()->At(static_cast<std::size_t>(index)).formatId;
    return encoder;
}

bool EncoderTakesKind(IE_PlugIn* encoder, std::uint32_t formatCode, const GUID& kind, bool nativeOnly)
{
    if (encoder == nullptr)
        return false;
    std::int32_t count = 0;
    const GUID* kinds = nullptr;
    const std::int32_t result = nativeOnly ? encoder->GetNativelySupportedMetadata(formatCode, &count, &kinds)
                                           : encoder->GetSupportedMetadata(formatCode, &count, &kinds);
    if (result != 0 || kinds == nullptr || count <= 0)
        return false;
    for (std::int32_t i = 0; i < count && i < 64; ++i) {
        if (SameKind(kinds[i], kind))
            return true;
    }
    return false;
}

bool CanOpenForWriting(const std::u16string& path, bool allowSharing, bool retry)
{
    bool violation = false;
    for (int attempt = 0;; ++attempt) {
        if (TryOpenForWriting(path, allowSharing, violation))
            return true;
        if (!retry || !violation || attempt == 2)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

NativeMetadataKinds QueryNativeMetadataKinds(const std::u16string& targetPath)
{
    NativeMetadataKinds kinds;
    std::uint32_t formatCode = kNoFormatId;
    IE_PlugIn* encoder = ChooseMetadataWriter(targetPath, &formatCode);
    if (encoder == nullptr)
        return kinds;
    kinds.rawOrDngTarget = IsRawDecoderPlugIn(encoder) || IsDNGEncoderPlugIn(encoder);
    kinds.exif = EncoderTakesKind(encoder, formatCode, MetadataKind::Exif, true);
    kinds.iptc = EncoderTakesKind(encoder, formatCode, MetadataKind::Iptc, true);
    kinds.xmp = EncoderTakesKind(encoder, formatCode, MetadataKind::XmpPacket, true);
    return kinds;
}

} // namespace orquil::saving

int WriteFileMetadataMerged(const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems,
                            PlugInProgressCallback progress, void* progressData, MD_MetadataList* fileList)
{
    if (path == nullptr || newItems == nullptr || fileList == nullptr)
        return -7;
    const std::u16string file(path);
    std::uint32_t formatCode = kNoFormatId;
    IE_PlugIn* writer = ChooseMetadataWriter(file, &formatCode);
    if (writer == nullptr)
        return -3;
    const std::int32_t count = newItems->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        MD_MetadataItem* item = newItems->GetItem(i);
        if (item == nullptr)
            continue;
        const bool taken = EncoderTakesKind(writer, formatCode, item->GetKind(), false);
        item->Release();
        if (!taken)
            return -5;
    }
    if (!PathExists(file))
        return -1;
    if (IsRawDecoderPlugIn(writer)) {
        const std::u16string sidecar = GetSidecarPath(file, true);
        if (PathExists(sidecar) && !CanOpenForWriting(sidecar, false, false))
            return -2;
    } else if (!CanOpenForWriting(file, IsDNGEncoderPlugIn(writer), false)) {
        return -2;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (MD_MetadataItem* item = newItems->GetItem(i)) {
            fileList->AddItem(item);
            item->Release();
        }
    }
    const ProgressPair pair{progress, progressData};
    switch (writer->SetMetadataList(path, flags, fileList, &pair)) {
    case 0: return 0;
    case -13: return -9;
    case -5: return -2;
    default: return -8;
    }
}

int WriteFileMetadataList(const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems,
                          PlugInProgressCallback progress, void* progressData)
{
    if (path == nullptr || newItems == nullptr)
        return -7;
    MD_MetadataList* fileList = nullptr;
    if (std::unique_ptr<ISaverDocument> document = OpenSaverDocument(path))
        fileList = document->GetPageMetadataList(0);
    // A file whose list cannot be read is written with the new items alone.
    if (fileList == nullptr)
        fileList = CMetadataList::Create();
    const int result = WriteFileMetadataMerged(path, flags, newItems, progress, progressData, fileList);
    fileList->Release();
    return result;
}

int WriteFileMetadataItem(const char16_t* path, std::uint32_t flags, MD_MetadataItem* item,
                          PlugInProgressCallback progress, void* progressData)
{
    if (item == nullptr)
        return -7;
    CMetadataList* list = CMetadataList::Create();
    if (list == nullptr)
        return -8;
    list->AddItem(item);
    const int result = WriteFileMetadataList(path, flags, list, progress, progressData);
    list->Release();
    return result;
}

int CanWriteMetadataKind(const char16_t* path, const GUID& kind)
{
    if (path == nullptr)
        return 0;
    const std::u16string file(path);
    std::uint32_t formatCode = kNoFormatId;
    IE_PlugIn* writer = ChooseMetadataWriter(file, &formatCode);
    if (writer == nullptr || !EncoderTakesKind(writer, formatCode, kind, false))
        return 0;
    return CanOpenForWriting(file, IsDNGEncoderPlugIn(writer), true) ? 1 : 0;
}

int WriteStringMetadata(const char16_t* path, std::uint32_t flags, const char16_t* text,
                        PlugInProgressCallback progress, void* progressData)
{
    const std::string utf8 = orquil::text::Utf16ToUtf8(text != nullptr ? std::u16string_view(text) : u"");
    return WriteNewItem(path, flags, CStringMetadataItem::Create(MetadataKind::PageText, utf8.c_str()), progress,
                        progressData);
}

int CanWriteStringMetadata(const char16_t* path)
{
    return CanWriteMetadataKind(path, MetadataKind::PageText);
}

int WriteExifMetadata(const char16_t* path, std::uint32_t flags, const ExifMetadataItem* exif,
                      PlugInProgressCallback progress, void* progressData)
{
    ExifMetadataItem* chain = nullptr;
    if (exif != nullptr && (chain = CopyExifChain(exif)) == nullptr)
        return -8;
    return WriteNewItem(path, flags, CExifMetadataItem::Create(chain), progress, progressData);
}

int CanWriteExifMetadata(const char16_t* path)
{
    return CanWriteMetadataKind(path, MetadataKind::Exif);
}

int WriteIptcMetadata(const char16_t* path, std::uint32_t flags, const IptcMetadataItem* iptc,
                      PlugInProgressCallback progress, void* progressData)
{
    IptcMetadataItem* chain = nullptr;
    if (iptc != nullptr && (chain = CopyIptcChain(iptc)) == nullptr)
        return -8;
    return WriteNewItem(path, flags, CIptcMetadataItem::Create(chain), progress, progressData);
}

int CanWriteIptcMetadata(const char16_t* path)
{
    return CanWriteMetadataKind(path, MetadataKind::Iptc);
}

int WriteZelMetadata(const char16_t* path, std::uint32_t flags, const ZelMetadataItem* fields,
                     PlugInProgressCallback progress, void* progressData)
{
    ZelMetadataItem* chain = nullptr;
    if (fields != nullptr && (chain = CopyIptcChain(fields)) == nullptr)
        return -8;
    return WriteNewItem(path, flags, CZelMetadataItem::Create(chain), progress, progressData);
}

int CanWriteZelMetadata(const char16_t* path)
{
    return CanWriteMetadataKind(path, MetadataKind::ProgramFields);
}

int WriteFileContentMetadata(const char16_t* path, std::uint32_t flags, const char16_t* soundPath,
                             PlugInProgressCallback progress, void* progressData)
{
    MD_MetadataItem* item = soundPath != nullptr ? static_cast<MD_MetadataItem*>(CFileMetadataItem::Create(
                                                       MetadataKind::AudioAnnotation, NativePath(soundPath)))
                                                 : CBlobMetadataItem::Create(MetadataKind::AudioAnnotation, nullptr, 0);
    return WriteNewItem(path, flags, item, progress, progressData);
}

int CanWriteFileContentMetadata(const char16_t* path)
{
    return CanWriteMetadataKind(path, MetadataKind::AudioAnnotation);
}

IptcMetadataItem* CopyIptcChain(const IptcMetadataItem* chain)
{
    IptcMetadataItem* head = nullptr;
    IptcMetadataItem** tail = &head;
    for (; chain != nullptr; chain = chain->next) {
        auto* element = static_cast<IptcMetadataItem*>(std::calloc(1, sizeof(IptcMetadataItem)));
        if (element == nullptr) {
            FreeIptcChain(head);
            return nullptr;
        }
        *tail = element;
        tail = &element->next;
        element->key = chain->key;
        if (chain->valueCount == 1) {
            element->values = DuplicateText(static_cast<const char*>(chain->values));
            element->valueCount = element->values != nullptr ? 1 : 0;
        } else if (chain->valueCount > 1 && chain->values != nullptr) {
            const auto* texts = static_cast<char* const*>(chain->values);
            auto** copies =
                static_cast<char**>(std::calloc(static_cast<std::size_t>(chain->valueCount), sizeof(char*)));
            if (copies == nullptr) {
                FreeIptcChain(head);
                return nullptr;
            }
            element->values = copies;
            element->valueCount = chain->valueCount;
            for (std::int32_t i = 0; i < chain->valueCount; ++i)
                copies[i] = DuplicateText(texts[i]);
        }
    }
    return head;
}
