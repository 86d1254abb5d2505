#pragma once
// Handing a processed picture to an encoder: one record per page, with the page's metadata when
// the output keeps some. Every batch writer (the tools, the engine, the export) encodes through here.

class CDIBPtr;
class CMetadataList;
class ImageEncoder;

namespace orquil::batch {

/// Encodes the pixels as page `page` of the encoder's file; the encoder's code, 0 when written.
int EncodeBatchPage(ImageEncoder& encoder, int page, const CDIBPtr& pixels, CMetadataList* metadata,
                    const void* params);

/// Encodes the pixels as the file's only page and finishes the file; on false the encoder is
/// closed and nothing was finished.
bool EncodeBatchSinglePage(ImageEncoder& encoder, const CDIBPtr& pixels, CMetadataList* metadata,
                           const void* params);

} // namespace orquil::batch
