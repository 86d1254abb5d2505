#pragma once
// The start-up panel as the application runs it: over the frames of the window families and the
// application's global option group, with pages from startup/ beside the program.

#include "shell/startup/IStartupWizardHost.h"
#include "options/GlobalOptions.h"

#include "platform/base/WinTypes.h"

#include "core/LockedSharedRef.h"

#include <filesystem>
#include <functional>

class COrquilAppFrames;
class COptions;

/// The start-up folder beside the program.
std::filesystem::path StartupPagesFolder(const std::filesystem::path& executable);

/// What the panel asks of the application: the global group, the Manage frame's commands, and the
/// scheme change for every frame.
class CFramesStartupWizardHost final : public IStartupWizardHost {
public:
    /// globalOptions answers the shared group (may be empty); applyScheme makes a scheme current.
    CFramesStartupWizardHost(COrquilAppFrames& frames, std::function<LockedSharedRef<CGlobalOptions>()> globalOptions,
                             std::function<void(int)> applyScheme);

    BOOL GetShowStartupWizard(DWORD& value) override;
    void SetShowStartupWizard(DWORD value) override;
    void RunConvertDatabase(HWND parent) override;
    BOOL CanRunCatalogFiles(HWND parent) override;
    void RunCatalogFiles(HWND parent) override;
    void ColorSchemeChanged(int scheme, BOOL fromViewer) override;
    BOOL GetMyPicturesPidl(std::vector<BYTE>& pidl) override;
    BOOL BrowseForFolder(HWND owner, const std::u16string& title, const std::vector<BYTE>& start,
                         std::vector<BYTE>& chosen) override;
    std::u16string GetFolderDisplayText(const std::vector<BYTE>& pidl) override;

private:
    COrquilAppFrames& m_frames;
    std::function<LockedSharedRef<CGlobalOptions>()> m_globalOptions;
    std::function<void(int)> m_applyScheme;
};

/// Runs the start-up panel modally over the frame (viewer and earlier-catalogue flags as given). Its
/// pages change the option set of the frame it opens over (else fallback; none: defaults, nothing written).
void RunStartupWizard(IStartupWizardHost& host, const std::filesystem::path& executable, COptions* fallback,
                      HWND parent, int viewer, int foundDatabase);
