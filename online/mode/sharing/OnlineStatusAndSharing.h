#pragma once
// The online frame's transfer status window and sharing, over the frame's online manager: the
// frame installs them once, and its tool bar gets a button for each. The file browser view reaches
// them through the same object (ShowTransferStatus, ShareFiles).

#include "online/mode/sharing/COnlineSharingDlg.h"
#include "online/mode/status/OnlineTransferEngine.h"

#include <functional>
#include <memory>

class COnlineManager;
class COptions;
class IUploadLocalFiles;
class QPushButton;

/// The sharing list's pictures as the browser's: each file's thumbnail from the family's cache at
/// the browser's thumbnail size, through the display gamma when that is on; the list shrinks them
/// into its box. The options are read here, once: the list asks on its render thread. Without the
/// family's files the list reads the files themselves.
ThumbnailSource MakeFamilyThumbnailSource(IUploadLocalFiles* files, COptions* options);

/// The sharing service over the online manager.
class COnlineManagerSharingService : public IOnlineSharingService {
public:
    COnlineManagerSharingService(COnlineManager& manager, COptions* options) : m_manager(manager), m_options(options) {}

    bool IsSignedIn() override;
    int GetQueuedUploadCount() override;
    bool GetParentFolders(std::vector<SharingFolder>& out) override;
    bool BrowseFolderAndWait(const std::u16string& folderPath) override;
    std::vector<std::u16string> GetChildFolderNames(const std::u16string& folderPath) override;
    void RemoveFinishedUploads() override;
    bool UploadFilesToFolder(const std::vector<std::u16string>& files, const std::u16string& folderPath, int uploadFormat,
                             const std::atomic<bool>& quit) override;
    bool IsHoldingTransfers() override;
    SharingUploadFigures GetUploadFigures() override;
    int FindUploadState(const std::u16string& localPath) override;
    void FinishUpload(const std::u16string& localPath) override;
    void CancelAllUploads() override;
    bool AreUploadsIdle() override;
    void DeleteFolder(const std::u16string& folderPath) override;
    bool GetFolderId(const std::u16string& folderPath, std::int32_t& id) override;
    std::u16string GetWebHost() override;
    void ShowSharePage(QWidget* parent, const std::u16string& address) override;

private:
    std::int32_t FindUploadId(const std::u16string& localPath);

    COnlineManager& m_manager;
    COptions* m_options;
    int m_finishedAtStart = 0;
};

class OnlineStatusAndSharing {
public:
    OnlineStatusAndSharing(QWidget* frame, COnlineManager& manager, COptions* options);
    ~OnlineStatusAndSharing();

    void ShowTransferStatus();
    /// The share command over local files and folders, its dialogs over parent (the frame when
    /// none); signed out it ends without a word.
    bool ShareFiles(const std::vector<std::u16string>& selection, QWidget* parent = nullptr);
    /// Signs in when needed, asks for the pictures to share, then shares them.
    void ChooseAndShareFiles();
    /// Makes sure the user is signed in before sharing, its windows over parent (the frame when
    /// none): the sign-in the launch began is waited for, else the sign-in dialog asks.
    bool SignInForSharing(QWidget* parent = nullptr);
    /// How the frame shows its web pages after a sign-in through the dialog.
    void SetShowWebPages(std::function<void()> show) { m_showWebPages = std::move(show); }
    /// The share page of an existing online folder (the online list's and tree's share command).
    bool OpenFolderSharePage(const std::u16string& folderPath, QWidget* parent = nullptr);
    COnlineTransferStatusWnd* GetStatusWindow() const { return m_statusWindow.get(); }

private:
    QWidget* m_frame;
    COnlineManager& m_manager;
    COptions* m_options;
    COnlineManagerTransferEngine m_engine;
    COnlineManagerSharingService m_sharing;
    std::unique_ptr<COnlineTransferStatusWnd> m_statusWindow;
    std::function<void()> m_showWebPages;
};

/// Adds the Transfers and Share buttons to the frame's tool bar; null without a manager. The frame
/// destroys the result before its manager.
std::unique_ptr<OnlineStatusAndSharing> InstallOnlineStatusAndSharing(QWidget* frame, QWidget* toolBar,
                                                                      COnlineManager* manager, COptions* options);
