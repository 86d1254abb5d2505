#pragma once
// The item selection request that plug-ins and the program's own wizards fill, its filter, and what
// crosses back: the chosen paths as 8-bit texts in one block of global memory.

#include "platform/base/WinTypes.h"
#include "platform/qxm/GlobalMemory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orquil::fileops {

/// The filter of a request (16 bytes).
struct CXItemFilter {
    std::uint32_t size = 16;
    std::uint32_t flags = 0;
    /// Not zero: flag 0x100 applies.
    std::uint64_t extensionSwitch = 0;
};
static_assert(sizeof(CXItemFilter) == 16);

inline constexpr std::uint32_t kFilterNoRoots = 0x02;
inline constexpr std::uint32_t kFilterNoFolders = 0x04;
inline constexpr std::uint32_t kFilterNoFiles = 0x08;
inline constexpr std::uint32_t kFilterImagesOnly = 0x10;
inline constexpr std::uint32_t kFilterEncodableOnly = 0x20;
inline constexpr std::uint32_t kFilterNoReadOnly = 0x40;
inline constexpr std::uint32_t kFilterBmpJpgOnly = 0x100;

/// The request (320 bytes); the program's own callers zero it first.
struct CXSelectRequest {
    std::int32_t size = 320;
    std::int32_t reserved0 = 0;
    HWND parent = nullptr;
    const CXItemFilter* filter = nullptr;
    /// 8-bit paths, each ended by a zero, the list by an empty text or the block's end.
    HGLOBAL preselection = nullptr;
    const char* caption = nullptr;
    std::int32_t firstSwitch = 0;
    std::int32_t secondSwitch = 0;
    std::uint8_t reserved[264] = {};
    /// Out: the chosen paths; the caller frees it.
    HGLOBAL result = nullptr;
};
static_assert(sizeof(CXSelectRequest) == 320);
static_assert(offsetof(CXSelectRequest, parent) == 8 && offsetof(CXSelectRequest, filter) == 16);
static_assert(offsetof(CXSelectRequest, preselection) == 24 && offsetof(CXSelectRequest, caption) == 32);
static_assert(offsetof(CXSelectRequest, firstSwitch) == 40 && offsetof(CXSelectRequest, secondSwitch) == 44);
static_assert(offsetof(CXSelectRequest, result) == 312);

/// What the lists know of an item.
struct SelectItem {
    std::u16string path;
    bool root = false;
    bool folder = false;
    bool file = false;
    bool image = false;
    bool readOnly = false;
    bool archive = false;
    bool media = false;
    /// An encoder plug-in writes its extension.
    bool encodable = false;
};

/// The browse list's filter: whether the request keeps the item (flags tested in the order 0x02,
/// 0x04, 0x08, 0x10, 0x40, 0x20, 0x100). Without a request, a size of 0 or a filter: kept.
bool BrowseListKeeps(const CXSelectRequest* request, const SelectItem& item);
/// The chosen list's filter: an image that is neither an archive nor a sound or video file.
bool ChosenListKeeps(const SelectItem& item);

/// The 8-bit form of a path for the plug-in boundary: none when it holds one of *?"<>| or does
/// not come back the same (a name that is not UTF-8).
std::optional<std::string> ToBoundaryPath(const std::u16string& path);
/// The paths of a preselection block, up to its empty text or its end (a last text without its
/// zero ends at the block's end).
std::vector<std::u16string> ReadPreselection(HGLOBAL block);
/// The result block of 8-bit paths: each ended by a zero, one more zero at the end, sized from the
/// bytes; null when memory runs out.
HGLOBAL MakeResultList(const std::vector<std::string>& paths);
/// The paths of a result block (for callers inside the program and tests).
std::vector<std::string> ReadResultList(HGLOBAL block);

/// The thumbnail box of the lists: 80 pixels on the long side, shaped by the thumbnail aspect.
struct BoxSize {
    int width;
    int height;
};
BoxSize SelectThumbnailBox(double aspect, int width = 80);

} // namespace orquil::fileops
