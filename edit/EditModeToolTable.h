#pragma once
// The edit tool table: one row per tool command of the edit-mode page, naming the tool key that
// selects the tool's sheet and the page of it the command opens.

#include <array>
#include <cstdint>
#include <string_view>

struct EditModeToolEntry {
    std::int32_t commandId; ///< 0 ends the table
    std::int32_t iconId;    ///< -1: no icon
    std::u16string_view toolKey;
    std::int32_t pageId; ///< -1: the whole sheet with all its pages
    std::int32_t fromBrowser;
    /// 1: the tool's result can be confined to a painted or gradient mask (the selective-edit
    /// buttons of the filter dialog).
    std::int32_t takesMask = 0;
};

inline constexpr std::size_t kEditModeToolCount = 35;
/// The tool rows and the terminator.
extern const std::array<EditModeToolEntry, kEditModeToolCount + 1> EditModeToolTable;

/// Whether the tool that the key and page (-1: the whole sheet) open is marked as taking a mask.
bool EditToolTakesMask(std::u16string_view key, int page);

/// Whether some operation of the key's tool accepts the pixel format (never for an unknown key).
int IsEditToolAvailable(std::u16string_view key, int pixelFormat);
