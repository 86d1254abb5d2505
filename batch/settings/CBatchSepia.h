#pragma once
// Settings of the batch sepia toning: nothing to set but whether it runs.

#include "batch/settings/ProfileReader.h"

class CBatchSepia : public CBatchProOperation {
public:
    CString ToXml(int indent) const override;
};

class BatchSepiaImpl : public CBatchReader {
public:
    void Load(CBatchSepia* target, const ProfileNode* element);
};
