/*
 * Renders a plain picture layer at a requested size and hands the result to the layer. Render asks
 * for the source's own size; SetSize copies or scales the kept image and mask, then passes them on
 * through SetLayerImage. When no image can be made it returns early and the layer keeps what it
 * has.
 */
#include "edit/canvas/LayerContent.h"

#include "edit/canvas/CLayerManager.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FastScaling.h"
#include "imaging/FormatConversion.h"

#include <algorithm>

namespace {

// Nearest neighbour, so that a mask stays two-valued where it was.
CDIBPtr ScaleMask(const CDIBFactoryRef& factory, const CDIBPtr& mask, SIZE size)
{
    if (!mask.IsValid() || mask->GetBitCount() != 8 || size.cx <= 0 || size.cy <= 0)
        return {};
    CDIBPtr out = factory->GetGreyDIB(size.cx, size.cy);
    if (!out.IsValid())
        return {};
    const int sw = mask->GetWidth(), sh = mask->GetHeight();
    for (int y = 0; y < size.cy; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * sh / size.cy);
        const BYTE* from = mask->GetScanLine(sh - 1 - sy);
        BYTE* to = out->GetScanLine(size.cy - 1 - y);
        for (int x = 0; x < size.cx; ++x)
            to[x] = from[static_cast<long long>(x) * sw / size.cx];
    }
    return out;
}

} // namespace

CLayerContent* CLayerHandler::GetLayerContent() const
{
    return m_layer ? m_layer->GetContent() : nullptr;
}

CLayerManager* CLayerHandler::GetLayerManager() const
{
    return m_layer ? m_layer->GetManager() : nullptr;
}

void CLayerContent::SetLayerImage(CDIBPtr image, CDIBPtr mask)
{
    if (m_layer)
        m_layer->SetImage(std::move(image), std::move(mask));
}

void CImageLayerContent::Render()
{
    if (m_source.IsValid())
        SetSize(m_source->GetSize());
}

void CImageLayerContent::SetSize(SIZE size)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !m_source.IsValid() || size.cx <= 0 || size.cy <= 0)
        return;
    if (size.cx == m_source->GetWidth() && size.cy == m_source->GetHeight()) {
        CDIBPtr copy =
            m_source->Is16BitPerChannel() ? Convert48To24(m_source, nullptr, nullptr) : factory->CopyDIB(m_source);
        // Should the conversion hand back the source itself, a real copy is forced, so that
        // drawing on the layer cannot alter the source.
        if (copy.IsValid() && copy == m_source)
            copy = factory->CopyDIB(m_source);
        if (!copy.IsValid())
            return;
        CDIBPtr maskCopy = m_sourceMask.IsValid() ? factory->CopyDIB(m_sourceMask) : CDIBPtr();
        SetLayerImage(copy, maskCopy);
        return;
    }
    CDIBPtr scaled = factory->GetDIB(size.cx, size.cy, 24);
    if (!scaled.IsValid())
        return;
    ScaleDIBInto(m_source, scaled, 1);
    SetLayerImage(scaled, ScaleMask(factory, m_sourceMask, size));
}
