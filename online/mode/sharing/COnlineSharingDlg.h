#pragma once
// Sharing pictures through the online service: the files of the selection are uploaded into a new
// online folder behind a progress dialog (failed files may be sent again), then the service's share
// page for that folder opens with the recipients filled in. The online side is reached through
// IOnlineSharingService, so the dialogs do not depend on how the transfers are run.

#include "online/mode/sharing/CEmailEditCtrl.h"
#include "online/mode/sharing/CThumbnailListCtrl.h"

#include <QDialog>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

/// A folder the new one may be made in.
struct SharingFolder {
    std::u16string path;    // internal form
    std::u16string display; // as the user reads it
};

/// The figures of the running uploads that the progress dialog shows.
struct SharingUploadFigures {
    int finished = 0;   // uploads finished since the dialog started
    int inProgress = 0; // uploads running now
    std::int64_t blocksSent = 0;
    std::int64_t blocksTotal = 0;
    double rate = 0;    // KB/s
    int secondsLeft = 0;
};

class IOnlineSharingService {
public:
    virtual ~IOnlineSharingService() = default;
    virtual bool IsSignedIn() = 0;
    /// Uploads queued or running.
    virtual int GetQueuedUploadCount() = 0;
    /// The root first, then its sub-folders in order; false when the root cannot be listed.
    virtual bool GetParentFolders(std::vector<SharingFolder>& out) = 0;
    /// Lists the folder and waits for the answer.
    virtual bool BrowseFolderAndWait(const std::u16string& folderPath) = 0;
    virtual std::vector<std::u16string> GetChildFolderNames(const std::u16string& folderPath) = 0;
    /// Finished and stopped uploads leave the queue.
    virtual void RemoveFinishedUploads() = 0;
    /// Queues the files into the folder, made when it is not there; false when nothing went.
    virtual bool UploadFilesToFolder(const std::vector<std::u16string>& files, const std::u16string& folderPath,
                                     int uploadFormat, const std::atomic<bool>& quit) = 0;
    /// The transfers are held (no network, say): the dialog says so while it lasts.
    virtual bool IsHoldingTransfers() = 0;
    virtual SharingUploadFigures GetUploadFigures() = 0;
    /// The state of the upload of a local file (1 done), -1 when it is not in the queue.
    virtual int FindUploadState(const std::u16string& localPath) = 0;
    /// A finished, failed or stopped upload of the file leaves the queue.
    virtual void FinishUpload(const std::u16string& localPath) = 0;
    virtual void CancelAllUploads() = 0;
    /// No upload runs or waits.
    virtual bool AreUploadsIdle() = 0;
    virtual void DeleteFolder(const std::u16string& folderPath) = 0;
    /// Browses the folder and gives its service id; false when it is not known.
    virtual bool GetFolderId(const std::u16string& folderPath, std::int32_t& id) = 0;
    virtual std::u16string GetWebHost() = 0;
    /// Shows the page in a modal web dialog.
    virtual void ShowSharePage(QWidget* parent, const std::u16string& address) = 0;
};

/// What the sharing asks of the user and the settings it keeps; tests replace them.
struct SharingPrompts {
    /// A message box: the string id, its text, whether it offers Retry and Cancel; true for Retry/OK.
    std::function<bool(int stringId, const QString& text, bool retryCancel)> message;
    /// Runs the sharing dialog; true for OK.
    std::function<bool(class COnlineSharingDlg& dialog)> runDialog;
    std::function<int()> readUploadFormat;
    std::function<void(int)> writeUploadFormat;
    /// Runs the upload dialog modally until its worker closes it.
    std::function<void(class CBlockUploadDlg& dialog)> runUploadDialog;
    ThumbnailSource thumbnails = ReadFileThumbnail;
};
/// Boxes, "SharingUploadFormat" under the program key, real dialogs.
SharingPrompts DefaultSharingPrompts(QWidget* parent);

inline constexpr int kMaxSharedFiles = 500;

/// The pictures among the paths: a picture (not a RAW file) itself, a folder the pictures directly
/// inside it (with descend), nothing deeper.
void CollectShareFiles(const std::u16string& path, std::vector<std::u16string>& out, bool descend);
/// Under a progress window over parent (Cancel stops it): each path, in order, on the message
/// line while it is looked at; false once one is not there to be read or the user cancelled.
/// Paths of a volume that is not mounted are passed over.
bool PrepareShareEntries(const std::vector<std::u16string>& paths, QWidget* parent);
/// "https://host/share_folder.php?folderid=%d&email=%s" (OnlineWebPageAddress), the recipients
/// percent-encoded.
QString MakeSharePageAddress(const std::u16string& webHost, std::int32_t folderId, const QString& recipients);
/// The valid addresses of the recipients, joined with ", ".
QString RecipientsText(const std::vector<Recipient>& recipients);

class COnlineSharingDlg : public QDialog {
public:
    COnlineSharingDlg(QWidget* parent, IOnlineSharingService& service, const std::vector<std::u16string>& files,
                      std::vector<SharingFolder> parents, int uploadFormat, SharingPrompts prompts);

    /// The checks of OK: true when the dialog may end.
    bool CheckAndAccept();
    void accept() override;

    QLineEdit* GetNameEdit() const { return m_name; }
    QComboBox* GetParentCombo() const { return m_parents; }
    QComboBox* GetFormatCombo() const { return m_formats; }
    CEmailEditCtrl* GetRecipientsBox() const { return m_recipients; }
    QPushButton* GetAddressBookButton() const { return m_addressBook; }
    CThumbnailListCtrl* GetThumbnails() const { return m_thumbnails; }
    int GetUploadFormat() const;
    const SharingFolder& GetChosenParent() const;
    /// The new folder: the chosen parent, "/" and the name.
    std::u16string GetNewFolderPath() const;
    void SetNameLimit();

private:
    bool Refuse(int stringId, const char* fallback, QWidget* field);

    IOnlineSharingService& m_service;
    std::vector<SharingFolder> m_parentFolders;
    SharingPrompts m_prompts;
    QLineEdit* m_name;
    QComboBox* m_parents;
    QComboBox* m_formats;
    CEmailEditCtrl* m_recipients;
    QPushButton* m_addressBook = nullptr;
    CThumbnailListCtrl* m_thumbnails;
};

/// The progress of the sharing upload; its worker talks to it only through posted calls.
class CBlockUploadDlg : public QDialog {
public:
    CBlockUploadDlg(QWidget* parent, IOnlineSharingService& service);
    ~CBlockUploadDlg() override;

    /// Starts the worker; the dialog closes when it ends. Cancel sets the quit token.
    void Start(const std::vector<std::u16string>& files, const std::u16string& folderPath, int uploadFormat);
    /// 1 when the files were uploaded (some may have failed), 0 when cancelled or not queued.
    int GetResult() const { return m_result.load(); }
    void reject() override;
    bool IsFinished() const { return m_finished; }

    // The worker's posts.
    void SetMessage(const QString& text);
    void SetRange(int range);
    void Advance(int step, int count);
    QString CountText() const;
    QString RateText() const;
    QString TimeText() const;

private:
    void Worker(std::vector<std::u16string> files, std::u16string folderPath, int uploadFormat);
    bool WaitOrQuit(int ms);
    void Quit();

    IOnlineSharingService& m_service;
    QLabel* m_message;
    QProgressBar* m_bar;
    QLabel* m_count;
    QLabel* m_rate;
    QLabel* m_time;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_result{1};
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    std::thread m_worker;
    bool m_finished = false;
};

/// Uploads the files into the folder behind the progress dialog; failed files may be retried. False
/// when cancelled or given up (the new folder is then deleted).
bool UploadFilesForSharing(IOnlineSharingService& service, QWidget* parent, const std::vector<std::u16string>& files,
                           const std::u16string& folderPath, int uploadFormat, const SharingPrompts& prompts);
/// Opens the share page of a folder; false when the folder's id is not known.
bool OpenSharePage(IOnlineSharingService& service, QWidget* parent, const std::u16string& folderPath,
                   const QString& recipients);
/// The share command over selected local files and folders.
bool ShareSelectedFiles(QWidget* parent, IOnlineSharingService& service, const std::vector<std::u16string>& selection,
                        const SharingPrompts& prompts);
