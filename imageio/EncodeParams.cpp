/*
 * Stores encoder parameter blocks in the registry and builds the metadata list for an encoder. A
 * load prefers the stored block and turns to the plug-in's defaults when the sizes disagree. For
 * metadata, the kinds the target's encoder writes natively are queried first, packed into a
 * request and given to the installed reconciler or, without one, to the XMP one; the merging
 * variant then adds the result to the caller's list. The installed reconciler is shared state
 * behind a lock. EXIF chains made here are malloc'ed, and the caller owns them.
 */
#include "imageio/EncodeParams.h"

#include "core/RegistrySettings.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/FileMetadataWriter.h"
#include "metadata/CMetadataList.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpReconcile.h"
#include "platform/dng/dng_xmp_sdk.h"
#include "plugins/PlugInManager.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Guards g_reconciler, since a std::function must not be copied while another thread assigns it.
std::mutex g_reconcilerLock;
MetadataReconciler g_reconciler;

/// Allocates one element like the metadata model does (malloc), copying the value.
ExifMetadataItem* CopyExifElement(const ExifMetadataItem& source)
{
    // The zeroed memory leaves next null, so a copy is a complete chain of one until it is linked.
    auto* element = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    if (element == nullptr)
        return nullptr;
    element->tag = source.tag;
    element->type = source.type;
    element->count = source.count;
    // The product is taken in 64 bits so that a large count cannot wrap: 536870913 elements of 8
    // bytes are 4294967304 bytes, which 32 bits would cut to 8 and send down the inline path.
    const std::uint64_t bytes = std::uint64_t{source.count} * ExifTypeSize(source.type);
    if (bytes > 4) {
        element->value.bytes = static_cast<std::uint8_t*>(std::malloc(bytes));
        // One branch serves both a failed allocation and a source that claims a long value but has
        // no bytes; freeing null is harmless.
        if (element->value.bytes == nullptr || source.value.bytes == nullptr) {
            std::free(element->value.bytes);
            std::free(element);
            return nullptr;
        }
        std::memcpy(element->value.bytes, source.value.bytes, bytes);
    } else {
        std::memcpy(element->value.inlineBytes, source.value.inlineBytes, sizeof element->value.inlineBytes);
    }
    return element;
}

/// The list's chain with every field of the override replacing (or joining) the list's, by tag order.
ExifMetadataItem* MergeExifChains(const ExifMetadataItem* base, const ExifMetadataItem* override)
{
    ExifMetadataItem* head = nullptr;
    // Points at the link to fill next: head at first, then the next field of the last copy.
    // Appending to an empty chain therefore needs no special case.
    ExifMetadataItem** tail = &head;
    const auto append = [&](const ExifMetadataItem& element) {
        ExifMetadataItem* copy = CopyExifElement(element);
        if (copy == nullptr)
            return false;
        *tail = copy;
        tail = &copy->next;
        return true;
    };
    for (const ExifMetadataItem* it = base; it != nullptr; it = it->next) {
        // A base field is left out when the override has its tag. With base 0x0110, 0x0112 and
        // override 0x010F, 0x0112, the base gives only 0x0110 and both override fields follow. The
        // inputs themselves stay unchanged.
        if (FindExifTag(override, it->tag) == nullptr && !append(*it)) {
            // The partial chain is freed, so a failure leaks nothing. Null is also the result for
            // two empty chains; callers cannot tell the two apart.
            FreeExifChain(head);
            return nullptr;
        }
    }
    for (const ExifMetadataItem* it = override; it != nullptr; it = it->next) {
        if (!append(*it)) {
            FreeExifChain(head);
            return nullptr;
        }
    }
    // Keep the chain sorted by tag, as the tables keep it.
    std::vector<ExifMetadataItem*> elements;
    for (ExifMetadataItem* it = head; it != nullptr; it = it->next)
        elements.push_back(it);
    // Stable, so elements sharing a tag keep their order and FindExifTag still meets the same one
    // first.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const ExifMetadataItem* a, const ExifMetadataItem* b) { return a->tag < b->tag; });
    // The links still follow the order of appending and are all rewritten. The last must become
    // null: if 0x010F was appended after 0x0112 and sorted before it, the old link from 0x0112
    // would close a loop.
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i]->next = i + 1 < elements.size() ? elements[i + 1] : nullptr;
    return elements.empty() ? nullptr : elements.front();
}

/// The stand-in reconciliation: no XMP toolkit merge, only the list's own items carried over.
MD_MetadataList* ReconcileStandIn(const MetadataReconcileRequest& request)
{
    // Without native XMP the result is an empty list, not null, even when the encoder writes EXIF
    // or IPTC natively.
    CMetadataList* out = CMetadataList::Create();
    if (!request.xmpNative)
        return out;
    if (MD_MetadataItem* packet = FindMetadataItemByKind(request.list, MetadataKind::XmpPacket)) {
        out->AddItem(packet);
        // Drops the reference the search handed out once the list has the item.
        packet->Release();
    }
    if (request.exifNative) {
        const ExifMetadataItem* listChain = GetExifChain(request.list);
        // Either chain alone is enough: a null override keeps every field of the list, and a null
        // list chain leaves just the request's fields.
        if (listChain != nullptr || request.exif != nullptr) {
            // A failed merge leaves the EXIF item out and the rest of the list is still built.
            if (ExifMetadataItem* merged = MergeExifChains(listChain, request.exif)) {
                CExifMetadataItem* item = CExifMetadataItem::Create(merged);
                out->AddItem(item);
                item->Release();
            }
        }
    }
    if (request.iptcNative) {
        if (MD_MetadataItem* iptc = FindMetadataItemByKind(request.list, MetadataKind::Iptc)) {
            out->AddItem(iptc);
            iptc->Release();
        }
    }
    return out;
}

/// The metadata handling's reconciliation through the XMP packet. When the XMP toolkit cannot be
/// started the list's own items are carried over rather than dropped.
MD_MetadataList* ReconcileThroughXmp(const MetadataReconcileRequest& request)
{
    // The try covers the registration alone; an exception from the reconciliation below goes on to
    // the caller.
    try {
        RegisterXmpNamespaces();
    } catch (const dng_exception&) {
        return ReconcileStandIn(request);
    }
    ReconcileTargets targets;
    targets.exifNative = request.exifNative != 0;
    targets.iptcNative = request.iptcNative != 0;
    targets.xmpSupported = request.xmpNative != 0;
    // A DNG or RAW target keeps the program's private properties; a RAW source going elsewhere has
    // its EXIF and IPTC derived once more from the finished packet.
    const bool stripPrivate = request.notRawTarget != 0;
    // With a request from BuildEncoderMetadata, RAW to JPEG sets both flags, JPEG to JPEG only
    // stripPrivate, and DNG to DNG neither.
    const bool rederive = request.notRawTarget != 0 && request.keepRawSource != 0;
    return BuildReconciledMetadataList(request.list, request.sourceWithoutNativeMetadata != 0, request.exif,
                                       request.iptc, request.own, targets, stripPrivate, rederive);
}

std::uint32_t ReadSize(const std::uint8_t* block)
{
    std::uint32_t size = 0;
    // Copied bytewise because a byte block need not be aligned for a 32-bit read. At least four
    // bytes must be readable.
    std::memcpy(&size, block, sizeof size);
    return size;
}

} // namespace

std::u16string EncodeParamsValueName(const char16_t* useName, std::uint32_t formatCode)
{
    std::u16string name = useName != nullptr ? useName : u"";
    // Room for the hyphen, eight hex digits and the terminating zero, ten characters in all. The
    // use name "Save" with code 0x4a50 gives "Save-00004a50".
    char code[16];
    std::snprintf(code, sizeof code, "-%08x", formatCode);
    for (const char* c = code; *c != 0; ++c)
        name += static_cast<char16_t>(*c);
    // The cut falls on the end, where the code stands. Use names of up to 502 characters keep it
    // whole, as 502 + 9 = 511.
    if (name.size() > 511)
        name.resize(511);
    return name;
}

std::uint32_t EncodeParamsSize(const std::uint8_t* block)
{
    return block == nullptr ? 0 : ReadSize(block);
}

std::uint8_t* LoadDefaultEncodeParams(std::uint32_t formatCode)
{
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(formatCode);
    if (encoder == nullptr)
        return nullptr;
    std::int32_t size = 0;
    // The first call, with a null block, asks only for the size. Fewer than four bytes could not
    // hold the block's own size field.
    if (encoder->GetDefaultEncodeParams(formatCode, &size, nullptr) != 0 || size < 4)
        return nullptr;
    auto block = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
    if (encoder->GetDefaultEncodeParams(formatCode, &size, block.get()) != 0)
        return nullptr;
    // Until here the unique_ptr frees the block if the second call fails; now the caller owns it.
    return block.release();
}

std::uint8_t* LoadEncodeParams(const char16_t* subKey, const char16_t* useName, std::uint32_t formatCode, HKEY rootKey)
{
    std::unique_ptr<std::uint8_t[]> stored;
    DWORD storedSize = 0;
    // A null sub-key or use name skips the registry and leads straight to the defaults.
    if (subKey != nullptr && useName != nullptr) {
        CRegistrySettings settings;
        if (settings.SetReadKey(rootKey, subKey) == 0) {
            const std::u16string name = EncodeParamsValueName(useName, formatCode);
            DWORD size = 0;
            BYTE* bytes = settings.ReadAlloc(name.c_str(), &size);
            // Owned from here on, so a block rejected below is freed by the reset.
            stored.reset(bytes);
            // A block is used only when whole: its size field must name exactly the bytes stored.
            if (stored && (size < 4 || ReadSize(stored.get()) != size))
                stored.reset();
            storedSize = size;
        }
    }
    if (stored) {
        IE_PlugIn* encoder = ThePlugInManager().FindEncoderByFormatId(formatCode);
        // With no encoder to compare against, the stored block is returned as it is.
        if (encoder == nullptr)
            return stored.release();
        std::int32_t defaultSize = 0;
        if (encoder->GetDefaultEncodeParams(formatCode, &defaultSize, nullptr) != 0)
            defaultSize = 0;
        // A default size of 0 means the plug-in gave none, and the stored block stands. Otherwise
        // the sizes must match: a stored block of 64 bytes against defaults of 72 is dropped in
        // favour of the defaults.
        if (defaultSize == 0 || static_cast<DWORD>(defaultSize) == storedSize)
            return stored.release();
    }
    return LoadDefaultEncodeParams(formatCode);
}

int WriteEncoderParamsValue(const char16_t* subKey, const char16_t* useName, std::uint32_t formatCode,
                            const std::uint8_t* block, HKEY rootKey)
{
    if (subKey == nullptr || useName == nullptr || block == nullptr)
        return 0;
    // The length comes from the block itself, so the caller must supply as many bytes as its first
    // field declares.
    const std::uint32_t size = ReadSize(block);
    if (size < 4)
        return 0;
    CRegistrySettings settings;
    if (settings.SetWriteKey(rootKey, subKey) != 0)
        return 0;
    const std::u16string name = EncodeParamsValueName(useName, formatCode);
    // WriteBinary reports success as 0, which is turned into this function's 1.
    return settings.WriteBinary(name.c_str(), block, size) == 0 ? 1 : 0;
}

void SetMetadataReconciler(MetadataReconciler reconciler)
{
    std::lock_guard lock(g_reconcilerLock);
    g_reconciler = std::move(reconciler);
}

void BuildEncoderMetadata(int sourceWithoutNativeMetadata, MD_MetadataList* metadataList, const ExifMetadataItem* exif,
                          const IptcMetadataItem* iptc, const ZelMetadataItem* own, const std::u16string& targetPath,
                          MD_MetadataList** newList, int sourceIsRawOrDng)
{
    if (newList == nullptr)
        return;
    *newList = nullptr;
    // With no input at all newList stays null, unlike the empty list that a reconciliation may
    // return.
    if (metadataList == nullptr && exif == nullptr && iptc == nullptr && own == nullptr)
        return;
    std::int32_t exifNative = 0;
    std::int32_t iptcNative = 0;
    std::int32_t xmpNative = 0;
    std::int32_t rawOrDngTarget = 0;
    // The last argument turns off the trial open for writing, so the answer depends on the encoder
    // and not on whether the target is writable. When no encoder is found the flags stay 0 and the
    // target counts as not RAW.
    QueryMetadataKindsSupport(targetPath.c_str(), true, &exifNative, &iptcNative, &xmpNative, &rawOrDngTarget, false);
    MetadataReconcileRequest request;
    request.list = metadataList;
    request.sourceWithoutNativeMetadata = sourceWithoutNativeMetadata;
    request.exif = exif;
    request.iptc = iptc;
    request.own = own;
    request.exifNative = exifNative;
    request.iptcNative = iptcNative;
    request.xmpNative = xmpNative;
    request.notRawTarget = rawOrDngTarget ? 0 : 1;
    // Set only when a RAW or DNG source goes to another kind of target.
    request.keepRawSource = sourceIsRawOrDng && !rawOrDngTarget ? 1 : 0;
    // Copied under the lock and called outside it, so a long reconciliation blocks nobody and a
    // reconciler may itself call SetMetadataReconciler without deadlock.
    MetadataReconciler reconciler;
    {
        std::lock_guard lock(g_reconcilerLock);
        reconciler = g_reconciler;
    }
    *newList = reconciler ? reconciler(request) : ReconcileThroughXmp(request);
}

void MergeEncoderMetadata(int sourceWithoutNativeMetadata, MD_MetadataList* metadataList, const ExifMetadataItem* exif,
                          const IptcMetadataItem* iptc, const ZelMetadataItem* own, const std::u16string& targetPath,
                          int sourceIsRawOrDng)
{
    MD_MetadataList* built = nullptr;
    BuildEncoderMetadata(sourceWithoutNativeMetadata, metadataList, exif, iptc, own, targetPath, &built,
                         sourceIsRawOrDng);
    // Nothing was built, so the caller's list keeps its items unchanged.
    if (built == nullptr)
        return;
    AppendMetadataItems(metadataList, built);
    // The built list was only a carrier; its reference is dropped even when metadataList is null
    // and nothing was appended.
    built->Release();
}

void AppendMetadataItems(MD_MetadataList* target, MD_MetadataList* source)
{
    if (target == nullptr || source == nullptr)
        return;
    const std::int32_t count = source->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (MD_MetadataItem* item = source->GetItem(i)) {
            target->AddItem(item);
            // GetItem hands out a reference for each item, which is released after the target has
            // taken the item.
            item->Release();
        }
    }
}

std::vector<EncoderFormatChoice> ListEncoderFormatChoices()
{
    auto text = [](const char* field, std::size_t size) {
        // The fields are fixed arrays that may be filled to the last byte without a terminating
        // zero, so the length is bounded by the array size.
        return QString::fromLocal8Bit(field, static_cast<qsizetype>(strnlen(field, size)));
    };
    std::vector<EncoderFormatChoice> formats;
    for (IE_PlugIn* encoder : ThePlugInManager().GetEncoderPlugIns(false)) {
        const auto* info = encoder ? encoder->GetInfo() : nullptr;
        if (!info)
            continue;
        for (std::size_t i = 0; i < info->Count(); ++i) {
            const IEP_FormatInfo& format = info->At(i);
            EncoderFormatChoice entry;
            entry.id = format.formatId;
            entry.text = (text(format.shortName, sizeof format.shortName) + QStringLiteral(" - ") +
                          text(format.description, sizeof format.description))
                             .toStdU16String();
            entry.extension = text(format.extension, sizeof format.extension).toLower().toStdU16String();
            // Only the lowest bit counts: flags of 5 mean options, flags of 4 do not.
            entry.hasOptions = (format.flags & 1) != 0;
            formats.push_back(std::move(entry));
        }
    }
    return formats;
}

void CollectEncodableFormats(std::vector<IEP_FormatInfo>& table)
{
    for (IE_PlugIn* encoder : ThePlugInManager().GetEncoderPlugIns(false)) {
        // The RAW writer keeps metadata in sidecars and encodes no pictures.
        if (!encoder->IsLoaded() || IsDNGEncoderPlugIn(encoder) || IsRawDecoderPlugIn(encoder) ||
            encoder->GetInfo() == nullptr)
            continue;
        const auto& info = *encoder->GetInfo();
        for (std::size_t i = 0; i < info.Count(); ++i) {
            const IEP_FormatInfo& format = info.At(i);
            // Entries already in the table on entry count too, so the earliest record of a format
            // wins. If one encoder writes formats 1 and 2 and the next 2 and 3, the second adds
            // only 3.
            const bool known = std::any_of(table.begin(), table.end(), [&](const IEP_FormatInfo& entry) {
                return entry.formatId == format.formatId;
            });
            if (!known)
                table.push_back(format);
        }
    }
}

ExifMetadataItem* CopyExifChain(const ExifMetadataItem* chain)
{
    // With no override every element is copied, and the copy comes out sorted by tag even if the
    // chain was not.
    return MergeExifChains(chain, nullptr);
}

ExifMetadataItem* MakeExifShort(std::uint16_t tag, std::uint16_t value)
{
    auto* element = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    if (element == nullptr)
        return nullptr;
    element->tag = tag;
    element->type = 3; // SHORT
    element->count = 1;
    // Fills the first two inline bytes in the machine's byte order; the others stay zero from
    // calloc.
    std::memcpy(element->value.inlineBytes, &value, sizeof value);
    return element;
}

ExifMetadataItem* MakeExifAscii(std::uint16_t tag, const std::string& text)
{
    // The terminating zero is counted: "abc" gives 4 and stays inline, while "abcd" gives 5 and
    // needs its own allocation.
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    auto* element = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    if (element == nullptr)
        return nullptr;
    element->tag = tag;
    element->type = 2; // ASCII
    element->count = count;
    // Four bytes or fewer stand inline, as in the file's own entry.
    if (count <= 4) {
        std::memcpy(element->value.inlineBytes, text.c_str(), count);
        return element;
    }
    element->value.bytes = static_cast<std::uint8_t*>(std::malloc(count));
    if (element->value.bytes == nullptr) {
        std::free(element);
        return nullptr;
    }
    std::memcpy(element->value.bytes, text.c_str(), count);
    return element;
}

const ExifMetadataItem* FindExifTag(const ExifMetadataItem* chain, std::uint16_t tag)
{
    // Walks on until a match or the end without relying on tag order, so it also serves unsorted
    // chains; a null chain gives null.
    for (; chain != nullptr; chain = chain->next) {
        if (chain->tag == tag)
            return chain;
    }
    return nullptr;
}
