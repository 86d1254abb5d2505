/*
 * Passes a picture and its metadata to an encoder as one record; the single-page call adds Finish
 * and, on failure, Close.
 */
#include "batch/tools/BatchPageEncode.h"
#include "imageio/EncodeRecord.h"

#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBPtr.h"
#include "metadata/CMetadataList.h"
#include "platform/qxm/MD_MetadataList.h"

#include <cstdint>

namespace orquil::batch {

int EncodeBatchPage(ImageEncoder& encoder, int page, const CDIBPtr& pixels, CMetadataList* metadata,
                    const void* params)
{
    // The encoder is not called without pixels; -1 is non-zero, so it reads as an encoder error.
    if (!pixels.IsValid())
        return -1;
    EncodeImageRecord record = EncodeRecordOf(*pixels, metadata);
    return encoder.EncodePage(page, 1, &record, params, nullptr, nullptr);
}

bool EncodeBatchSinglePage(ImageEncoder& encoder, const CDIBPtr& pixels, CMetadataList* metadata,
                           const void* params)
{
    // Finish runs only after the page was written.
    const bool encoded = EncodeBatchPage(encoder, 0, pixels, metadata, params) == 0 &&
                         encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr) == 0;
    if (!encoded)
        encoder.Close();
    return encoded;
}

} // namespace orquil::batch
