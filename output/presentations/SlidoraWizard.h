#pragma once
// The slideshow builder's state without its windows: the output kind, the options, the slide
// list, the project file and the build of a stand-alone program, a screensaver or a Flash movie.
// The wizard's pages reach it through ISlidoraPages; the build reaches the build page, the
// machine and the music encoder through ISlidoraBuildHost.

#include "output/presentations/CPathAnalyzer.h"
#include "output/presentations/SlidoraOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orquil::presentations {

/// One slide of a show.
struct CSlidoraFile {
    std::u16string path; ///< the picture
    std::u16string caption;
    std::u16string audioFile;
    std::u16string transitionName;
    int transition = -1;
    int audioMode = 0; ///< 0 the slide's sound file, 1 the picture's audio annotation, else none
    int transitionDuration = 2000;
    int slideDuration = 2000;
};
using SlidoraFileList = std::vector<std::unique_ptr<CSlidoraFile>>;

/// What the builder's pages do for the wizard: copy their controls into the options before the
/// options are written, and show the options again after a project was read.
class ISlidoraPages {
public:
    virtual ~ISlidoraPages() = default;
    virtual void StorePages(CSlidoraOptions& options) = 0;
    virtual void LoadPages(const CSlidoraOptions& options) = 0;
    /// A read project replaces the list: the files page no longer takes the frame's selection.
    virtual void KeepLoadedList() {}
};

/// Build results of BuildPackage.
inline constexpr int kBuildWritten = 0;
inline constexpr int kBuildStopped = 1;
inline constexpr int kBuildEntryFailed = 2;

/// Language texts of the build.
inline constexpr UINT IDS_SLIDORA_PREPARING = 1460;
inline constexpr UINT IDS_SLIDORA_ADDING = 1461;
inline constexpr UINT IDS_SLIDORA_NO_PLAYER = 1087;
inline constexpr UINT IDS_SLIDORA_SHORT_MUSIC = 52;
inline constexpr UINT IDS_SLIDORA_NO_PAGES = 1462;
inline constexpr UINT IDS_SLIDORA_FLASH_FAILED = 10388;

/// The length of a sound in milliseconds (-1: not a sound), and its encoding to the package's
/// WMA format: source list, target, limit in milliseconds or -1, fade; 0 on success.
class ISlidoraAudio {
public:
    virtual ~ISlidoraAudio() = default;
    virtual int GetAudioDuration(const std::u16string& path) = 0;
    virtual int EncodeAudioList(const std::vector<std::u16string>& sources, const std::u16string& target, int limit,
                                bool fade) = 0;
};

/// What a build asks of the world around it.
class ISlidoraBuildHost {
public:
    virtual ~ISlidoraBuildHost() = default;
    virtual void SetProgressRange(int low, int high) { (void)low, (void)high; }
    virtual void SetProgressPos(int position) { (void)position; }
    virtual void SetStatusText(const std::u16string& text) { (void)text; }
    /// Pumps the build page's messages; true when the user asked to cancel.
    virtual bool PumpAndCheckCancel() { return false; }
    virtual void ShowMessage(const std::u16string& text) { (void)text; }
    virtual bool AskYesNo(const std::u16string& text) { (void)text; return false; }
    /// Whether the full engine can run on this machine.
    virtual bool TestDevice() { return false; }
    /// How the output folder's free space is asked; empty: of the system.
    virtual orquil::creators::FreeSpaceProbe FreeSpace() { return {}; }
    /// The base player file named by the machine-wide value.
    virtual std::u16string BasePlayerPath(bool fullEngine);
    /// A header, footer or caption template expanded for the picture (its metadata fields); as
    /// typed where the host has no metadata.
    virtual std::u16string ExpandTemplate(const std::u16string& text, const std::u16string& picture)
    {
        (void)picture;
        return text;
    }
    /// The music encoder (FFmpeg's, in its module); null: the package carries no music and no slide
    /// sounds. The default one sets AudioMissing() when its module cannot be opened.
    virtual ISlidoraAudio* Audio();
    /// Why the default Audio() gave none (the module's file and the loader's reason); empty when
    /// it gave one or was not asked.
    const std::u16string& AudioMissing() const { return m_audioMissing; }

private:
    std::u16string m_audioMissing;
};

/// The default players: "OrquilSlideshowPlayer" beside the running program.
std::u16string DefaultBasePlayerPath();

class CSlidoraWizard {
public:
    explicit CSlidoraWizard(std::u16string keyPath);

    CSlidoraOptions& Options() { return m_options; }
    SlidoraFileList& Slides() { return m_slides; }
    const SlidoraFileList& Slides() const { return m_slides; }
    void SetPages(ISlidoraPages* pages) { m_pages = pages; }

    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int GetStartChoice() const { return m_startChoice; }
    void SetStartChoice(int choice) { m_startChoice = choice; }
    const std::u16string& GetOutputPath() const { return m_outputPath; }
    void SetOutputPath(const std::u16string& path) { m_outputPath = path; }
    const std::u16string& GetFlashOutputPath() const { return m_flashOutputPath; }
    void SetFlashOutputPath(const std::u16string& path) { m_flashOutputPath = path; }

    /// The project of the current state; false when the file could not be written (an existing
    /// file then stays as it was).
    bool WriteProjectFile(std::u16string path);
    /// The project's text, as WriteProjectFile stores it in UTF-8.
    std::u16string ProjectText();
    /// Reads a project; on success sets kind and the number of slides and sounds that are gone.
    bool ReadProjectFile(const std::u16string& path, int& kind, int& missing);
    bool ReadProjectText(std::u16string_view text, int& kind, int& missing);

    /// 0 written, 1 failed (a file already at the output path is then left as it was).
    int BuildOutput(ISlidoraBuildHost& host);
    int BuildPackage(ISlidoraBuildHost& host);
    /// The Flash movie to the Flash output path; false (and no file) when it was not written.
    bool BuildFlashMovie(ISlidoraBuildHost& host);

    /// Picture pages of all slides whose picture opens.
    int CountPicturePages();
    std::uint32_t EstimateOutputSize(ISlidoraBuildHost& host);
    std::uint32_t EstimateAudioSize(ISlidoraBuildHost& host);
    /// The settings block "Global Properties" of the current options.
    std::vector<std::uint8_t> SettingsBlock() const;
    /// 0 with manual advance or no music, else AudioMode + 1.
    int AudioKind() const;

private:
    CSlidoraOptions m_options;
    SlidoraFileList m_slides;
    ISlidoraPages* m_pages = nullptr;
    int m_kind = 0;
    int m_startChoice = 0;
    std::u16string m_outputPath;
    std::u16string m_flashOutputPath;
};

/// The font as 184 upper-case hexadecimal digits, and back (any other length: 92 zero bytes).
std::u16string FontToText(const SlideLogFont& font);
SlideLogFont TextToFont(std::u16string_view text);

/// The name of a picture entry: transition, its name, the two durations and the three texts.
std::vector<std::uint8_t> PictureRecord(const CSlidoraFile& slide, const std::u16string& header,
                                        const std::u16string& footer, const std::u16string& caption);
/// The target size of OutputSize (0 x 0 for the pictures' own size).
void OutputTargetSize(int outputSize, int& width, int& height);

} // namespace orquil::presentations
