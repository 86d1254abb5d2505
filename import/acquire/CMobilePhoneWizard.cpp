/*
 * Copies photos from a phone's folder in three wizard pages that share one CMobilePhoneSync model
 * and the wizard's ScanMode. The welcome page checks the two folders, writes them to the model and
 * sets ScanMode to 3 for a full scan or 2 for new photos only; the copy page scans accordingly and
 * runs the pass on a worker thread. The worker reaches the widgets only through queued calls, and
 * each pass has a number so that the end of an older one is ignored. Back from the finish page
 * sets ScanMode to 1, which shows the copy page again without scanning.
 */
#include "import/acquire/CMobilePhoneWizard.h"

#include "core/FileSystem.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>


namespace orquil::acquire {
namespace {


// String ids for LoadString, read through PhoneText for the widgets and through Ask for message
// boxes.
constexpr UINT kPhoneCaption = 864;
constexpr UINT kPhoneTitle = 25;
constexpr UINT kCopyTitle = 26;
constexpr UINT kCopySubtitle = 27;
constexpr UINT kNothingCopied = 37;
constexpr UINT kDestinationInSource = 38;
constexpr UINT kSummary = 865;
constexpr UINT kSameFolders = 866;
constexpr UINT kPickDestination = 867;
constexpr UINT kPickSource = 868;
constexpr UINT kPause = 871;
constexpr UINT kResume = 872;
constexpr UINT kStopCopying = 873;
constexpr UINT kSourceMissing = 874;
constexpr UINT kWelcomeTitle = 22984;
constexpr UINT kSourceLabel = 22985;
constexpr UINT kDestinationLabel = 22986;
constexpr UINT kBrowseLabel = 22987;
constexpr UINT kRemoveLabel = 22988;
constexpr UINT kSubfolderLabel = 22989;
constexpr UINT kFinishTitle = 22996;
constexpr UINT kBrowseToLabel = 22997;
constexpr UINT kFinishButtonText = 22977;

QString PhoneText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

int Ask(UINT id, UINT type)
{
    const std::u16string text = orquil::lang::LoadString(id);
    const std::u16string caption = orquil::lang::LoadString(kPhoneCaption);
    return MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                       type);
}

// Compares the paths as text after cleaning and without regard to case: "/data/Photos/" and
// "/data/photos" are the same folder. Links are not resolved.
bool SameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

/// The phone wizard's help page.
constexpr const char16_t* kPhoneHelpTopic = u"13300.html";

void ShowPhoneWizardHelp()
{
    orquil::dialogs::ShowHelpTopic(nullptr, kPhoneHelpTopic);
}

} // namespace

// ---------------------------------------------------------------------------------------------

CMobilePhoneWelcomePage::CMobilePhoneWelcomePage(CMobilePhoneWizard& wizard) : m_wizard(wizard)
{
    SetExterior(true);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(AcquirePageTitle(PhoneText(kWelcomeTitle), this));
    auto* form = new QFormLayout;
    // Builds one labelled folder row. The edit parameter is a reference to the page's member, so
    // the call also fills m_source or m_destination; the browse handler keeps the pointer in
    // target.
    const auto row = [this, form](UINT label, QLineEdit*& edit, const char* name, UINT pickTitle, bool isSource) {
        auto* line = new QHBoxLayout;
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        auto* browse = new QPushButton(PhoneText(kBrowseLabel), this);
        line->addWidget(edit, 1);
        line->addWidget(browse);
        // Given its field, the label's shortcut letter works.
        auto* caption = new QLabel(PhoneText(label), this);
        caption->setBuddy(edit);
        form->addRow(caption, line);
        QLineEdit* target = edit;
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
        browse->setObjectName(QString::fromLatin1(isSource ? "c3699" : "c3701"));
        QObject::connect(browse, &QPushButton::clicked, this, [this, target, pickTitle, isSource] {
            // Without a folder yet, the phone is looked for from the top of the file system, where
            // its mount appears, and the photos' folder from the Pictures folder. Only the
            // destination may be a new folder.
            QString start = target->text().trimmed();
            if (start.isEmpty())
                start =
                    isSource ? QDir::rootPath() : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            const QString chosen = pickFolder(PhoneText(pickTitle), start, !isSource);
            if (chosen.isEmpty())
                return;
            // Picking another destination asks for a full copy; picking the current one withdraws
            // that. A typed path does not pass here and is compared with the model in
            // OnWizardNext.
            if (!isSource)
                m_copyAll = SameFolder(chosen, QString::fromStdU16String(m_wizard.Model().DestinationFolder)) ? 0 : 1;
            target->setText(chosen);
        });
    };
    // The browse handlers read this member when clicked, so it may be assigned after they are
    // connected, and a replacement takes effect at the next click.
    pickFolder = [this](const QString& title, const QString& start, bool newFolder) {
        QFileDialog::Options options = QFileDialog::ShowDirsOnly;
        if (!newFolder)
            options |= QFileDialog::ReadOnly;
        return QFileDialog::getExistingDirectory(this, title, start, options);
    };
    row(kSourceLabel, m_source, "c3715", kPickSource, true);
    row(kDestinationLabel, m_destination, "c3717", kPickDestination, false);
    layout->addLayout(form);
    m_remove = new QCheckBox(PhoneText(kRemoveLabel), this);
    m_remove->setObjectName(QStringLiteral("c3704"));
    m_subfolder = new QCheckBox(PhoneText(kSubfolderLabel), this);
    m_subfolder->setObjectName(QStringLiteral("c3711"));
    layout->addWidget(m_remove);
    layout->addWidget(m_subfolder);
    layout->addStretch(1);
    const CMobilePhoneSync& model = m_wizard.Model();
    // The texts are filled in only now because each change runs UpdateButtons, which reads both
    // edits; both rows must exist by then.
    m_source->setText(QString::fromStdU16String(model.SourceFolder));
    m_destination->setText(QString::fromStdU16String(model.DestinationFolder));
    m_remove->setChecked(model.EnableRemovePhotos != 0);
    m_subfolder->setChecked(model.CreateDestSubfolder != 0);
    // The clicked signal comes from the user alone, so the setChecked call above does not ask for
    // a full copy.
    QObject::connect(m_subfolder, &QCheckBox::clicked, this, [this] { m_copyAll = 1; });
}

// Next needs text in both fields, and blanks alone do not count. Whether the folders are usable is
// checked in OnWizardNext.
void CMobilePhoneWelcomePage::UpdateButtons()
{
    m_wizard.SetWizardButtons(!m_source->text().trimmed().isEmpty() && !m_destination->text().trimmed().isEmpty()
                                  ? orquil::ui::PSWIZB_NEXT
                                  : 0);
}

bool CMobilePhoneWelcomePage::OnSetActive()
{
    m_wizard.CancelButton()->show();
    UpdateButtons();
    return true;
}

// Checks the folders, then hands the choices to the model. Each failed check returns kWizardStay
// before the model or ScanMode is touched, so the earlier settings stay as they were.
int CMobilePhoneWelcomePage::OnWizardNext()
{
    const QString source = QDir::cleanPath(m_source->text().trimmed());
    const QString destination = QDir::cleanPath(m_destination->text().trimmed());
    if (SameFolder(source, destination)) {
        Ask(kSameFolders, MB_OK | MB_ICONERROR);
        return orquil::ui::kWizardStay;
    }
    // Copies must not land inside the tree they are read from. The added slash limits the match to
    // whole folder names: with the source /mnt/phone, /mnt/phone/DCIM is refused but /mnt/phone2
    // passes.
    if (destination.startsWith(source + u'/') || destination == source) {
        Ask(kDestinationInSource, MB_OK | MB_ICONERROR);
        return orquil::ui::kWizardStay;
    }
    if (!QFileInfo(source).isDir()) {
        Ask(kSourceMissing, MB_OK | MB_ICONERROR);
        return orquil::ui::kWizardStay;
    }
    // A destination that cannot be made says why (under "Create Folder") rather than leaving Next
    // without an answer.
    if (!QFileInfo(destination).isDir() &&
        !CreateFolderPathWithErrorBox(destination.toStdU16String(), orquil::lang::GetResourceHandle(), nullptr))
        return orquil::ui::kWizardStay;
    if (!QFileInfo(destination).isDir())
        return orquil::ui::kWizardStay;
    CMobilePhoneSync& model = m_wizard.Model();
    // Must be worked out before the assignments below, since it compares the page with what the
    // model still holds. The first Next always gives ScanMode 3; coming back and pressing Next
    // with nothing altered gives 2, which looks for new photos only.
    const bool unchanged = !m_firstVisit && m_copyAll == 0 &&
                           (m_subfolder->isChecked() ? 1 : 0) == model.CreateDestSubfolder &&
                           SameFolder(source, QString::fromStdU16String(model.SourceFolder)) &&
                           SameFolder(destination, QString::fromStdU16String(model.DestinationFolder));
    m_wizard.ScanMode = unchanged ? 2 : 3;
    model.CopyAll = m_copyAll;
    model.SourceFolder = source.toStdU16String();
    model.DestinationFolder = destination.toStdU16String();
    model.EnableRemovePhotos = m_remove->isChecked() ? 1 : 0;
    // The destination is prepared only for a full scan, after the new folders are in the model; a
    // scan for new photos goes on with the destination already prepared.
    if (m_wizard.ScanMode == 3)
        model.PrepareDestination(m_subfolder->isChecked());
    m_firstVisit = false;
    // The request is used up: the model has it now, and the next visit starts without one.
    m_copyAll = 0;
    return orquil::ui::kWizardDefaultPage;
}

// ---------------------------------------------------------------------------------------------

CMobilePhoneCopyPhotosPage::CMobilePhoneCopyPhotosPage(CMobilePhoneWizard& wizard) : m_wizard(wizard)
{
    SetHeader(PhoneText(kCopyTitle), PhoneText(kCopySubtitle));
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    auto* row = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("c3707"));
    m_pause = new QPushButton(PhoneText(kPause), this);
    m_pause->setObjectName(QStringLiteral("c3712"));
    row->addWidget(m_progress, 1);
    row->addWidget(m_pause);
    layout->addLayout(row);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("c3710"));
    // The copied photos as thumbnails, as scanned pages are shown.
    m_pictures = std::make_unique<CAcquirePictureFiller>(m_list);
    // An empty list says that nothing has been copied yet, over the list itself.
    auto* listCell = new QGridLayout;
    listCell->addWidget(m_list, 0, 0);
    auto* empty = new QLabel(PhoneText(kNothingCopied), this);
    empty->setObjectName(QStringLiteral("c3710empty"));
    empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    listCell->addWidget(empty, 0, 0, Qt::AlignCenter);
    layout->addLayout(listCell, 1);
    // The hint is visible whenever the list has no rows. Three signals are needed because clear()
    // reports a model reset, not removed rows.
    const auto showEmpty = [this, empty] { empty->setVisible(m_list->count() == 0); };
    QObject::connect(m_list->model(), &QAbstractItemModel::rowsInserted, this, showEmpty);
    QObject::connect(m_list->model(), &QAbstractItemModel::rowsRemoved, this, showEmpty);
    QObject::connect(m_list->model(), &QAbstractItemModel::modelReset, this, showEmpty);
    QObject::connect(m_pause, &QPushButton::clicked, this, [this] { OnPauseResume(); });
}

CMobilePhoneCopyPhotosPage::~CMobilePhoneCopyPhotosPage()
{
    // The list's rows go with the widgets after this page's own part has ended: they must no
    // longer reach the page.
    QObject::disconnect(m_list->model(), nullptr, this, nullptr);
    Stop();
}

// Cancels the pass and blocks the caller until the worker has ended; without a worker it does
// nothing. The flag is lowered again after the join, or the next pass would start out cancelled.
// The worker's callback posts its calls and does not wait for them, so joining from the GUI thread
// cannot deadlock on it.
void CMobilePhoneCopyPhotosPage::Stop()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    m_cancel = false;
    // What the worker posted before it ended still arrives; it only fills the list.
}

// Starts a pass over what the model has found, for a fresh start and for a resume alike. Stop
// comes first because assigning to a std::thread that is still joinable ends the program. Back and
// Next stay off until OnPassDone or a pause turns them on.
void CMobilePhoneCopyPhotosPage::StartPass()
{
    Stop();
    m_done = false;
    m_complete = false;
    m_wizard.SetWizardButtons(0);
    QPointer<CMobilePhoneCopyPhotosPage> self(this);
    const int pass = ++m_pass;
    m_worker = std::thread([this, self, pass] {
        const bool complete = m_wizard.Model().RunPass(m_cancel, [self](int copied, const std::u16string& path) {
            QMetaObject::invokeMethod(
                self.data(), [self, copied, path] {
                    if (self)
                        self->OnFileCopied(copied, path);
                },
                Qt::QueuedConnection);
        });
        // The result is stored before m_done is raised, so that code which sees the pass as done
        // finds its outcome in place.
        m_complete = complete;
        m_done = true;
        QMetaObject::invokeMethod(
            self.data(), [self, pass, complete] {
                if (self)
                    self->OnPassDone(pass, complete);
            },
            Qt::QueuedConnection);
    });
}

// Chooses between resuming, only showing and scanning anew. A paused pass goes on if CopyAll is 0;
// otherwise the pause is forgotten and ScanMode decides.
bool CMobilePhoneCopyPhotosPage::OnSetActive()
{
    m_wizard.CancelButton()->show();
    if (m_paused && m_wizard.Model().CopyAll == 0) {
        OnPauseResume();
        return true;
    }
    m_paused = false;
    m_pause->setText(PhoneText(kPause));
    m_progress->setValue(0);
    CMobilePhoneSync& model = m_wizard.Model();
    // Reached by Back from the finish page: the list keeps its rows and no scan or pass runs.
    if (m_wizard.ScanMode == 1) {
        m_wizard.SetWizardButtons(orquil::ui::PSWIZB_BACK | orquil::ui::PSWIZB_NEXT);
        return true;
    }
    // A full scan starts with an empty list; a scan for new photos adds its rows below those of
    // earlier passes.
    if (m_wizard.ScanMode == 3) {
        m_list->clear();
        model.ScanAll();
    } else {
        model.ScanNew();
    }
    if (model.GetFoundCount() == 0) {
        model.RunPass(m_cancel); // removes an empty sub-folder and commits
        // No worker ran, so the end is reported directly, with the current pass number to get past
        // the check in OnPassDone. This fills the bar and turns on Back and Next.
        OnPassDone(m_pass, true);
        return true;
    }
    m_progress->setRange(0, static_cast<int>(model.GetFoundCount()));
    m_pause->setEnabled(true);
    StartPass();
    return true;
}

void CMobilePhoneCopyPhotosPage::OnFileCopied(int copied, const std::u16string& path)
{
    auto* item = new QListWidgetItem(QFileInfo(QString::fromStdU16String(path)).fileName());
    item->setData(Qt::UserRole, QString::fromStdU16String(path));
    m_list->addItem(item);
    m_pictures->Start(m_wizard.pictures, AcquireThumbnailBox(m_wizard.thumbAspect));
    // QProgressBar ignores a value above its maximum, so the count is capped: with a maximum of
    // 12, a count of 13 still shows a full bar.
    m_progress->setValue(std::min(m_progress->maximum(), copied));
}

// Ends a pass on the GUI thread. It also runs for a pass that was stopped, with complete false,
// and then leaves the bar and the pause button as they are.
void CMobilePhoneCopyPhotosPage::OnPassDone(int pass, bool complete)
{
    // After a quick pause and resume, the end of the stopped pass can arrive while the next is
    // running. Without this check the join below would block the window until the new pass ended,
    // and Next would come on too early.
    if (pass != m_pass)
        return;
    if (m_worker.joinable())
        m_worker.join();
    if (complete) {
        m_progress->setValue(m_progress->maximum());
        m_pause->setEnabled(false);
    }
    m_wizard.SetWizardButtons(orquil::ui::PSWIZB_BACK | orquil::ui::PSWIZB_NEXT);
}

// One button for both directions: m_paused still holds the old state in the branches and flips at
// the end. Pausing ends the worker thread, and resuming starts another pass without scanning
// again.
void CMobilePhoneCopyPhotosPage::OnPauseResume()
{
    if (m_paused) {
        m_pause->setText(PhoneText(kPause));
        // With CopyAll at 0, a later pause followed by a return to this page resumes in
        // OnSetActive, unless the welcome page has set it to 1 again.
        m_wizard.Model().CopyAll = 0;
        StartPass();
    } else {
        m_pause->setText(PhoneText(kResume));
        Stop();
        m_wizard.SetWizardButtons(orquil::ui::PSWIZB_BACK | orquil::ui::PSWIZB_NEXT);
    }
    m_paused = !m_paused;
}

// Returns whether the wizard may close. With the pause button off or the pass paused it agrees
// without asking. Otherwise the worker is stopped first, so nothing is copied while the question
// is open, and No starts it again.
bool CMobilePhoneCopyPhotosPage::OnQueryCancel()
{
    if (!m_pause->isEnabled() || m_paused)
        return true;
    Stop();
    // A pass that ended by itself is committed: running it again would copy everything twice.
    const bool complete = m_complete;
    if (Ask(kStopCopying, MB_YESNO | MB_ICONQUESTION) == IDYES)
        return true;
    if (!complete)
        StartPass();
    return false;
}

int CMobilePhoneCopyPhotosPage::OnWizardBack()
{
    // Back pauses a running pass instead of dropping it, so that OnSetActive can take it up again.
    if (Running())
        OnPauseResume();
    return orquil::ui::kWizardDefaultPage;
}

// Pumps events while it waits, because the worker is joined in OnPassDone, which arrives as a
// queued call; a plain sleep would never see the thread joined. At the limit it returns false and
// leaves the pass running.
bool CMobilePhoneCopyPhotosPage::WaitForPass(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!m_done || m_worker.joinable()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return true;
}

// ---------------------------------------------------------------------------------------------

CMobilePhoneFinishPage::CMobilePhoneFinishPage(CMobilePhoneWizard& wizard) : m_wizard(wizard)
{
    SetExterior(true);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(AcquirePageTitle(PhoneText(kFinishTitle), this));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("c3718"));
    layout->addWidget(m_summary);
    m_browse = new QCheckBox(PhoneText(kBrowseToLabel), this);
    m_browse->setObjectName(QStringLiteral("c3702"));
    m_browse->setChecked(m_wizard.Model().EnableBrowseToFolder != 0);
    layout->addWidget(m_browse);
    layout->addStretch(1);
}

bool CMobilePhoneFinishPage::OnSetActive()
{
    // There is nothing left to cancel here; the other two pages show the button again when they
    // become active.
    m_wizard.CancelButton()->hide();
    m_summary->setText(PhoneText(kSummary).replace(QStringLiteral("%1"),
                                                   QString::number(m_wizard.Model().GetCopiedCount())));
    m_wizard.SetWizardButtons(orquil::ui::PSWIZB_BACK | orquil::ui::PSWIZB_FINISH);
    return true;
}

int CMobilePhoneFinishPage::OnWizardBack()
{
    // With 2 or 3 still set, the copy page would scan again on the way back.
    m_wizard.ScanMode = 1;
    return orquil::ui::kWizardDefaultPage;
}

bool CMobilePhoneFinishPage::OnWizardFinish()
{
    CMobilePhoneSync& model = m_wizard.Model();
    model.EnableBrowseToFolder = m_browse->isChecked() ? 1 : 0;
    // The folder is opened only if something was copied; the box's state is kept in the model
    // either way.
    if (model.EnableBrowseToFolder && model.GetCopiedCount() > 0)
        m_wizard.Browse(model.EffectiveDestination());
    return true;
}

// ---------------------------------------------------------------------------------------------

CMobilePhoneWizard::CMobilePhoneWizard(QWidget* owner, CMobilePhoneSync& model,
                                       std::function<void(const std::u16string&)> browse)
    : CPropertySheet(PhoneText(kPhoneTitle), owner, Style{true, true}), m_model(model), m_browse(std::move(browse))
{
    setObjectName(QStringLiteral("MobilePhoneWizard"));
    m_welcome = new CMobilePhoneWelcomePage(*this);
    m_copy = new CMobilePhoneCopyPhotosPage(*this);
    m_finish = new CMobilePhoneFinishPage(*this);
    AddPage(m_welcome, QString(), 248);
    AddPage(m_copy, QString(), 250);
    AddPage(m_finish, QString(), 249);
    FinishButton()->setText(PhoneText(kFinishButtonText));
    resize(560, 400);
}

CMobilePhoneWizard::~CMobilePhoneWizard()
{
    // The worker stops before the pages and the model it uses go.
    m_copy->Stop();
    // The pages are deleted here, while the wizard's own members still exist, because the copy
    // page's destructor stops its worker, which uses the model through the wizard. A deleted Qt
    // child leaves its parent, so the base class does not delete it again.
    delete m_finish;
    delete m_copy;
    delete m_welcome;
}

// The three pages open the same help topic.
void CMobilePhoneWelcomePage::OnHelp()
{
    ShowPhoneWizardHelp();
}

void CMobilePhoneCopyPhotosPage::OnHelp()
{
    ShowPhoneWizardHelp();
}

void CMobilePhoneFinishPage::OnHelp()
{
    ShowPhoneWizardHelp();
}

} // namespace orquil::acquire
