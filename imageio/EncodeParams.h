#pragma once
// Encoder parameter blocks remembered per use and per format in the registry, with the plug-in's
// defaults as the fall-back; the metadata list handed to an encoder; the formats that can be
// encoded.
//
// A parameter block is opaque to the program except for its first little-endian 32-bit value, the
// block's total size in bytes. Blocks handed out here are new[] arrays; free them with delete[].

#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"
#include "platform/qxm/MD_MetadataList.h"
#include "platform/qxm/PlugInInterface.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The registry value name of a block: "%s-%08x" of the use name and the format code.
std::u16string EncodeParamsValueName(const char16_t* useName, std::uint32_t formatCode);
/// The block's declared size; 0 for a null block.
std::uint32_t EncodeParamsSize(const std::uint8_t* block);

/// The stored block when it is whole and still fits the plug-in, else the plug-in's defaults; null
/// when there are neither.
std::uint8_t* LoadEncodeParams(const char16_t* subKey, const char16_t* useName, std::uint32_t formatCode, HKEY rootKey);
/// 1 when written; 0 otherwise (also for a null sub-key, use name or block, or a block shorter than
/// its size field).
int WriteEncoderParamsValue(const char16_t* subKey, const char16_t* useName, std::uint32_t formatCode,
                            const std::uint8_t* block, HKEY rootKey);
/// A new block with the plug-in's defaults, or null.
std::uint8_t* LoadDefaultEncodeParams(std::uint32_t formatCode);

/// The metadata reconciliation of the metadata handling (EXIF, IPTC and XMP merged through the XMP
/// packet): a new list with the XMP packet and the natively written EXIF and IPTC items; empty when
/// the encoder does not write XMP natively.
struct MetadataReconcileRequest {
    MD_MetadataList* list = nullptr;
    int sourceWithoutNativeMetadata = 0;
    const ExifMetadataItem* exif = nullptr;
    const IptcMetadataItem* iptc = nullptr;
    const ZelMetadataItem* own = nullptr;
    int exifNative = 0;
    int iptcNative = 0;
    int xmpNative = 0;
    int notRawTarget = 0;
    int keepRawSource = 0;
};
using MetadataReconciler = std::function<MD_MetadataList*(const MetadataReconcileRequest& request)>;
/// Replaces the reconciliation (for tests; null restores the metadata handling's, which merges
/// EXIF, IPTC and the edited fields through the XMP packet).
void SetMetadataReconciler(MetadataReconciler reconciler);

/// Builds the list for the encoder of targetPath into newList (null when there is nothing to
/// build). exif, iptc and own are element chains whose fields replace the list's.
void BuildEncoderMetadata(int sourceWithoutNativeMetadata, MD_MetadataList* metadataList, const ExifMetadataItem* exif,
                          const IptcMetadataItem* iptc, const ZelMetadataItem* own, const std::u16string& targetPath,
                          MD_MetadataList** newList, int sourceIsRawOrDng);
/// BuildEncoderMetadata, then the new items move into metadataList.
void MergeEncoderMetadata(int sourceWithoutNativeMetadata, MD_MetadataList* metadataList, const ExifMetadataItem* exif,
                          const IptcMetadataItem* iptc, const ZelMetadataItem* own, const std::u16string& targetPath,
                          int sourceIsRawOrDng);
/// Adds every item of source to target (replacing items of the same kind).
void AppendMetadataItems(MD_MetadataList* target, MD_MetadataList* source);
/// The writable formats, one entry per format code, the first plug-in's in plug-in order.
void CollectEncodableFormats(std::vector<IEP_FormatInfo>& table);

/// One format record of a usable encoder, as a format list shows it.
struct EncoderFormatChoice {
    std::uint32_t id = 0;
    std::u16string text;      ///< "short name - description"
    std::u16string extension; ///< the encoder's default, lower case
    bool hasOptions = false;  ///< the encoder has an options dialog for it
};
/// Every format record of the usable encoders, in plug-in and format order: a format two
/// encoders write is there twice.
std::vector<EncoderFormatChoice> ListEncoderFormatChoices();

/// A copy of an element chain (malloc'ed like every chain); null for an empty chain or no memory.
ExifMetadataItem* CopyExifChain(const ExifMetadataItem* chain);
/// A chain of one SHORT element.
ExifMetadataItem* MakeExifShort(std::uint16_t tag, std::uint16_t value);
/// A chain of one ASCII element holding the text and its terminating zero; null without memory.
ExifMetadataItem* MakeExifAscii(std::uint16_t tag, const std::string& text);
/// The first element of the tag, or null.
const ExifMetadataItem* FindExifTag(const ExifMetadataItem* chain, std::uint16_t tag);
