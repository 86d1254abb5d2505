#pragma once
// The working object of one decode of one page: a whole decode through IDP_PageDecode with the
// host's own resizing, bit-count reduction and gamma, or a stepwise decode whose lines (from the
// plug-in's steps, or served from a whole decode) run through scaling, gamma, palette building
// and colour reduction into the display buffer, so a viewer can show the page as it arrives.

#include "imageio/DecodeHelpers.h"
#include "imageio/GdiPalette.h"
#include "imageio/RAWRenderSettings.h"
#include "imaging/CAreaScaler.h"
#include "imaging/CDIBPtr.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ID_PlugIn;

// Bits of the page decode flag word.
inline constexpr std::uint32_t DECODE_TOP_DOWN = 0x1;
inline constexpr std::uint32_t DECODE_GREY = 0x2;
inline constexpr std::uint32_t DECODE_RASTERISE_VECTOR = 0x4;
inline constexpr std::uint32_t DECODE_ALTERNATIVE_SCALING = 0x8;
inline constexpr std::uint32_t DECODE_OVERSAMPLE_VECTOR = 0x10;
inline constexpr std::uint32_t DECODE_PLUGIN_OPTION = 0x20;

struct PageDecodeParams {
    std::int32_t page = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t alternateWidth = 0;
    std::int32_t alternateHeight = 0;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    std::int32_t bitsPerPixel = 24;
    std::int32_t paletteMode = 1;
    double gamma = 1.0;
    std::uint32_t flags = DECODE_OVERSAMPLE_VECTOR;
    std::int32_t mode = 1;
    std::int32_t noRefit = 0;
    PlugInProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    std::int32_t keepDecodedBuffer = 0;
    const char16_t* developSettings = nullptr; // borrowed
    std::int32_t developSettingsLength = 0;
    std::int32_t rawResult = 0;
    std::u16string rawText;
    std::array<float, 4> rawMultipliers{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t rawMultipliersPresent = 0;
    RAWRenderSettings renderSettings;
    std::int32_t isRaw = 0;
    std::int32_t pluginOption2 = 0;
    std::int32_t keepRawSize = 0;
};

// Result codes of the page decoder.
inline constexpr int PAGE_DECODE_OK = 0;
inline constexpr int PAGE_DECODE_FAILED = -1;
inline constexpr int PAGE_DECODE_BAD_STEP = -2;
inline constexpr int PAGE_DECODE_PALETTE_MODE = -3;
inline constexpr int PAGE_DECODE_NO_BITMAP = -10;
inline constexpr int PAGE_DECODE_CANCELLED = -11;
inline constexpr int PAGE_DECODE_NO_PALETTE = -100;

class PageDecoder {
public:
    PageDecoder(ID_PlugIn* plugIn, PlugInHandle handle);
    ~PageDecoder();
    PageDecoder(const PageDecoder&) = delete;
    PageDecoder& operator=(const PageDecoder&) = delete;

    int DecodeWhole(const PageDecodeParams& params, std::int32_t requestedWidth, std::int32_t requestedHeight);
    int Start(const PageDecodeParams& params, std::int32_t requestedWidth, std::int32_t requestedHeight);
    /// Up to steps plug-in steps. rectangles (when given) has room for one rectangle per step,
    /// or per row for rows that carry their own position; count receives how many were filled.
    int Step(int steps, int* count = nullptr, RECT* rectangles = nullptr);
    void Reset();

    /// 0 to 10000; overall counts across the pages of an all-pages decode.
    int GetProgress(bool overall) const;
    RECT GetValidRect() const { return m_validRect; }
    HENHMETAFILE TakeMetafile(bool take);
    HPALETTE TakePalette(bool take);
    int IsAutoRotated() const;
    CDIBPtr GetDisplayResult() const { return m_display; }
    CDIBPtr GetHighDepthResult() const { return m_highDepth; }
    bool HasHighDepthResult() const { return m_hasHighDepth != 0; }

    const StepwiseStartRecord& GetStartRecord() const { return m_start; }
    const PageDecodeOutput& GetOutput() const { return m_output; }
    const PageDecodeParams& GetParams() const { return m_params; }

private:
    PageDecodeInput BuildInput(bool whole) const;
    void CopyRawInfo();
    int FinishWholeBuffer(CDIBPtr buffer, std::int32_t requestedWidth, std::int32_t requestedHeight);
    int DecodeForSteps();
    int SetUpPipeline();
    int ServeRow(DecodeStepRecord& step);
    int PutLines(const DecodeStepRecord& step, int* count, RECT* rectangles, int room);
    int PutLine(const BYTE* line, std::int32_t sourceIndex);
    void PushScaled(const BYTE* line);
    /// Stores one line of the target length and of bits per pixel at the next destination line.
    void StoreLine(const BYTE* line, int bits);
    void FinishPalettePass();
    int MapPaletteRow(int* count, RECT* rectangles);
    void UpdateValidRect();
    void FreeOutput();

    ID_PlugIn* m_plugIn;
    PlugInHandle m_handle;
    StepwiseStartRecord m_start{};
    PageDecodeOutput m_output{};
    PageDecodeParams m_params;
    std::u16string m_inputSettings; // the decode input's copy of the develop settings

    CDIBPtr m_display;
    CDIBPtr m_companion;
    CDIBPtr m_whole;
    CDIBPtr m_reduced; // the optimal-palette result, mapped into the display one row per step
    HENHMETAFILE m_metafile = nullptr;
    HPALETTE m_palette = nullptr;
    std::unique_ptr<GammaCurve> m_gamma;
    std::vector<RGBQUAD> m_halftone; // the fixed palette of 8-bit colour reduction
    int m_ownsMetafile = 0;
    int m_ownsPalette = 0;
    int m_pluginSteps = 0;
    std::int32_t m_rowsServed = 0;
    RECT m_validRect{};
    std::vector<BYTE> m_line1;
    std::vector<BYTE> m_line2;
    std::unique_ptr<CAreaScaler> m_resampler;
    std::int32_t m_linesWritten = 0;
    std::int32_t m_linesDelivered = 0;
    int m_pass = 1;
    int m_passes = 1;
    std::atomic<int> m_progress1{0};
    std::atomic<int> m_progress2{0};
    bool m_overallReported = false; // the steps carry the progress across pages
    std::int32_t m_pageIndex = 0;
    std::int32_t m_pageCount = 1;
    int m_simpleScaling = 0;
    int m_scaling = 0;
    int m_hasHighDepth = 0;
    CDIBPtr m_highDepth;

    // The line pipeline, fixed at set-up.
    bool m_rotated = false;
    std::int32_t m_sourceLength = 0; // pixels of a delivered line
    std::int32_t m_sourceLines = 0;  // lines of the delivered raster
    std::int32_t m_targetLength = 0;
    std::int32_t m_targetLines = 0;
    int m_lineBits = 0;   // bits of a line after scaling
    int m_resultBits = 0; // bits of the display buffer
    bool m_greyLines = false;
    int m_reduceTo = 0; // 0 none, 8 or 16
    std::vector<RGBQUAD> m_lineColors;
};
