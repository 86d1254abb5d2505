#pragma once
// Settings of the batch sharpening.

#include "batch/settings/ProfileReader.h"

class CBatchSharpness : public CBatchProOperation {
public:
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    int32_t Amount = 90;
    int32_t Threshold = 1;
    int32_t Radius = 2;
};

class BatchSharpnessImpl : public CBatchReader {
public:
    void Load(CBatchSharpness* target, const ProfileNode* element);
};
