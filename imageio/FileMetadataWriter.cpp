#include "imageio/FileMetadataWriter.h"

#include "core/ReplaceFileSafely.h"
#include "core/SidecarPath.h"
#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/SaverDocument.h"
#include "imageio/SaverPaths.h"
#include "metadata/CMetadataList.h"
#include "plugins/PlugInManager.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

using namespace orquil::saving;

namespace {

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

/// A descriptor closed when it goes, unless it is a trial's made ahead.
struct KeptDescriptor {
    int fd = -1;
    bool borrowed = false;
    KeptDescriptor() = default;
    KeptDescriptor(const KeptDescriptor&) = delete;
    KeptDescriptor& operator=(const KeptDescriptor&) = delete;
    ~KeptDescriptor()
    {
        if (fd >= 0 && !borrowed)
            ::close(fd);
    }
};

/// What a write finds out before it reads the file's list: its encoder, its route, and the
/// trial's descriptor of the file (-1 when it opens for writing alone, or for a RAW file) with the
/// file's status read through it.
struct WritePlan {
    IE_PlugIn* writer = nullptr;
    bool batched = false;
    KeptDescriptor source;
    struct stat status {};
    /// The whole file as read through the trial after `status`; empty when not at hand.
    std::span<const std::uint8_t> read;
};

/// True while the file behind the descriptor still has the status it was read at: the bytes read
/// since are what it holds. Whatever changed it (a write, a cut, a new time) shows in its size,
/// its modification or its change time.
bool UnchangedSince(int fd, const struct stat& read)
{
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_ino == read.st_ino && now.st_dev == read.st_dev &&
           now.st_size == read.st_size && now.st_mtim.tv_sec == read.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == read.st_mtim.tv_nsec && now.st_ctim.tv_sec == read.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == read.st_ctim.tv_nsec;
}

/// Inside a batch the plug-in writes the new version into a file the host made beside the
/// picture, and the batch puts it in place with the others at its end: one wait for the disk for
/// the whole batch, not one for each picture. With the picture already open (`source`, -1 when
/// not), the plug-in is handed both descriptors and opens neither file again; the host made its
/// file with the picture's mode, from the status it read through `source`, and keeps the owner.
/// The bytes the host read through `source` (`read`) go with it while the file is unchanged since.
std::int32_t WriteIntoBatch(IE_PlugIn& writer, const std::u16string& file, int source, const struct stat& status,
                            std::span<const std::uint8_t> read, std::uint32_t flags, MD_MetadataList* list,
                            const ProgressPair* progress)
{
    std::u16string target;
    // With the picture's status at hand its mode is given once the file is written, where the
    // status read for the file's size shows whether it is still needed.
    const bool modeOnceWritten = source >= 0;
    const std::u16string made =
        modeOnceWritten ? MakeReplacementFile(file, target, &status, ReplacementMode::OnceWritten)
                        : MakeReplacementFile(file, target, nullptr);
    if (made.empty())
        return writer.SetMetadataList(file.c_str(), flags, list, progress);
    std::u16string paths = file;
    paths.push_back(u'\0');
    paths += made;
    SetMetadataOpenedRecord opened{sizeof(SetMetadataOpenedRecord), source, ReplacementFileDescriptor(made),
                                   SET_METADATA_OPENED_NEW_HOST_FILE | SET_METADATA_OPENED_SOURCE_SIZE,
                                   static_cast<std::int64_t>(status.st_size)};
    const bool handed = source >= 0 && opened.hostFile >= 0;
    // Checked last before the write: a file changed since the read is read again by the plug-in.
    if (handed && !read.empty() && read.size() == static_cast<std::uint64_t>(status.st_size) &&
        UnchangedSince(source, status)) {
        opened.hostFlags |= SET_METADATA_OPENED_SOURCE_BYTES;
        opened.sourceBytes = read.data();
    }
    std::int32_t result =
        handed ? writer.SetMetadataListOpened(paths.c_str(), flags | SET_METADATA_TO_HOST_FILE, opened, list, progress)
               : writer.SetMetadataList(paths.c_str(), flags | SET_METADATA_TO_HOST_FILE, list, progress);
    // Empty: nothing changed, or a plug-in that wrote the file itself.
    const bool written = ReplacementFileSize(made) > 0;
    // The plug-in left the owner and mode to us (-5: the file cannot be given them).
    if (result == 0 && written && modeOnceWritten && !KeepReplacementOwnerAndMode(made, status))
        result = -5;
    if (result == 0 && written && SafeReplaceBatch::Defer(target, made))
        return 0;
    ::unlink(orquil::text::Utf16ToUtf8(made).c_str());
    // A new version the batch would not take is not written.
    return result == 0 && written ? -1 : result;
}

/// Finds the file's encoder, checks that it takes every new item's kind, and makes the trial
/// open, keeping its descriptor; 0, or the write's result.
int PlanWrite(const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems, WritePlan& plan,
              const MetadataWriteTrial* trial)
{
    const std::u16string file(path);
    std::uint32_t formatCode = kNoFormatId;
    plan.writer = FindEncoderForFile(path, &formatCode);
    if (plan.writer == nullptr)
        return -3;
    const std::int32_t count = newItems->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        MD_MetadataItem* item = newItems->GetItem(i);
        if (item == nullptr)
            continue;
        const bool taken = EncoderSupportsMetadataKind(plan.writer, formatCode, item->GetKind());
        item->Release();
        if (!taken)
            return -5;
    }
    const bool raw = IsRawDecoderPlugIn(plan.writer);
    plan.batched = SafeReplaceBatch::IsOpen() && !raw && (flags & SET_METADATA_TO_HOST_FILE) == 0;
    // The write reads the file: a version the batch still holds back goes in place first, or this
    // write would be made over the old one and the held-back one lost. The trial open below is
    // what the list and the plug-in read through, so it must already see that version.
    if (!SafeReplaceBatch::Settle(file))
        return -2;
    if (raw) {
        if (!PathExists(file))
            return -1;
        const std::u16string sidecar = GetSidecarPath(file, true);
        if (PathExists(sidecar) && !CanOpenFileForWriting(sidecar.c_str(), 1))
            return -2;
        return 0;
    }
    if (trial != nullptr && trial->Held() && trial->Path() == file) {
        plan.source.fd = trial->Descriptor();
        plan.source.borrowed = true;
        plan.status = trial->Status();
        plan.read = trial->KeptBytes();
        return 0;
    }
    if (!CanOpenFileForWriting(path, 1, plan.source.fd, &plan.status)) {
        // A file opened for writing is there: only a refusal asks whether it vanished.
        return PathExists(file) ? -2 : -1;
    }
    // A FIFO or a device opens for writing without waiting, but holds no picture to rewrite.
    if (plan.source.fd >= 0 && !S_ISREG(plan.status.st_mode))
        return -8;
    return 0;
}

/// Merges the new items into the file's list and has the plug-in write it.
int CarryOut(WritePlan& plan, const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems,
             PlugInProgressCallback progress, void* progressData, MD_MetadataList* fileList)
{
    const std::int32_t count = newItems->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (MD_MetadataItem* item = newItems->GetItem(i)) {
            fileList->AddItem(item);
            item->Release();
        }
    }
    const ProgressPair pair{progress, progressData};
    const std::int32_t written =
        plan.batched ? WriteIntoBatch(*plan.writer, path, plan.source.fd, plan.status, plan.read, flags, fileList,
                                     &pair)
                     : plan.writer->SetMetadataList(path, flags, fileList, &pair);
    switch (written) {
    case 0: return 0;
    case -13: return -9;
    case -5: return -2;
    default: return -8;
    }
}

} // namespace

MetadataWriteTrial::MetadataWriteTrial(const std::u16string& path) : m_path(path)
{
    auto status = std::make_unique<struct stat>();
    int fd = -1;
    // Inside a batch the trial opens the name itself first: when that is no symbolic link, the
    // batch knows the name is the file it replaces without looking it up apart. A link, or a
    // refusal, takes the road below, which finds out what the name is.
    bool opened = false;
    if (SafeReplaceBatch::IsOpen() && CanOpenFileForWriting(m_path.c_str(), 1, fd, status.get(), false) && fd >= 0) {
        bool settled = false;
        if (!SafeReplaceBatch::SettleOpened(m_path, settled)) {
            ::close(fd);
            return;
        }
        opened = !settled;
        if (settled) {
            // The descriptor shows the version the batch just replaced: the trial is made again.
            ::close(fd);
            fd = -1;
        }
    }
    // The trial must see the version the write goes over.
    if (!opened &&
        (!SafeReplaceBatch::Settle(m_path) || !CanOpenFileForWriting(m_path.c_str(), 1, fd, status.get()) || fd < 0))
        return;
    if (!S_ISREG(status->st_mode)) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_status = std::move(status);
}

MetadataWriteTrial::~MetadataWriteTrial()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int WriteFileMetadataMerged(const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems,
                            PlugInProgressCallback progress, void* progressData, MD_MetadataList* fileList,
                            const MetadataWriteTrial* trial)
{
    if (path == nullptr || newItems == nullptr || fileList == nullptr)
        return -7;
    WritePlan plan;
    if (const int planned = PlanWrite(path, flags, newItems, plan, trial); planned != 0)
        return planned;
    return CarryOut(plan, path, flags, newItems, progress, progressData, fileList);
}

int WriteFileMetadataList(const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems,
                          PlugInProgressCallback progress, void* progressData, const MetadataWriteTrial* trial)
{
    if (path == nullptr || newItems == nullptr)
        return -7;
    // The trial comes first: the list is then read through its descriptor, from the version the
    // write goes over, and the file is opened once.
    WritePlan plan;
    if (const int planned = PlanWrite(path, flags, newItems, plan, trial); planned != 0)
        return planned;
    MD_MetadataList* fileList = nullptr;
    std::unique_ptr<ISaverDocument> document =
        plan.source.fd >= 0 ? OpenSaverDocument(path, plan.source.fd, &plan.status) : OpenSaverDocument(path);
    if (document)
        fileList = document->GetPageMetadataList(0);
    document.reset();
    // A file whose list cannot be read is written with the new items alone.
    if (fileList == nullptr)
        fileList = CMetadataList::Create();
    const int result = CarryOut(plan, path, flags, newItems, progress, progressData, fileList);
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
    std::int32_t takes = 0;
    return QueryEncoderMetadataSupport(path, &kind, 1, &takes, false, true, nullptr) == 1 && takes == 1 ? 1 : 0;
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
