#pragma once
// Starting a show from what the user pointed at: the kind of selection and its counts, the files
// of the chosen source (folders descended into when the source says so), one slide per picture
// page or video, the engine configured from the settings and opened full screen.

#include "output/slideshow/SlideShow.h"
#include "output/slideshow/SlideShowOptions.h"

#include "core/CColorManager.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CImageProfileResolver;
class QScreen;
class QWidget;

namespace orquil::slideshow {

/// What the start needs to know of an entry of the file list (a file, a folder or a shortcut).
class ISlideEntry {
public:
    virtual ~ISlideEntry() = default;
    virtual bool IsFolder() = 0;
    virtual bool IsMedia() = 0;
    virtual bool IsImage() = 0;
    /// The full path; for a shortcut the target's.
    virtual std::u16string GetPath() = 0;
    /// Three upper-case letters, the first in the low byte ("JPG" is 0x47504A).
    virtual int GetFormatCode() = 0;
    /// Pages or frames; none when unknown.
    virtual std::optional<int> GetPageCount() = 0;
    /// Still there, checked afresh.
    virtual bool Exists() = 0;
    /// In an archive or on media that is not present: taken without the existence test.
    virtual bool IsArchiveOrOffline() = 0;
    /// The folder's own entries in listing order; false when it cannot be listed.
    virtual bool List(std::vector<std::shared_ptr<ISlideEntry>>& children) = 0;
    /// A shortcut's target; null for anything else or a broken shortcut.
    virtual std::shared_ptr<ISlideEntry> ShortcutTarget() = 0;
    /// The folder that keeps the originals of edited files.
    virtual bool IsOriginalsFolder() = 0;
    /// The developed copy beside the file, when there is one.
    virtual std::optional<std::u16string> DevelopedCopyPath() = 0;
    /// Develop settings are kept for the file.
    virtual bool IsDeveloped() = 0;
    virtual bool HasDecoderPlugIn() = 0;
    virtual std::u16string DevelopSettings() = 0;
};
using SlideEntryList = std::vector<std::shared_ptr<ISlideEntry>>;

inline constexpr int kFormatJpg = 0x47504A;
inline constexpr int kFormatPng = 0x474E50;
inline constexpr int kFormatBmp = 0x504D42;

/// A video name the show plays: "avi", "mpeg", "mpg", "mpe", "asf", "wm", "wmv" in any case.
bool IsVideoFileName(const std::u16string& path);

/// The kind of selection: 0 nothing or one picture, 1 several pictures, 2 folders only, 3 folders
/// and pictures, 4 a fixed list (the viewer's).
struct SelectionAnalysis {
    int type = 0;
    int folders = 0;
    int media = 0;
};
SelectionAnalysis AnalyseEntries(const SlideEntryList& entries, bool fixed);

/// The three lists a frame hands over and the source chosen from them (0 to 8, see the options'
/// "NoSel", "Media", "Folder" and "MediaFolder").
struct SlideSources {
    SlideEntryList analysed;
    SlideEntryList listed;
    SlideEntryList listSelection;
};

/// Expands a caption template for an entry (the metadata fields); the text as it is without one.
using CaptionExpander = std::function<std::u16string(const std::u16string& text, ISlideEntry& entry)>;

/// The settings of a show as the start step hands them to the engine.
struct SlideShowSettings {
    int delaySeconds = 9;
    COLORREF background = 0;
    std::vector<std::u16string> transitions;
    BOOL stretchImages = 0;
    BOOL stretchVideo = 0;
    BOOL autoHide = 1;
    int direction = 0;
    BOOL repeat = 1;
    BOOL playSounds = 0;
    std::u16string musicFolder;
    int effect = 0;
    int sceneMode = 0;
    int cacheSize = 40;
    SlideCaption header;
    SlideCaption footer;
    std::u16string registryKey;
    /// The screen the show covers, by name; empty: the frame's own.
    std::u16string monitor;
    /// Colour management of the frame ("ColorMgt-Enabled"); pictures are then shown through
    /// the display's transform from their own profile.
    bool colorManaged = false;
    ColorOptionsRef colorOptions;

    /// The record's values (the theme and effect names mapped to their numbers).
    static SlideShowSettings FromOptions(const CSlideShowOptions& options);
};

/// The display names of the scene modes 0 to 4 and of the colour effects 0 to 4 (language texts).
inline constexpr int kThemeTexts[] = {32049, 32050, 32051, 32052, 32053};
inline constexpr int kEffectTexts[] = {32054, 32055, 32056, 32057, 32058};

/// The scene mode of a theme name and the effect of an effect name (the language texts).
int SceneModeFromTheme(const std::u16string& theme);
int ColorEffectFromName(const std::u16string& effect);

class CSlideCollector {
public:
    CSlideCollector(CSlideShow& engine, const SlideShowSettings& settings, CaptionExpander expander = {});

    /// Adds one slide per picture page or video of the source's entries; an entry that vanished or
    /// a folder that cannot be listed is skipped and the rest is still collected.
    void Collect(const SlideSources& sources, int source);
    int Skipped() const { return m_skipped; }
    /// Whether a profile resolver was made (only for colour-managed shows).
    bool MadeProfileResolver() const { return m_profiles != nullptr; }
    ~CSlideCollector();

private:
    void CollectFolder(ISlideEntry& folder, bool recursive);
    void CollectFile(ISlideEntry& entry, bool checkExists);
    void AddEntrySlides(ISlideEntry& entry, const std::u16string& path, const std::u16string& sourcePath,
                        bool picture);
    CSlideShowItem* MakeSlide(const std::u16string& path, const std::u16string& header,
                              const std::u16string& footer);

    void ManageColours(CSlideShowItem& item, const std::u16string& path);

    CSlideShow& m_engine;
    const SlideShowSettings& m_settings;
    std::unique_ptr<::CImageProfileResolver> m_profiles;
    CaptionExpander m_expander;
    std::vector<int> m_transitionIndices;
    int m_skipped = 0;
    int m_depth = 0;
};

/// The screen of that name; null when there is none (the caller takes the frame's).
QScreen* ScreenNamed(const std::u16string& name);

/// Text 1502: a show needs two slides.
inline constexpr int kTooFewSlidesText = 1502;

/// The start step: collects the slides into the engine, configures it and opens it full screen
/// over parent's screen. False when fewer than two slides were found (the user is told) or the
/// window could not be made.
bool StartSlideShow(CSlideShow& engine, const SlideShowSettings& settings, const SlideSources& sources, int source,
                    QWidget* parent, const CaptionExpander& expander = {});

} // namespace orquil::slideshow
