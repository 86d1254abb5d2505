#pragma once
// Settings of the batch vignette: a clear area and an effect around it.

#include "batch/settings/ProfileReader.h"

class CBatchVignette : public CBatchProOperation {
public:
    CBatchVignette();
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    int32_t Horizontal = 500;
    int32_t Vertical = 500;
    int32_t Clear = 216;
    int32_t Transition = 200;
    int32_t Round = 1;
    int32_t Operation = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t ShowOutline = 0;
    int32_t Setting = 200;
};

class BatchVignetteImpl : public CBatchReader {
public:
    void Load(CBatchVignette* target, const ProfileNode* element);
};
