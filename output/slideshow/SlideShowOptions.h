/*
 * Keeps a slideshow's choices in memory behind plain getters and setters. Only Load and Save touch
 * the registry, so a change made through a setter gets there when Save runs, at the latest in the
 * destructor. Setters take values as they come; the limit on the delay, for one, is applied when a
 * show starts. SlideShowSettings::FromOptions copies the record into what the engine is given and
 * turns the theme and effect names into numbers on the way. The font record has a fixed byte
 * layout because it is stored as raw binary.
 */
#pragma once
// The settings record of a slideshow family ("SlideShow" for the viewer and the Manage frame,
// "Gallivo" for the screensaver): loaded when it is made, saved when it goes.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orquil::slideshow {

/// A caption font as it is stored: the 92 bytes of the Windows LOGFONTW record.
#pragma pack(push, 4)
struct SlideLogFont {
    // The order and widths of these fields are the stored format; moving or resizing one would
    // misread fonts that are already in the registry.
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    // Eight single bytes fill offsets 20 to 27, so the face name follows without padding.
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    // Room for 31 characters and the closing zero.
    char16_t lfFaceName[32] = {};

    bool operator==(const SlideLogFont& other) const;
};
#pragma pack(pop)
// Five 4-byte numbers, eight bytes and 32 two-byte units: 20 + 8 + 64 = 92.
static_assert(sizeof(SlideLogFont) == 92);
static_assert(offsetof(SlideLogFont, lfFaceName) == 28);
inline constexpr DWORD kSlideLogFontSize = 92;

/// The description of the desktop's default GUI font: what a fresh profile draws captions in.
SlideLogFont DefaultGuiLogFont();

/// Language texts the records and engines share.
inline constexpr int kFadeTransitionText = 32032;  ///< the fade's display name, the default transition
// The same text as kThemeTexts[0], so the default theme maps to scene mode 0.
inline constexpr int kDefaultThemeText = 32049;    ///< the single-picture scene mode's display name

class CSlideShowOptions {
public:
    /// Loads the family's values under HKEY_CURRENT_USER\keyPath.
    CSlideShowOptions(std::u16string keyPath, std::u16string prefix);
    virtual ~CSlideShowOptions();
    // A copy would save in its own destructor as well and could overwrite newer values with old
    // ones.
    CSlideShowOptions(const CSlideShowOptions&) = delete;
    CSlideShowOptions& operator=(const CSlideShowOptions&) = delete;

    // The constructor and destructor call this class's own versions, so an override runs only when
    // it is called on the finished object.
    virtual void Load();
    virtual void Save();

    void GetTransitions(std::vector<std::u16string>& names) const { names = m_transitions; }
    // CSlideCollector matches these names exactly against the engine's own and drops those it does
    // not find.
    void SetTransitions(const std::vector<std::u16string>& names) { m_transitions = names; }
    COLORREF GetBGColor() const { return m_bgColor; }
    void SetBGColor(COLORREF value) { m_bgColor = value; }
    int GetDelay() const { return m_delay; }
    // Seconds, in any size; StartSlideShow limits them to between 1 and 86400.
    void SetDelay(int value) { m_delay = value; }
    // A display name, not a number; one that matches no text of the current language counts as
    // scene mode 0.
    std::u16string GetTheme() const { return m_theme; }
    void SetTheme(const std::u16string& value) { m_theme = value; }
    std::u16string GetEffect() const { return m_effect; }
    void SetEffect(const std::u16string& value) { m_effect = value; }
    // Becomes SlideShowSettings::playSounds, which the start step passes to the engine's
    // SetPlaySlideSounds.
    BOOL GetPlayExif() const { return m_playExif; }
    void SetPlayExif(BOOL value) { m_playExif = value; }
    BOOL GetStretchImages() const { return m_stretchImages; }
    void SetStretchImages(BOOL value) { m_stretchImages = value; }
    BOOL GetStretchVideo() const { return m_stretchVideo; }
    void SetStretchVideo(BOOL value) { m_stretchVideo = value; }
    int GetCacheSize() const { return m_cacheSize; }
    void SetCacheSize(int value) { m_cacheSize = value; }
    BOOL GetAutoHide() const { return m_autoHide; }
    void SetAutoHide(BOOL value) { m_autoHide = value; }
    int GetDirection() const { return m_direction; }
    void SetDirection(int value) { m_direction = value; }
    BOOL GetRepeat() const { return m_repeat; }
    void SetRepeat(BOOL value) { m_repeat = value; }
    std::u16string GetMonitor() const { return m_monitor; }
    void SetMonitor(const std::u16string& value) { m_monitor = value; }
    std::u16string GetMusicFolder() const { return m_musicFolder; }
    // Null is turned into an empty text because a string must not be assigned a null pointer.
    void SetMusicFolder(const char16_t* value) { m_musicFolder = value ? value : u""; }

    BOOL GetUseHeader() const { return m_header.use; }
    void SetUseHeader(BOOL value) { m_header.use = value; }
    int GetHeaderAlign() const { return m_header.align; }
    void SetHeaderAlign(int value) { m_header.align = value; }
    // Returned even when the header is off; it is FromOptions that replaces the text of an unused
    // caption with an empty one.
    std::u16string GetHeaderText() const { return m_header.text; }
    void SetHeaderText(const std::u16string& value) { m_header.text = value; }
    BOOL GetUseHeaderBG() const { return m_header.useBackground; }
    void SetUseHeaderBG(BOOL value) { m_header.useBackground = value; }
    COLORREF GetHeaderBGColor() const { return m_header.backgroundColor; }
    void SetHeaderBGColor(COLORREF value) { m_header.backgroundColor = value; }
    COLORREF GetHeaderFontColor() const { return m_header.fontColor; }
    void SetHeaderFontColor(COLORREF value) { m_header.fontColor = value; }
    void GetHeaderFont(SlideLogFont& font) const { font = m_header.font; }
    void SetHeaderFont(const SlideLogFont& font) { m_header.font = font; }

    BOOL GetUseFooter() const { return m_footer.use; }
    void SetUseFooter(BOOL value) { m_footer.use = value; }
    int GetFooterAlign() const { return m_footer.align; }
    void SetFooterAlign(int value) { m_footer.align = value; }
    std::u16string GetFooterText() const { return m_footer.text; }
    void SetFooterText(const std::u16string& value) { m_footer.text = value; }
    BOOL GetUseFooterBG() const { return m_footer.useBackground; }
    void SetUseFooterBG(BOOL value) { m_footer.useBackground = value; }
    COLORREF GetFooterBGColor() const { return m_footer.backgroundColor; }
    void SetFooterBGColor(COLORREF value) { m_footer.backgroundColor = value; }
    COLORREF GetFooterFontColor() const { return m_footer.fontColor; }
    void SetFooterFontColor(COLORREF value) { m_footer.fontColor = value; }
    void GetFooterFont(SlideLogFont& font) const { font = m_footer.font; }
    void SetFooterFont(const SlideLogFont& font) { m_footer.font = font; }

    int GetNoSel() const { return m_noSel; }
    void SetNoSel(int value) { m_noSel = value; }
    BOOL GetNoSelDontAsk() const { return m_noSelDontAsk; }
    void SetNoSelDontAsk(BOOL value) { m_noSelDontAsk = value; }
    int GetMedia() const { return m_media; }
    void SetMedia(int value) { m_media = value; }
    BOOL GetMediaDontAsk() const { return m_mediaDontAsk; }
    void SetMediaDontAsk(BOOL value) { m_mediaDontAsk = value; }
    int GetFolder() const { return m_folder; }
    void SetFolder(int value) { m_folder = value; }
    BOOL GetFolderDontAsk() const { return m_folderDontAsk; }
    void SetFolderDontAsk(BOOL value) { m_folderDontAsk = value; }
    int GetMediaFolder() const { return m_mediaFolder; }
    void SetMediaFolder(int value) { m_mediaFolder = value; }
    BOOL GetMediaFolderDontAsk() const { return m_mediaFolderDontAsk; }
    void SetMediaFolderDontAsk(BOOL value) { m_mediaFolderDontAsk = value; }
    BOOL GetShowSlideshowWarning() const { return m_showWarning; }
    void SetShowSlideshowWarning(BOOL value) { m_showWarning = value; }
    BOOL GetSetAsDefaultScreenSaver() const { return m_setAsDefaultScreenSaver; }
    void SetSetAsDefaultScreenSaver(BOOL value) { m_setAsDefaultScreenSaver = value; }

    // The reference is valid as long as the record lives. The path also goes to the engine as its
    // registry key.
    const std::u16string& GetKeyPath() const { return m_keyPath; }
    const std::u16string& GetPrefix() const { return m_prefix; }

private:
    // The values of one caption, header or footer. The initialisers repeat the defaults in Load,
    // which overwrites them all before the constructor ends.
    struct Caption {
        BOOL use = 0;
        int align = 1;
        std::u16string text;
        BOOL useBackground = 1;
        COLORREF backgroundColor = 0;
        COLORREF fontColor = 0xFFFFFF;
        SlideLogFont font = DefaultGuiLogFont();
    };

    std::vector<std::u16string> m_transitions;
    COLORREF m_bgColor = 0;
    // Load replaces this with the stored delay or its own default of 9, so changing the number
    // here alone has no effect on a finished record.
    int m_delay = 9;
    std::u16string m_theme;
    std::u16string m_effect;
    BOOL m_playExif = 0;
    BOOL m_stretchImages = 0;
    BOOL m_stretchVideo = 0;
    int m_cacheSize = 40;
    BOOL m_autoHide = 1;
    int m_direction = 0;
    BOOL m_repeat = 1;
    std::u16string m_monitor;
    std::u16string m_musicFolder;
    Caption m_header;
    Caption m_footer;
    // A source number as CSlideCollector::Collect takes it, like m_media, m_folder and
    // m_mediaFolder below. The defaults 0 and 2 take only the files of a list, 3 takes the files
    // directly inside its folders, and 5 takes both.
    int m_noSel = 0;
    BOOL m_noSelDontAsk = 1;
    int m_media = 2;
    BOOL m_mediaDontAsk = 1;
    int m_folder = 3;
    BOOL m_folderDontAsk = 1;
    int m_mediaFolder = 5;
    BOOL m_mediaFolderDontAsk = 1;
    std::u16string m_prefix;
    BOOL m_showWarning = 1;
    BOOL m_setAsDefaultScreenSaver = 1;
    std::u16string m_keyPath;
};

} // namespace orquil::slideshow
