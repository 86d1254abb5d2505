#pragma once
// The basket bar's output-media list: one item per writer and kind of disc it writes, such as
// "/dev/sr0: [DVD-R/RW, DVD+R]". Items are keyed by the writer's device, so a writer that goes
// away takes exactly its own items with it.

#include "output/burn/BurnEngine.h"

#include <string>
#include <vector>

struct BurnMediaItem {
    std::u16string text;
    std::string device;
    int driveIndex = 0;
    int kind = 0;
    /// The combo box's item value: drive index × 65,536 + kind.
    std::uint32_t Value() const { return static_cast<std::uint32_t>(driveIndex) * 65536u + static_cast<std::uint32_t>(kind); }
};

/// The media text of a kind for a writer ("CD-R/RW", "DVD-R/RW, DVD+R", ...); empty when the
/// writer writes none of that kind.
std::u16string MediaText(std::uint32_t media, int kind);
std::vector<BurnMediaItem> BuildOutputMediaItems(const std::vector<BurnDrive>& drives);
/// The position of the item for the device and kind; -1 when there is none.
int FindMediaItem(const std::vector<BurnMediaItem>& items, const std::string& device, int kind);
