#pragma once
// The two runners that stamp something onto the picture: the text overlay (a text block with an
// optional box, drawn through the text layer) and the watermark picture.

#include "batch/runners/CBatchBaseFilter.h"

class CBatchImageOverlay;

class CBatchFilterTextOverlay : public CBatchBaseFilter {
public:
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
};

class CBatchFilterImageOverlay : public CBatchBaseFilter {
public:
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;

private:
    int m_scaleNumerator = 100;
    int m_scaleDenominator = 100;
};

/// The watermark's rectangle for a picture of picture size in the reference size, before it is
/// kept inside the reference: left, top, right, bottom.
RECT PlaceImageOverlay(const CBatchImageOverlay& settings, SIZE picture, SIZE reference);
/// The rectangle moved (never shrunk) to lie inside the reference size.
RECT KeepOverlayInside(RECT rect, SIZE reference);
