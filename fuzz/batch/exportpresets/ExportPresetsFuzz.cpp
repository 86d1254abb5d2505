// Feeds arbitrary bytes to the export preset reader, to the reader of the preset list and to the
// reader of the recently used watermarks as the registry would hand them over. A damaged value
// gives defaults; what was read writes again and reads back the same.

#include "batch/export/ExportFormatEntry.h"
#include "batch/export/ExportPresets.h"
#include "batch/wizard/BatchOverlayPages.h"
#include "platform/base/Text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = orquil::text::Utf8ToUtf16(bytes);
    ExportFormatEntry entry;
    ReadPresetText(text, entry);
    const std::u16string written = WritePresetText(entry);
    ExportFormatEntry again;
    if (!ReadPresetText(written, again))
        std::abort();
    if (static_cast<bool>(entry.OutputFormat.EncodeParams) != static_cast<bool>(again.OutputFormat.EncodeParams) ||
        (entry.OutputFormat.EncodeParams && *entry.OutputFormat.EncodeParams != *again.OutputFormat.EncodeParams))
        std::abort();
    if (entry.OutputFolder.OutputFolder != again.OutputFolder.OutputFolder || entry.Rename.Template != again.Rename.Template)
        std::abort();
    (void)ComputeFitSize(SIZE{entry.Resize.ResizeImage, entry.Resize.Mode},
                         ConvertSizeToPixels(entry.Resize.Width, entry.Resize.Height, entry.Resize.ResizeUnits,
                                             entry.Resize.Resolution, entry.Resize.ResolutionUnit),
                         entry.Resize.Mode, entry.Resize.PreserveAspectRatio != 0);
    const auto list = exportpresets::ParseLastUsedText(text);
    (void)list;
    const auto watermarks = batchwizard::DecodeRecentWatermarks(data, size);
    const auto encoded = batchwizard::EncodeRecentWatermarks(watermarks);
    if (batchwizard::DecodeRecentWatermarks(encoded.data(), encoded.size()) != watermarks)
        std::abort();
    return 0;
}
