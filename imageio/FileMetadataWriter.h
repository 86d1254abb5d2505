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
#include "platform/qxm/ImagePlugInRecords.h"
#include "platform/qxm/MD_MetadataList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct stat;

class IE_PlugIn;

/// A metadata write's trial open made ahead of it, so that the caller reads the file (its list)
/// through the same opening and the write does not open it again. Made after a version this
/// thread's batch holds back went in place. Held() only when the file opened for reading and
/// writing, no other program holds it, and it is a regular file; otherwise the write makes its
/// own trial, with its own refusal.
class MetadataWriteTrial {
public:
    explicit MetadataWriteTrial(const std::u16string& path);
    ~MetadataWriteTrial();
    MetadataWriteTrial(const MetadataWriteTrial&) = delete;
    MetadataWriteTrial& operator=(const MetadataWriteTrial&) = delete;

    bool Held() const { return m_fd >= 0; }
    /// Open for reading and writing; the trial's own, closed when it goes.
    int Descriptor() const { return m_fd; }
    /// The file's status, read through the descriptor.
    const struct stat& Status() const { return *m_status; }
    const std::u16string& Path() const { return m_path; }
    /// Where a reader through the descriptor leaves the whole file it read (FileImageSource's
    /// Descriptor::kept), for the write to hand on instead of having the file read again; it
    /// does so only while the file's status is still the one read through the trial.
    std::vector<std::uint8_t>* Kept() { return &m_kept; }
    const std::vector<std::uint8_t>& KeptBytes() const { return m_kept; }

private:
    std::u16string m_path;
    int m_fd = -1;
    std::unique_ptr<struct stat> m_status;
    std::vector<std::uint8_t> m_kept;
};

/// `trial`, when given and held for the same path, stands for the write's own trial open.
int WriteFileMetadataMerged(const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems,
                            PlugInProgressCallback progress, void* progressData, MD_MetadataList* fileList,
                            const MetadataWriteTrial* trial = nullptr);
/// Reads the file's current-page list, then WriteFileMetadataMerged.
int WriteFileMetadataList(const char16_t* path, std::uint32_t flags, MD_MetadataList* newItems,
                          PlugInProgressCallback progress, void* progressData,
                          const MetadataWriteTrial* trial = nullptr);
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
