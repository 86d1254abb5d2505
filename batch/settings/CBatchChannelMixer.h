#pragma once
// Settings of the batch channel mixer: the shares of the three channels and a brightness.

#include "batch/settings/ProfileReader.h"

class CBatchChannelMixer : public CBatchProOperation {
public:
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    int32_t Red = 30;
    int32_t Green = 59;
    int32_t Blue = 11;
    int32_t Brightness = 0;
};

class BatchChannelMixerImpl : public CBatchReader {
public:
    void Load(CBatchChannelMixer* target, const ProfileNode* element);
};
