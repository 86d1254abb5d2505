/*
 * Turns the capability bits of each writer into the output choices offered to the user.
 * BuildOutputMediaItems asks MediaText about each kind of disc, and an empty answer means the
 * drive gets no item of that kind. FindMediaItem later finds a choice again by device and kind.
 */
#include "output/burn/BurnMediaItems.h"

#include "platform/base/Text.h"

std::u16string MediaText(std::uint32_t media, int kind)
{
    switch (kind) {
    case kMediaCD:
        if (!(media & kWritesCD))
            return {};
        return media & kWritesCDRW ? u"CD-R/RW" : u"CD-R";
    case kMediaDVD: {
        std::u16string text;
        if (media & kWritesDVDMinus)
            text = media & kWritesDVDMinusRW ? u"DVD-R/RW" : u"DVD-R";
        // The comma goes in only after a minus text: a drive with kWritesDVDMinus and
        // kWritesDVDPlus but neither rewritable bit gives "DVD-R, DVD+R", and one with the plus
        // bit alone gives "DVD+R".
        if (media & kWritesDVDPlus)
            text += (text.empty() ? u"" : u", ") + std::u16string(media & kWritesDVDPlusRW ? u"DVD+R/RW" : u"DVD+R");
        return text;
    }
    case kMediaDVDDualLayer: {
        std::u16string text;
        if (media & kWritesDVDMinusDL)
            text = u"DVD-R DL";
        if (media & kWritesDVDPlusDL)
            text += (text.empty() ? u"" : u", ") + std::u16string(u"DVD+R DL");
        return text;
    }
    case kMediaBD:
        if (!(media & kWritesBDR))
            return {};
        return media & kWritesBDRE ? u"BD-R/RE" : u"BD-R";
    case kMediaBDDualLayer:
        if (!(media & kWritesBDRDL))
            return {};
        return media & kWritesBDREDL ? u"BD-R/RE DL" : u"BD-R DL";
    default:
        return {};
    }
}

std::vector<BurnMediaItem> BuildOutputMediaItems(const std::vector<BurnDrive>& drives)
{
    std::vector<BurnMediaItem> items;
    for (const BurnDrive& drive : drives) {
        for (int kind : {kMediaCD, kMediaDVD, kMediaDVDDualLayer, kMediaBD, kMediaBDDualLayer}) {
            const std::u16string media = MediaText(drive.media, kind);
            if (media.empty())
                continue;
            BurnMediaItem item;
            item.text = orquil::text::Utf8ToUtf16(drive.device) + u": [" + media + u"]";
            item.device = drive.device;
            item.driveIndex = drive.index;
            item.kind = kind;
            // The kinds have different texts, so two equal item texts mean that the same device
            // was listed twice. The first item stays, with its drive index.
            bool seen = false;
            for (const BurnMediaItem& other : items)
                seen = seen || other.text == item.text;
            if (!seen)
                items.push_back(item);
        }
    }
    return items;
}

int FindMediaItem(const std::vector<BurnMediaItem>& items, const std::string& device, int kind)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].device == device && items[i].kind == kind)
            return static_cast<int>(i);
    return -1;
}
