#include "online/transfer/OnlineSafeNames.h"

#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"

bool IsSafeOnlineComponent(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c < 0x20)
            return false;
    return true;
}

bool AcceptFoundItem(std::u16string_view name)
{
    return !name.empty() && name.front() != u'.' && name != GetOriginalsFolderName() && name != GetDevelopedFolderName();
}
