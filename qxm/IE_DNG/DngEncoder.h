#pragma once
// DNG files through libtiff. A 16-bit grey page with a colour-filter pattern is written as the
// sensor mosaic it is (CFA); any other page as linear RGB (or linear grey), its sRGB values
// turned linear. The camera colour space is linear sRGB, so the file needs no camera profile.

#include "qxm/ImageKit/ImageCodec.h"
#include "platform/qxm/PlugInInterface.h"

#include <cstdint>

namespace orquil::qxm {

inline constexpr std::uint32_t kDngFormatId = MakeFormatId("DNG");

/// Colour-filter layouts of the top-left 2 x 2 cells (0: no mosaic).
enum class CfaLayout : std::int32_t { None = 0, Rggb = 1, Bggr = 2, Grbg = 3, Gbrg = 4 };

/// The encoder parameter block (IEP_GetDefaultEncodeParams), kept opaque by the host.
struct DngEncodeParams {
    std::uint32_t size;      ///< sizeof(DngEncodeParams): 16
    std::int32_t cfaLayout;  ///< CfaLayout of a 16-bit grey page; 0 writes it as linear grey
    std::int32_t whiteLevel; ///< sensor value of full light; 0 means 65535
    std::int32_t blackLevel; ///< sensor value of no light
};
static_assert(sizeof(DngEncodeParams) == 16);

DngEncodeParams DefaultDngParams();

class DngEncoder final : public ImageEncoder {
public:
    explicit DngEncoder(const DngEncodeParams& params = DefaultDngParams()) : m_params(params) {}
    std::int32_t Start(const std::filesystem::path& path) override;
    std::int32_t AddPage(const EncodePage& page, const EncodeOptions& options) override;
    std::int32_t Finish() override;

private:
    DngEncodeParams m_params;
    SafeFileWriter m_writer;
    bool m_written = false;
};

} // namespace orquil::qxm
