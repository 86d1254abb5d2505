#pragma once
// Settings of the batch colour operation: a colour-cast correction or a saturation change, and
// which of the two the page shows (and the engine applies).

#include "batch/settings/ProfileReader.h"

class CBatchColor : public CBatchProOperation {
public:
    enum Tab : int32_t { COLOR_CAST = 7, SATURATION = 8 };

    CBatchColor();
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    int32_t CurrentTab = COLOR_CAST;
    int32_t Tint = 5;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
    int32_t Strength = 100;
    int32_t WhitePoint = 0;
    int32_t Temperature = 4920;
    int32_t Saturation = 0;
};

class BatchColorImpl : public CBatchReader {
public:
    void Load(CBatchColor* target, const ProfileNode* element);
};
