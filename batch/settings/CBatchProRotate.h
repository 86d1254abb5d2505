#pragma once
// Settings of the batch rotation: a fixed turn or a free angle, automatic cropping and the colour
// of the uncovered corners.

#include "batch/settings/ProfileReader.h"

class CBatchProRotate : public CBatchProOperation {
public:
    enum Option : int32_t { NO_ROTATION = 1, ROTATE_180 = 2, LEFT_90 = 3, RIGHT_90 = 4, CUSTOM_ANGLE = 5 };

    CBatchProRotate();
    CString ToXml(int indent) const override;
    void SetDefaults() override;
    void FillNames();

    int32_t Option = NO_ROTATION;
    double Angle = 0.0;
    int32_t AutomaticCropping = 1;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
};

class BatchProRotateImpl : public CBatchReader {
public:
    void Load(CBatchProRotate* target, const ProfileNode* element);
};
