/*
 * Keeps an owner window supplied with the picture list of one folder, and runs the dialog that
 * picks the folder and its options. Start posts a first list from the calling thread, then hands a
 * change notification to a worker thread in Watch, which posts further lists through the same
 * PostList. Stop signals an event the worker also waits on and joins the thread; the destructor
 * does the same before closing that event. The dialog works directly on the watcher's public
 * members and writes them only once the chosen folder has passed its check.
 */
#include "imageview/FolderSyncWatcher.h"

#include "core/SystemVersion.h"
#include "core/ui/WindowState.h"
#include "imageio/ImageDescription.h"
#include "platform/base/Text.h"
#include "platform/kernel/ChangeNotification.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/dialogs/HelpPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char16_t kHistoryValue[] = u"HistSyncFolders";
constexpr int kHistoryItems = 10;
constexpr int kHistoryBytes = 8192;
constexpr char16_t kSyncHelpTopic[] = u"11400";

FolderSyncWatcher::DialogRunner& Runner()
{
    // Created on first use, so a runner can be set during static initialisation, before any dialog
    // has run.
    static FolderSyncWatcher::DialogRunner runner;
    return runner;
}

// Hands back the control in its own type, so creating it, tagging it with its id and storing it
// fit in one expression.
template <class T> T* WithSyncId(T* control, int id)
{
    control->setProperty("controlId", id);
    return control;
}

bool IsFolder(const std::u16string& path)
{
    // The overload with an error code answers false for a missing or unreadable path, where the
    // other one would throw.
    std::error_code error;
    return !path.empty() && fs::is_directory(fs::path(orquil::text::Utf16ToUtf8(path)), error);
}

} // namespace

std::vector<std::u16string> ListFolderPictures(const std::u16string& folder)
{
    std::vector<std::u16string> paths;
    std::error_code error;
    // One trailing slash is dropped, so "/photos/" and "/photos" both give "/photos/a.jpg". The
    // root "/" has length 1 and is kept.
    const std::u16string base =
        folder.size() > 1 && folder.back() == u'/' ? folder.substr(0, folder.size() - 1) : folder;
    // One error code serves the opening and each step: a folder that cannot be opened gives an
    // empty list, and a failing step ends the walk with the names found so far.
    for (fs::directory_iterator it(fs::path(orquil::text::Utf16ToUtf8(base)), error), end; !error && it != end;
         it.increment(error)) {
        // A separate code, so that an entry whose kind cannot be read, such as a file just
        // deleted, is skipped without ending the walk.
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        const std::u16string name = orquil::text::Utf8ToUtf16(it->path().filename().string());
        if (name.empty() || name[0] == u'.')
            continue;
        // For the root the prefix becomes empty, which gives "/a.png" and not "//a.png".
        const std::u16string full = (base == u"/" ? u"" : base) + u"/" + name;
        if (IsKnownImageExtension(full.c_str()))
            paths.push_back(full);
    }
    // Natural order: runs of digits by value, the rest without case.
    std::sort(paths.begin(), paths.end(), [](const std::u16string& a, const std::u16string& b) {
        // Strictly below zero, because std::sort needs equal names to compare as not less. "shot2"
        // comes before "shot10".
        return CompareNamesLogical(a.c_str(), b.c_str()) < 0;
    });
    return paths;
}

FolderSyncWatcher::FolderSyncWatcher(HWND owner, UINT listMessage) : m_owner(owner), m_listMessage(listMessage)
{
    m_stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

FolderSyncWatcher::~FolderSyncWatcher()
{
    // The worker waits on the stop event, so it has to be joined before the handle is closed.
    Stop();
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
}

void FolderSyncWatcher::SetDialogRunner(DialogRunner runner)
{
    // An empty runner brings back the dialog's own exec in RunDialog.
    Runner() = std::move(runner);
}

bool FolderSyncWatcher::RunDialog(QWidget* parent)
{
    // The dialog holds a reference to this watcher and changes its members on OK, so a cancelled
    // dialog leaves the folder and options as they were.
    CFolderSyncDlg dialog(*this, parent);
    const int answer = Runner() ? Runner()(dialog) : dialog.exec();
    return answer == QDialog::Accepted;
}

void FolderSyncWatcher::PostList()
{
    // The list is built fresh and moved into the message, so the worker and the owner never work
    // on the same one. A message that could not be posted is not counted.
    auto list = std::make_unique<FolderSyncList>();
    list->folder = m_folder;
    list->paths = ListFolderPictures(m_folder);
    if (orquil::window::PostOwnedMessage(m_owner, m_listMessage, 0, std::move(list)))
        ++m_lists;
}

bool FolderSyncWatcher::Start()
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier watch is
    // joined first.
    Stop();
    m_lists = 0;
    // This list is posted before the watch is set up, so the owner gets one even when Start then
    // returns false.
    PostList();
    HANDLE notification =
        FindFirstChangeNotificationW(m_folder.c_str(), FALSE,
                                     FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                                         FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_FILE_NAME);
    if (notification == INVALID_HANDLE_VALUE)
        return false;
    // Cleared before the thread exists: a worker that ends at once sets it to true, and clearing
    // it afterwards would make IsRunning report a finished watch as running.
    m_ended = false;
    m_thread = std::thread(&FolderSyncWatcher::Watch, this, notification);
    return true;
}

void FolderSyncWatcher::Stop()
{
    // A worker that ended by itself, because its folder went, is still joinable and is joined here
    // as well.
    if (!m_thread.joinable())
        return;
    SetEvent(m_stopEvent);
    // The thread only waits or lists: it ends promptly, and it is never left running.
    m_thread.join();
}

void FolderSyncWatcher::Watch(HANDLE notification)
{
    const HANDLE handles[2] = {notification, m_stopEvent};
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        // The stop event and a failed wait both end the loop; only the notification at index 0
        // leads to a new list.
        if (woke != WAIT_OBJECT_0)
            break;
        // A folder that went ends the watch.
        if (!IsFolder(m_folder))
            break;
        PostList();
        if (!FindNextChangeNotification(notification))
            break;
    }
    // The worker owns the notification handle and closes it on every way out of the loop. The flag
    // is set last, and IsRunning answers false from then on, although the thread still has to be
    // joined.
    FindCloseChangeNotification(notification);
    m_ended = true;
}

// ---- The dialog ----

CFolderSyncDlg::CFolderSyncDlg(FolderSyncWatcher& watcher, QWidget* parent) : QDialog(parent), m_watcher(watcher)
{
    setWindowTitle(QStringLiteral("Sync to Folder"));
    m_combo = WithSyncId(new QComboBox(this), kFolderCombo);
    m_combo->setEditable(true);
    // Enter in the edit field adds no entry by itself; the history is saved in OnOK, after the
    // folder was found to exist.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(320);
    auto* browse = WithSyncId(new QPushButton(QStringLiteral("&Browse..."), this), kBrowseButton);
    m_showNew = WithSyncId(new QCheckBox(QStringLiteral("&Show new pictures at once"), this), kShowNewCheck);
    m_ignoreOpen =
        WithSyncId(new QCheckBox(QStringLiteral("&Ignore files still being written"), this), kIgnoreOpenCheck);
    m_sort = WithSyncId(new QCheckBox(QStringLiteral("S&ort the list"), this), kSortCheck);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFolderSyncDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFolderSyncDlg::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { orquil::dialogs::ShowHelpTopic(nullptr, kSyncHelpTopic); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, QString::fromStdU16String(orquil::lang::LoadString(kSyncBrowseTitle)), m_combo->currentText());
        // An empty string means the folder chooser was cancelled, and the text in the box stays.
        if (chosen.isEmpty())
            return;
        // A folder already in the history is selected; a new one goes into the edit field only, so
        // an unconfirmed choice never becomes an entry.
        const int at = m_combo->findText(chosen);
        if (at >= 0)
            m_combo->setCurrentIndex(at);
        else
            m_combo->setEditText(chosen);
    });

    auto* folderRow = new QGridLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("&Folder:"), this), 0, 0);
    folderRow->addWidget(m_combo, 0, 1);
    folderRow->addWidget(browse, 0, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folderRow);
    layout->addWidget(m_showNew);
    layout->addWidget(m_ignoreOpen);
    layout->addWidget(m_sort);
    layout->addWidget(buttons);

    m_showNew->setChecked(m_watcher.m_showNewImmediately != 0);
    m_ignoreOpen->setChecked(m_watcher.m_ignoreOpen != 0);
    m_sort->setChecked(m_watcher.m_sortList != 0);
    // The history has to be loaded before the current folder is looked up, since findText searches
    // the entries.
    FillComboFromRegistryList(m_combo, u"", kHistoryValue);
    const QString folder = QString::fromStdU16String(m_watcher.m_folder);
    const int at = m_combo->findText(folder);
    if (at >= 0)
        m_combo->setCurrentIndex(at);
    else
        m_combo->setEditText(folder);
}

// Checks the folder before it writes anything, so a refused dialog leaves the watcher unchanged.
// The text is selected and focused again for retyping.
bool CFolderSyncDlg::OnOK()
{
    const std::u16string folder = m_combo->currentText().trimmed().toStdU16String();
    if (!IsFolder(folder)) {
        const std::u16string text = orquil::lang::LoadString(kSyncFolderMissingText);
        const std::u16string caption = orquil::lang::LoadString(kSyncFolderMissingCaption);
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        if (QLineEdit* edit = m_combo->lineEdit())
            edit->selectAll();
        m_combo->setFocus();
        return false;
    }
    m_watcher.m_folder = folder;
    m_watcher.m_showNewImmediately = m_showNew->isChecked() ? 1 : 0;
    m_watcher.m_ignoreOpen = m_ignoreOpen->isChecked() ? 1 : 0;
    m_watcher.m_sortList = m_sort->isChecked() ? 1 : 0;
    // The box gets the trimmed path back before the history is saved from it, so its text equals
    // the folder the watcher received.
    m_combo->setEditText(QString::fromStdU16String(folder));
    SaveComboHistory(m_combo, true, kHistoryItems, kHistoryBytes, u"", kHistoryValue);
    return true;
}

void CFolderSyncDlg::accept()
{
    if (OnOK())
        QDialog::accept();
}
