/*
 * Holds the builder's settings in memory between one load from the registry and the next save. The
 * constructor loads them, the accessors read and change the copy in memory, and nothing is stored
 * until Save is called. The state falls into two groups: project settings, which SetDefaults
 * resets, and what belongs to the user across projects, which it keeps. The Flash settings form a
 * fixed-layout record, because they are stored as raw bytes.
 */
#pragma once
// The slideshow builder's settings record: loaded from the per-user registry when it is made,
// copied to and from the builder's pages, written into project files and saved at the start of
// every build. It also keeps the builder's recently used project files.

#include "output/slideshow/SlideShowOptions.h"

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orquil::presentations {

using orquil::slideshow::SlideLogFont;

/// The settings of a Flash build, stored whole as "SlidoraFlashEx" (36 bytes, little-endian).
#pragma pack(push, 4)
struct SlidoraFlashSettings {
    // These initialisers are the only source of Flash defaults; neither SetDefaults nor Load sets
    // them again.
    std::int32_t transitionTime = 2;
    std::int32_t delayTime = 2;
    std::int32_t fps = 30;
    std::uint8_t stretch = 0;
    std::uint8_t flashRepeat = 1;
    std::uint8_t showButtons = 0;
    std::uint8_t generateHtml = 1;
    std::uint8_t manualAdvance = 0;
    std::uint8_t saveFlashProject = 1;
    // Fills bytes 18 and 19, so flashWidth starts at 20 and the stored record holds zeros there,
    // not stray bytes.
    std::uint8_t padding[2] = {};
    std::int32_t flashWidth = 400;
    std::int32_t flashHeight = 400;
    std::int32_t flashDirection = 0;
    std::uint32_t bgColor = 0; ///< 0x00RRGGBB, not a COLORREF
};
#pragma pack(pop)
// The bytes in the registry depend on this layout. Three integers take 12 bytes and six flags
// follow, which puts saveFlashProject at 12 + 5 = 17; a field moved or resized stops the build
// here instead of misreading stored records.
static_assert(sizeof(SlidoraFlashSettings) == 36);
static_assert(offsetof(SlidoraFlashSettings, saveFlashProject) == 17);
static_assert(offsetof(SlidoraFlashSettings, flashWidth) == 20);

/// Longest remembered audio folder, in characters (the terminator makes 261).
inline constexpr std::size_t kRecentAudioFolderLength = 260;
// Load and AddRecentFile both hold the list to this count.
inline constexpr std::size_t kMaxRecentFiles = 10;

/// Output kinds of the builder.
inline constexpr int kKindProgram = 0;
inline constexpr int kKindScreensaver = 1;
inline constexpr int kKindFlash = 2;

// One object serves one registry key, named at construction.
class CSlidoraOptions {
public:
    /// Loads under HKEY_CURRENT_USER\keyPath.
    explicit CSlidoraOptions(std::u16string keyPath);
    // Virtual like Load and Save, so a derived options object can be deleted through this type.
    virtual ~CSlidoraOptions() = default;
    // Deleting the copies rules out moves as well: pass the object by reference or pointer, and
    // carry settings over through the accessors.
    CSlidoraOptions(const CSlidoraOptions&) = delete;
    CSlidoraOptions& operator=(const CSlidoraOptions&) = delete;

    // Replaces the project settings in memory, so unsaved changes to them are lost; those with no
    // stored value go back to their defaults.
    virtual void Load();
    virtual void Save();

    /// Back to the defaults of a new project; keeps the two save flags, the recent files, the
    /// recent audio folder and the Flash record.
    void SetDefaults();

    /// Newest first, at most ten, no two equal without regard to case.
    void AddRecentFile(const std::u16string& path);
    // Refers to the live list, so iterators and element references taken from it do not survive
    // AddRecentFile or Load.
    const std::vector<std::u16string>& GetRecentFiles() const { return m_recentFiles; }

    // Copies the list out; changes to the copy count only after SetAudioFiles.
    void GetAudioFiles(std::vector<std::u16string>& files) const { files = m_audioFiles; }
    void SetAudioFiles(const std::vector<std::u16string>& files) { m_audioFiles = files; }
    std::u16string GetRecentAudioFolder() const { return m_recentAudioFolder; }
    /// Cut to 260 characters.
    void SetRecentAudioFolder(const std::u16string& folder);

    // Points at the record itself: what is written through it takes effect at once, without a
    // setter, and goes out with the next Save. The pointer is good as long as this object.
    SlidoraFlashSettings* GetFlashSettings() { return &m_flash; }
    const SlidoraFlashSettings* GetFlashSettings() const { return &m_flash; }

    // The fonts are copied in and out whole, so an edited font must be handed back through its
    // setter.
    void GetHeaderFont(SlideLogFont& font) const { font = m_headerFont; }
    void SetHeaderFont(const SlideLogFont& font) { m_headerFont = font; }
    void GetFooterFont(SlideLogFont& font) const { font = m_footerFont; }
    void SetFooterFont(const SlideLogFont& font) { m_footerFont = font; }
    void GetCaptionFont(SlideLogFont& font) const { font = m_captionFont; }
    void SetCaptionFont(const SlideLogFont& font) { m_captionFont = font; }

// Makes a getter that returns a copy and a setter that stores the text uncut, unlike
// SetRecentAudioFolder.
#define ORQUIL_SLIDORA_TEXT(Name, member)                                                                         \
    std::u16string Get##Name() const { return member; }                                                            \
    void Set##Name(const std::u16string& value) { member = value; }
    // This line yields GetHeaderText and SetHeaderText. A new setting needs more than its line
    // here: a member, a default in SetDefaults, and a read in Load and a write in Save under the
    // same name.
    ORQUIL_SLIDORA_TEXT(HeaderText, m_headerText)
    ORQUIL_SLIDORA_TEXT(FooterText, m_footerText)
    ORQUIL_SLIDORA_TEXT(CaptionText, m_captionText)
    ORQUIL_SLIDORA_TEXT(OutputFolder, m_outputFolder)
    ORQUIL_SLIDORA_TEXT(ProjectFolder, m_projectFolder)
#undef ORQUIL_SLIDORA_TEXT

#define ORQUIL_SLIDORA_INT(Name, Type, member)                                                                    \
    Type Get##Name() const { return member; }                                                                      \
    void Set##Name(Type value) { member = value; }
    ORQUIL_SLIDORA_INT(Warn, int, m_warn)
    ORQUIL_SLIDORA_INT(SaveProject, int, m_saveProject)
    ORQUIL_SLIDORA_INT(BGColor, COLORREF, m_bgColor)
    ORQUIL_SLIDORA_INT(Delay, int, m_delay)
    ORQUIL_SLIDORA_INT(AutoAdvance, int, m_autoAdvance)
    ORQUIL_SLIDORA_INT(PlayExif, int, m_playExif)
    ORQUIL_SLIDORA_INT(StretchImages, int, m_stretchImages)
    ORQUIL_SLIDORA_INT(StretchVideo, int, m_stretchVideo)
    ORQUIL_SLIDORA_INT(CacheSize, int, m_cacheSize)
    ORQUIL_SLIDORA_INT(AutoHide, int, m_autoHide)
    ORQUIL_SLIDORA_INT(Direction, int, m_direction)
    ORQUIL_SLIDORA_INT(Repeat, int, m_repeat)
    ORQUIL_SLIDORA_INT(AudioMode, int, m_audioMode)
    ORQUIL_SLIDORA_INT(OutputSize, int, m_outputSize)
    ORQUIL_SLIDORA_INT(ProjectType, int, m_projectType)
    ORQUIL_SLIDORA_INT(ProjectAction, int, m_projectAction)
    ORQUIL_SLIDORA_INT(UseHeader, int, m_useHeader)
    ORQUIL_SLIDORA_INT(HeaderAlign, int, m_headerAlign)
    ORQUIL_SLIDORA_INT(UseHeaderBG, int, m_useHeaderBG)
    ORQUIL_SLIDORA_INT(HeaderBGColor, COLORREF, m_headerBGColor)
    ORQUIL_SLIDORA_INT(HeaderFontColor, COLORREF, m_headerFontColor)
    ORQUIL_SLIDORA_INT(UseFooter, int, m_useFooter)
    ORQUIL_SLIDORA_INT(FooterAlign, int, m_footerAlign)
    ORQUIL_SLIDORA_INT(UseFooterBG, int, m_useFooterBG)
    ORQUIL_SLIDORA_INT(FooterBGColor, COLORREF, m_footerBGColor)
    ORQUIL_SLIDORA_INT(FooterFontColor, COLORREF, m_footerFontColor)
    ORQUIL_SLIDORA_INT(CaptionAlign, int, m_captionAlign)
    ORQUIL_SLIDORA_INT(UseCaptionBG, int, m_useCaptionBG)
    ORQUIL_SLIDORA_INT(CaptionBGColor, COLORREF, m_captionBGColor)
    ORQUIL_SLIDORA_INT(CaptionFontColor, COLORREF, m_captionFontColor)
#undef ORQUIL_SLIDORA_INT

    const std::u16string& GetKeyPath() const { return m_keyPath; }

private:
    // This flag and the next are left alone by SetDefaults, so a new project does not undo the
    // user's choice.
    int m_warn = 0;
    int m_saveProject = 1;
    // A COLORREF, with red in the lowest byte: pure red is 0x0000FF here but 0xFF0000 in the
    // bgColor of the Flash record, so a value passed between them needs its red and blue swapped.
    COLORREF m_bgColor = 0;
    int m_delay = 3;
    int m_autoAdvance = 1;
    int m_playExif = 0;
    int m_stretchImages = 0;
    int m_stretchVideo = 0;
    int m_cacheSize = 5;
    int m_autoHide = 1;
    int m_direction = 0;
    int m_repeat = 1;
    // In the order given to SetAudioFiles, which Save and Load keep.
    std::vector<std::u16string> m_audioFiles;
    int m_audioMode = 0;
    int m_outputSize = 5;
    std::u16string m_outputFolder;
    std::u16string m_projectFolder;
    int m_projectType = 0;
    int m_projectAction = 0;
    int m_useHeader = 0;
    int m_headerAlign = 1;
    std::u16string m_headerText;
    int m_useHeaderBG = 1;
    COLORREF m_headerBGColor = 0;
    COLORREF m_headerFontColor = 0xFFFFFF;
    SlideLogFont m_headerFont = orquil::slideshow::DefaultGuiLogFont();
    int m_useFooter = 0;
    int m_footerAlign = 1;
    std::u16string m_footerText;
    int m_useFooterBG = 1;
    COLORREF m_footerBGColor = 0;
    COLORREF m_footerFontColor = 0xFFFFFF;
    SlideLogFont m_footerFont = orquil::slideshow::DefaultGuiLogFont();
    int m_captionAlign = 1;
    std::u16string m_captionText;
    int m_useCaptionBG = 1;
    COLORREF m_captionBGColor = 0;
    COLORREF m_captionFontColor = 0xFFFFFF;
    SlideLogFont m_captionFont = orquil::slideshow::DefaultGuiLogFont();
    // The order carries meaning: the front is the newest, and cuts are made at the end.
    std::vector<std::u16string> m_recentFiles;
    std::u16string m_recentAudioFolder;
    // Its save flag starts at 1, which holds until a stored record says otherwise.
    SlidoraFlashSettings m_flash;
    // Load and Save each open the key by this path; no key is held open in between.
    std::u16string m_keyPath;
};

} // namespace orquil::presentations
