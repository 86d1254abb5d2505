#pragma once
// The viewer's application object: it loads the language bundle and the decoder plug-ins, starts
// the shared imaging services and owns the frame. Beside it the file tests that decide which
// files the viewer shows itself, and one file of a folder list.

#include "standalone/framework/Framework.h"

#include "platform/window/PromptService.h"

#include <filesystem>
#include <memory>
#include <string>

class Image;
class CMainFrameWnd;

namespace orquil::standalone {

/// The running program's path; tests set another one (its folder holds lang/ and PlugIns/).
std::filesystem::path ViewerExecutablePath();
void SetViewerExecutablePathForTest(const std::filesystem::path& path);

/// Loads lang/<ResourceLangID>/<program file name>.rcc beside the program, by absolute path.
bool LoadLanguageLibrary();
/// Starts the plug-in manager over the decoders and encoders beside the program and makes
/// "IDE_ZELStd.qxm" the default decoder; false when that decoder is not there.
bool LoadDecoderPlugIns();

/// Whether the viewer shows the file itself (never a PDF, never a format its decoder keeps for
/// the main program).
bool ViewerCanShowFile(const std::u16string& path);
/// Whether the file is a camera RAW picture.
bool IsRawFile(const std::u16string& path);

/// The date, size and display texts of a file as the status bar shows them.
void FormatFileInfo(const std::u16string& path, std::u16string& date, std::u16string& size,
                    std::u16string& displayName);

/// One file of a folder list, with its image document made on first use.
class CFileSysEntry {
public:
    explicit CFileSysEntry(std::u16string path);
    virtual ~CFileSysEntry();
    CFileSysEntry(const CFileSysEntry&) = delete;
    CFileSysEntry& operator=(const CFileSysEntry&) = delete;

    /// The document (rebuilt when the reload flag is set).
    Image* GetImage();
    /// Whether the document holds decoded pages (or is being decoded).
    bool HasDecodedImage() const;
    /// Frees the document's decoded pages.
    void ReleasePages();
    /// Hands the document over to the caller's new one: the old one is destroyed.
    void ReplaceImage(std::unique_ptr<Image> image);
    /// The file to decode: a RAW file's developed twin when it exists, else the file itself.
    std::u16string GetDisplayPath();
    bool IsRaw();
    const std::u16string& GetPath() const { return m_path; }
    std::u16string GetFileName() const;
    bool IsLess(const CFileSysEntry& other) const;
    bool IsEqual(const CFileSysEntry& other) const;

    void FillTexts();
    const std::u16string& GetDateText() const { return m_dateText; }
    const std::u16string& GetSizeText() const { return m_sizeText; }
    const std::u16string& GetDisplayName() const { return m_displayName; }

    int m_reload = 0;

private:
    std::unique_ptr<Image> m_image;
    std::u16string m_path;
    int m_rawState = -1;
    std::u16string m_dateText;
    std::u16string m_sizeText;
    std::u16string m_displayName;
};

/// -1, 0 or 1 in the natural order of the file names (digits as numbers, case ignored).
int CompareFileSysEntries(const CFileSysEntry& a, const CFileSysEntry& b);

/// Shows the viewer's messages and questions as message boxes for as long as it lives: without
/// it every notice would go unseen and every question answer 0.
class CViewerPrompts {
public:
    CViewerPrompts();
    ~CViewerPrompts();
    CViewerPrompts(const CViewerPrompts&) = delete;
    CViewerPrompts& operator=(const CViewerPrompts&) = delete;

private:
    std::unique_ptr<orquil::window::IPromptService> m_service;
    orquil::window::IPromptService* m_previous = nullptr;
};

} // namespace orquil::standalone

/// The application object.
class COrquilVelquoApp : public CApp {
public:
    COrquilVelquoApp(HINSTANCE instance, std::u16string commandLine);
    ~COrquilVelquoApp() override;

    /// 0, 1 without the language bundle, 3 without the default decoder.
    int InitInstance();
    /// Creates the frame and opens the command line's file.
    void CreateFrame();
    void ExitInstance();

    CMainFrameWnd* GetFrame() const { return m_frame.get(); }
    const std::u16string& GetTitle() const { return m_title; }

private:
    std::unique_ptr<CMainFrameWnd> m_frame;
    std::u16string m_title;
    std::u16string m_commandLine;
    bool m_languageLoaded = false;
    bool m_plugInsLoaded = false;
};
