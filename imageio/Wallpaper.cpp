/*
 * Turns a picture file into the desktop background, or puts the previous background back.
 * SetWallpaper drives the work: MakeWallpaperPicture gets a size from WallpaperDecodeSize, then
 * decodes, rotates, crops and scales in that order, and the result is encoded to a temporary file
 * that replaces the kept bitmap. ApplyDesktopWallpaper then runs desktop tools with the arguments
 * from WallpaperCommands, and the registry values are written after it succeeds. Restoring skips
 * the picture work and takes its values from the Prev entries. A failure in decoding, encoding,
 * replacing or applying returns 0 before the registry is written.
 */
#include "imageio/Wallpaper.h"

#include "core/RegistrySettings.h"
#include "core/ReplaceFileSafely.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/ImageScaling.h"
#include "platform/qxm/PlugInInterface.h"

#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/kernel/CommandRunner.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <QUrl>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace {

constexpr char16_t kDesktopKey[] = u"Control Panel\\desktop";
constexpr std::uint32_t kBmpFormatCode = MakeFormatId("BMP");
constexpr int kResampleFilter = 5;
constexpr char kXfceChannel[] = "xfce4-desktop";
constexpr char kXfceDefaultImageProperty[] = "/backdrop/screen0/monitor0/workspace0/last-image";

std::u16string Text(UINT id)
{
    return orquil::lang::LoadString(id);
}

std::string FileUri(const std::string& path)
{
    if (path.empty())
        return {};
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

std::filesystem::path DataHome()
{
    // A relocated program keeps everything under its own home.
    if (const char* home = std::getenv("ORQUIL_HOME"); home && *home)
        return orquil::store::DataFolder();
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and HOME must pass
    // the same test. When neither serves, the empty result makes GetWallpaperPaths return false.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return data;
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home) / ".local" / "share";
    return {};
}

struct DesktopValues {
    std::u16string wallpaper;
    std::u16string tile;
    std::u16string style;
};

// ReadString hands over an array that has to be freed here with delete[]. A null result reads as
// empty text, which is how SetWallpaper notices that a Prev value is missing.
std::u16string ReadText(CRegistrySettings& settings, const char16_t* name)
{
    DWORD size = 0;
    char16_t* text = settings.ReadString(name, &size);
    std::u16string value = text ? std::u16string(text) : std::u16string();
    delete[] text;
    return value;
}

DesktopValues ReadValues(CRegistrySettings& settings, const char16_t* wallpaper, const char16_t* tile,
                         const char16_t* style)
{
    return {ReadText(settings, wallpaper), ReadText(settings, tile), ReadText(settings, style)};
}

// The callbacks are optional, and calling an empty std::function throws, so this helper and the
// next two test before they call. An unset cancelled counts as not cancelled.
bool Cancelled(const WallpaperServices& services)
{
    return services.cancelled && services.cancelled();
}

void Report(const WallpaperServices& services, const std::u16string& text)
{
    if (services.report)
        services.report(text);
}

void Progress(const WallpaperServices& services, UINT id, const std::u16string& suffix = {})
{
    if (services.progressText)
        services.progressText(id, suffix);
}

// Decodes, turns, crops and fits the picture; an empty buffer after a failure already reported.
CDIBPtr MakeWallpaperPicture(const char16_t* imagePath, const char16_t* developSettings, int optionBits, double gamma,
                             const RECT* crop, WallpaperServices& services)
{
    Image image(imagePath, 0);
    std::u16string title = imagePath;
    if (const auto slash = title.find_last_of(u'/'); slash != std::u16string::npos)
        title.erase(0, slash + 1);
    Progress(services, kWallpaperOpeningText, title);

    if (developSettings)
        image.SetDevelopSettings(developSettings, -1);
    const SIZE page{image.GetNativeWidth(), image.GetNativeHeight()};
    const SIZE wanted = WallpaperDecodeSize(services.screen, optionBits, page, crop);
    ImageDecodeRequest request;
    request.width = wanted.cx;
    request.height = wanted.cy;
    // Depths from 1 to 23 pass through; 0, negative values and everything from 24 up become 24, so
    // a 32-bit screen decodes to 24 bits.
    request.bitsPerPixel = services.colorDepth > 0 && services.colorDepth < 24 ? services.colorDepth : 24;
    request.paletteMode = request.bitsPerPixel == 8 ? 3 : 1;
    request.gamma = gamma;
    request.rasteriseVectorPages = 1;
    request.oversampleVectorPages = 1;
    request.mode = 1;
    request.noRefit = 1;
    request.progress = services.progress;
    request.progressContext = services.progressContext;
    if (!image.Decode(request)) {
        // A cancelled decode ends without a message. Otherwise the image's own error text is
        // shown, or the general one when that is empty.
        if (!Cancelled(services)) {
            std::u16string text;
            image.GetErrorText(nullptr, text, 80);
            Report(services, text.empty() ? Text(kWallpaperErrorText) : text);
        }
        return CDIBPtr();
    }

    // At most one turn is made: with several rotation bits set, 180 wins over -90, and -90 over
    // 90.
    if (optionBits & WALLPAPER_ROTATE_180)
        image.RotatePageDIB(180);
    else if (optionBits & WALLPAPER_ROTATE_MINUS_90)
        image.RotatePageDIB(-90);
    else if (optionBits & WALLPAPER_ROTATE_90)
        image.RotatePageDIB(90);
    // Read after the turn, so the crop below scales with the sizes the image reports for the
    // turned page, and taken before the pages are released.
    CDIBPtr picture = image.GetPageDIB();
    const int decodedWidth = image.GetWidth();
    const int decodedHeight = image.GetHeight();
    const int nativeWidth = image.GetNativeWidth();
    const int nativeHeight = image.GetNativeHeight();
    image.ReleasePages(false);
    if (!picture.IsValid()) {
        Report(services, Text(kWallpaperErrorText));
        return CDIBPtr();
    }

    if (crop && nativeWidth > 0 && nativeHeight > 0) {
        CCropParams params;
        // The crop comes in native pixels, while the decoded page may have another size, so each
        // edge is scaled by decoded over native. With a native width of 4000 decoded to 1000, a
        // left edge of 800 becomes 200.
        params.rect.left = static_cast<LONG>(std::lround(double(crop->left) * decodedWidth / nativeWidth));
        params.rect.right = static_cast<LONG>(std::lround(double(crop->right) * decodedWidth / nativeWidth));
        params.rect.top = static_cast<LONG>(std::lround(double(crop->top) * decodedHeight / nativeHeight));
        params.rect.bottom = static_cast<LONG>(std::lround(double(crop->bottom) * decodedHeight / nativeHeight));
        CCrop cutter;
        CDIBPtr none;
        CDIBPtr cut = cutter.Apply(none, picture, params);
        // A rectangle that does not fit the picture leaves it whole.
        if (cut.IsValid())
            picture = cut;
    }

    if (optionBits & (WALLPAPER_FIT | WALLPAPER_STRETCH)) {
        Progress(services, kWallpaperFittingText);
        SIZE screen = services.screen;
        // If the work area is empty too, FitWallpaperToScreen hands the picture back unscaled.
        if (screen.cx <= 0 || screen.cy <= 0)
            screen = services.workArea;
        picture = FitWallpaperToScreen(picture, screen, optionBits);
    }
    return picture;
}

} // namespace

WallpaperDesktop DetectWallpaperDesktop(const char* currentDesktop)
{
    if (!currentDesktop)
        return WallpaperDesktop::None;
    // Names are compared whole and without case. For "ubuntu:GNOME" the first name matches nothing
    // and the second gives Gnome.
    std::stringstream names(currentDesktop);
    std::string name;
    while (std::getline(names, name, ':')) {
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "GNOME" || name == "GNOME-CLASSIC" || name == "GNOME-FLASHBACK")
            return WallpaperDesktop::Gnome;
        if (name == "KDE")
            return WallpaperDesktop::KdePlasma;
        if (name == "XFCE")
            return WallpaperDesktop::Xfce;
    }
    return WallpaperDesktop::None;
}

// Puts the picture's URI inside the Plasma script, where a bare quote would end the string early.
// The input is treated as UTF-8 bytes, and those from 0x80 up are copied as they are, apart from
// the two line separators.
std::string JavaScriptStringLiteral(const std::string& text)
{
    std::string literal = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative: the 0xE2 test would miss
        // them and the control character test would catch them.
        const auto c = static_cast<unsigned char>(text[i]);
        // U+2028 and U+2029 end a line in JavaScript (E2 80 A8/A9 in UTF-8).
        const bool separator = c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                               (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8;
        if (separator) {
            literal += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips two of the separator's three bytes; the loop's own step skips the third.
            i += 2;
        } else if (c == '"' || c == '\'' || c == '\\') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // A backslash, the letter u, four hex digits and the terminating zero take 7 of the 8
            // bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            literal += escape;
        } else {
            literal += static_cast<char>(c);
        }
    }
    literal += '"';
    return literal;
}

// gsettings parses its value argument as GVariant text, so the quotes belong to the argument
// itself: it's is passed as 'it\'s'. Bytes other than quotes and backslashes are copied unchanged.
std::string GVariantStringLiteral(const std::string& text)
{
    std::string literal = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            literal += '\\';
        literal += c;
    }
    literal += '\'';
    return literal;
}

std::vector<WallpaperCommand> WallpaperCommands(WallpaperDesktop desktop, const std::string& path, bool tiled)
{
    // GNOME and Plasma are given this URI, while Xfce takes the plain path.
    const std::string uri = FileUri(path);
    switch (desktop) {
    case WallpaperDesktop::Gnome: {
        const std::string schema = "org.gnome.desktop.background";
        // An empty path selects "none" whatever tiled says, so the background shows no picture.
        // The light and dark keys below get the same URI, because GNOME reads a separate key in
        // its dark style.
        const std::string options = path.empty() ? "none" : (tiled ? "wallpaper" : "centered");
        return {
            {"gsettings", {"set", schema, "picture-uri", GVariantStringLiteral(uri)}},
            {"gsettings", {"set", schema, "picture-uri-dark", GVariantStringLiteral(uri)}},
            {"gsettings", {"set", schema, "picture-options", GVariantStringLiteral(options)}},
        };
    }
    // The script loops over the desktops Plasma reports, so that they all get the same picture and
    // fill mode.
    case WallpaperDesktop::KdePlasma: {
        // Fill modes of the image wallpaper: 3 tiled, 6 centred.
        const std::string script = "var all = desktops();\n"
                                   "for (var i = 0; i < all.length; i++) {\n"
                                   "    var d = all[i];\n"
                                   "    d.wallpaperPlugin = \"org.kde.image\";\n"
                                   "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                                   "    d.writeConfig(\"Image\", " +
                                   JavaScriptStringLiteral(uri) + ");\n    d.writeConfig(\"FillMode\", " +
                                   (tiled ? "3" : "6") + ");\n}\n";
        // The "string:" prefix tells dbus-send the type of the argument; the whole script travels
        // as one argument, with no shell to quote for.
        return {{"dbus-send",
                 {"--session", "--type=method_call", "--dest=org.kde.plasmashell", "/PlasmaShell",
                  "org.kde.PlasmaShell.evaluateScript", "string:" + script}}};
    }
    // With -n and a type, xfconf-query creates a property that does not exist yet.
    case WallpaperDesktop::Xfce: {
        // The properties are found when applying; this is the one made when there is none.
        return {
            {"xfconf-query", {"-c", kXfceChannel, "-p", kXfceDefaultImageProperty, "-n", "-t", "string", "-s", path}}};
    }
    case WallpaperDesktop::None: break;
    }
    // ApplyDesktopWallpaper takes an empty list as failure.
    return {};
}

bool ApplyDesktopWallpaper(WallpaperDesktop desktop, const std::string& path, bool tiled)
{
    orquil::CommandRunner& runner = orquil::GetCommandRunner();
    const auto run = [&runner](const WallpaperCommand& command) {
        const orquil::CommandResult result = runner.Run(command.program, command.arguments, {});
        // Both tests are needed: a tool that is not installed never starts, and one that refuses
        // the change reports it through its exit status.
        return result.started && result.exitStatus == 0;
    };
    if (desktop == WallpaperDesktop::Xfce) {
        // Xfce keeps a last-image property per monitor and workspace, under names that differ
        // between machines, so the channel is listed and the names are picked from the output.
        const orquil::CommandResult listed = runner.Run("xfconf-query", {"-c", kXfceChannel, "-l"}, {});
        if (!listed.started || listed.exitStatus != 0)
            return false;
        // Xfce style: 1 centred, 2 tiled.
        const std::string style = tiled ? "2" : "1";
        const std::string suffix = "/last-image";
        std::stringstream lines(listed.output);
        std::string property;
        bool any = false;
        while (std::getline(lines, property)) {
            // The length is tested first because the sizes are unsigned: for a line shorter than
            // the suffix the subtraction would wrap round.
            if (property.size() <= suffix.size() ||
                property.compare(property.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            any = true;
            // The style sits beside the picture: /backdrop/screen0/monitor0/workspace0/last-image
            // gives /backdrop/screen0/monitor0/workspace0/image-style. It is written with -n since
            // it may not exist yet, whereas the picture property was just listed.
            const std::string styleProperty = property.substr(0, property.size() - suffix.size()) + "/image-style";
            if (!run({"xfconf-query", {"-c", kXfceChannel, "-p", property, "-s", path}}) ||
                !run({"xfconf-query", {"-c", kXfceChannel, "-p", styleProperty, "-n", "-t", "int", "-s", style}}))
                return false;
        }
        // The creating command below is meant for a channel that lists no picture property, so it
        // is skipped once one was found.
        if (any)
            return true;
    }
    const std::vector<WallpaperCommand> commands = WallpaperCommands(desktop, path, tiled);
    if (commands.empty())
        return false;
    // The commands run in order, and the first failure ends the loop.
    for (const WallpaperCommand& command : commands) {
        if (!run(command))
            return false;
    }
    return true;
}

bool GetWallpaperPaths(std::u16string& folder, std::u16string& file)
{
    // Only the names are built here; SetWallpaper creates the folder when it has a picture to
    // write.
    const std::filesystem::path home = DataHome();
    if (home.empty())
        return false;
    const std::filesystem::path base = home / "ZEL Systems" / "Orquil";
    // The file name comes from the language texts, with a fixed name when that text is empty, so
    // that the path never ends in a bare separator.
    std::u16string name = Text(kWallpaperFileNameText);
    if (name.empty())
        name = u"ZEL Wallpaper.bmp";
    folder = orquil::text::Utf8ToUtf16(base.string());
    file = folder + u"/" + name;
    return true;
}

SIZE WallpaperDecodeSize(SIZE screen, int optionBits, SIZE page, const RECT* crop)
{
    // A quarter turn swaps the sides, because the decode happens before the rotation. Without a
    // crop, a 1920 by 1080 screen asks for 1080 by 1920, which matches the screen once turned.
    const bool quarter = (optionBits & (WALLPAPER_ROTATE_MINUS_90 | WALLPAPER_ROTATE_90)) != 0;
    SIZE wanted = quarter ? SIZE{screen.cy, screen.cx} : screen;
    if (crop && page.cx > 0 && page.cy > 0) {
        // Both edges count as inside the crop: left 100 and right 299 make 200 pixels. A width or
        // height that is not positive leaves the size without a crop.
        const LONG cropWidth = crop->right - crop->left + 1;
        const LONG cropHeight = crop->bottom - crop->top + 1;
        if (cropWidth > 0 && cropHeight > 0) {
            const LONG pageWidth = quarter ? page.cy : page.cx;
            const LONG pageHeight = quarter ? page.cx : page.cy;
            // The whole page is decoded before the crop is cut, so the width grows by page over
            // crop: without a turn, 1920 * 6000 / 3000 gives 3840. The product is formed in 64
            // bits because a wide screen times a large page can exceed a 32-bit LONG.
            wanted.cx = static_cast<LONG>(std::int64_t{screen.cx} * pageWidth / cropWidth);
            wanted.cy = static_cast<LONG>(std::int64_t{wanted.cx} * pageHeight / cropHeight);
        }
    }
    return wanted;
}

CDIBPtr FitWallpaperToScreen(const CDIBPtr& picture, SIZE screen, int optionBits)
{
    // IsValid returns the pixel object itself, so one call serves as the test and the access.
    CDIB* pixels = picture.IsValid();
    if (!pixels || screen.cx <= 0 || screen.cy <= 0)
        return picture;
    const int width = pixels->GetWidth();
    const int height = pixels->GetHeight();
    if (optionBits & WALLPAPER_FIT) {
        // The tests for sizes of 0 or less also protect the divisions below.
        if (width == screen.cx || height == screen.cy || width <= 0 || height <= 0)
            return picture;
        // The smaller ratio keeps both sides within the screen. For 3000 by 2000 on 1920 by 1080
        // the ratios are 0.64 and 0.54, giving 1620 by 1080. A ratio above 1 enlarges a small
        // picture.
        const double ratio = std::min(double(screen.cx) / width, double(screen.cy) / height);
        const SIZE size{static_cast<LONG>(std::lround(width * ratio)), static_cast<LONG>(std::lround(height * ratio))};
        CDIBPtr fitted = ResampleDIB(picture, size, kResampleFilter);
        return fitted.IsValid() ? fitted : picture;
    }
    // Reached only without the fit bit, which wins when both are set. The screen size is used as
    // it is, so the proportions may change; if resampling fails, the unscaled picture is used.
    if (optionBits & WALLPAPER_STRETCH) {
        CDIBPtr stretched = ResampleDIB(picture, screen, kResampleFilter);
        return stretched.IsValid() ? stretched : picture;
    }
    return picture;
}

int SetWallpaper(const char16_t* imagePath, const char16_t* developSettings, int optionBits, double gamma,
                 const RECT* cropRect, WallpaperServices& services)
{
    // Known before anything is decoded or written.
    if (services.desktop == WallpaperDesktop::None) {
        Report(services, Text(kWallpaperUnsupportedDesktopText));
        return 0;
    }
    std::u16string folder;
    std::u16string file;
    if (!GetWallpaperPaths(folder, file)) {
        Report(services, Text(kWallpaperErrorText));
        return 0;
    }
    // An empty or reversed rectangle means no crop, and the whole picture is used.
    if (cropRect && (cropRect->right <= cropRect->left || cropRect->bottom <= cropRect->top))
        cropRect = nullptr;

    if (imagePath) {
        CDIBPtr picture = MakeWallpaperPicture(imagePath, developSettings, optionBits, gamma, cropRect, services);
        if (!picture.IsValid())
            return 0;
        std::error_code error;
        // The error_code forms do not throw, and an existing folder or an absent temporary file is
        // no failure. A folder that could not be made shows itself when the encoder cannot write
        // there.
        std::filesystem::create_directories(orquil::text::Utf16ToUtf8(folder), error);
        const std::u16string temporary = file + u".tmp";
        std::filesystem::remove(orquil::text::Utf16ToUtf8(temporary), error);
        Progress(services, kWallpaperSavingText);
        // The encoder returns 0 on success, the reverse of this function's own result.
        if (EncodeDIBToFile(picture, kBmpFormatCode, nullptr, temporary.c_str(), services.progress,
                            services.progressContext) != 0) {
            if (!Cancelled(services))
                Report(services, Text(kWallpaperErrorText));
            return 0;
        }
        // Renamed over the old picture, so the desktop never loses the one it shows.
        if (!ReplaceFileSafely(file, temporary)) {
            Report(services, Text(kWallpaperErrorText));
            return 0;
        }
    }

    Progress(services, kWallpaperSettingText);
    CRegistrySettings desktop;
    desktop.Open(HKEY_CURRENT_USER, kDesktopKey);
    // Read before anything is written, since these values may become the Prev entries below.
    const DesktopValues current = ReadValues(desktop, u"Wallpaper", u"TileWallpaper", u"WallpaperStyle");
    DesktopValues next{file, (optionBits & WALLPAPER_TILE) ? u"1" : u"0", u"0"};
    if (!imagePath) {
        const DesktopValues previous =
            ReadValues(desktop, u"PrevWallpaper", u"PrevTileWallpaper", u"PrevWallpaperStyle");
        // Taken even when empty, which leads to a desktop without a picture. Tile and style
        // instead keep the defaults from above when nothing was stored.
        next.wallpaper = previous.wallpaper;
        if (!previous.tile.empty())
            next.tile = previous.tile;
        if (!previous.style.empty())
            next.style = previous.style;
    }

    // The desktop first: when it refuses, the stored values still describe what it shows.
    if (!ApplyDesktopWallpaper(services.desktop, orquil::text::Utf16ToUtf8(next.wallpaper), next.tile == u"1")) {
        Report(services, Text(kWallpaperErrorText));
        return 0;
    }
    // The Prev entries are saved only while the current wallpaper is not this program's own file.
    // Setting picture A and then B keeps what was there before A; without the test, B would
    // overwrite it with the program's file and a restore would bring back nothing older.
    if (imagePath && !orquil::text::EqualsNoCase(current.wallpaper, file)) {
        desktop.WriteString(u"PrevWallpaper", current.wallpaper.c_str());
        desktop.WriteString(u"PrevTileWallpaper", current.tile.c_str());
        desktop.WriteString(u"PrevWallpaperStyle", current.style.c_str());
    }
    // Written for a restore too: Wallpaper then names the earlier picture again, so the next one
    // set passes the test above and saves it anew.
    desktop.WriteString(u"Wallpaper", next.wallpaper.c_str());
    desktop.WriteString(u"TileWallpaper", next.tile.c_str());
    desktop.WriteString(u"WallpaperStyle", next.style.c_str());
    return 1;
}
