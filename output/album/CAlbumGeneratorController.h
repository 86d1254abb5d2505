#pragma once
// The object behind the web album command of a Manage frame: it keeps the styles (loaded once),
// the settings the wizard edits, the pictures and their output names; it runs the wizard,
// previews into temporary folders, generates the album, stores named and last-used settings and
// remembers the last style in the registry. Everything runs on the user-interface thread.

#include "output/album/CAlbumGenerator.h"
#include "output/album/CSettings.h"
#include "output/album/CStyle.h"

#include "filemodel/DirEntryRefCountPtr.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAlbumGeneratorController {
public:
    /// Runs the wizard modally over the controller; the program installs the real one.
    using WizardRunner = std::function<int(CAlbumGeneratorController& controller, HWND owner)>;
    static void SetWizardRunner(WizardRunner runner);

    CAlbumGeneratorController();
    virtual ~CAlbumGeneratorController();
    CAlbumGeneratorController(const CAlbumGeneratorController&) = delete;
    CAlbumGeneratorController& operator=(const CAlbumGeneratorController&) = delete;

    /// The whole wizard over the entries; keyPath is the program's key under the current user.
    int Run(HWND owner, const std::u16string& keyPath, const std::vector<DirEntryRefCountPtr>& entries);

    /// Once per controller; false (after its warning) when there is no usable style.
    bool LoadStyles();
    const StyleList& Styles() const { return m_styles; }
    int GetCurrentStyleIndex() const { return m_currentStyle; }
    CStyle* GetCurrentStyle();
    void SelectStyle(int index);
    CSettings* GetSettings() { return m_settings.get(); }
    const std::vector<DirEntryRefCountPtr>& GetEntries() const { return m_entries; }
    const std::u16string& GetCurrentSettingsName() const { return m_currentSettingsName; }
    /// The saved settings the style page's list shows as chosen.
    void SetCurrentSettingsName(const std::u16string& name) { m_currentSettingsName = name; }
    const std::u16string& GetStartPage() const { return m_startPage; }
    HWND GetOwner() const { return m_owner; }
    void SetOwner(HWND owner) { m_owner = owner; }

    void LoadSettingsForStyle(bool useLastUsed);
    void SaveLastUsedSettings();
    /// False, with the settings as they were, when the file cannot be found or read.
    bool LoadNamedSettings(const std::u16string& name);
    bool DeleteNamedSettings(const std::u16string& name);
    void ResetSettings();
    /// 0 free, 1 no settings folder, 2 path too long, 3 a saved name equal but for case.
    int CheckSettingsName(const std::u16string& name);
    /// Stores the settings under the name (replacing a namesake); false after its message.
    bool SaveNamedSettings(const std::u16string& name);

    /// How many of the pictures a preview of the current style uses.
    int PreviewImageCount() const;
    /// A preview in a new temporary folder: the path of its start page, empty when none was made.
    std::u16string GeneratePreview(AlbumProgressFunction progress, void* context);
    enum class GenerateResult { Done, Failed, Declined };
    /// The album into the settings' output folder.
    GenerateResult Generate(AlbumProgressFunction progress, void* context);
    /// The generated album's start page, as a full path.
    std::filesystem::path GetStartPagePath() const;
    void DeleteTempFolders();
    const std::vector<std::filesystem::path>& GetTempFolders() const { return m_tempFolders; }

    /// Which wizard page was left last (the one to go back to after a declined generation).
    int lastPageLeft = 0;

protected:
    virtual std::unique_ptr<CAlbumGenerator> MakeGenerator();

private:
    std::vector<DirEntryRefCountPtr> m_entries;
    bool m_stylesLoaded = false;
    int m_currentStyle = -1;
    std::unique_ptr<CSettings> m_settings;
    std::u16string m_currentSettingsName;
    StyleList m_styles;
    HWND m_owner = nullptr;
    std::filesystem::path m_albumFolder;
    std::u16string m_startPage;
    std::vector<std::filesystem::path> m_tempFolders;
    std::vector<std::u16string> m_outputNames;
};
