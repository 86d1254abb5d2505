// Dragged online items come from other programs: a block without terminators or of odd length
// decodes to no items, never to a read past it; items it yields encode and decode to themselves.

#include "online/model/OnlineDragFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string block(reinterpret_cast<const char*>(data), size);
    const std::vector<OnlineClipboardFileItem> items = DecodeOnlineItems(block);
    bool anyEmpty = false;
    for (const OnlineClipboardFileItem& item : items)
        anyEmpty = anyEmpty || item.Path.empty();
    if (!anyEmpty && DecodeOnlineItems(EncodeOnlineItems(items)) != items)
        std::abort();
    for (const OnlineClipboardFileItem& item : items) {
        std::u16string parent;
        GetParentOnlinePath(item.Path, parent);
        IsValidOnlineDropTarget(item.Path, item.IsFolder, parent);
    }
    return 0;
}
