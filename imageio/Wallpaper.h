#pragma once
// Set as wallpaper: an image (optionally cropped, rotated, fitted or stretched) decoded to screen
// size, written as a BMP file in the program's data folder and handed to the desktop; or the
// wallpaper that was set before the program's first change put back. The desktop values stay in
// the registry's "Control Panel\desktop" key, with the values found before kept as "Prev...".
//
// The desktop is told through its own tools, run with an argument vector: GNOME (gsettings), KDE
// Plasma (a script sent to plasmashell over D-Bus) and Xfce (xfconf-query). Another desktop gets
// a message and nothing is changed.

#include "imaging/CDIBPtr.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

// Option bits.
inline constexpr int WALLPAPER_TILE = 1;
inline constexpr int WALLPAPER_ROTATE_MINUS_90 = 2;
inline constexpr int WALLPAPER_ROTATE_90 = 4;
inline constexpr int WALLPAPER_ROTATE_180 = 8;
inline constexpr int WALLPAPER_FIT = 16;
inline constexpr int WALLPAPER_STRETCH = 32;

// Texts.
inline constexpr UINT kWallpaperFileNameText = 3700;
inline constexpr UINT kWallpaperCaption = 3701;
inline constexpr UINT kWallpaperOpeningText = 3702;
inline constexpr UINT kWallpaperFittingText = 3703;
inline constexpr UINT kWallpaperSavingText = 3704;
inline constexpr UINT kWallpaperSettingText = 3705;
inline constexpr UINT kWallpaperErrorText = 3706;
inline constexpr UINT kWallpaperUnsupportedDesktopText = 3707;

enum class WallpaperDesktop { None, Gnome, KdePlasma, Xfce };

/// The desktop named by XDG_CURRENT_DESKTOP (a colon-separated list; the first known one wins).
WallpaperDesktop DetectWallpaperDesktop(const char* currentDesktop);

/// The commands that set the picture (an empty path: no picture), tiled or centred.
struct WallpaperCommand {
    std::string program;
    std::vector<std::string> arguments;
};
std::vector<WallpaperCommand> WallpaperCommands(WallpaperDesktop desktop, const std::string& path, bool tiled);
/// The text as a JavaScript string literal, every quote, backslash and control character escaped.
std::string JavaScriptStringLiteral(const std::string& text);
/// The text as a GVariant string literal for gsettings.
std::string GVariantStringLiteral(const std::string& text);
/// Runs the commands through the command runner (Xfce's properties are listed first); false when
/// one of them could not be started or failed.
bool ApplyDesktopWallpaper(WallpaperDesktop desktop, const std::string& path, bool tiled);

/// What the screen offers and what the user interface does for the operation.
struct WallpaperServices {
    SIZE screen{0, 0};
    /// The full-screen work area, used when the screen size reads 0.
    SIZE workArea{0, 0};
    int colorDepth = 24;
    WallpaperDesktop desktop = WallpaperDesktop::None;
    /// A progress text (with a suffix such as the file's title).
    std::function<void(UINT textId, const std::u16string& suffix)> progressText;
    PlugInProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    std::function<bool()> cancelled;
    /// A message to the user, with caption 3701.
    std::function<void(const std::u16string& text)> report;
};

/// The folder and file of the program's wallpaper; false when there is no data folder.
bool GetWallpaperPaths(std::u16string& folder, std::u16string& file);

/// The wanted decode size for the screen, the options and the crop (in native page pixels).
SIZE WallpaperDecodeSize(SIZE screen, int optionBits, SIZE page, const RECT* crop);
/// The picture fitted (option 16) or stretched (32) to the screen; unchanged otherwise, and when
/// fitting finds one side already the screen's.
CDIBPtr FitWallpaperToScreen(const CDIBPtr& picture, SIZE screen, int optionBits);

/// The whole operation without windows: 1 on success. A null image path restores the previous
/// wallpaper.
int SetWallpaper(const char16_t* imagePath, const char16_t* developSettings, int optionBits, double gamma,
                 const RECT* cropRect, WallpaperServices& services);
