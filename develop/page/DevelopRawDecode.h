#pragma once
// The camera's own data of a RAW file for the develop page: its sensor mosaic and the decoder's
// description of it, through the decoder plug-in that opens the file.

#include "develop/page/DevelopRawSource.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include <string>

/// True with the mosaic and its description in out; false (out empty) when the file has no
/// decoder, its decoder gives no sensor mosaic (a developed picture, a pattern the develop chain
/// does not take) or the decode fails or is cancelled through progress.
bool DecodeCameraData(const std::u16string& path, DevelopRawSource& out, PlugInProgressCallback progress = nullptr,
                      void* progressContext = nullptr);
