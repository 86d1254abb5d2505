/*
 * Runs the sharing of local pictures from selection to web page. ShareSelectedFiles is the main
 * path: it gathers the pictures, asks for folder, format and recipients in COnlineSharingDlg,
 * uploads through UploadFilesForSharing and ends in OpenSharePage. The upload runs on a worker
 * thread owned by CBlockUploadDlg, which touches the widgets only through calls queued to the
 * dialog and stops on a shared quit flag. Any refusal or cancel ends the chain with false. User
 * interaction goes through the SharingPrompts callbacks, most of which may be left empty.
 */
#include "online/mode/sharing/COnlineSharingDlg.h"

#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "core/ui/ProgressDialog.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "imageio/CFileSystemDataManager.h"
#include "online/mode/OnlineTexts.h"
#include "online/model/OnlineNames.h"
#include "options/OnlineOptions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

// Fills the markers from left to right; values beyond the last marker are ignored. "%d of %d" with
// 3 and 7 gives "3 of 7".
QString Format(QString text, std::initializer_list<long long> values)
{
    for (long long value : values) {
        const qsizetype at = text.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(value));
    }
    return text;
}

QString Text16(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

bool IsSharablePicture(const QString& path)
{
    // Raw files are turned away first, so they stay out even if an image plugin lists their
    // extension.
    if (IsRawFileByExtension(path.toStdU16String()))
        return false;
    // The reader's formats are listed in lower case, hence the conversion. Only the name is
    // judged; the file is not opened.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

} // namespace

// Goes one level deep: the recursive call passes false, so files directly in a chosen folder are
// taken, but folders inside it end the recursion. Paths are appended to the output, in name order
// within a folder.
void CollectShareFiles(const std::u16string& path, std::vector<std::u16string>& out, bool descend)
{
    const QString native = Text16(path);
    const QFileInfo info(native);
    if (info.isFile()) {
        if (IsSharablePicture(native))
            out.push_back(path);
        return;
    }
    if (!info.isDir() || !descend)
        return;
    QDir folder(native);
    const QStringList names = folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        // The listing asks for hidden entries too, so names starting with a dot have to be dropped
        // here.
        if (name.startsWith(u'.'))
            continue;
        CollectShareFiles(folder.filePath(name).toStdU16String(), out, false);
    }
}

// Shows progress while checking that each path exists. The first missing path, or a false from
// PumpMessages, stops the loop and becomes the result. An empty list gives true.
bool PrepareShareEntries(const std::vector<std::u16string>& paths, QWidget* parent)
{
    ProgressDialog progress;
    progress.Create(orquil::lang::GetResourceHandle(), parent, 0, 0, FALSE, FALSE, FALSE);
    progress.SetTitleFromResource(979);
    progress.ShowCancelButton(TRUE);
    // Each item has 100 units. Capping the count at 1 << 20 keeps the product at 104857600, well
    // within an int.
    const int total = static_cast<int>(std::min<std::size_t>(paths.size(), 1u << 20)) * 100;
    bool ready = true;
    for (std::size_t i = 0; i < paths.size() && ready; ++i) {
        const std::u16string& path = paths[i];
        // An item of a volume that is not mounted is left to the upload, which reports it.
        if (path.starts_with(u"<Unmounted ["))
            continue;
        progress.SetMessageText(CString(path));
        const int from = static_cast<int>(std::min<std::size_t>(i, 1u << 20)) * 100;
        // With 5 items, the one at index 2 covers 200 to 300 of 500.
        progress.SetSubRange(from, from + 100, total);
        progress.SetProgress(0, 100);
        ready = progress.PumpMessages() && QFileInfo::exists(Text16(path));
    }
    // Reached on success and on failure alike, so the progress window does not outlive the check.
    progress.Destroy();
    return ready;
}

QString MakeSharePageAddress(const std::u16string& webHost, std::int32_t folderId, const QString& recipients)
{
    // The recipients are percent-encoded because their at signs, commas and spaces would otherwise
    // disturb the query. They go in last: a later arg() could take a sequence such as %40 or %2C
    // for one of its own markers.
    return QStringLiteral("%1?folderid=%2&email=%3")
        .arg(Text16(OnlineWebPageAddress(webHost, u"/share_folder.php")))
        .arg(folderId)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(recipients)));
}

// Keeps only the addresses, without display names, and leaves out those that fail the syntax test.
// Without any valid one the text is empty.
QString RecipientsText(const std::vector<Recipient>& recipients)
{
    QStringList valid;
    for (const Recipient& recipient : recipients)
        if (IsValidEmailAddress(recipient))
            valid.push_back(recipient.second);
    return valid.join(QStringLiteral(", "));
}

SharingPrompts DefaultSharingPrompts(QWidget* parent)
{
    SharingPrompts prompts;
    prompts.message = [parent](int id, const QString& text, bool retryCancel) {
        // The limit's warning has a caption of its own; folders that cannot be read are an error.
        const QString caption = id == 22260 ? OnlineText(22259, "Share") : OnlineText(326, "Sharing");
        UINT type = retryCancel ? MB_RETRYCANCEL | MB_ICONWARNING : MB_OK;
        if (id == 22260)
            type |= MB_ICONWARNING;
        else if (id == 22264)
            type |= MB_ICONERROR;
        const std::u16string body = text.toStdU16String();
        const std::u16string title = caption.toStdU16String();
        const int answer = MessageBoxW(orquil::widgets::HandleFromWidget(parent), body.c_str(), title.c_str(), type);
        // The answer matters only for retry questions; a plain message gives true however it was
        // closed.
        return !retryCancel || answer == IDRETRY;
    };
    prompts.runDialog = [](COnlineSharingDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
    prompts.readUploadFormat = [] {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        // Format 3 applies until a choice has been stored.
        return static_cast<int>(settings.ReadInt(u"SharingUploadFormat", 3));
    };
    prompts.writeUploadFormat = [](int format) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        settings.WriteInt(u"SharingUploadFormat", format);
    };
    prompts.runUploadDialog = [](CBlockUploadDlg& dialog) {
        // A dialog that has already finished is not run, because its done() call is over and would
        // not end a later exec().
        if (!dialog.IsFinished())
            dialog.exec();
    };
    return prompts;
}

COnlineSharingDlg::COnlineSharingDlg(QWidget* parent, IOnlineSharingService& service,
                                     const std::vector<std::u16string>& files, std::vector<SharingFolder> parents,
                                     int uploadFormat, SharingPrompts prompts)
    : QDialog(parent), m_service(service), m_parentFolders(std::move(parents)), m_prompts(std::move(prompts))
{
    setWindowTitle(OnlineText(22242, "Share pictures"));
    // Reads the member and not the parameter, which was moved from in the initializer list.
    m_thumbnails = new CThumbnailListCtrl(this, m_prompts.thumbnails ? m_prompts.thumbnails : ReadFileThumbnail);
    m_thumbnails->SetBackgroundColor(QColor(0xFF, 0xFF, 0xFF));
    m_thumbnails->SetFrameColor(QColor(0xC8, 0xC8, 0xC8));
    m_thumbnails->SetSelectedFrameColor(QColor(0xC8, 0xC8, 0xC8));
    m_thumbnails->setMinimumSize(460, 180);
    for (std::size_t i = 0; i < files.size(); ++i)
        m_thumbnails->AddItem(Text16(files[i]), static_cast<std::int64_t>(i));

    m_name = new QLineEdit(this);
    m_parents = new QComboBox(this);
    // The item's data is the index into m_parentFolders, which GetChosenParent reads back.
    for (std::size_t i = 0; i < m_parentFolders.size(); ++i)
        m_parents->addItem(Text16(m_parentFolders[i].display), static_cast<int>(i));
    m_formats = new QComboBox(this);
    const std::pair<int, std::pair<int, const char*>> formats[] = {{2, {21843, "Pictures at web size"}},
                                                                     {3, {21840, "Pictures at upload size"}},
                                                                     {4, {21841, "Pictures at full size"}},
                                                                     {5, {21842, "Originals and pictures"}}};
    for (const auto& [value, text] : formats)
        m_formats->addItem(OnlineText(static_cast<unsigned>(text.first), text.second), value);
    const int chosen = m_formats->findData(uploadFormat);
    // A stored format that is not offered falls back to index 1, which is format 3.
    m_formats->setCurrentIndex(chosen < 0 ? 1 : chosen);
    m_recipients = new CEmailEditCtrl(this);
    m_recipients->setPlaceholderText(QStringLiteral("name@example.com, ..."));

    auto* form = new QFormLayout;
    form->addRow(OnlineText(22290, "Name of the new folder:"), m_name);
    form->addRow(OnlineText(22291, "Create it in:"), m_parents);
    form->addRow(OnlineText(22292, "Upload the pictures as:"), m_formats);
    m_addressBook = new QPushButton(OnlineText(5373, "Address Book"), this);
    m_addressBook->setObjectName(QStringLiteral("22245"));
    // Otherwise Enter in a text field could press this button instead of OK.
    m_addressBook->setAutoDefault(false);
    connect(m_addressBook, &QPushButton::clicked, this, [this] {
        // A mail program without an address book of its own, or none: the user picks the book.
        if (!m_recipients->PickRecipientsWithDefaultClient())
            m_recipients->ShowSourceMenu(m_addressBook->mapToGlobal(m_addressBook->rect().topRight()));
    });
    auto* recipientsRow = new QHBoxLayout;
    recipientsRow->addWidget(m_recipients, 1);
    recipientsRow->addWidget(m_addressBook, 0, Qt::AlignTop);
    form->addRow(OnlineText(22294, "Send the link to:"), recipientsRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &COnlineSharingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COnlineSharingDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_thumbnails);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Connected only after the list was filled, so filling it triggers nothing; the direct call
    // afterwards sets the first limit.
    connect(m_parents, &QComboBox::currentIndexChanged, this, [this] { SetNameLimit(); });
    SetNameLimit();
    m_name->setFocus();
}

const SharingFolder& COnlineSharingDlg::GetChosenParent() const
{
    // Static, so that the returned reference stays valid when no folder is chosen. With an empty
    // list the index reads as 0 and fails the size test.
    static const SharingFolder none;
    const int index = m_parents->currentData().toInt();
    return index >= 0 && index < static_cast<int>(m_parentFolders.size()) ? m_parentFolders[static_cast<std::size_t>(index)]
                                                                          : none;
}

void COnlineSharingDlg::SetNameLimit()
{
    // Online paths stop at 2047 characters.
    const int room = 2047 - static_cast<int>(GetChosenParent().path.size());
    // A parent path of 2000 characters leaves 47 for the name, a short one gives the full 100, and
    // the limit never falls below 1. Lowering it cuts a longer name already typed, as QLineEdit
    // does.
    m_name->setMaxLength(std::max(1, std::min(100, room)));
}

int COnlineSharingDlg::GetUploadFormat() const
{
    return m_formats->currentData().toInt();
}

// Trims the name just as CheckAndAccept does, so the path uses the name that was checked.
std::u16string COnlineSharingDlg::GetNewFolderPath() const
{
    return GetChosenParent().path + u"/" + m_name->text().trimmed().toStdU16String();
}

// Shows the message, selects the field's content for retyping and moves the focus there. It
// answers false so that a check can refuse in a single return statement.
bool COnlineSharingDlg::Refuse(int stringId, const char* fallback, QWidget* field)
{
    if (m_prompts.message)
        m_prompts.message(stringId, OnlineText(static_cast<unsigned>(stringId), fallback), false);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* box = qobject_cast<QTextEdit*>(field))
        box->selectAll();
    field->setFocus();
    return false;
}

// Runs the local name checks before the online folder is read, so a bad name costs no waiting. The
// first failing check ends the test with its own message.
bool COnlineSharingDlg::CheckAndAccept()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return Refuse(22249, "Please type a name for the new folder.", m_name);
    // A nonzero result is itself the string id of the reason and goes straight to the message.
    if (const int refusal = CheckOnlineFolderName(name.toStdU16String()))
        return Refuse(refusal, "That name cannot be used for an online folder.", m_name);
    const SharingFolder& parent = GetChosenParent();
    // Must come before GetChildFolderNames, whose names are compared below.
    if (!m_service.BrowseFolderAndWait(parent.path))
        return Refuse(22267, "The online folder could not be read.", m_name);
    // Names are compared without regard to case, so "Trip" collides with "TRIP".
    const QString lower = name.toLower();
    for (const std::u16string& child : m_service.GetChildFolderNames(parent.path))
        if (Text16(child).toLower() == lower)
            return Refuse(21983, "An item of that name is already in this folder.", m_name);
    std::vector<Recipient> recipients;
    m_recipients->GetRecipients(recipients);
    // One bad address refuses the dialog, but an empty list passes: sharing without recipients is
    // allowed.
    for (const Recipient& recipient : recipients)
        if (!IsValidEmailAddress(recipient))
            return Refuse(22293, "One of the e-mail addresses is not valid.", m_recipients);
    return true;
}

// The dialog stays open when a check fails, since the base class is called only after all have
// passed.
void COnlineSharingDlg::accept()
{
    if (CheckAndAccept())
        QDialog::accept();
}

CBlockUploadDlg::CBlockUploadDlg(QWidget* parent, IOnlineSharingService& service) : QDialog(parent), m_service(service)
{
    setWindowTitle(OnlineText(326, "Sharing"));
    m_message = new QLabel(OnlineText(327, "Preparing the upload..."), this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_count = new QLabel(QStringLiteral("n/a"), this);
    m_rate = new QLabel(QStringLiteral("n/a"), this);
    m_time = new QLabel(QStringLiteral("n/a"), this);
    auto* form = new QFormLayout;
    form->addRow(OnlineText(22238, "Files:"), m_count);
    form->addRow(OnlineText(22240, "Speed:"), m_rate);
    form->addRow(OnlineText(22295, "Time left:"), m_time);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBlockUploadDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

// The worker uses this object's members, so it is told to quit and joined before they go.
// Destroying a thread that is still joinable would end the program.
CBlockUploadDlg::~CBlockUploadDlg()
{
    Quit();
    if (m_worker.joinable())
        m_worker.join();
}

// The lambda copies its arguments, so the caller's lists need not outlive the call. Start it once
// per dialog: assigning over a running std::thread terminates the program.
void CBlockUploadDlg::Start(const std::vector<std::u16string>& files, const std::u16string& folderPath, int uploadFormat)
{
    m_worker = std::thread([this, files, folderPath, uploadFormat] { Worker(files, folderPath, uploadFormat); });
}

void CBlockUploadDlg::reject()
{
    // The worker sees the token, cancels the jobs and closes the dialog.
    Quit();
}

// Besides waking WaitOrQuit, the flag is seen by UploadFilesToFolder, which receives it, and by
// the worker between its steps.
void CBlockUploadDlg::Quit()
{
    {
        // Set under the worker's lock so that a worker about to wait cannot miss it.
        std::lock_guard guard(m_waitLock);
        m_quit = true;
    }
    m_wake.notify_all();
}

bool CBlockUploadDlg::WaitOrQuit(int ms)
{
    std::unique_lock guard(m_waitLock);
    // True as soon as quit is set, also when that happened before the call; false after the full
    // time. The predicate keeps a spurious wake-up from counting as either.
    return m_wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_quit.load(); });
}

void CBlockUploadDlg::SetMessage(const QString& text)
{
    m_message->setText(text);
}

void CBlockUploadDlg::SetRange(int range)
{
    // A range of 0 to 0 would turn the bar into Qt's busy indicator, so the maximum is at least 1.
    m_bar->setRange(0, std::max(range, 1));
}

// Runs in the dialog's thread. A step of 0 moves the bar by 1, and the bar stops at its maximum. A
// count of 0 blanks the three figures.
void CBlockUploadDlg::Advance(int step, int count)
{
    m_bar->setValue(std::min(m_bar->maximum(), m_bar->value() + (step == 0 ? 1 : step)));
    if (count == 0) {
        m_count->setText(QStringLiteral("n/a"));
        m_rate->setText(QStringLiteral("n/a"));
        m_time->setText(QStringLiteral("n/a"));
        return;
    }
    const SharingUploadFigures figures = m_service.GetUploadFigures();
    const int seconds = std::max(figures.secondsLeft, 0);
    m_count->setText(QString::number(count));
    m_rate->setText(QString::asprintf("%0.1f KB/s", figures.rate));
    // 3725 seconds show as 01:02:05; negative estimates were raised to 0 above.
    m_time->setText(QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60));
}

QString CBlockUploadDlg::CountText() const
{
    return m_count->text();
}

QString CBlockUploadDlg::RateText() const
{
    return m_rate->text();
}

QString CBlockUploadDlg::TimeText() const
{
    return m_time->text();
}

// Starts the upload, follows it about once a second, and on failure or cancel clears up before it
// asks the dialog to close. Its parameters are copies, so the thread shares none of the caller's
// lists.
void CBlockUploadDlg::Worker(std::vector<std::u16string> files, std::u16string folderPath, int uploadFormat)
{
    // The online client's services answer only threads that their thread library knows.
    ThreadLib::Initialize();
    // Remembered so that only a successful registration is undone at the end.
    const bool registered = ThreadLib::RegisterCurrentThread() != 0;
    // Widgets may be touched only in the dialog's thread, so each change is queued there. Calls
    // queued to the same dialog run in the order they were posted.
    auto post = [this](std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); };
    int result = m_service.UploadFilesToFolder(files, folderPath, uploadFormat, m_quit) ? 1 : 0;
    if (result) {
        post([this] { SetMessage(OnlineText(325, "Uploading pictures...")); });
        const int queued = m_service.GetQueuedUploadCount();
        // Each queued file is worth ten units on the bar.
        const int range = queued * 10;
        post([this, range] { SetRange(range); });
        int posted = 0;
        bool waiting = false;
        bool ended = false;
        for (;;) {
            if (m_quit)
                break;
            // An empty queue ends the loop, except while transfers are held; then it goes on until
            // the hold is lifted or the user quits.
            if (m_service.GetQueuedUploadCount() == 0 && !waiting)
                break;
            const bool held = m_service.IsHoldingTransfers();
            if (!waiting && held) {
                post([this] { SetMessage(OnlineText(342, "Waiting for the connection...")); });
                waiting = true;
            } else if (waiting && !held) {
                post([this] { SetMessage(OnlineText(325, "Uploading pictures...")); });
                waiting = false;
            }
            if (WaitOrQuit(1000))
                break;
            const SharingUploadFigures figures = m_service.GetUploadFigures();
            // A finished file counts 10 and the files in progress share up to 9 each, so a file
            // reaches its full share only once finished. With 3 finished, 2 in progress and half
            // of the blocks sent, the position is 30 + 0.5 * 9 * 2 = 39.
            int position = 10 * figures.finished;
            if (figures.blocksTotal > 0)
                position += static_cast<int>(double(figures.blocksSent) / double(figures.blocksTotal) * 9 * figures.inProgress);
            // Only forward steps are posted; if the figures drop, the bar waits until they pass
            // the old position.
            if (position > posted) {
                post([this, step = position - posted, queued] { Advance(step, queued); });
                posted = position;
                // The flag lets the finishing message appear just once, though the loop may still
                // run until the queue is empty.
                if (position >= range && !ended) {
                    ended = true;
                    post([this] {
                        SetMessage(OnlineText(328, "Finishing..."));
                        Advance(0, 0);
                    });
                }
            }
        }
    }
    // A cancel wins even if the uploads had already gone through.
    if (m_quit)
        result = 0;
    if (result == 0) {
        m_service.CancelAllUploads();
        bool idle = m_service.AreUploadsIdle();
        // Waits at most 5 seconds, in 20 steps of 250 ms, for the cancelled uploads to stop. The
        // folder is deleted only once they are idle, not underneath a running upload.
        for (int waited = 0; !idle && waited < 5000; waited += 250) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            idle = m_service.AreUploadsIdle();
        }
        if (idle)
            m_service.DeleteFolder(folderPath);
    }
    // Stored before the closing call is queued, so whoever sees the dialog finished reads the
    // final result.
    m_result = result;
    post([this] {
        m_finished = true;
        // Closes with Accepted even after a failure; success is told by m_result alone.
        done(QDialog::Accepted);
    });
    if (registered)
        ThreadLib::UnregisterCurrentThread();
}

// Uploads the files and deals with those that failed: the user may retry them, otherwise the new
// folder is given up. True means that every file arrived, if need be over several rounds.
bool UploadFilesForSharing(IOnlineSharingService& service, QWidget* parent, const std::vector<std::u16string>& files,
                           const std::u16string& folderPath, int uploadFormat, const SharingPrompts& prompts)
{
    service.RemoveFinishedUploads();
    int result = 0;
    {
        // The inner block destroys the dialog, and so joins its worker, before the upload states
        // are read below.
        CBlockUploadDlg dialog(parent, service);
        dialog.Start(files, folderPath, uploadFormat);
        if (prompts.runUploadDialog)
            prompts.runUploadDialog(dialog);
        else if (!dialog.IsFinished())
            dialog.exec();
        result = dialog.GetResult();
    }
    // After a failure or cancel the worker has done the clearing up, so only the records of these
    // files remain to be closed; a negative state means there is none.
    if (result == 0) {
        for (const std::u16string& file : files)
            if (service.FindUploadState(file) >= 0)
                service.FinishUpload(file);
        return false;
    }
    std::vector<std::u16string> failed;
    for (const std::u16string& file : files) {
        // State 1 is the one that counts as uploaded; anything else, including no record, goes to
        // the retry list.
        if (service.FindUploadState(file) == 1)
            service.FinishUpload(file);
        else
            failed.push_back(file);
    }
    if (failed.empty())
        return true;
    const QString question = OnlineText(343, "Some pictures could not be uploaded. Try them again?");
    // Only the failed files go round again, into the same folder: with 3 of 10 failed, the next
    // round handles 3.
    if (prompts.message && prompts.message(343, question, true))
        return UploadFilesForSharing(service, parent, failed, folderPath, uploadFormat, prompts);
    // Giving up removes the whole folder, along with the pictures that did arrive. The same
    // happens when there is no message callback to ask with.
    service.DeleteFolder(folderPath);
    return false;
}

// Needs the folder's numeric id for the address; if that cannot be had, no page is shown and the
// answer is false.
bool OpenSharePage(IOnlineSharingService& service, QWidget* parent, const std::u16string& folderPath,
                   const QString& recipients)
{
    std::int32_t folderId = 0;
    if (!service.GetFolderId(folderPath, folderId))
        return false;
    service.ShowSharePage(parent, MakeSharePageAddress(service.GetWebHost(), folderId, recipients).toStdU16String());
    return true;
}

bool ShareSelectedFiles(QWidget* parent, IOnlineSharingService& service, const std::vector<std::u16string>& selection,
                        const SharingPrompts& prompts)
{
    auto say = [&](int id, const QString& text) {
        if (prompts.message)
            prompts.message(id, text, false);
    };
    if (!PrepareShareEntries(selection, parent))
        return false;
    std::vector<std::u16string> files;
    for (const std::u16string& path : selection)
        CollectShareFiles(path, files, true);
    // Counts the collected pictures, not the selected items, since one selected folder can bring
    // many. Exactly the maximum is still accepted.
    if (files.size() > static_cast<std::size_t>(kMaxSharedFiles)) {
        say(22260, Format(OnlineText(22260, "You chose %d files; at most %d files can be shared at once."),
                          {static_cast<long long>(files.size()), kMaxSharedFiles}));
        return false;
    }
    // Ends without a message, unlike the refusals around it.
    if (files.empty() || !service.IsSignedIn())
        return false;
    // The worker follows the count of all queued uploads and cancels all of them on failure, so
    // uploads from elsewhere must not be mixed in.
    if (service.GetQueuedUploadCount() >= 1) {
        say(329, OnlineText(329, "Uploads are still running. Share the pictures once they have ended."));
        return false;
    }
    std::vector<SharingFolder> parents;
    if (!service.GetParentFolders(parents) || parents.empty()) {
        say(22264, OnlineText(22264, "The online folders could not be read."));
        return false;
    }
    const int format = prompts.readUploadFormat ? prompts.readUploadFormat() : 3;
    COnlineSharingDlg dialog(parent, service, files, parents, format, prompts);
    // The dialog object is still alive after it closes, and the folder, recipients and format are
    // read from it below.
    const bool accepted = prompts.runDialog ? prompts.runDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return false;
    const std::u16string folder = dialog.GetNewFolderPath();
    std::vector<Recipient> recipients;
    dialog.GetRecipientsBox()->GetRecipients(recipients);
    const QString recipientsText = RecipientsText(recipients);
    const int chosenFormat = dialog.GetUploadFormat();
    // The format is remembered once the dialog is accepted, whether or not the upload then
    // succeeds.
    if (prompts.writeUploadFormat)
        prompts.writeUploadFormat(chosenFormat);
    // The first check covered the selection; this one covers the collected files, which may have
    // gone while the dialog was open.
    if (!PrepareShareEntries(files, parent))
        return false;
    if (!UploadFilesForSharing(service, parent, files, folder, chosenFormat, prompts))
        return false;
    return OpenSharePage(service, parent, folder, recipientsText);
}
