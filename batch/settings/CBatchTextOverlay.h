#pragma once
// Settings of the batch text overlay: the text with its font, margins, rotation, box and
// placement, and the effect sets of the letters and of the box.

#include "batch/settings/CBatchFont.h"
#include "batch/settings/CBatchTextOverlayEffect.h"

class CBatchTextOverlayText : public CBatchProOperation {
public:
    enum Placement : int32_t { AUTOMATIC = 1, PERCENT_FROM_LEFT = 4, PERCENT_FROM_RIGHT = 5, PERCENT_FROM_BOTTOM = 9 };

    CBatchTextOverlayText();
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    CString value;
    CBatchFont Font;
    int32_t marginLeft = 2;
    int32_t marginRight = 2;
    int32_t marginTop = 1;
    int32_t marginBottom = 1;
    double angle = 0.0;
    int32_t leftOffset = PERCENT_FROM_LEFT;
    int32_t rightOffset = PERCENT_FROM_RIGHT;
    int32_t topOffset = AUTOMATIC;
    int32_t bottomOffset = PERCENT_FROM_BOTTOM;
    int32_t leftValue = 1;
    int32_t rightValue = 1;
    int32_t topValue = 1;
    int32_t bottomValue = 1;
    int32_t borderEnabled = 0;
    int32_t borderThickness = 1;
    int32_t borderOpacity = 100;
    int32_t borderRed = 0;
    int32_t borderGreen = 0;
    int32_t borderBlue = 0;
    int32_t fillEnabled = 0;
    int32_t fillOpacity = 75;
    int32_t fillRed = 64;
    int32_t fillGreen = 0;
    int32_t fillBlue = 128;
    /// Room drawn around the box for its effects; not in the profile.
    int32_t effectAllowanceX = 30;
    int32_t effectAllowanceY = 30;
};

class CBatchTextOverlay : public CBatchProOperation {
public:
    enum Tab : int32_t { TAB_TEXT = 1, TAB_BOX_EFFECT = 2, TAB_TEXT_EFFECT = 3 };

    CBatchTextOverlay();
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    int32_t tab = TAB_TEXT;
    CBatchTextOverlayText Text;
    CBatchTextOverlayTextEffect TextEffects;
    CBatchTextOverlayBoxEffect BoxEffects;
};

/// The overlay text as it stands in the profile: characters that would break the attribute as
/// entities, then the "=XX" escapes.
CString EncodeOverlayText(const CString& text);

class BatchTextOverlayTextImpl : public CBatchReader {
public:
    void Load(CBatchTextOverlayText* target, const ProfileNode* element, const CString& prefix);
};

class BatchTextOverlayImpl : public CBatchReader {
public:
    void Load(CBatchTextOverlay* target, const ProfileNode* element);
};
