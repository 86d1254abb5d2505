#pragma once
// Writing metadata into existing image files in place, without re-encoding their pixels: the
// encoder plug-in of the file's format takes the file's whole metadata list with the new items
// merged in. The RAW plug-in keeps a RAW file's metadata in its XMP sidecar.
//
// Results: 0 written; -1 no such file; -2 the file (or sidecar) cannot be opened for writing, or
// the plug-in reported -5; -3 no extension or no encoder for the format; -5 the encoder does not
// take one of the items' kinds; -7 a null argument; -8 no list, or any other plug-in failure; -9
// the plug-in reported -13.

#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"
#include "qxm/common/ImagePlugInRecords.h"
#include "qxm/common/MD_MetadataList.h"

#include <cstdint>
#include <string>

class IE_PlugIn;

int WriteFileMetadataMerged(const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems,
                            PlugInProgressCallback progress, void* progressData, MD_MetadataList* fileList);
/// Reads the file's current-page list, then WriteFileMetadataMerged.
int WriteFileMetadataList(const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems,
                          PlugInProgressCallback progress, void* progressData);
int WriteFileMetadataItem(const char16_t* path, std::uint32_t flags, MD_MetadataItem* item,
                          PlugInProgressCallback progress, void* progressData);
/// 1 when the file's encoder takes the kind (natively or not) and the file opens for writing.
int CanWriteMetadataKind(const char16_t* path, const GUID& kind);

/// The page text, stored as UTF-8.
int WriteStringMetadata(const char16_t* path, std::uint32_t flags, const char16_t* text,
                        PlugInProgressCallback progress, void* progressData);
int CanWriteStringMetadata(const char16_t* path);
/// An EXIF element chain (copied).
int WriteExifMetadata(const char16_t* path, std::uint32_t flags, const ExifMetadataItem* exif,
                      PlugInProgressCallback progress, void* progressData);
int CanWriteExifMetadata(const char16_t* path);
/// An IPTC element chain (copied).
int WriteIptcMetadata(const char16_t* path, std::uint32_t flags, const IptcMetadataItem* iptc,
                      PlugInProgressCallback progress, void* progressData);
int CanWriteIptcMetadata(const char16_t* path);
/// A program-field element chain (copied).
int WriteZelMetadata(const char16_t* path, std::uint32_t flags, const ZelMetadataItem* fields,
                     PlugInProgressCallback progress, void* progressData);
int CanWriteZelMetadata(const char16_t* path);
/// The bytes of a sound file as the audio annotation (null gives an empty item).
int WriteFileContentMetadata(const char16_t* path, std::uint32_t flags, const char16_t* soundPath,
                             PlugInProgressCallback progress, void* progressData);
int CanWriteFileContentMetadata(const char16_t* path);

/// A copy of an IPTC or program-field chain (malloc'ed like every chain); null for an empty chain.
IptcMetadataItem* CopyIptcChain(const IptcMetadataItem* chain);
