#pragma once
// The page record the encoders take, made from the pixels to write and their metadata.

#include "platform/qxm/ImagePlugInRecords.h"

class CDIB;
class CMetadataList;

/// The page record of the pixels with their metadata (none when null).
EncodeImageRecord EncodeRecordOf(const CDIB& pixels, CMetadataList* metadata);
