#pragma once
// Settings of the batch crop: the largest centred part of each image with a chosen proportion.

#include "batch/settings/ProfileReader.h"

#include "platform/base/WinTypes.h"

class CBatchCrop : public CBatchProOperation {
public:
    static constexpr int32_t kCustom = 13;
    enum Orientation : int32_t { UNDEFINED = 0, AUTOMATIC = 14, LANDSCAPE = 15, PORTRAIT = 16 };

    CBatchCrop();
    CString ToXml(int indent) const override;
    void SetDefaults() override;
    void FillNames();
    /// The crop rectangle of a W x H image; false (image left uncropped) for a proportion without
    /// a row, an undefined orientation or a ratio part that is not positive.
    bool GetCropRect(int32_t width, int32_t height, RECT& rect) const;

    int32_t Proportion = 1;
    int32_t Orientation = AUTOMATIC;
    int32_t Num = 1;
    int32_t Den = 1;
};

class BatchCropImpl : public CBatchReader {
public:
    void Load(CBatchCrop* target, const ProfileNode* element);
};
