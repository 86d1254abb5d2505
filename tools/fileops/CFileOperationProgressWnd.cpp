/*
 * Shows a modeless progress dialog while a file operation runs and answers the questions the
 * operation asks. AttachTo installs the call-backs; Begin makes the window and stores it as the
 * context, so each later event reaches OnEvent, which pumps the Qt queue and then dispatches on
 * the event's state to progress, conflict or error handling. The standing answers start from the
 * stored collision action and can be switched on by a "for all" answer. Once m_cancel is set, by
 * the button or by an answer, every further event is answered with abort. End deletes the window.
 */
#include "tools/fileops/CFileOperationProgressWnd.h"
#include "tools/fileops/ReplaceFileDlg.h"

#include "filemodel/SharedRoutines.h"

#include "imageio/CFileOperation.h"
#include "imageio/SaverServices.h"
#include "options/FileOperationOptions.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr UINT IDS_PROGRESS_REMAINING = 1134;
constexpr UINT IDS_PROGRESS_COPY_TITLE = 1135;
constexpr UINT IDS_PROGRESS_MOVE_TITLE = 1136;
constexpr UINT IDS_PROGRESS_EXTRACT_TITLE = 14;
constexpr UINT IDS_PROGRESS_COPY_ACTION = 1130;
constexpr UINT IDS_PROGRESS_MOVE_ACTION = 1131;
constexpr UINT IDS_PROGRESS_EXTRACT_ACTION = 209;
constexpr UINT IDS_APPLICATION_TITLE = 647;
constexpr char16_t kProgressProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// The one error code for which OnError names the file by its path instead of by the entry's own
// name.
constexpr int kErrorInUse = -4;

// The runner lives in a function-local static, made on first use. While it is empty, OnConflict
// shows the real dialog.
ReplaceFileDialogRunner& ReplaceRunner()
{
    static ReplaceFileDialogRunner runner;
    return runner;
}

QString ProgressText(UINT id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }

std::u16string FileNameOf(const std::u16string& path)
{
    // "/pics/a.jpg" gives "a.jpg"; a text without a slash comes back whole, and one that ends in a
    // slash gives an empty name.
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

/// The folder line of an item: its parent's name, but the private folder's own title for an item
/// of one of its containers (the storage folder's numbered containers mean nothing to the user).
std::u16string FolderTitleOf(ISaverEntry& item)
{
    const SaverEntryPtr parent = item.GetParent();
    if (!parent)
        return {};
    // The storage folder is compared with the grandparent: an item at storage/container/item
    // matches, while one lying deeper or directly in the storage folder shows its parent's name.
    // Each link may be null, and then the parent's name is used too.
    if (ISaverDataManager* data = item.GetDataManager())
        if (const SaverEntryPtr root = data->GetPrivateFolderRootEntry())
            if (const SaverEntryPtr storage = root->GetPrivateStorageFolder())
                if (storage->IsSameEntry(parent->GetParent()))
                    return root->GetTitle();
    return parent->GetName();
}

} // namespace

std::u16string ProposeFreeFileName(const std::u16string& folder, const std::u16string& name, char16_t separator,
                                   const std::function<bool(const std::u16string&)>& taken)
{
    if (separator == 0)
        separator = u'_';
    const std::filesystem::path base(orquil::text::Utf16ToUtf8(folder));
    std::u16string candidate = name;
    // Each pass feeds the last candidate back in, so the number counts on: "a.jpg" with "_" tries
    // "a_2.jpg", then "a_3.jpg". The name passed in is not tested itself, so callers get a changed
    // name even when the original was free. The bound ends the search in a folder where everything
    // is taken.
    for (int tries = 0; tries < 100000; ++tries) {
        candidate = NextUniqueEntryName(candidate, separator);
        std::error_code ec;
        // symlink_status looks at the link and not at its target, so a dangling link still counts
        // as a taken name.
        if (taken ? !taken(candidate)
                  : !std::filesystem::exists(std::filesystem::symlink_status(base / orquil::text::Utf16ToUtf8(candidate), ec)))
            return candidate;
    }
    return {};
}

CFileOperationProgressWnd::CFileOperationProgressWnd(QWidget* owner, int kind, DWORD collideAction, char16_t separator)
    : QDialog(owner), m_owner(owner), m_kind(kind), m_separator(separator == 0 ? u'_' : separator)
{
    setModal(false);
    // At most one of the three flags starts out set. With 0, or a value above 3, none is, and each
    // conflict is put to the user.
    m_renameAll = collideAction == 1;
    m_replaceAll = collideAction == 2;
    m_skipAll = collideAction == 3;

    auto* layout = new QVBoxLayout(this);
    const auto labelOf = [this, layout](int id) {
        auto* label = new QLabel(this);
        label->setProperty("controlId", id);
        label->setObjectName(QStringLiteral("control%1").arg(id));
        // Plain text keeps Qt from reading a file name that contains markup characters as rich
        // text.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        return label;
    };
    const auto barOf = [this, layout](int id) {
        auto* bar = new QProgressBar(this);
        bar->setProperty("controlId", id);
        bar->setObjectName(QStringLiteral("control%1").arg(id));
        bar->setTextVisible(false);
        layout->addWidget(bar);
        return bar;
    };
    m_action = labelOf(kIdAction);
    m_fileBar = barOf(kIdFileBar);
    m_fileName = labelOf(kIdFileName);
    m_folder = labelOf(kIdFolder);
    m_remaining = labelOf(kIdRemaining);
    m_itemsBar = barOf(kIdItemsBar);
    auto* cancel = new QPushButton(QCoreApplication::translate("QPlatformTheme", "Cancel"), this);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    // The click only raises the flag. The window stays until the operation has seen the abort at
    // its next event and calls End.
    connect(cancel, &QPushButton::clicked, this, [this] { RequestCancel(); });

    const UINT title = kind == 1 ? IDS_PROGRESS_MOVE_TITLE : kind == 5 ? IDS_PROGRESS_EXTRACT_TITLE : IDS_PROGRESS_COPY_TITLE;
    setWindowTitle(ProgressText(title).left(80));
    resize(420, 180);
    // Every half second timerEvent checks whether Hide has put the window away and shows it again.
    m_timer = startTimer(500);
    // The operation shares this thread and OnEvent pumps events, so an enabled owner could take
    // clicks in the middle of a run. Disabling it gives the effect of a modal dialog without a
    // nested event loop.
    if (m_owner)
        m_owner->setEnabled(false);
}

CFileOperationProgressWnd::~CFileOperationProgressWnd()
{
    // Pairs with the disabling in the constructor; the owner must still exist when End deletes the
    // window.
    if (m_owner)
        m_owner->setEnabled(true);
}

void CFileOperationProgressWnd::SetReplaceFileDialog(ReplaceFileDialogRunner runner) { ReplaceRunner() = std::move(runner); }

void CFileOperationProgressWnd::AttachTo(CFileOperation& set)
{
    // The window comes when the run begins, so a run that never starts leaves nothing behind.
    set.appCallbacks.Begin = [](void*, CFileOperation* operation, ISaverDataManager*, int*) {
        // Other kinds run without a window: neither the context nor the progress call-back is set
        // here for them.
        const int kind = static_cast<int>(operation->kind);
        if (kind != 0 && kind != 1 && kind != 5)
            return;
        // The options are read anew at each Begin, so a changed collision action or separator
        // holds from the next run on.
        const CMoveCopyOptions moveCopy{std::u16string(kProgressProgramKey)};
        const CFileOperationOptions fileOptions{std::u16string(kProgressProgramKey)};
        auto* window = new CFileOperationProgressWnd(orquil::widgets::WidgetFromHandle(operation->ownerWindow), kind,
                                                     moveCopy.MoveCopyCollideAction, fileOptions.RenameSeparator);
        window->show();
        operation->callbackContext = window;
        operation->progressCallback = &CFileOperationProgressWnd::ProgressCallback;
    };
    // Out of the way of a message the operation shows itself; the timer brings it back.
    set.appCallbacks.Hide = [](void* context) {
        if (context)
            static_cast<CFileOperationProgressWnd*>(context)->hide();
    };
    // Deleting a null context does nothing, so a run that got no window needs no test here.
    set.appCallbacks.End = [](void* context) { delete static_cast<CFileOperationProgressWnd*>(context); };
}

std::int32_t CFileOperationProgressWnd::ProgressCallback(FileOperationProgress* event)
{
    // Without an event or a window there is nobody to ask, and 2 lets the operation go on.
    if (!event || !event->context)
        return 2;
    return static_cast<CFileOperationProgressWnd*>(event->context)->OnEvent(*event);
}

void CFileOperationProgressWnd::timerEvent(QTimerEvent* event)
{
    // A window hidden while the operation showed a message of its own comes back.
    if (event->timerId() == m_timer && !isVisible())
        show();
}

std::int32_t CFileOperationProgressWnd::OnEvent(FileOperationProgress& event)
{
    // This is where the Cancel click, the timer and repaints are delivered during a run, for about
    // 20 ms per event. The click may arrive in this very call, so the flag is tested again
    // afterwards.
    if (!m_cancel)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (m_cancel)
        return 0;
    switch (event.state) {
    case 0: return OnProgress(event);
    case 1: return OnConflict(event);
    case 2: return OnError(event);
    default: return Continue();
    }
}

std::int32_t CFileOperationProgressWnd::OnProgress(FileOperationProgress& event)
{
    // Qt's progress bar counts in int. A file of 3,000,000,000 bytes gets the range 0 to
    // 2147483647, and the value is capped at the same number.
    const auto clamp = [](std::uint64_t value) { return static_cast<int>(std::min<std::uint64_t>(value, INT32_MAX)); };
    // A file size of 0 makes the range 0 to 0, which Qt draws as a busy indicator.
    m_fileBar->setRange(0, clamp(event.fileSize));
    // Qt ignores a value outside the range, so the count is held to the total first; a bytesDone
    // past fileSize shows a full bar.
    m_fileBar->setValue(clamp(std::min(event.bytesDone, event.fileSize)));
    m_itemsBar->setRange(0, clamp(event.itemCount));
    m_itemsBar->setValue(clamp(std::min(event.itemIndex, event.itemCount)));

    const QString action = ProgressText(m_kind == 1 ? IDS_PROGRESS_MOVE_ACTION : m_kind == 5 ? IDS_PROGRESS_EXTRACT_ACTION : IDS_PROGRESS_COPY_ACTION);
    const std::u16string path = event.entry ? event.entry->GetPath() : event.text;
    const QString title = QString::fromStdU16String(event.entry ? event.entry->GetName() : FileNameOf(path));
    // An extraction shows the bare action and puts the item's name on the folder line; a copy or
    // move joins action and name and keeps the folder line for the folder.
    if (m_kind == 5) {
        m_action->setText(action);
        m_folder->setText(title);
    } else {
        m_action->setText(action + title);
        m_folder->setText(QString::fromStdU16String(event.entry ? FolderTitleOf(*event.entry) : std::u16string()));
    }
    // An event without a path leaves the name of the previous item standing.
    if (!path.empty())
        m_fileName->setText(QString::fromStdU16String(FileNameOf(path)));

    // The format takes one conversion: the number of items not yet done.
    const std::string format = orquil::text::Utf16ToUtf8(orquil::lang::LoadString(IDS_PROGRESS_REMAINING)).substr(0, 256);
    const long long left = static_cast<long long>(event.itemCount) - static_cast<long long>(event.itemIndex);
    std::string remaining;
    const std::size_t conversion = format.find("%d");
    // The loaded text is filled in by hand and not handed to a printf function. With 10 items and
    // index 3, "%d left" becomes "7 left"; a text without "%d", or with another percent sign after
    // it, is replaced by the bare number 7.
    if (conversion != std::string::npos && format.find('%', conversion + 2) == std::string::npos)
        remaining = format.substr(0, conversion) + std::to_string(left) + format.substr(conversion + 2);
    else
        remaining = std::to_string(left);
    m_remaining->setText(QString::fromStdString(remaining.substr(0, 260)));
    return 2;
}

std::int32_t CFileOperationProgressWnd::OnConflict(FileOperationProgress& event)
{
    if (m_skipAll)
        return -1;
    if (m_replaceAll)
        return 2;
    // Without a place to write a name, neither renaming nor the question can work, so the item is
    // skipped. The standing skip and replace answers need no name and are settled before this.
    if (!event.targetName)
        return -1;
    const std::u16string folder = event.destinationText;
    const std::filesystem::path target =
        std::filesystem::path(orquil::text::Utf16ToUtf8(folder)) / orquil::text::Utf16ToUtf8(*event.targetName);
    std::error_code ec;
    // The operation's own test comes first, because the destination may be something other than a
    // folder on disk.
    const bool taken = event.nameTaken ? event.nameTaken(*event.targetName)
                                       : std::filesystem::exists(std::filesystem::symlink_status(target, ec));
    // A taken name is exchanged for a free one even before the user is asked, so the question
    // opens with the proposal: "a.jpg" already there offers "a_2.jpg". When none is free the name
    // stays as it was, and a standing rename then skips the item.
    if (m_renameAll || taken) {
        const std::u16string free = ProposeFreeFileName(folder, *event.targetName, m_separator, event.nameTaken);
        if (!free.empty())
            *event.targetName = free;
        if (m_renameAll)
            return free.empty() ? -1 : 2;
    }

    ReplaceFileQuestion question;
    question.sourcePath = event.entry ? event.entry->GetPath() : std::u16string();
    question.folder = folder;
    question.name = *event.targetName;
    question.existingMember = event.existingMember;
    int answer = 0;
    if (ReplaceRunner()) {
        answer = ReplaceRunner()(this, question);
    } else {
        answer = ShowReplaceFileDialog(this, question, kProgressProgramKey);
    }
    switch (answer) {
    case kReplaceFileCancel: m_cancel = true; return 0;
    // The target name may hold the proposed free name by now, so replacing puts the source's own
    // file name back.
    case kReplaceFileReplace:
        *event.targetName = FileNameOf(question.sourcePath);
        m_replaceAll = question.applyToAll;
        return 2;
    case kReplaceFileSkip: m_skipAll = question.applyToAll; return -1;
    // The dialog leaves the full new path in folder, and only its last part is used: "/pics/b.jpg"
    // makes the target name "b.jpg".
    case kReplaceFileRename:
        *event.targetName = FileNameOf(question.folder);
        m_renameAll = question.applyToAll;
        return 2;
    case kReplaceFileKeepName: m_replaceAll = question.applyToAll; return 2;
    default: return -1;
    }
}

std::int32_t CFileOperationProgressWnd::OnError(FileOperationProgress& event)
{
    // An item kept where it was (the user's own answer to the name question) failed nothing.
    if (event.errorCode == kFileOpKept)
        return 2;
    FileOperationError error{{}, event.errorCode, event.systemError};
    if (event.errorCode == kErrorInUse)
        error.name = FileNameOf(event.entry ? event.entry->GetPath() : event.text);
    else
        error.name = event.entry ? event.entry->GetName() : FileNameOf(event.text);
    // Any other failure, or one the system has no text for, is still asked about: going on
    // silently would report a failed item as done.
    const std::u16string text = FileOperationErrorText(error);
    const std::u16string caption = orquil::lang::LoadString(IDS_APPLICATION_TITLE);
    // The second button, Retry, is the default, so pressing Enter tries the step again and neither
    // aborts nor skips.
    switch (MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(),
                        MB_ABORTRETRYIGNORE | MB_ICONWARNING | MB_DEFBUTTON2)) {
    case IDABORT: m_cancel = true; return 0;
    case IDRETRY: return 1;
    case IDIGNORE: return -1;
    default: return Continue();
    }
}
