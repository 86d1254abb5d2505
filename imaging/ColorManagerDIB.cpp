// CColorManager::TransformDIB, kept with the pixel buffers it converts.
#include "core/CColorManager.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <lcms2.h>

namespace {

constexpr int kFormat24 = 40;
constexpr int kFormatPalette8 = 136;

} // namespace

// Converts 24-bit pixels, or just the palette of an 8-bit picture, whose indices stay as they are.
// When there is nothing to convert or no transform, result refers to the source itself.
void CColorManager::TransformDIB(CDIBPtr& result, const CDIBPtr& source, BOOL inPlace)
{
    if (source.IsNull() || !IsEnabled() || source->IsGreyscale()) {
        result = source;
        return;
    }
    // Runs before m_lock is taken below, so the transform is up to date when it is used.
    if (m_stale.load())
        UpdateTransform();
    // In place, work and source are the same buffer and the source's own pixels change; otherwise
    // a copy receives them.
    CDIBPtr work = source;
    if (!inPlace) {
        auto factory = CDIBFactory::Acquire();
        work = factory ? factory->CopyDIB(source) : CDIBPtr();
    }
    if (work.IsNull()) {
        result = source;
        return;
    }
    const int format = source->GetPixelFormat();
    const auto width = static_cast<DWORD>(source->GetWidth());
    // Held to the end because both engines use the shared transform handles.
    std::lock_guard lock(m_lock);
    if (GetEngine() == kColorEngineSystem) {
        if (!m_icmTransform) {
            result = source;
            return;
        }
        if (format == kFormat24) {
            for (int y = 0; y < source->GetHeight(); ++y)
                TranslateBitmapBits(m_icmTransform, source->GetScanLine(y), BM_RGBTRIPLETS, width, 1, 0,
                                    work->GetScanLine(y), BM_RGBTRIPLETS, 0);
        } else if (format == kFormatPalette8) {
            TranslateBitmapBits(m_icmTransform, source->GetPalette(), BM_xRGBQUADS,
                                static_cast<DWORD>(work->GetNumColors()), 1, 0, work->GetPalette(), BM_xRGBQUADS, 0);
        }
        // Pixel formats not handled above are passed on unconverted.
        result = work;
        return;
    }
    if (!m_lcmsTransform) {
        result = source;
        return;
    }
    // The buffer's layout must match the transform's input format; if not, work is returned
    // unconverted. The count given to cmsDoTransform is in pixels or palette entries, not bytes.
    const cmsUInt32Number input = cmsGetTransformInputFormat(m_lcmsTransform);
    if (source->GetBitCount() == 24 && input == TYPE_BGR_8) {
        for (int y = 0; y < source->GetHeight(); ++y)
            cmsDoTransform(m_lcmsTransform, source->GetScanLine(y), work->GetScanLine(y), width);
    } else if (format == kFormatPalette8 && input == TYPE_BGRA_8) {
        cmsDoTransform(m_lcmsTransform, source->GetPalette(), work->GetPalette(),
                       static_cast<cmsUInt32Number>(work->GetNumColors()));
    }
    result = work;
}
