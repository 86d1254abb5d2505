#pragma once
// Settings of the batch noise removal: one of five filters and its strengths.

#include "batch/settings/ProfileReader.h"

class CBatchNoiseRemoval : public CBatchProOperation {
public:
    enum Method : int32_t { X = 0, PLUS = 1, HYBRID = 2, SQUARE = 3, DESPECKLE = 4 };

    CString ToXml(int indent) const override;
    void SetDefaults() override;
    /// The profile text of a method; "" outside 0 to 4.
    static CString MethodText(int32_t method);

    int32_t Option = HYBRID;
    int32_t Amount = 25;
    int32_t Radius = 15;
    int32_t ColorNoiseReduction = 50;
};

class BatchNoiseRemovalImpl : public CBatchReader {
public:
    void Load(CBatchNoiseRemoval* target, const ProfileNode* element);
};
