/*
 * Runs the burn wizard as a dialog with a writer, a progress and a finish page. A timer on the
 * writer page starts short probe threads that read the disc in the chosen drive and queue what
 * they find back to the window thread. StartBurn stops the probing, opens either a real drive or a
 * second engine that writes an image file, and hands the chosen engine to a CBurnRun on a worker
 * thread. The run's questions block that worker until the window thread has answered, while
 * progress and status are merely queued. Finish then puts the image file in place or drops it,
 * shows the result and ejects the disc where that applies. The engine is shared by the probe and
 * the window thread, so a probe must be joined before the window thread uses the engine.
 */
#include "output/burn/BurnWizardDialog.h"

#include "filemodel/EntryServices.h"
#include "output/burn/BurnController.h"
#include "core/LocaleFormat.h"
#include "core/ProgramKey.h"
#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "output/burn/BurnEngine.h"
#include "imageio/CFileOperation.h"
#include "imageio/SaverServices.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WizardText(int id)
{
    const std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString WizardQ(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string WizardU(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// Holds the factory set through SetBackendFactory for later dialogs. While it is empty the
// constructor makes the libburn backend itself. The static is built at the first call, so no
// start-up order matters.
CBurnWizardDialog::BackendFactory& Factory()
{
    static CBurnWizardDialog::BackendFactory factory;
    return factory;
}

// While this is empty, OpenImageFile shows the ordinary save dialog instead.
CBurnWizardDialog::ImageFileChooser& Chooser()
{
    static CBurnWizardDialog::ImageFileChooser chooser;
    return chooser;
}

/// The writer item of a disc image file: no drive of the system, so it stands where no drive
/// number can.
constexpr char kImageFileDevice[] = "disc image file";
// Negative, so it never equals an index into the drive list. IsImageFileItem knows the image item
// by this number alone, not by its device text.
constexpr int kImageFileDrive = -1;

/// The blank disc an image file stands for: its profile and the bytes it holds.
struct ImageDisc {
    int kind;
    // Passed to the backend as the emulated profile. The two BD rows share one profile, so the
    // backend can tell them apart only by the capacity.
    int profile;
    std::int64_t capacity;
    const char16_t* name;
};
constexpr ImageDisc kImageDiscs[] = {
    {kMediaCD, 0x09, 737'280'000, u"CD"},
    {kMediaDVD, 0x1B, 4'700'372'992, u"DVD"},
    {kMediaDVDDualLayer, 0x2B, 8'547'991'552, u"DVD DL"},
    {kMediaBD, 0x41, 25'025'314'816, u"BD"},
    {kMediaBDDualLayer, 0x41, 50'050'629'632, u"BD DL"},
};

/// The image file is made for the disc the basket is planned for (a DVD when it has no plan).
const ImageDisc& ImageDiscOf(int kind)
{
    for (const ImageDisc& disc : kImageDiscs)
        if (disc.kind == kind)
            return disc;
    // Row 1 is the DVD, so the order of the table matters here. A kind of 0, which the constructor
    // passes when there is no model, ends up here.
    return kImageDiscs[1];
}

BurnMediaItem ImageFileItem(int kind)
{
    const ImageDisc& disc = ImageDiscOf(kind);
    BurnMediaItem item;
    item.text = std::u16string(u"Disc image file (ISO): [") + disc.name + u"]";
    item.device = kImageFileDevice;
    item.driveIndex = kImageFileDrive;
    // The kind comes from the table row and not from the argument: asked for a kind the table
    // lacks, the item says DVD, and OpenImageFile later finds the same row again.
    item.kind = disc.kind;
    return item;
}

bool IsImageFileItem(const BurnMediaItem& item)
{
    return item.driveIndex == kImageFileDrive;
}

// The message box takes UTF-16 through LPCWSTR, hence the casts from char16_t. It must be called
// on the window thread, as its callers OpenImageFile and Finish are.
void ShowImageFileError(const std::u16string& path)
{
    const std::u16string text = u"The disc image file cannot be written:\n" + path;
    const std::u16string caption = orquil::lang::LoadString(647);
    MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                MB_OK | MB_ICONERROR);
}

/// Writes the file's bytes through to the disk: the rename that follows must not publish a file
/// whose data a crash could still lose.
bool SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Finds where a device is mounted, or answers an empty string when it is not. The device must
// match the mount source letter for letter, and the first matching line wins.
std::u16string WizardMountPoint(const std::string& device)
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        // The number of optional fields before the dash varies from line to line, so the line is
        // split at " - ": type and source are the first two words after it, and the mount point is
        // the fifth word before it.
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source;
        tail >> type >> source;
        if (source != device)
            continue;
        std::istringstream head(line.substr(0, dash));
        std::string id, parent, numbers, root, point;
        head >> id >> parent >> numbers >> root >> point;
        return orquil::text::Utf8ToUtf16(point);
    }
    return {};
}

enum Page { kWriterPage = 0, kProgressPage = 1, kFinishPage = 2 };

// The wizard's two choices live directly under the program's key, beside the basket's own key.
const char16_t kWizardOptions[] = u"BurnBasketWizardOptions";

} // namespace

void CBurnWizardDialog::SetBackendFactory(BackendFactory factory)
{
    Factory() = std::move(factory);
}

void CBurnWizardDialog::SetImageFileChooser(ImageFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

CBurnWizardDialog::CBurnWizardDialog(CBurnController& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller)
{
    setWindowTitle(WizardText(130));
    setObjectName(QStringLiteral("burnWizard"));
    // A factory that was set replaces libburn completely, and no error is shown if it gives
    // nothing. Only a libburn backend that fails with a text brings up the message box.
    std::unique_ptr<IBurnBackend> backend;
    if (Factory()) {
        backend = Factory()();
    } else {
        std::u16string error;
        backend = MakeLibBurnBackend({}, &error);
        if (!backend && !error.empty()) {
            const std::u16string text = u"No disc can be written: the disc-writing module could not be opened (" + error + u").";
            const std::u16string caption = orquil::lang::LoadString(647);
            MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                        MB_OK | MB_ICONERROR);
        }
    }
    m_engine = CBurnEngine::Create(std::move(backend));
    if (m_engine) {
        m_engine->EnumerateDrives();
        m_engine->GetDrives(m_drives);
    }
    // Built even without an engine. With an engine the image item is added last, so the list then
    // has at least one entry and the Burn button is enabled even on a machine without a drive.
    m_items = BuildOutputMediaItems(m_drives);
    // Without a drive, or for a disc burnt elsewhere: the same disc written into an image file.
    if (m_engine)
        m_items.push_back(ImageFileItem(controller.GetModel() ? controller.GetModel()->GetOutputMediaKind() : 0));

    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    auto* writer = new QWidget(m_pages);
    auto* form = new QFormLayout(writer);
    m_writers = new QComboBox(writer);
    // The combo rows follow m_items one to one. Preselect, StartProbe, StartBurn and updateOptions
    // all use the row as an index into m_items, so neither may be sorted or filtered alone.
    for (const BurnMediaItem& item : m_items)
        m_writers->addItem(WizardQ(item.text), item.Value());
    form->addRow(WizardText(10560), m_writers);
    m_speeds = new QComboBox(writer);
    m_speeds->addItem(WizardText(10571));
    form->addRow(WizardText(10561), m_speeds);
    // The basket's size beside what the disc in the writer has room for, so that a disc too
    // small is seen before the run.
    m_basketSize = new QLabel(writer);
    m_basketSize->setObjectName(QStringLiteral("basketSize"));
    // A negative size is raised to 0 first, because converting a negative double to an unsigned
    // integer is undefined.
    m_basketSize->setText(QStringLiteral("Basket size: %1")
                              .arg(WizardQ(FormatFileSizeShort(nullptr, static_cast<std::uint64_t>(
                                                                             std::max(controller.GetUsedBytes(), 0.0))))));
    form->addRow(m_basketSize);
    m_discText = new QLabel(writer);
    m_discText->setObjectName(QStringLiteral("discText"));
    form->addRow(m_discText);
    m_label = new QLineEdit(WizardQ(controller.GetRoot() ? controller.GetRoot()->GetName() : std::u16string()), writer);
    m_label->setMaxLength(16);
    form->addRow(WizardText(10562), m_label);
    m_copies = new QSpinBox(writer);
    m_copies->setRange(1, 99);
    form->addRow(WizardText(10563), m_copies);
    m_optionOpen = new QCheckBox(WizardText(10564), writer);
    m_optionDelete = new QCheckBox(WizardText(10565), writer);
    form->addRow(m_optionOpen);
    form->addRow(m_optionDelete);
    if (m_drives.empty())
        form->addRow(new QLabel(WizardText(10566), writer));
    // Deleting the sources is offered only for one copy that is opened afterwards; an image file
    // is one copy, and there is no disc to open.
    auto updateOptions = [this] {
        const int index = m_writers->currentIndex();
        const bool image = index >= 0 && index < static_cast<int>(m_items.size()) &&
                           IsImageFileItem(m_items[static_cast<std::size_t>(index)]);
        m_copies->setEnabled(!image);
        // Setting the value calls this lambda again through valueChanged. That ends after one
        // round, since a spin box already at 1 emits nothing more.
        if (image)
            m_copies->setValue(1);
        const bool one = m_copies->value() == 1 && !image;
        // Disabling this box leaves its tick in place, so the choice is back when the user returns
        // to one copy on a real drive. StartBurn therefore has to rule out the image case itself.
        m_optionOpen->setEnabled(one);
        m_optionDelete->setEnabled(one && m_optionOpen->isChecked());
        // The delete box, unlike the open box, loses its tick as soon as it is disabled, so a
        // hidden choice can never delete files.
        if (!m_optionDelete->isEnabled())
            m_optionDelete->setChecked(false);
    };
    {
        // Bit 1 opens the written disc, bit 2 deletes the sources.
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        // A missing value reads as 0, both boxes off. A stored 3 ticks both; a stored 2 ticks only
        // the delete box, and the updateOptions call below clears it again because the open box is
        // off.
        const std::int32_t stored = settings.ReadInt(kWizardOptions, 0);
        m_optionOpen->setChecked((stored & 1) != 0);
        m_optionDelete->setChecked((stored & 2) != 0);
        settings.Close();
    }
    connect(m_copies, qOverload<int>(&QSpinBox::valueChanged), this, updateOptions);
    connect(m_optionOpen, &QCheckBox::toggled, this, updateOptions);
    connect(m_writers, qOverload<int>(&QComboBox::currentIndexChanged), this, updateOptions);
    // Called once by hand, since the boxes were filled before the signals were connected and the
    // first writer may already be the image item.
    updateOptions();
    m_pages->addWidget(writer);

    auto* progress = new QWidget(m_pages);
    auto* progressLayout = new QVBoxLayout(progress);
    m_status = new QLabel(progress);
    m_status->setObjectName(QStringLiteral("status"));
    m_secondLine = new QLabel(progress);
    m_secondLine->setObjectName(QStringLiteral("secondLine"));
    m_progress = new QProgressBar(progress);
    m_progress->setRange(0, 100);
    m_timeLeft = new QLabel(progress);
    m_timeLeft->setObjectName(QStringLiteral("timeLeft"));
    progressLayout->addWidget(m_status);
    progressLayout->addWidget(m_secondLine);
    progressLayout->addWidget(m_progress);
    progressLayout->addWidget(m_timeLeft);
    progressLayout->addStretch();
    m_pages->addWidget(progress);

    auto* finish = new QWidget(m_pages);
    auto* finishLayout = new QVBoxLayout(finish);
    m_finishText = new QLabel(finish);
    m_finishText->setObjectName(QStringLiteral("result"));
    m_finishText->setWordWrap(true);
    finishLayout->addWidget(m_finishText);
    finishLayout->addStretch();
    m_pages->addWidget(finish);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_next = new QPushButton(QStringLiteral("Burn"), this);
    m_next->setEnabled(!m_items.empty());
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // One button serves two pages: it starts the burn on the writer page and closes the dialog as
    // accepted on the finish page. On the progress page it is disabled.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (CurrentPage() == kFinishPage)
            accept();
        else
            StartBurn();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    resize(460, 300);
    m_probeTimer = new QTimer(this);
    m_probeTimer->setInterval(1000);
    connect(m_probeTimer, &QTimer::timeout, this, [this] { StartProbe(); });
    if (!m_items.empty())
        m_probeTimer->start();
}

// Runs on the window thread at each timer tick. At most one probe is under way: m_probing is set
// here and cleared only by the update the probe queues back, so a slow drive just makes later
// ticks return early.
void CBurnWizardDialog::StartProbe()
{
    const int index = m_writers->currentIndex();
    if (!m_engine || m_running || m_probing || index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    // The previous thread has already queued its last update, so this join hardly waits. It is
    // needed all the same: assigning to a std::thread that is still joinable ends the program.
    if (m_probe.joinable())
        m_probe.join();
    const int drive = m_items[static_cast<std::size_t>(index)].driveIndex;
    // An image file has no disc to read until it is made.
    if (drive == kImageFileDrive)
        return;
    m_probing = true;
    m_probe = std::thread([this, drive] {
        // The writer is opened once per choice; after that only the disc is read again.
        if (drive != m_openedDrive) {
            m_engine->ResetDrive();
            // A drive that fails to open leaves -1 here, so the next tick tries again. Until it
            // opens, the page says that there is no disc.
            m_openedDrive = m_engine->OpenDrive(drive) ? drive : -1;
        }
        std::vector<WriteSpeed> speeds;
        std::int32_t attention = 0;
        DiscInfo disc;
        bool present = false;
        if (m_openedDrive == drive && m_engine->ReadDiscInfo(attention)) {
            m_engine->GetWriteSpeeds(speeds);
            present = m_engine->GetDiscInfo(disc);
        }
        // Widgets may be touched only on the window thread, so the findings are copied into a
        // queued call. If the dialog is destroyed first, Qt drops the call along with it.
        QMetaObject::invokeMethod(
            this,
            [this, speeds, disc, present] {
                if (!present)
                    m_discText->setText(QStringLiteral("Disc: none in the writer"));
                else if (disc.IsBlank && disc.IsAppendable)
                    m_discText->setText(QStringLiteral("Disc: blank, %1 free")
                                            .arg(WizardQ(FormatFileSizeShort(
                                                nullptr, static_cast<std::uint64_t>(std::max<std::int64_t>(disc.FreeBytes, 0))))));
                else
                    m_discText->setText(QStringLiteral("Disc: not blank"));
                QStringList labels{WizardText(10571)};
                for (const WriteSpeed& speed : speeds)
                    labels << WizardQ(speed.label);
                QStringList shown;
                for (int i = 0; i < m_speeds->count(); ++i)
                    shown << m_speeds->itemText(i);
                // The list is refilled only when its texts differ. Otherwise the tick each second
                // would throw the user's chosen speed back to the first row.
                if (labels != shown) {
                    m_speeds->clear();
                    m_speeds->addItems(labels);
                }
                m_probing = false;
            },
            Qt::QueuedConnection);
    });
}

// Ends the probing so that the window thread may use the engine alone. Called by StartBurn before
// it resets the drive.
void CBurnWizardDialog::StopProbe()
{
    if (m_probeTimer)
        m_probeTimer->stop();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Events are pumped because m_probing is cleared by a call queued to this very thread; a plain
    // wait would never see it fall. After a minute the loop gives up and the join below waits for
    // the thread itself.
    while (m_probing && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (m_probe.joinable())
        m_probe.join();
}

CBurnWizardDialog::~CBurnWizardDialog()
{
    if (m_probeTimer)
        m_probeTimer->stop();
    if (m_probe.joinable())
        m_probe.join();
    // Only asks the run to stop. The thread ends when the run notices, which the loop below waits
    // for before the engines it uses are taken down.
    CancelRun();
    // The run may be waiting for this thread (the deletion of its sources runs here).
    while (m_running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (m_worker.joinable())
        m_worker.join();
    // Does nothing when Finish has already dealt with the image. Otherwise the unfinished
    // temporary file is removed here.
    CloseImageFile(false);
    if (m_engine) {
        m_engine->ResetDrive();
        m_engine->Shutdown();
    }
}

int CBurnWizardDialog::CurrentPage() const
{
    return m_pages->currentIndex();
}

void CBurnWizardDialog::Preselect(const std::string& device, int kind)
{
    // Without a match the index is negative and the current writer stays chosen.
    const int index = FindMediaItem(m_items, device, kind);
    if (index >= 0)
        m_writers->setCurrentIndex(index);
}

// Answers true only when every path is gone afterwards. An empty list counts as done.
bool DeleteSourceFiles(ISaverDataManager& data, const std::vector<std::u16string>& paths)
{
    if (paths.empty())
        return true;
    CFileOperation set(&data);
    set.kind = FileOperationKind::Delete;
    set.flags = CFileOperation::kNoErrorUi | CFileOperation::kNoFileConfirmation |
                CFileOperation::kNoFolderConfirmation | CFileOperation::kNoReadOnlyConfirmation;
    for (const std::u16string& path : paths) {
        const SaverEntryPtr entry = data.GetDirEntryFromPath(path);
        // One path without an entry stops everything before the delete starts, so the files go
        // together or not at all up to this point.
        if (!entry)
            return false;
        set.AddEntry(entry);
    }
    set.Delete(true);
    // Whatever the operation answers, only sources that are gone count.
    for (const std::u16string& path : paths) {
        std::error_code error;
        // A path that cannot be examined counts as still there: exists() clears the error for a
        // file that is simply missing, so an error left over means the question stayed open.
        if (std::filesystem::exists(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error) || error)
            return false;
    }
    return true;
}

// Returns true once the worker is running. On false the wizard either stays on the writer page or,
// when the drive would not open, has already gone to the finish page as failed.
bool CBurnWizardDialog::StartBurn()
{
    const int index = m_writers->currentIndex();
    if (!m_engine || index < 0 || index >= static_cast<int>(m_items.size()) || m_running)
        return false;
    // The label is the basket root's name: the same rules as renaming it in the basket.
    if (!m_controller.RenameFolder(m_controller.GetRoot(), WizardU(m_label->text())))
        return false;
    const BurnMediaItem item = m_items[static_cast<std::size_t>(index)];
    const bool image = IsImageFileItem(item);
    StopProbe();
    m_openedDrive = -1;
    // The probe may have left this drive open. It is closed even for an image run, which uses its
    // own engine, and m_openedDrive above is set to match.
    m_engine->ResetDrive();
    // Must be empty before the run: CloseImageFile and Finish both take an empty name as the sign
    // that no image was put in place.
    m_imageFile.clear();
    if (image && !OpenImageFile(item.kind))
        return false;
    // Not an owner: it points to one of the two engines, and CloseImageFile clears it before it
    // destroys the image engine.
    m_runEngine = image ? m_imageEngine.get() : m_engine.get();
    m_device = item.device;
    // The image engine is made without a scan of the system's drives and with one extra drive, so
    // its drive is number 0 and not the item's -1.
    if (!m_runEngine->OpenDrive(image ? 0 : item.driveIndex)) {
        Finish(kBurnFailed);
        return false;
    }
    // The engine's own device name replaces the item's, because the read-back searches the mount
    // table for exactly this text.
    m_device = m_runEngine->GetCurrentDrive().device;
    BurnRunSettings settings;
    settings.kind = item.kind;
    settings.copies = image ? 1 : m_copies->value();
    // The first speed item is the drive's fastest; the others are the disc's speeds in order.
    settings.speedIndex = image ? -1 : m_speeds->currentIndex() - 1;
    settings.openDisc = !image && m_optionOpen->isChecked();
    settings.deleteSources = !image && m_optionDelete->isChecked();
    settings.includeCatalog = m_controller.GetModel()->GetIncludeCatalog() != 0;
    settings.label = WizardU(m_label->text());
    if (m_controller.GetHost())
        settings.tempFolder = m_controller.GetHost()->GetTempFolder();
    settings.writerMedia = m_runEngine->GetCurrentDrive().media;
    // Kept for Finish, which picks its text and decides about ejecting by it.
    m_openDisc = settings.openDisc;
    m_run = std::make_unique<CBurnRun>(*m_runEngine, *m_controller.GetModel(), *this, settings);
    // The mount point is looked up anew for each file, since the disc can be mounted only after it
    // is written. While it is not mounted the reader answers false, so the file counts as
    // unreadable.
    m_run->SetReadBack(m_readBack ? m_readBack : BurnReadBack([this](const std::u16string& path, std::uint64_t& size, std::uint32_t& crc) {
        const std::u16string mount = WizardMountPoint(m_device);
        return !mount.empty() && MakeFolderReadBack(mount)(path, size, crc);
    }));
    // The sources go through the program's own delete, on the window's thread, so that their
    // catalogue records go with them and every window hears of it; still into the Trash.
    if (auto* data = dynamic_cast<ISaverDataManager*>(m_controller.GetHost() ? m_controller.GetHost()->GetDataManager()
                                                                              : nullptr))
        m_run->SetSourceDeleter([this, data](const std::vector<std::u16string>& paths) {
            bool deleted = false;
            // The worker waits here until the window thread has deleted the files, which is why
            // the references to locals are valid. The window thread must keep handling events
            // while a run goes on, or both would wait for ever.
            QMetaObject::invokeMethod(
                this, [&] { deleted = DeleteSourceFiles(*data, paths); },
                Qt::BlockingQueuedConnection);
            return deleted;
        });
    m_pages->setCurrentIndex(kProgressPage);
    m_next->setEnabled(false);
    // Set before the thread starts; set afterwards, it could overwrite the false of a run that
    // ended at once.
    m_running = true;
    m_worker = std::thread([this] {
        const int result = m_run->Run();
        m_allWritten = m_run->AllWritten();
        // Queued before m_running falls, so that whoever sees the run ended can still receive the
        // result by handling events once more, as WaitForRun does after its join.
        QMetaObject::invokeMethod(this, [this, result] { Finish(result); }, Qt::QueuedConnection);
        m_running = false;
    });
    return true;
}

// Asks for the target, makes the temporary file and builds the engine that writes into it. False
// leaves no temporary file behind, whether the user gave up or an error was shown.
bool CBurnWizardDialog::OpenImageFile(int kind)
{
    const ImageDisc& disc = ImageDiscOf(kind);
    std::u16string label = WizardU(m_label->text());
    if (label.empty())
        label = u"Disc";
    const std::filesystem::path suggested =
        orquil::SpecialFolderPath(orquil::SpecialFolder::Documents) / (orquil::text::Utf16ToUtf8(label) + ".iso");
    std::u16string chosen;
    const bool answered = Chooser() ? Chooser()(this, suggested.u16string(), chosen) : [&] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Disc Image"),
                                                          QString::fromStdString(suggested.string()),
                                                          QStringLiteral("Disc images (*.iso)"));
        chosen = WizardU(path);
        return !path.isEmpty();
    }();
    if (!answered || chosen.empty())
        return false;
    std::filesystem::path target(orquil::text::Utf16ToUtf8(chosen));
    // A name without an extension gets one: "Backup" becomes "Backup.iso", while "Backup.img" is
    // kept.
    if (target.extension().empty())
        target += ".iso";
    if (std::filesystem::is_directory(target)) {
        ShowImageFileError(target.u16string());
        return false;
    }
    // Written under a private name beside the file, which it replaces only once whole.
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp writes the final name into temp in place of the X's, so the string must be
    // changeable, and only after this line does it name the real file.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        ShowImageFileError(target.u16string());
        return false;
    }
    ::close(fd);
    LibBurnOptions options;
    options.scanSystemDrives = false;
    options.extraDrives = {"stdio:" + temp};
    options.emulatedProfile = disc.profile;
    options.emulatedCapacity = disc.capacity;
    std::u16string error;
    m_imageEngine = CBurnEngine::Create(MakeLibBurnBackend(options, &error));
    // Both names are recorded before the engine is checked, so that CloseImageFile(false) in the
    // failure branch finds the temporary file and removes it.
    m_imageTemp = temp;
    m_imageTarget = target.u16string();
    if (!m_imageEngine || !m_imageEngine->EnumerateDrives()) {
        CloseImageFile(false);
        ShowImageFileError(m_imageTarget);
        return false;
    }
    return true;
}

// Takes down the image engine and then either moves the temporary file to its target or deletes
// it. m_imageFile holds the target only if the move worked. A second call finds m_imageTemp empty
// and returns.
void CBurnWizardDialog::CloseImageFile(bool written)
{
    // The engine goes first, so that the file is synced and renamed only after the backend has
    // been shut down.
    if (m_imageEngine) {
        m_imageEngine->ResetDrive();
        m_imageEngine->Shutdown();
        if (m_runEngine == m_imageEngine.get())
            m_runEngine = nullptr;
        m_imageEngine.reset();
    }
    if (m_imageTemp.empty())
        return;
    const std::string target = orquil::text::Utf16ToUtf8(m_imageTarget);
    if (written && SyncFile(m_imageTemp)) {
        // A private name's mode gives way to the one any new file of the user gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(m_imageTemp.c_str(), 0666 & ~mask);
        if (::rename(m_imageTemp.c_str(), target.c_str()) == 0)
            m_imageFile = m_imageTarget;
    }
    // Reached with an empty name when the run did not succeed, the sync failed or the rename
    // failed: in each case the temporary file goes and an older file at the target stays as it
    // was.
    if (m_imageFile.empty())
        ::unlink(m_imageTemp.c_str());
    m_imageTemp.clear();
}

void CBurnWizardDialog::WaitForRun()
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (m_running && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (m_worker.joinable())
        m_worker.join();
    // Delivers the Finish call the worker queued, so the result and the finish page are set when
    // this returns.
    QCoreApplication::processEvents();
}

void CBurnWizardDialog::CancelRun()
{
    if (m_run && m_running)
        m_run->Cancel();
}

// Escape and closing the window arrive here as well as the Cancel button, so none of them can
// close the dialog under a running burn.
void CBurnWizardDialog::reject()
{
    if (m_running) {
        // The page stays until the run has stopped; Cancel cannot be pressed twice.
        CancelRun();
        m_cancel->setEnabled(false);
        return;
    }
    QDialog::reject();
}

// Called from the worker. The lambda runs on the window thread while the worker waits, so it may
// write to the local answer; called on the window thread itself, the blocking connection would
// deadlock.
bool CBurnWizardDialog::AskForDisc(const std::u16string& message)
{
    bool answer = false;
    QMetaObject::invokeMethod(
        this,
        [&message, &answer] {
            const std::u16string caption = orquil::lang::LoadString(1034);
            answer = MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(message.c_str()),
                                 reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

int CBurnWizardDialog::AskErase()
{
    // Stays -1 when the dialog is cancelled, which the run takes as Cancel.
    int choice = -1;
    QMetaObject::invokeMethod(
        this,
        [this, &choice] {
            CBurnEraseDiscDlg dialog(this);
            if (dialog.exec() == QDialog::Accepted)
                choice = dialog.Choice();
        },
        Qt::BlockingQueuedConnection);
    return choice;
}

CBurnEraseDiscDlg::CBurnEraseDiscDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("eraseDiscDialog"));
    setWindowTitle(WizardText(166));
    auto* layout = new QVBoxLayout(this);
    m_full = new QRadioButton(WizardText(10574), this);
    m_full->setObjectName(QStringLiteral("eraseFull"));
    m_quick = new QRadioButton(WizardText(10575), this);
    m_quick->setObjectName(QStringLiteral("eraseQuick"));
    m_full->setChecked(true);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("eraseDescription"));
    m_description->setWordWrap(true);
    m_description->setMinimumWidth(320);
    layout->addWidget(m_full);
    layout->addWidget(m_quick);
    layout->addWidget(m_description);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // One connection is enough: the two radio buttons exclude each other, so choosing the quick
    // one also toggles this one.
    connect(m_full, &QRadioButton::toggled, this, [this] { ShowDescription(); });
    ShowDescription();
    // The disc's data is about to go: the warning sound.
    QApplication::beep();
}

QString CBurnEraseDiscDlg::Description() const
{
    return m_description->text();
}

void CBurnEraseDiscDlg::ShowDescription()
{
    m_description->setText(WizardText(m_full->isChecked() ? 168 : 169));
}

void CBurnEraseDiscDlg::accept()
{
    // Recorded only on OK, and before the base class closes the dialog, so that it is ready when
    // exec() returns to AskErase.
    m_choice = m_full->isChecked() ? 1 : 0;
    QDialog::accept();
}

// Queued and not blocking, so that writing never waits for the window. The values are copied
// because the worker goes on at once.
void CBurnWizardDialog::Progress(std::uint32_t code, std::uint32_t seconds)
{
    QMetaObject::invokeMethod(this, [this, code, seconds] { ShowWriteReport(code, seconds); }, Qt::QueuedConnection);
}

void CBurnWizardDialog::ShowWriteReport(std::uint32_t code, std::uint32_t seconds)
{
    // The code carries two numbers: the low 16 bits are the percentage and the high 16 bits the
    // kind of report. A low half of 0x0032 moves the bar to 50.
    m_progress->setValue(static_cast<int>(code & 0xFFFF));
    QString left;
    if (seconds > 0)
        left = QString::asprintf("%s:  %02u:%02u min", WizardText(700).toUtf8().constData(), seconds / 60, seconds % 60);
    m_timeLeft->setText(left);
    switch (code >> 16) {
    case CBurnEngine::kReportStarted:
        m_secondLine->clear();
        m_status->setText(WizardText(630));
        break;
    case CBurnEngine::kReportLeadIn:
        m_status->clear();
        m_secondLine->setText(WizardText(791));
        break;
    case CBurnEngine::kReportWritten:
        // The data is on the disc; what follows is the session being closed.
        m_status->setText(WizardText(631));
        m_secondLine->clear();
        m_timeLeft->clear();
        break;
    default: break;
    }
}

void CBurnWizardDialog::Status(int stringId)
{
    QMetaObject::invokeMethod(this, [this, stringId] { m_status->setText(WizardText(stringId)); }, Qt::QueuedConnection);
}

void CBurnWizardDialog::ShowMessage(int stringId, const std::u16string& argument)
{
    QMetaObject::invokeMethod(
        this,
        [stringId, &argument] {
            std::u16string text = orquil::lang::LoadString(static_cast<UINT>(stringId));
            // Only the first %s is replaced, and a text without one is shown unchanged. The
            // argument may be captured by reference because the caller waits for the box to close.
            if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
                text.replace(at, 2, argument);
            const std::u16string caption = orquil::lang::LoadString(647);
            MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                        MB_OK | MB_ICONERROR);
        },
        Qt::BlockingQueuedConnection);
}

bool CBurnWizardDialog::ExportCatalog(const std::u16string& folder)
{
    // The controller and the catalogue live on the window thread.
    bool exported = false;
    QMetaObject::invokeMethod(
        this, [this, &folder, &exported] { exported = m_controller.ExportCatalogToDisc(folder); },
        Qt::BlockingQueuedConnection);
    return exported;
}

// Runs on the window thread, either queued by the worker or called directly by StartBurn when the
// drive would not open.
void CBurnWizardDialog::Finish(int result)
{
    const bool image = m_imageEngine != nullptr;
    if (image) {
        // Done before the result is shown, since a failed sync or rename still turns a successful
        // run into a failed one.
        CloseImageFile(result == kBurnSucceeded);
        // Written but not in place under its name is no image for the user.
        if (result == kBurnSucceeded && m_imageFile.empty()) {
            ShowImageFileError(m_imageTarget);
            result = kBurnFailed;
        }
    }
    m_result = result;
    QString text;
    switch (result) {
    case kBurnSucceeded:
        text = WizardText(10527).replace(QStringLiteral("%s"), m_openDisc ? WizardText(217) : WizardText(144));
        break;
    case kBurnCancelled:
        text = WizardText(10529);
        break;
    case kBurnNeedsAttention:
        text = WizardText(22605);
        break;
    default:
        text = WizardText(10528);
        break;
    }
    m_finishText->setText(text);
    // The options are remembered only after a success and only when the basket has a media kind,
    // in the same two bits the constructor reads.
    if (result == kBurnSucceeded && m_controller.GetModel() && m_controller.GetModel()->GetOutputMediaKind() != 0) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        settings.WriteInt(kWizardOptions, (m_optionOpen->isChecked() ? 1 : 0) + (m_optionDelete->isChecked() ? 2 : 0));
        settings.Close();
    }
    m_pages->setCurrentIndex(kFinishPage);
    m_next->setText(QStringLiteral("Finish"));
    m_next->setEnabled(true);
    m_cancel->setEnabled(false);
    // A real disc is ejected except after a success with the open option, where it has to stay in
    // the drive. An image run has no disc to eject.
    if (!image && m_engine && !(result == kBurnSucceeded && m_openDisc))
        m_engine->Eject(result != kBurnFailed);
}
