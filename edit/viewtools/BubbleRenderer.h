#pragma once
// Draws a text overlay's settings into a colour image and an 8-bit mask (255 opaque) of the box's
// size: plain text (with its edge effect and emboss), a speech bubble (an ellipse with a pointed
// tail) or a thought bubble (an ellipse with a trail of shrinking circles). Plain text is kept between calls, so changes of
// position, shadow or layer settings do not draw it again.

#include "edit/viewtools/BubbleTextParams.h"
#include "edit/viewtools/ShapeEdgeEffect.h"
#include "imaging/CDIBPtr.h"

class BubbleRenderer {
public:
    /// The mask (asMask) or the colour image; users ask for the mask first.
    CDIBPtr Render(const BubbleTextParams& params, BOOL asMask, BOOL resetCaches);
    CDIBPtr RenderTextLayer(const BubbleTextParams& params, BOOL asMask, BOOL resetCaches);
    /// How many times the plain text was drawn anew (the caches' misses).
    int GetTextRenders() const { return m_textRenders; }
    /// How many times the emboss blurred the text's mask (kept while the text and blur stay).
    int GetMaskBlurs() const { return m_maskBlurs; }

private:
    /// The plain text's emboss on the colour image: a relief of the blurred mask lit from the
    /// light angle shades it; nothing without a mask rendered before.
    void ApplyEmboss(const BubbleTextParams& params, const CDIBPtr& image);

    CDIBPtr m_imageCache;
    CDIBPtr m_maskCache;
    CDIBPtr m_blurredMask;
    int m_blurRadius = -1;
    BubbleTextParams m_last;
    int m_textRenders = 0;
    int m_maskBlurs = 0;
};


/// The text alone, 24-bit, white for a mask.
CDIBPtr RenderText(const BubbleTextParams& params, BOOL asMask);
CDIBPtr RenderSpeechBubble(const BubbleTextParams& params, BOOL asMask);
CDIBPtr RenderThoughtBubble(const BubbleTextParams& params, BOOL asMask);
