#pragma once
// The common base of the per-tool batch operations: the entries to process, the caller's result
// lists, the error lines of the finish page and the services the tools share.

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <cstdint>

class CDIBPtr;
class CMetadataList;
class Image;
class ImageEncoder;
#include <memory>
#include <string>
#include <vector>

/// What a tool asks of the frame that started it. The frame's adapter answers from its data
/// manager and its windows; tests give their own.
class IBatchToolHost {
public:
    virtual ~IBatchToolHost() = default;
    /// The entry of a file; empty when there is none.
    virtual DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) = 0;
    /// Brings views and catalogue up to date after a tool wrote the entry's file.
    virtual void RefreshEntry(const DirEntryRefCountPtr& entry, bool dropThumbnail, bool rescan) = 0;
    /// The four-answer question: 0 yes, 1 yes to all, 2 no, 3 no to all.
    virtual int AskYesNoAll(const std::u16string& text, const std::u16string& caption) = 0;
    /// A message of the language bundle; true for OK (false for Cancel where offered).
    virtual bool ShowMessage(unsigned textId, bool withCancel) = 0;
};

class CBatchOperation {
public:
    static constexpr std::size_t kMaxErrorLine = 500;

    CBatchOperation(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                    const std::u16string& helpFileName, CDirRefTable* replacedPairs = nullptr);
    virtual ~CBatchOperation();
    CBatchOperation(const CBatchOperation&) = delete;
    CBatchOperation& operator=(const CBatchOperation&) = delete;

    void SetEntries(CDirRefTable* entries) { m_entries = entries; }
    int GetEntryCount() const;
    DirEntryRefCountPtr GetEntry(int index) const;
    IBatchToolHost* GetHost() const { return m_host; }
    const std::vector<std::u16string>& GetErrorList() const { return m_errors; }
    const std::vector<std::u16string>& GetWrittenFiles() const { return m_written; }
    const std::u16string& GetHelpFilePath() const { return m_helpFile; }

    /// The path's file name, " : " and the text of the string, cut to 500 characters.
    void AddErrorLine(unsigned stringId, const std::u16string& path);
    void AddErrorText(const std::u16string& line);
    void RefreshEntry(const DirEntryRefCountPtr& entry, bool dropThumbnail, bool rescan);

    /// The output-folder check of the options pages: an empty path, a folder that cannot be
    /// made or one that takes no new file gives a message and false. A folder made here goes
    /// into the caller's added entries. A relative path is taken
    /// below base (the first file's folder); the folder checked is returned in resolved.
    bool ValidateOutputFolder(const std::u16string& path, const std::u16string& base, std::u16string* resolved = nullptr);

    /// Before a page of image is encoded in formatCode: asks (once per kind, or once for all with a
    /// to-all answer) whether the file may lose an audio annotation, a colour profile or its EXIF or
    /// IPTC that the format cannot keep; false when the file is not to be written (a line says why).
    bool CheckMetadataLoss(Image& image, int fileIndex, std::uint32_t formatCode);

    /// The decoder's "ExifRotate" setting; 1 when it cannot be read.
    static int IsDecoderExifRotateOn();
    /// The path lies on an optical disc, which takes no new files.
    static bool IsCdRomPath(const std::u16string& path);
    /// The line of a file that could not go onto an optical disc.
    static constexpr unsigned kOnOpticalDiscLine = 4050;

    /// Where a file goes in the output folder. The tools set no current folder: a relative folder is
    /// taken below the first file's folder (the source's own when the list is empty).
    std::u16string PathInOutputFolder(const std::u16string& folder, const std::u16string& source) const;

protected:
    /// An output file that already exists, by the overwrite mode of the file tools: 0 asks (Yes,
    /// Yes to all, No, No to all, remembered for the run), 1 leaves the file out, 2 replaces it,
    /// 3 takes the next free numbered name up to highestNumber (none free: left out). False when
    /// the file is to be left out; path may change.
    bool SettleExistingOutput(std::u16string& path, int overwrite, int highestNumber, unsigned questionId,
                              unsigned captionId);
    /// A read-only source the output is to replace: asked once, or once for all; false, with the
    /// refused line, when it is left.
    bool MayReplaceReadOnly(const std::u16string& source, unsigned questionId, unsigned captionId,
                            unsigned refusedLineId);
    /// The encoder settings a file tool writes the format with: for JPEG those stored under the
    /// tool's key and value (when there are some), else the encoder's defaults.
    static std::unique_ptr<std::uint8_t[]> ToolEncodeParams(std::uint32_t formatCode, const std::u16string& keyPath,
                                                            const char16_t* valueName);
    /// The decoded pixels of the page (its alternative picture when the decoder gives one);
    /// invalid when the page cannot be decoded.
    static CDIBPtr DecodedPagePixels(Image& image, int page);
    /// The written output into the caller's changed (it existed) or added list, refreshed, with
    /// the source's catalogue information carried over (keep) or, over its source, cleared; the
    /// output's entry, null when the host knows none.
    DirEntryRefCountPtr ReportWrittenOutput(const DirEntryRefCountPtr& source, const std::u16string& output,
                                            bool existed, bool keepCatalogueInfo);
    /// Before an output replaces its own source: the data manager keeps the original when the
    /// user keeps originals; false when it could not and the source must stay as it is.
    static bool KeepOriginalOf(const DirEntryRefCountPtr& source, const std::u16string& target);
    /// The finished output beside the target takes the target's name, with an old target's
    /// permissions (writable by its owner) or 0644; false leaves the target as it was.
    static bool MoveOutputIntoPlace(const std::string& temporary, const std::string& target);
    /// A new run asks again.
    void ForgetOutputAnswers() { m_replaceAll = m_skipAll = m_readOnlyAll = m_readOnlySkipAll = false; }

    CDirRefTable* m_changed = nullptr;
    CDirRefTable* m_added = nullptr;
    CDirRefTable* m_removed = nullptr;
    CDirRefTable* m_replacedPairs = nullptr;
    std::u16string m_helpFile;
    std::vector<std::u16string> m_written;
    IBatchToolHost* m_host = nullptr;
    std::vector<std::u16string> m_errors;
    CDirRefTable* m_entries = nullptr;

private:
    /// One kind's question and remembered answer.
    struct LossQuestion {
        int askAgain = 1;
        int answer = 0;
    };
    bool AskMetadataLoss(int fileIndex, unsigned questionId, unsigned lineId, LossQuestion& question);

    bool m_replaceAll = false;
    bool m_skipAll = false;
    bool m_readOnlyAll = false;
    bool m_readOnlySkipAll = false;
    LossQuestion m_audioLoss;
    LossQuestion m_profileLoss;
    LossQuestion m_exifLoss;
};

/// The name part of a path (after the last "/").
std::u16string FileNameOfPath(const std::u16string& path);
/// The path without its last component.
std::u16string FolderOfPath(const std::u16string& path);
