#pragma once
// Camera RAW and DNG files through LibRaw. A file is one page whose native size is the developed
// sensor picture, turned upright. A decode whose wanted size the embedded preview covers gives
// the preview (the quick road for thumbnails and screen display); otherwise the sensor data is
// developed: camera white balance, sRGB, 16 bits per channel.

#include "qxm/ID_DCRaw/RawDecodeInfo.h"
#include "qxm/ImageKit/ImageCodec.h"

#include <memory>
#include <vector>

class LibRaw;

namespace orquil::qxm {

class RawStream;
struct SensorLevels;

class RawDecoder final : public ImageDecoder {
public:
    /// Stream operations (reads, seeks, single bytes) LibRaw may spend on opening a file. Real
    /// files need a small fraction; a damaged one that sets a parser looping is stopped here, in
    /// well under a second, instead of holding its caller for minutes.
    static constexpr std::uint64_t kOpenOperations = std::uint64_t{1} << 25;

    explicit RawDecoder(std::uint64_t openOperations = kOpenOperations);
    ~RawDecoder() override;
    std::int32_t Open(std::span<const std::uint8_t> data) override;
    std::int32_t PageCount() const override { return 1; }
    std::int32_t GetPageInfo(std::int32_t page, PageInfo& info) override;
    std::int32_t DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                            DibBuffer& out) override;
    std::int32_t GetMetadata(std::int32_t page, MetadataBlocks& blocks) override;

    /// The embedded preview alone, turned upright (kCodecUnsupported when the file has none).
    std::int32_t DecodePreview(std::int32_t wantedWidth, std::int32_t wantedHeight, DibBuffer& out);
    /// The developed sensor data; halved when half is set.
    std::int32_t DecodeSensor(bool half, DibBuffer& out);
    /// The camera's own data for development: the sensor mosaic of the visible area, not turned,
    /// 64 bits a pixel with each site's measured value in the channel of its colour (0, 1 green,
    /// 2), the others 0. The value has the site's own black level taken off (per colour, repeat
    /// pattern and DNG deltas) and is scaled so that the white level is 65535; the record's render
    /// head names the pattern for the buffer's rows (bottom-up), white level 65535 and black level
    /// 0. kCodecUnsupported for sensors without a two-by-two pattern of one red, one blue and two
    /// greens (grey, X-Trans, four-colour, Fuji's turned ones); kCodecBadSensorLevels for levels
    /// that contradict each other.
    std::int32_t DecodeMosaic(DibBuffer& out);
    /// Off: a plain DNG's sensor rows are read through LibRaw too, as every other file's (for the
    /// comparison of both roads).
    static void ReadPlainDngRowsInPlace(bool inPlace);

    /// The colour index of memory row y, column x of a mosaic delivered by DecodeMosaic.
    static int MosaicColor(std::uint32_t pattern, int y, int x)
    {
        return static_cast<int>((pattern >> ((((y << 1) & 14) | (x & 1)) << 1)) & 3u);
    }
    /// Whether every two-by-two cell of the pattern holds one red, one blue and two greens (index
    /// 1) on a diagonal, the rows repeating every two.
    static bool IsBayerPattern(std::uint32_t pattern);
    /// Whether LibRaw's filter pattern lacks red, green or blue (a second green counts as green).
    static bool LacksAColour(std::uint32_t filters);
    bool IsDng() const { return m_dng; }
    /// Size of the embedded preview before turning (0 x 0 when there is none).
    std::int32_t PreviewWidth() const { return m_previewWidth; }
    std::int32_t PreviewHeight() const { return m_previewHeight; }

    /// The camera's colour matrices into a record's colour group, flagged when there are any: a
    /// DNG's own with their lights, else LibRaw's table for the camera (D65). Nothing for a grey
    /// or four-colour sensor or an unknown camera. Usable once the file is open.
    void FillColorMatrices(RawDecodeInfo& info) const;
    /// What the last sensor decode describes; null after a preview decode.
    const RawDecodeInfo* LastRawInfo() const { return m_rawInfoValid ? &m_rawInfo : nullptr; }
    /// The host's progress call-back: a zero answer cancels a sensor decode.
    void SetProgress(std::int32_t (*callback)(void*, std::int32_t, std::int32_t), void* context);

    /// LibRaw's orientation code (0, 3, 5, 6) applied to a picture: the output pixel (row, col)
    /// comes from this source index, as the sensor decode turns its output.
    static std::size_t SourceIndex(int flip, std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t row,
                                   std::int32_t col);

    /// Whether the open found the file too damaged for LibRaw and kept only the metadata that
    /// could still be read: the page is 0 x 0 and every decode answers kCodecCorrupt.
    bool IsMetadataOnly() const { return m_metadataOnly; }

private:
    std::int32_t OpenWithLibRaw(std::span<const std::uint8_t> data);
    /// The metadata of a RAW container read without LibRaw, for a file LibRaw refused.
    std::int32_t OpenForMetadataOnly(std::int32_t refusal);
    std::int32_t LoadPreview();
    void FillRawInfo(std::int32_t width, std::int32_t height);
    /// The record of a mosaic hand-over: as FillRawInfo, with the pattern, its size and white level.
    void FillMosaicInfo(std::uint32_t pattern);
    /// The sensor's levels of the unpacked data, checked (kCodecBadSensorLevels when unusable).
    std::int32_t ReadLevels(SensorLevels& levels) const;

    /// A LibRaw call with the stream's budget: the open budget plus, for calls that read the
    /// picture data, four operations per byte of the file.
    template <class Call> int WithBudget(bool readsPictureData, Call&& call);

    std::uint64_t m_openOperations;
    std::unique_ptr<RawStream> m_stream; // outlives m_raw, which reads it
    std::unique_ptr<LibRaw> m_raw;
    std::span<const std::uint8_t> m_data;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    int m_flip = 0;
    bool m_monochrome = false;
    bool m_dng = false;
    unsigned m_black = 0;
    bool m_previewLoaded = false;
    std::int32_t m_previewResult = kCodecOk;
    std::vector<std::uint8_t> m_preview; // JPEG bytes, or 8-bit RGB/grey rows
    bool m_previewIsJpeg = false;
    int m_previewColors = 3;
    std::int32_t m_previewWidth = 0;
    std::int32_t m_previewHeight = 0;
    RawDecodeInfo m_rawInfo{};
    bool m_rawInfoValid = false;
    bool m_metadataOnly = false;
    MetadataBlocks m_metadataOnlyBlocks;
    std::int32_t (*m_progress)(void*, std::int32_t, std::int32_t) = nullptr;
    void* m_progressContext = nullptr;
};

} // namespace orquil::qxm
