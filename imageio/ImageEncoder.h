#pragma once
// Writing image files through image-encoder plug-ins: the ImageEncoder job writes one file page
// by page and, when the file exists, carries over the pages the caller does not replace; the
// EncodeDIBToFile family writes a single image in one call. Both negotiate the pixel format with
// the plug-in first. Every file is written under a temporary name beside the target and renamed
// over it only when the plug-in has finished, so a failure never leaves a half-written target.
//
// Results: 0 success, -1 no encoder for the format, -2 a second page in one-shot mode, -4 the
// source document could not be read, -5 a plug-in call failed (its code in GetLastError), -6
// wrong state, -7 a null argument or a file name over the length limit, -8 no usable pixel
// format, a failed conversion, a cancel, or a file that could not be put in place.

#include "imageio/Image.h"
#include "imaging/CDIBPtr.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include "platform/gdi/WinGdi.h"

#include <cstdint>
#include <memory>
#include <string>

class IE_PlugIn;
class COriginalsController;

/// Longest target name in characters (the terminator makes 260).
inline constexpr std::size_t kMaxEncoderFileName = 259;

/// Where the caller's progress range is split: conversion in phase 0, encoding in phase 1.
struct EncodeProgressRecord {
    PlugInProgressCallback progress = nullptr;
    void* progressData = nullptr;
    std::uint32_t phase = 0;
    std::uint32_t phaseCount = 2;
};

/// The progress pair's call-back: maps the plug-in's (done, total) into the caller's range.
std::int32_t ForwardEncodeProgress(void* record, std::int32_t done, std::int32_t total);

class ImageEncoder {
public:
    ImageEncoder() = default;
    /// An unfinished job is abandoned: the temporary file goes, the target stays as it was.
    ~ImageEncoder();
    ImageEncoder(const ImageEncoder&) = delete;
    ImageEncoder& operator=(const ImageEncoder&) = delete;

    /// What becomes of the pages of an existing target that the caller does not write.
    enum class ExistingPages {
        Keep,    ///< carried over, so one page of a multi-page file can be replaced
        Replace, ///< dropped: the target is replaced as a whole (it need not be readable)
    };

    int Start(std::uint32_t formatCode, const char16_t* fileName, ExistingPages existing = ExistingPages::Keep);
    int EncodePage(int pageIndex, int mode, const EncodeImageRecord* pageRecord, const void* encodeParams,
                   PlugInProgressCallback progress, void* progressData);
    int EncodePageFromImage(int pageIndex, int mode, Image* image, const void* encodeParams,
                            PlugInProgressCallback progress, void* progressData);
    int Finish(PlugInProgressCallback progress, void* progressData, int cancel, COriginalsController* originals,
               int force, int discardOriginal, int keepOriginal, const char16_t* developSettings);
    int Close();
    /// The target is a scratch file of the caller's (empty, or not there yet), which the caller
    /// moves into place itself: the plug-in writes straight into it, with no temporary file or
    /// rename of its own, and nothing in it is kept. Making it durable is left to the caller's
    /// move; a failed or abandoned write removes it. Set before Start.
    void SetScratchTarget(bool scratch) { m_scratchTarget = scratch; }

    std::int32_t GetLastError() const { return m_lastError; }
    IE_PlugIn* GetPlugIn() const { return m_plugIn; }
    const std::u16string& GetTempName() const { return m_tempName; }

private:
    /// Before page pageIndex: checks the order of a file written whole, or carries over the
    /// existing pages in front of it.
    int ReachPage(int pageIndex, int mode, PlugInProgressCallback progress, void* progressData);
    int CopySourcePage(PlugInProgressCallback progress, void* progressData);
    /// source is the buffer behind the record when there is one (16-bit channels convert from it
    /// without a copy).
    int WritePage(const EncodeImageRecord* pageRecord, const void* encodeParams, PlugInProgressCallback progress,
                  void* progressData, const CDIBPtr* source = nullptr);
    void RemoveTempFile();
    void ClearNames();

    IE_PlugIn* m_plugIn = nullptr;
    std::int32_t m_formatIndex = -1;
    std::int32_t m_lastError = 0;
    PlugInHandle m_jobHandle = nullptr;
    EncodeStartRecord m_startRecord{};
    EncodeInformation m_encodeInfo{0, 1};
    std::int32_t m_sourcePagesDone = 0;
    std::int32_t m_pagesWritten = 0;
    std::uint32_t m_isNewFile = 1;
    bool m_scratchTarget = false;
    std::u16string m_fileName;
    std::u16string m_tempName;
    std::unique_ptr<Image> m_source;
};

/// Whether a loaded encoder plug-in writes the format (else the Encode calls answer -1).
bool HasEncoderForFormat(std::uint32_t formatCode);
/// One image in one IEP_ImageEncode call. The DIB is released on return.
int EncodeDIBToFile(CDIBPtr dib, std::uint32_t formatCode, const void* encodeParams, const char16_t* fileName,
                    PlugInProgressCallback progress, void* progressData);
int EncodeBitmapHandleToFile(HBITMAP bitmap, std::uint32_t formatCode, const void* encodeParams,
                             const char16_t* fileName, PlugInProgressCallback progress, void* progressData);
int EncodePackedDIBToFile(HGLOBAL memory, std::uint32_t formatCode, const void* encodeParams, const char16_t* fileName,
                          PlugInProgressCallback progress, void* progressData);
int EncodeRawDIBToFile(const BITMAPINFOHEADER* header, const void* bits, std::uint32_t formatCode,
                       const void* encodeParams, const char16_t* fileName, PlugInProgressCallback progress,
                       void* progressData);
/// The same into a scratch file of the caller's that is read back and removed, never kept (the
/// catalogue's thumbnail bytes): the plug-in writes straight into it, with no temporary name, sync
/// or rename; a failure removes it.
int EncodeDIBToScratchFile(CDIBPtr dib, std::uint32_t formatCode, const void* encodeParams, const char16_t* fileName);
