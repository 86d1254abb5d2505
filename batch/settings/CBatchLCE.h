#pragma once
// Settings of the batch local contrast enhancement: a brightening and a darkening part.

#include "batch/settings/ProfileReader.h"

class CBatchLCE : public CBatchProOperation {
public:
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    int32_t BrighteningEnable = 1;
    int32_t BrighteningLevel = 100;
    int32_t BrighteningCompression = 0;
    int32_t DarkeningEnable = 1;
    int32_t DarkeningLevel = 100;
    int32_t DarkeningCompression = 0;
    int32_t ColorBoost = 67;
    int32_t UseExposureWarning = 0;
    int32_t UseAutoSettings = 0;
};

class BatchLCEImpl : public CBatchReader {
public:
    void Load(CBatchLCE* target, const ProfileNode* element);
};
