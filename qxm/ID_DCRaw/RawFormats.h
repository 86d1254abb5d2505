#pragma once
// The camera formats of ID_DCRaw.qxm as the host sees them: one format record per RAW family.

#include "platform/qxm/PlugInInterface.h"

#include <cstdint>
#include <string_view>

namespace orquil::qxm {

inline constexpr std::uint32_t kDngFormat = MakeFormatId("DNG");
inline constexpr std::uint32_t kCr2Format = MakeFormatId("CR2");
/// Files of a camera format without a record of its own.
inline constexpr std::uint32_t kRawFormat = MakeFormatId("RAW");

void FillRawDecoderInfo(PlugInInfo& info);
/// The writer side: one record per extension of every camera format but DNG (whose metadata the
/// DNG encoder writes). The writer keeps metadata in the sidecar and encodes no pixels.
void FillRawWriterInfo(PlugInInfo& info);
bool IsRawWriterFormat(std::uint32_t formatId);
/// The format id for a file: its extension when it names one of the formats, else DNG for DNG
/// files and RAW for the rest.
std::uint32_t RawFormatIdFor(std::u16string_view fileName, bool isDng);

} // namespace orquil::qxm
