#pragma once
// The batch format conversion: every page chosen of every entry written through the encoder of
// one output format, named after its source, with collisions settled and, when asked, the time
// stamp, attributes, metadata and catalogue information carried over and the originals deleted.

#include "batch/tools/CBatchOperation.h"

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ImageEncoder;
class Image;

/// The extension the files of an output format get, lower case: the one its encoder's format
/// record gives, else the format list's label up to its " - "; empty when neither names one.
std::u16string OutputFormatExtension(std::uint32_t format, const std::u16string& label);

class CBatchConvert : public CBatchOperation {
public:
    enum Overwrite : int { ASK = 0, SKIP = 1, REPLACE = 2, RENAME = 3 };
    enum PageChoice : int { FIRST_PAGE = 1, ALL_PAGES = 2 };
    enum MultiPage : int { PAGES_PER_SOURCE = 1, FILE_PER_PAGE = 2, ALL_INTO_ONE = 3 };

    CBatchConvert(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added, CDirRefTable* removed,
                  const std::u16string& helpFileName, CDirRefTable* replacedPairs);
    ~CBatchConvert() override;

    void LoadSettings(const std::u16string& keyPath, const std::u16string& defaultFolder, CDirRefTable* entries);
    void SaveSettings();

    /// Converts entry index; false when the file ended early. stopRun is set when the whole run
    /// must stop (an output of mode 3 that is not to be written).
    bool ConvertFile(int index, bool* stopRun = nullptr);
    /// Finishes an output still open at the end of a run (mode 3 after a stop).
    void EndRun();

    /// Whether the chosen format holds several pages (from its encoder's format record).
    bool FormatHoldsPages() const;
    /// The output format's file extension, lower case; empty without an encoder.
    std::u16string GetFormatExtension() const;

    // Settings, edited by the wizard's pages.
    int keepTimeStamp = 1;
    int overwrite = ASK;
    int rememberSettings = 1;
    std::u16string outputFolder;
    int pageChoice = ALL_PAGES;
    int multiPage = PAGES_PER_SOURCE;
    int vectorSpecificSize = 0;
    int vectorMegapixels = 1;
    int vectorAntialias = 0;
    int skipOptions = 0;
    int autoClose = 0;
    std::uint32_t formatCode = 0;
    int useOutputFolder = 0;
    int replaceOriginals = 0;
    int keepCatalogueInfo = 1;
    int keepMetadata = 1;

    /// The format's encoder settings block: its first 32-bit word is its size.
    void SetEncoderParams(std::vector<std::uint8_t> block) { m_params = std::move(block); }
    const std::vector<std::uint8_t>& GetEncoderParams() const { return m_params; }
    /// The block of the format code when none is held: the one saved under the tool's key
    /// ("BatchConvertEncoderParams"), else the encoder's defaults.
    void LoadEncoderParams();
    void SetFormatCode(std::uint32_t code);

private:
    bool MakeOutputName(int index, int page, int pageCount, std::u16string& writeName, std::u16string& outputPath);
    bool FinishOutput(const std::u16string& sourcePath);
    void CloseEncoder();
    void LogDecodeError(const std::u16string& sourcePath);
    void LogEncodeError(int code, const std::u16string& sourcePath);
    void DeleteOriginals();

    std::u16string m_keyPath;
    std::vector<std::uint8_t> m_params;
    int m_askAgain = 1;
    int m_rememberedAnswer = 0;
    int m_encoderPage = -1;
    std::unique_ptr<ImageEncoder> m_encoder;
    FILETIME m_sourceTime{};
    std::u16string m_writeName;
    std::u16string m_outputPath;
    bool m_outputExisted = false;
    bool m_sourceReadOnly = false;
    bool m_sourceHidden = false;
    DirEntryRefCountPtr m_oldOutput;
    CDirRefTable m_originals;
};

/// "_p" and page + 1 padded to the digits of pageCount: 12 pages give _p01 to _p12.
std::u16string PageSuffix(int page, int pageCount);
