#pragma once
// What the frame management of the application object needs of the rest of the application:
// the catalogue, the data manager holder, the background engine, the global options, the tray
// window and the plug-in host. The application object implements it.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CDBNotificationHandlers;
class CDirRefTable;
class IShellDataManager;

class IAppFrameHost {
public:
    /// The catalogue base path; empty when there is no catalogue.
    virtual std::u16string GetCatalogBasePath() = 0;
    /// The code of the user interface's language ("en" when none is known).
    virtual std::u16string GetUILanguageCode() const { return u"en"; }
    /// The data manager of the base path, made on first use (named by the string, with the
    /// thumbnail size limit); null when it cannot be made.
    virtual IShellDataManager* GetOrCreateDataManager(const std::u16string& basePath, UINT nameStringId,
                                                      DWORD maxThumbSize) = 0;
    /// The data manager in the application's holder, or null.
    virtual IShellDataManager* GetCurrentDataManager() = 0;
    /// Deletes the background engine, clears the category-tree holder, deletes the cached
    /// metadata group definitions and releases the held data manager unless it is keep.
    virtual void ReleaseDataManager(IShellDataManager* keep) = 0;

    /// While a long operation of a frame runs, requests handed over by a second start are refused.
    virtual void SetForwardingBlocked(bool /*blocked*/) {}

    virtual bool HasBackgroundEngine() = 0;
    /// Creates the background engine and lets it load its saved tasks.
    virtual void CreateBackgroundEngine() = 0;
    /// The background engine drops or refreshes the tasks of the entries; nothing without one.
    virtual void BackgroundEntriesDeleted(const CDirRefTable& entries) = 0;
    virtual void BackgroundEntriesChanged(const CDirRefTable& entries) = 0;

    // The global option group.
    virtual DWORD GetRunInTray() = 0;
    virtual DWORD GetShowTrayIcon() = 0;
    virtual DWORD GetUseExceptionFilter() = 0;
    /// "DBFile".
    virtual std::u16string GetCatalogFileOption() = 0;
    /// Saves the group under its guard.
    virtual void SaveGlobalOptions() = 0;

    /// Sends WM_CLOSE to the tray window, which ends the program.
    virtual void CloseTrayWindow() = 0;
    virtual void AddTrayIcon() = 0;
    virtual void RemoveTrayIcon() = 0;
    /// Copies colour scheme index (0 to 2) into the drawing globals.
    virtual void LoadColorScheme(DWORD index) = 0;

    /// Initialises the plug-in host (start-up record, name filter, exception switch from
    /// "UseExceptionFilter"), scans the kinds of the mask, makes "IDE_ZELStd.qxm" the default
    /// decoder and closes the host's start-up window.
    virtual void ScanPlugIns(int kindMask) = 0;
    /// True while a scan begun with the program has not been waited for.
    virtual bool IsScanningPlugInsAhead() { return false; }
    /// A loaded command-extension plug-in: its file name and state flags.
    struct CommandPlugIn {
        std::u16string fileName;
        std::uint32_t stateFlags = 0;
    };
    virtual std::vector<CommandPlugIn> GetCommandPlugIns() = 0;
    /// The "PlugIns" folder beside the program.
    virtual std::u16string GetPlugInFolder() = 0;
    /// Registers the handlers with the catalogue request manager and starts its asynchronous
    /// requests; 0 on failure.
    virtual int StartCatalogRequests(CDBNotificationHandlers* handlers) = 0;

protected:
    ~IAppFrameHost() = default;
};
