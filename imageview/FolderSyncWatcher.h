#pragma once
// Following a folder: the viewer shows the pictures of one folder and gets a new list whenever
// the folder changes (a camera writing shots into it, say). The settings dialog picks the folder
// and three options; the watcher thread waits for change notifications and posts each new list to
// the owner as an owned table of paths, one list per wake-up however many changes came.

#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;

inline constexpr UINT WM_FOLDER_SYNC_LIST = WM_USER + 1;
inline constexpr UINT kSyncFolderMissingText = 646;
inline constexpr UINT kSyncFolderMissingCaption = 647;
inline constexpr UINT kSyncBrowseTitle = 648;

/// One list of the watched folder: the picture files in natural name order.
struct FolderSyncList {
    std::u16string folder;
    std::vector<std::u16string> paths;
};

/// The picture files of a folder, hidden ones left out, in natural name order.
std::vector<std::u16string> ListFolderPictures(const std::u16string& folder);

class FolderSyncWatcher {
public:
    FolderSyncWatcher(HWND owner, UINT listMessage = WM_FOLDER_SYNC_LIST);
    ~FolderSyncWatcher();
    FolderSyncWatcher(const FolderSyncWatcher&) = delete;
    FolderSyncWatcher& operator=(const FolderSyncWatcher&) = delete;

    std::u16string m_folder;
    DWORD m_showNewImmediately = 1;
    DWORD m_ignoreOpen = 1;
    DWORD m_sortList = 0;

    /// The settings dialog over the members; true on OK.
    bool RunDialog(QWidget* parent);
    /// Posts a first list, then watches the folder; false when the folder cannot be watched.
    bool Start();
    /// Ends the watch and joins the thread.
    void Stop();
    bool IsRunning() const { return m_thread.joinable() && !m_ended.load(); }
    /// How many lists have been posted since Start.
    int GetListCount() const { return m_lists.load(); }

    /// Runs the dialog; replaceable in tests.
    using DialogRunner = std::function<int(QDialog& dialog)>;
    static void SetDialogRunner(DialogRunner runner);

private:
    void PostList();
    void Watch(HANDLE notification);

    HWND m_owner;
    UINT m_listMessage;
    HANDLE m_stopEvent = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_ended{true};
    std::atomic<int> m_lists{0};
};

/// The dialog of the watcher: the folder (a combo box with the history "HistSyncFolders"), a browse
/// button and the three options.
class CFolderSyncDlg : public QDialog {
public:
    inline static constexpr int kTemplateId = 173;
    inline static constexpr int kFolderCombo = 3451;
    inline static constexpr int kBrowseButton = 3191;
    inline static constexpr int kShowNewCheck = 3452;
    inline static constexpr int kIgnoreOpenCheck = 3454;
    inline static constexpr int kSortCheck = 3467;
    inline static constexpr int kHelpContext = 11400;

    CFolderSyncDlg(FolderSyncWatcher& watcher, QWidget* parent = nullptr);
    /// Takes the folder and options; false (the dialog stays open) for a folder that does not exist.
    bool OnOK();
    QComboBox* FolderCombo() const { return m_combo; }

    void accept() override;

private:
    FolderSyncWatcher& m_watcher;
    QComboBox* m_combo = nullptr;
    QCheckBox* m_showNew = nullptr;
    QCheckBox* m_ignoreOpen = nullptr;
    QCheckBox* m_sort = nullptr;
};
