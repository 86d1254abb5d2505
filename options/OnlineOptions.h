#pragma once
// The online option group: the local folder for transfers, pausing and resuming transfers, rating
// conversion, parallel transfers and the network time-out, upload settings, the remembered sign-in,
// the window layouts of the online frame and the transfer window, the sync list of folders kept in
// step with the online service (stored beside, in its own file), and the transfer manager that takes
// new limits at once. It does not save itself when destroyed. The remembered password is stored only
// sealed with a per-user key kept outside the registry.

#include "options/COptionsTemplate.h"
#include "options/OnlineSyncList.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

/// The group's key below the program key.
inline constexpr char16_t kOnlineOptionsSubKey[] = u"\\ZELOnline";

/// Whether the online service is reached over plain HTTP: only when the program key's REG_DWORD
/// "OnlinePlainHTTP" is not 0. Otherwise every connection to it, and every page of its web side
/// that the program shows, goes over TLS.
bool UsesPlainOnlineHttp();

/// A page of the service's web side on host: "https://" + host + path ("http://" only under
/// UsesPlainOnlineHttp).
std::u16string OnlineWebPageAddress(const std::u16string& host, const std::u16string& path);

/// The online transfer manager as this group sees it: new limits for parallel transfers.
class IOnlineTransferLimits {
public:
    virtual ~IOnlineTransferLimits() = default;
    virtual void SetMaxUploads(int count) = 0;
    virtual void SetMaxDownloads(int count) = 0;
};

/// The program's transfer limits: option groups refer to this one object, which lives as long as the
/// program, keeps the last limits it was given and hands them on to the online client's transfer
/// manager while one is attached. The client comes and goes with the online frames; a group never
/// holds the client's manager itself, so a limit set after the client went reaches nothing freed.
class CForwardingTransferLimits : public IOnlineTransferLimits {
public:
    void SetMaxUploads(int count) override;
    void SetMaxDownloads(int count) override;
    int GetMaxUploads() const;
    int GetMaxDownloads() const;
    /// The manager (not owned) takes the kept limits at once, and every later one until detached.
    void Attach(IOnlineTransferLimits* manager);
    /// Only the attached manager is detached; after the call nothing is handed to it.
    void Detach(IOnlineTransferLimits* manager);

private:
    mutable std::mutex m_lock;
    IOnlineTransferLimits* m_manager = nullptr;
    int m_maxUploads = 3;
    int m_maxDownloads = 3;
};

class COnlineOptions : public COptionsTemplate {
public:
    /// The group lives under programKey + kOnlineOptionsSubKey; values that earlier versions kept in
    /// the program key itself are read from there while the group's key lacks them.
    explicit COnlineOptions(std::u16string programKey);
    ~COnlineOptions() override;

    void Load() override;
    void Save() override;
    /// Also hands the default limits to the transfer manager, when there is one.
    void SetDefaults() override;

    std::u16string OnlineTempFolder;
    DWORD OnlinePauseTransfersOnShutdown = 0;
    DWORD OnlineResumeTransfersOnStartup = 0;
    DWORD OnlineRatingConversion = 1;
    DWORD OnlineUploadsCnt = 3;
    DWORD OnlineDownloadsCnt = 3;
    DWORD OnlineNetworkTimeout = 90;
    DWORD OnlineUploadDimX = 1024;
    DWORD OnlineUploadDimY = 768;
    DWORD OnlineAllowUploadOfAllFileTypes = 0;
    DWORD OnlineUploadType2 = 3;
    std::u16string OnlineLastLoggedInUserName;
    std::u16string OnlineLastLoggedInPassword;
    DWORD OnlineLoggedInStateAtLaunch = 0;
    /// 1 the file browser view, 0 the web view.
    DWORD OnlineLoggedInMode = 0;
    /// Bit 2: the sign-out page is followed by the first-time page.
    DWORD OnlineFlags = 0xFFFFFFFFu;
    std::array<std::int32_t, 4> OnlineTransferManagerWinRect{100, 100, 450, 400};
    /// A fraction (the stored percentage / 100).
    double OnlineTransferManagerSplitPos = 0.5;
    static constexpr std::array<std::int32_t, 15> kDefaultWindowState{1, 0, 1, 0, 1, 0, 0, 0, -1, -1, -1, 1, -1, 0, 0};
    std::array<std::int32_t, 15> OnlineModeWindowState4 = kDefaultWindowState;
    DWORD OnlineNextJobID = 1;
    /// Read only: keep downloaded packages after unpacking.
    DWORD OnlineTestMode = 0;

    int GetUploadsCount() const { return static_cast<int>(OnlineUploadsCnt); }
    int GetDownloadsCount() const { return static_cast<int>(OnlineDownloadsCnt); }
    /// Also passes the count to the transfer manager, when there is one.
    void SetUploadsCount(int count);
    void SetDownloadsCount(int count);
    /// Sets or clears bit 2 of "OnlineFlags" and stores it at once.
    void SetFirstTimePageFlag(bool on);
    /// The folders of the transfer packages below the temporary folder (the default one when empty).
    std::u16string GetUploadCacheFolder() const { return CacheFolderIn(OnlineTempFolder, true); }
    std::u16string GetDownloadCacheFolder() const { return CacheFolderIn(OnlineTempFolder, false); }
    static std::u16string CacheFolderIn(const std::u16string& tempFolder, bool uploads);
    std::u16string GetSyncListPath() const { return OnlineTempFolder + u"/" + kSyncListFileName; }

    /// The service's web host the page addresses (OnlineWebPageAddress) are built on; empty until
    /// the client sets it.
    std::u16string WebHost;
    /// The user interface's language code as the program reports it: the pages' "lang" parameter
    /// (lower case; "en" when empty).
    std::u16string UILanguageCode;
    std::u16string GetHomePageAddress(const std::u16string& language) const;
    std::u16string GetLoginPageAddress(const std::u16string& language) const;
    std::u16string GetSignOutPageAddress() const;
    std::u16string GetPublicFoldersPageAddress() const;
    std::u16string GetFoldersPageAddress() const;
    std::u16string GetShareFolderPageAddress() const;
    std::u16string GetCheckAuthPageAddress() const;

    /// The stored forms of the remembered name and password.
    static std::vector<BYTE> EncodeUserName(const std::u16string& name);
    static std::u16string DecodeUserName(const BYTE* data, std::size_t size);
    /// Sealed with the per-user key; empty when no key or no crypto module can be had.
    static std::vector<BYTE> SealPassword(const std::u16string& password);
    /// The sealed form, or the 260-byte legacy form; empty when neither reads.
    static std::u16string UnsealPassword(const BYTE* data, std::size_t size);
    /// The fifteen integers of a stored window state: the defaults for a value longer than 60 bytes,
    /// the leading integers of a shorter one.
    static std::array<std::int32_t, 15> DecodeWindowState(const BYTE* data, std::size_t size, bool present);

    /// Not owned; null until the online services exist.
    IOnlineTransferLimits* GetTransferManager() const { return m_transferManager; }
    void SetTransferManager(IOnlineTransferLimits* manager) { m_transferManager = manager; }
    /// The program's transfer manager (not owned), which groups made afterwards refer to; null for none.
    static void SetProgramTransferManager(IOnlineTransferLimits* manager);
    static IOnlineTransferLimits* GetProgramTransferManager();

    COnlineSyncList& GetSyncList() { return m_syncList; }
    const COnlineSyncList& GetSyncList() const { return m_syncList; }

    /// `<data folder>/ZEL Systems/ZELOnline`.
    static std::u16string DefaultTempFolder();
    /// Clears the automatic sign-in in the stored options of programKey at once.
    static void ResetAutoSignIn(const std::u16string& programKey);

private:
    std::u16string m_programKey;
    IOnlineTransferLimits* m_transferManager = nullptr;
    COnlineSyncList m_syncList;
};
