#pragma once
// The settings of a text overlay as the text page fills them: the layer's opacity and blend, the
// box in image pixels, the text with its font, the plain-text effects (edge, emboss, shadow) and
// the bubble (speech or thought) with its outline, fill and tail. The groups tell a renderer what
// changed, so it can keep what did not.

#include "platform/base/WinTypes.h"

#include <string>

struct BubbleTextParams {
    int opacity = 100;       // percent, of the layer
    int blendMode = 0;       // of the layer
    void* pageCallback = nullptr;
    void* pageContext = nullptr;
    RECT rect{0, 0, 0, 0};   // the box, image pixels
    std::u16string text;
    int fitText = 0;         // the font size is in tenths of a point already
    int edgeOn = 0;
    int edgeKind = 3;
    int edgeP1 = 0;
    int edgeP2 = 0;
    int edgeAngle = 0;       // degrees
    int edgeFlag = 0;
    int embossOn = 0;
    int embossAngle = 0;     // light, degrees
    int embossP2 = 40;
    int embossP3 = 15;
    int embossBlur = 0;
    int shadowX = 0;         // image pixels
    int shadowY = 0;         // image pixels, positive up
    int shadowOpacity = 0;   // percent
    int shadowBlur = 0;
    int shadowOn = 0;
    int bubbleOn = 0;
    COLORREF outlineColor = 0;
    COLORREF fillColor = 0xFFFFFF;
    int tailLength = 2;      // speech: tail length; thought: trailing circles
    int tailAngle = 0;       // degrees counter-clockwise from +x, y up
    int outlineWidth = 0;    // pixels
    int shape = 0;           // 0 plain text, 2 thought bubble, anything else the speech bubble
    int baseFontSize = 0;
    int fontSize = 20;       // points (tenths with fitText)
    int fontSize2 = 20;
    int alignment = 1;       // 0 left, 1 centre, 2 right
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int charset = 0;
    COLORREF textColor = 0;
    std::u16string faceName;

    bool EqualsShadow(const BubbleTextParams& o) const
    {
        return shadowX == o.shadowX && shadowY == o.shadowY && shadowOpacity == o.shadowOpacity && shadowBlur == o.shadowBlur &&
               shadowOn == o.shadowOn;
    }
    bool EqualsEmboss(const BubbleTextParams& o) const
    {
        return embossOn == o.embossOn && embossAngle == o.embossAngle && embossP2 == o.embossP2 && embossP3 == o.embossP3 &&
               embossBlur == o.embossBlur;
    }
    bool EqualsFont(const BubbleTextParams& o) const
    {
        return baseFontSize == o.baseFontSize && fontSize == o.fontSize && fontSize2 == o.fontSize2 && alignment == o.alignment &&
               bold == o.bold && italic == o.italic && underline == o.underline && charset == o.charset && textColor == o.textColor &&
               faceName == o.faceName;
    }
    bool EqualsEdge(const BubbleTextParams& o) const
    {
        return edgeOn == o.edgeOn && edgeKind == o.edgeKind && edgeP1 == o.edgeP1 && edgeP2 == o.edgeP2 && edgeAngle == o.edgeAngle &&
               edgeFlag == o.edgeFlag;
    }
    bool EqualsBubble(const BubbleTextParams& o) const
    {
        return bubbleOn == o.bubbleOn && outlineColor == o.outlineColor && fillColor == o.fillColor && tailLength == o.tailLength &&
               tailAngle == o.tailAngle && outlineWidth == o.outlineWidth && shape == o.shape;
    }
    bool Equals(const BubbleTextParams& o) const
    {
        return opacity == o.opacity && blendMode == o.blendMode && rect == o.rect && text == o.text && EqualsShadow(o) &&
               EqualsEmboss(o) && EqualsFont(o) && EqualsEdge(o) && EqualsBubble(o);
    }
    void CopyFrom(const BubbleTextParams& o) { *this = o; }
};
