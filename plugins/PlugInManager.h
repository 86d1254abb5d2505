#pragma once
// The plug-in manager: finds the plug-in libraries (*.qxm), keeps one kind object for every kind
// a library serves, remembers what it learned about each library in the information cache so
// that libraries need not be loaded at start-up, and answers the lookups of the rest of the
// program. Registration and changes run on the user-interface thread (or on the thread of a scan
// ahead, while everyone else waits for it); lookups run anywhere and work on copies of the
// tables, taken under the table's lock, which is never held while a plug-in is called.

#include "plugins/AM_PlugIn.h"
#include "plugins/CX_PlugIn.h"
#include "plugins/DC_PlugIn.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/IE_PlugIn.h"
#include "plugins/PX_PlugIn.h"
#include "plugins/PlugInQuarantine.h"
#include "plugins/ScanPlugInFolders.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// The index of an enabled archive plug-in's format named "ZIP" that it can create or change, with
/// that format's ID; -1 when it has none.
int FindZipWriterFormat(const AM_PlugIn& archiver, std::uint32_t* formatId);

/// What the application passes to Init.
struct PlugInManagerStartup {
    HINSTANCE resourceModule = nullptr;
    std::u16string companyName = u"ZEL Systems";
    std::u16string productTitle;
    int hostFlag = 0;
    std::uint8_t quiet = 0;
    int readOnly = 0;
    /// The program's folder (its "PlugIns" folder is searched); empty: the running program's.
    std::u16string programFolder;
};

class PlugInManager {
public:
    /// Table positions, in the order the manager holds them.
    enum TableIndex { kArchiveTable, kCommandTable, kCameraTable, kDecoderTable, kPaneTable, kEncoderTable, kTables };

    PlugInManager();
    ~PlugInManager();
    PlugInManager(const PlugInManager&) = delete;
    PlugInManager& operator=(const PlugInManager&) = delete;

    // Start-up, folders, scan and registration.
    void Init(const PlugInManagerStartup& startup);
    void AddPlugInFolder(const std::u16string& path);
    int ScanPlugIns(int kindMask);
    int AddPlugInFolderAndScan(int kindMask, const std::u16string& folder);
    bool RegisterPlugInFile(int kindMask, const std::u16string& pathOrName);
    bool RegisterPlugInInFolder(int kindMask, const std::u16string& fileName, const std::u16string& folder);
    int LoadPlugInByName(const std::u16string& fileName);
    /// Loads the standard decoder on a thread of its own, so that the first picture opened does
    /// not wait for its library. A lookup that needs that decoder before the load ended waits for
    /// it (on the plug-in's lock) and gets the answer it would have got once loaded; lookups by
    /// other decoders do not wait. A disabled, excluded or already loaded decoder is left as it is;
    /// a call while a warm-up has not been waited for does nothing.
    void StartDecoderWarmUp();
    /// Returns once the warm-up started, if any, has ended.
    void WaitForDecoderWarmUp();
    /// Set when StartDecoderWarmUp follows the scans: a scan that probes the enabled standard
    /// decoder then keeps it loaded, so the warm-up finds nothing to do instead of loading the
    /// library the probe has just unloaded.
    void SetDecoderWarmUpFollowsScan(bool follows) { m_warmUpFollowsScan = follows; }
    /// What runs on the scan's thread around the scan: begin first (false: end is not called),
    /// end after it.
    struct ScanThreadHooks {
        std::function<bool()> begin;
        std::function<void()> end;
    };
    /// Runs ScanPlugIns(kindMask) on a thread of its own, followed by the decoder warm-up when it
    /// scans decoders, so that a first start's probes do not hold up the thread that starts it. Until the scan has ended, every lookup, change or scan from
    /// another thread waits for it, so none sees a part of its tables. Faults found meanwhile are
    /// written as lines: a dialog would wait for the thread that waits for the scan. Once per
    /// manager; false when it ran already or no thread could be made (the caller scans itself).
    bool StartScanAhead(int kindMask, ScanThreadHooks hooks = {});
    /// Waits for the scan StartScanAhead started (at once on that thread itself); answers the
    /// kinds it registered, 0 when none ran or it failed before its end.
    int AwaitScanAhead();
    /// Called on a thread about to wait for the scan ahead, before it waits.
    void SetScanAheadWaitHook(std::function<void()> hook) { m_scanAheadWaitHook = std::move(hook); }
    void NumberPlugIns();
    int SetOwnerWindow(HWND owner);
    /// false from the filter refuses a file by its name.
    void SetFileNameFilter(std::function<bool(const std::u16string& fileName)> filter);
    std::u16string GetSettingsFolder() const;
    void DestroyLoadingWindow();
    void Shutdown();

    // Tables, order and enabled state.
    int AddArchiver(PlugIn* plugIn) { return AddToTables(kArchiveTable, plugIn); }
    int AddCameraPlugIn(PlugIn* plugIn) { return AddToTables(kCameraTable, plugIn); }
    int AddDecoder(PlugIn* plugIn) { return AddToTables(kDecoderTable, plugIn); }
    int AddEncoder(PlugIn* plugIn) { return AddToTables(kEncoderTable, plugIn); }
    int AddCommandExtension(PlugIn* plugIn) { return AddToTables(kCommandTable, plugIn); }
    int AddPaneExtension(PlugIn* plugIn) { return AddToTables(kPaneTable, plugIn); }
    std::vector<AM_PlugIn*> GetArchivers() const { return TypedCopy<AM_PlugIn>(kArchiveTable); }
    std::vector<CX_PlugIn*> GetCommandExtensions() const { return TypedCopy<CX_PlugIn>(kCommandTable); }
    std::vector<DC_PlugIn*> GetCameraPlugIns() const { return TypedCopy<DC_PlugIn>(kCameraTable); }
    std::vector<ID_PlugIn*> GetDecoderPlugIns() const { return TypedCopy<ID_PlugIn>(kDecoderTable); }
    /// Calls "ReloadOptions" of every loaded decoder that exports it (no library is loaded for
    /// it); answers how many were called.
    int ReloadDecoderOptions() const;
    std::vector<IE_PlugIn*> GetAllEncoderPlugIns() const { return TypedCopy<IE_PlugIn>(kEncoderTable); }
    std::vector<PX_PlugIn*> GetPaneExtensions() const { return TypedCopy<PX_PlugIn>(kPaneTable); }
    /// Without all: the encoders other than the RAW decoder's and the DNG encoder's libraries.
    std::vector<IE_PlugIn*> GetEncoderPlugIns(bool all) const;
    /// Every registered, not excluded plug-in, in plug-in order.
    std::vector<PlugIn*> GetAllPlugIns() const;
    bool ExcludePlugIn(int kindMask, const std::u16string& pathOrName);
    void DeleteInfoCacheValues(int kindMask, const std::u16string& valueName);
    int EnablePlugInByName(const std::u16string& fileName);
    int DisablePlugInByName(const std::u16string& fileName);
    /// Pairs of (superseded file name, superseding file name).
    void DisableSupersededPlugIns(const std::vector<std::pair<std::u16string, std::u16string>>& pairs);
    void SaveInfoCache(int kindMask);
    /// Puts a kind's table back into plug-in order after priorities changed.
    void SortKindTable(TableIndex table);
    void BeginUnattended() { m_host.unattended = 1; }
    void EndUnattended() { m_host.unattended = 0; }
    bool IsUnattended() const { return m_host.unattended != 0; }
    void SetHandleExceptions(std::uint8_t on) { m_host.handleExceptions = on; }
    void SetIgnoreFileExtension(std::uint8_t on) { m_host.ignoreFileExtension = on; }
    std::uint8_t GetIgnoreFileExtension() const { return m_host.ignoreFileExtension; }

    // Decoder and encoder lookups.
    ID_PlugIn* FindDecoderForFile(const ImageOpenRecord& record, ID_PlugIn* preferred, PlugInHandle* handle,
                                  bool byName);
    ID_PlugIn* FindDecoderByFormatId(std::uint32_t formatId, int* formatIndex = nullptr) const;
    ID_PlugIn* FindDecoderByExtension(const std::u16string& extension, int* formatIndex = nullptr) const;
    bool IsDecoderExtension(const std::u16string& extension) const;
    bool IsDecoderFile(const std::u16string& path) const;
    std::uint32_t GetFormatIdForExtension(const std::u16string& extension) const;
    std::uint32_t GetFormatIdForFile(const std::u16string& path) const;
    COLORREF GetFormatColor(std::uint32_t formatId) const;
    bool GetFormatText(std::u16string& text, std::uint32_t formatId, bool wantDescription) const;
    /// An open-dialog filter: entries of zero-terminated texts, ended by two zeros.
    std::u16string BuildOpenFilterList(bool perFormat) const;
    bool GetRawDecoderFolder(std::u16string& folder) const;
    IE_PlugIn* FindEncoderByFormatId(std::uint32_t formatId, int* formatIndex = nullptr) const;
    IE_PlugIn* FindEncoderForExtension(const std::u16string& extension, int* formatIndex = nullptr) const;
    bool GetExtensionForFormat(std::uint32_t formatId, std::u16string* text) const;
    /// A save-dialog filter; the position of the last entry with the selected format id.
    int BuildSaveFilter(std::u16string& filter, std::uint32_t selectFormatId, int options) const;

    // Archive, camera and extension lookups; result texts.
    AM_PlugIn* FindArchiverForFile(const char* path) const;
    AM_PlugIn* FindArchiverByExtension(const std::u16string& extension, int* formatIndex = nullptr) const;
    /// The first usable, loadable archive plug-in with a format named "ZIP" that it can create or
    /// change, with that format's index and ID; null when none.
    AM_PlugIn* FindZipArchivePlugIn(int* formatIndex, std::uint32_t* formatId) const;
    bool IsArchiveExtension(const std::u16string& extension) const;
    bool IsArchiveFile(const std::u16string& path) const;
    COLORREF GetArchiveFormatColor(const std::u16string& path) const;
    DC_PlugIn* FindCameraPlugIn(const std::u16string& deviceName, int* deviceIndex = nullptr) const;
    CX_PlugIn* FindCommandExtension(const std::u16string& fileName) const;
    PX_PlugIn* FindPaneExtension(const std::u16string& fileName) const;
    int GetDecoderResultText(ID_PlugIn* plugIn, std::int32_t code, std::u16string& text, std::size_t size) const;
    int GetEncoderResultText(IE_PlugIn* plugIn, std::int32_t code, std::u16string& text, std::size_t size) const;
    int GetArchiverResultText(AM_PlugIn* plugIn, std::int32_t code, std::u16string& text, std::size_t size) const;
    int GetCameraResultText(DC_PlugIn* plugIn, std::int32_t code, std::u16string& text, std::size_t size) const;
    int GetCommandResultText(std::int32_t code, std::u16string& text, std::size_t size) const;

    // What the kind objects use.
    const PlugInHostRecord& HostRecord() const { return m_host; }
    /// The product title of the host record, as shown to the user.
    std::u16string GetProductTitle() const;
    PlugInQuarantine& Quarantine() { return m_quarantine; }
    /// Reports a fault: the plug-in error dialog through the installed reporter, or a debugger
    /// line when quiet, unattended, for the standard decoder, or without a reporter.
    void ReportFault(PlugIn& plugIn);
    /// The user-interface side installs the plug-in error dialog here.
    void SetFaultReporter(std::function<void(PlugIn&)> reporter);
    /// The user-interface side installs the loading window here: show is called with the owner
    /// window and the plug-in about to be loaded for its record, destroy when the scan is done.
    struct LoadingWindowHooks {
        std::function<void(HWND owner, const PlugIn& plugIn)> show;
        std::function<void()> destroy;
    };
    void SetLoadingWindowHooks(LoadingWindowHooks hooks);
    /// The information cache subkey of one kind (by its kind bit).
    CRegistrySettings* InfoCacheSettings(int kindBit);

    /// The kind table itself (read on the user-interface thread without its lock).
    const std::vector<std::unique_ptr<PlugIn>>& KindTable(TableIndex table) const
    {
        AwaitScan();
        return m_tables[table];
    }

private:
    int AddToTables(TableIndex table, PlugIn* plugIn);
    std::vector<PlugIn*> CopyTable(TableIndex table) const;
    template <class Kind> std::vector<Kind*> TypedCopy(TableIndex table) const
    {
        const std::vector<PlugIn*> copy = CopyTable(table);
        std::vector<Kind*> typed;
        typed.reserve(copy.size());
        for (PlugIn* plugIn : copy)
            typed.push_back(static_cast<Kind*>(plugIn));
        return typed;
    }
    std::u16string ResolvePlugInPath(const std::u16string& pathOrName) const;
    /// Writes the plug-in's record to its kind's cache key, or keeps it for the end of the scan.
    void WriteInfoCacheRecord(PlugIn& plugIn, TableIndex table);
    void WritePendingInfoCache();
    void AwaitWarmUp() const;
    void AwaitScan() const;
    void RunScanAhead(int kindMask);
    void ReleaseScanMappings();

    std::array<std::vector<std::unique_ptr<PlugIn>>, kTables> m_tables;
    std::vector<PlugIn*> m_allPlugIns;
    CRegistrySettings m_settings;
    std::array<CRegistrySettings, kTables> m_cacheSettings; // in table order
    // While a scan runs, the records it makes, written at its end in one transaction per key.
    bool m_scanning = false;
    // The probed libraries a scan keeps mapped until its end (its own thread's).
    std::vector<PlugInModule> m_scanMappings;
    std::array<std::vector<orquil::registry::ValueToWrite>, kTables> m_pendingCache;
    bool m_keysOpen = false;
    HINSTANCE m_resourceModule = nullptr;
    PlugInHostRecord m_host{};
    HWND m_ownerWindow = nullptr;
    mutable std::array<std::mutex, kTables> m_tableLocks;
    mutable std::mutex m_allLock;
    std::function<bool(const std::u16string&)> m_fileNameFilter;
    std::function<void(PlugIn&)> m_faultReporter;
    LoadingWindowHooks m_loadingWindow;
    bool m_loadingWindowShown = false;
    int m_readOnly = 0;
    PlugInFolderSet m_folders;
    std::u16string m_settingsFolder;
    PlugInQuarantine m_quarantine;
    std::mutex m_warmUpLock;
    std::thread m_warmUp;
    bool m_warmUpFollowsScan = false;
    // True from the start of a warm-up to the end of its load: lookups that choose among the
    // loaded decoders wait for it, so their answer does not depend on how far it got.
    std::atomic<bool> m_warmingUp{false};
    // True from the start of a scan ahead to its end; its kinds are set just before it is cleared.
    std::atomic<bool> m_scanningAhead{false};
    int m_scanAheadKinds = 0;
    std::mutex m_scanAheadLock;
    std::thread m_scanAhead;
    bool m_scanAheadStarted = false;
    std::function<void()> m_scanAheadWaitHook;
};

/// The program's one plug-in manager.
PlugInManager& ThePlugInManager();
/// Whether an enabled decoder of the program's plug-in manager lists the path's extension (case
/// ignored); a path without an extension has none.
bool HasDecoderForExtension(const std::u16string& path);

bool IsRawDecoderPlugIn(const PlugIn* plugIn);
bool IsDNGEncoderPlugIn(const PlugIn* plugIn);
