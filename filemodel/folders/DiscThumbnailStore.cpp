/*
 * Keeps an index's thumbnails in a block store next to the index file and turns its blocks into
 * bitmaps. OpenThumbnailStore has to succeed first, as without a store every lookup comes back
 * empty. An item refers to its two thumbnails by block number, with -1 for none.
 */
#include "filemodel/folders/DiscIndex.h"

#include "core/CMappedBlockStore.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "platform/base/Text.h"

#include <cstring>
#include <vector>

CDiscIndex::CDiscIndex() = default;
CDiscIndex::~CDiscIndex() = default;

int CDiscIndex::OpenThumbnailStore()
{
    // Lets go of the former store before the same path is opened again; after a failure the index
    // has no store.
    m_thumbnails.reset();
    auto store = std::make_unique<CMappedBlockStore>();
    const std::string path = orquil::text::Utf16ToUtf8(SiblingPath(u"DTF"));
    if (store->Open(path.c_str(), 0) != 0) {
        // Callers get a negative code for any failure, so a positive one becomes -1.
        if (const int created = store->Create(path.c_str(), 0); created != 0)
            return created < 0 ? created : -1;
    }
    m_thumbnails = std::move(store);
    return 0;
}

CDIBPtr CDiscIndex::GetThumbnailImage(std::size_t item, int which, SIZE size)
{
    if (item >= m_items.size() || (which != 0 && which != 1))
        return {};
    PictItem& pict = m_items[item];
    const std::int32_t block = which == 0 ? pict.FirstThumbnail() : pict.SecondThumbnail();
    if (block == -1 || !m_thumbnails)
        return {};
    void* payload = nullptr;
    std::uint32_t kind = 0;
    std::uint32_t length = 0;
    CDIBPtr thumbnail;
    if (m_thumbnails->GetBlock(block, &payload, &kind, &length) == 0 && payload != nullptr) {
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        // Packed bitmaps and JPEG files: each checked against the block's length by its decoder.
        if (kind == kThumbnailPackedDib) {
            // A 24-bit bitmap of an index carries no colour table, whatever its colours-used says.
            std::vector<std::uint8_t> packed(bytes, bytes + length);
            // The field is cleared in the copy, so the stored block keeps its bytes.
            constexpr std::size_t kBitCountAt = 14, kColoursUsedAt = 32;
            if (packed.size() >= 40 && packed[kBitCountAt] == 24 && packed[kBitCountAt + 1] == 0)
                std::memset(packed.data() + kColoursUsedAt, 0, 4);
            DecodeThumbnailBlob(packed.data(), packed.size(), thumbnail, kThumbnailBlobPackedDib);
        } else if (kind == kThumbnailJpeg) {
            DecodeThumbnailBlob(bytes, length, thumbnail, 90);
        }
    }
    // A size with a zero or negative side leaves the thumbnail as stored.
    if (!thumbnail.IsNull() && size.cx > 0 && size.cy > 0)
        thumbnail = FitThumbnailInBox(thumbnail, size.cx, size.cy);
    // Forgets a block that gave no picture, so later calls return early instead of decoding it
    // again; m_changed records that the item was altered.
    if (thumbnail.IsNull()) {
        const std::int32_t none = -1;
        std::memcpy(pict.record.data() + (which == 0 ? 12 : 16), &none, sizeof none);
        m_changed = true;
    }
    return thumbnail;
}
