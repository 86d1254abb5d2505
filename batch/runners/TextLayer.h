#pragma once
// The text layer of the batch text overlay: a flat description of box and text, the rules that
// place the box, the drawing of box and text with effects, bevels and drop shadows, and a
// renderer that keeps the drawn text while the description allows. The settings page and the
// preview tool use the same pieces with their own renderer.

#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

class CBatchTextOverlay;
class CBatchTextOverlayText;
class COptions;

/// An artistic effect: kind 0 .. 10 (dauber, tiles, blur, spread, furry edges, ripple, shift,
/// swirl, stripes, pixelate, weave), -1 for none; p1 .. p4 by kind.
struct TextLayerEffect {
    std::int32_t enabled = 0;
    std::int32_t kind = 3;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    std::int32_t p3 = 315;
    std::int32_t p4 = 0;
    bool Equals(const TextLayerEffect& other) const;
};

struct TextLayerShadow {
    std::int32_t enabled = 0;
    std::int32_t dx = 1;
    std::int32_t dy = 1;
    std::int32_t opacity = 255; ///< percent once filled from settings
    std::int32_t blur = 5;
    bool Equals(const TextLayerShadow& other) const;
};

struct TextLayerBevel {
    std::int32_t enabled = 0;
    std::int32_t angle = 0;
    std::int32_t elevation = 40;
    std::int32_t strength = 15;
    std::int32_t width = 0;
    bool Equals(const TextLayerBevel& other) const;
};

struct TextLayerDesc {
    RECT box{0, 0, 0, 0}; ///< in image pixels
    std::int32_t fillEnabled = 0;
    std::int32_t borderEnabled = 0;
    std::int32_t fillOpacity = 128;
    std::int32_t borderOpacity = 128;
    std::int32_t boxBlendMode = 0;
    COLORREF fillColor = 0x00FFFFFF;
    COLORREF borderColor = 0;
    std::int32_t borderThickness = 1;
    TextLayerShadow boxShadow;
    TextLayerBevel boxBevel;
    TextLayerEffect boxEffect;

    std::u16string faceName;
    std::int32_t fontHeight = 20;
    std::int32_t fontWidth = 0;
    COLORREF textColor = 0x00FFFFFF;
    std::int32_t alignment = 1; ///< row x 4 + column; -1 none
    double angle = 0.0;         ///< only its sign counts
    std::int32_t bold = 0;
    std::int32_t italic = 0;
    std::int32_t underline = 0;
    std::int32_t characterSet = 1;
    std::u16string text;
    std::int32_t textOpacity = 255;
    std::int32_t textBlendMode = 0;
    std::int32_t marginLeft = 0;
    std::int32_t marginTop = 0;
    std::int32_t marginRight = 0;
    std::int32_t marginBottom = 0;
    TextLayerShadow textShadow;
    TextLayerBevel textBevel;
    TextLayerEffect textEffect;

    std::int32_t overhangX = 30;
    std::int32_t overhangY = 30;

    bool BoxEquals(const TextLayerDesc& other) const;
    bool TextCoreEquals(const TextLayerDesc& other) const;
    bool TextEquals(const TextLayerDesc& other) const;
    bool Equals(const TextLayerDesc& other) const { return BoxEquals(other) && TextEquals(other); }
};

void InitTextLayerDesc(TextLayerDesc& desc);

/// The settings as a description for one image of the input size, placed in the reference
/// size. With an entry the text is expanded as a metadata template.
/// The text with its metadata tokens ("<group:field>") filled in for the entry through its data
/// manager's metadata handler, dates and times in the browser's output formats when options are
/// given; the text as it stands without an entry or a handler.
std::u16string ExpandEntryMetadata(const std::u16string& text, const DirEntryRefCountPtr& entry, COptions* options);

void FillTextLayerDesc(const CBatchTextOverlay& settings, TextLayerDesc& desc, SIZE reference, SIZE input,
                       const DirEntryRefCountPtr& entry, COptions* options);
/// The box in reference pixels; automatic edges are fitted to the text.
RECT ComputeTextBoxRect(const CBatchTextOverlayText& settings, const TextLayerDesc& desc, SIZE reference);
/// The size the text needs in a box of that size, with its margins.
SIZE MeasureTextBox(SIZE box, const TextLayerDesc& desc);
/// The text drawn over the box's size: a grey mask (white letters) or the colour image.
CDIBPtr RenderTextImage(bool mask, const TextLayerDesc& desc);
/// The box's colour image and grey mask, the overhang included on every side.
bool RenderTextBox(const TextLayerDesc& desc, CDIBPtr& colour, CDIBPtr& mask);
/// The image with one artistic effect; empty for an unknown kind or a failed filter.
CDIBPtr ApplyOverlayEffect(const CDIBPtr& image, const TextLayerEffect& effect, COLORREF colour);
/// Embosses the colour image in place by the blurred mask (kept in cache between calls).
bool ApplyOverlayBevel(const CDIBPtr& image, const CDIBPtr& mask, const TextLayerBevel& bevel, CDIBPtr& cache);
/// A black image of the mask's size and the mask blurred by the shadow's radius.
bool MakeOverlayShadow(const CDIBPtr& mask, const TextLayerShadow& shadow, CDIBPtr& black, CDIBPtr& blurred);

class TextLayerRenderer {
public:
    /// The text colour image, or with mask the grey mask; from the cache when the description
    /// allows. force drops every cache first.
    CDIBPtr RenderText(const TextLayerDesc& desc, bool mask, bool force);
    /// Box, shadows and text over a copy of the input: 1 done, 0 failed.
    int Composite(const CDIBPtr& input, CDIBPtr& output, const TextLayerDesc& desc);
    /// How often text was drawn afresh (tests read it).
    int GetRenderCount() const { return m_renders; }
    int GetBevelBlurCount() const { return m_bevelBlurs; }

private:
    void DropBevel();

    CDIBPtr m_colour;
    CDIBPtr m_mask;
    CDIBPtr m_bevel;
    int m_cacheId = -1;
    bool m_haveDesc = false;
    TextLayerDesc m_desc;
    int m_renders = 0;
    int m_bevelBlurs = 0;
};
