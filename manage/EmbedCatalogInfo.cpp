/*
 * Writes the catalogue's information into the image files, or into sidecars where a format has no
 * room for it. MakeEmbedServices hands the frame three steps: collecting the pending files, asking
 * for the options and running the progress dialog. That dialog works through the local and then
 * the network files on a worker thread, calling EmbedIntoFile file by file and queuing label and
 * bar updates to the window's thread. The returned status decides what is counted and what becomes
 * an error row. Finish joins the worker before it announces the touched entries and releases the
 * caller's semaphore.
 */
#include "manage/EmbedCatalogInfo.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/EntryServices.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "imageio/CMetadataLibWrapper.h"
#include "imageio/Image.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/PlugInManager.h"
#include "ui/taskpane/CZELProgress.h"
#include "ui/workspaces/EmbedInfoHelp.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QColor>
#include <QMetaObject>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

#include <atomic>
#include <filesystem>
#include <thread>

namespace orquil::embed {

namespace {

constexpr UINT kIntroText = 21698;
constexpr UINT kSomeFilesText = 21584;
constexpr UINT kOneFileText = 21585;
constexpr UINT kOneNetworkFileText = 21586;
constexpr UINT kSomeNetworkFilesText = 21588;
constexpr UINT kProgressText = 21593;
/// The bar sits where the dialog kept its placeholder control.
constexpr int kProgressBarId = 21591;
constexpr UINT kSomeSelectedFilesText = 21650;
constexpr UINT kOneSelectedFileText = 21651;
// The first of a run of consecutive strings, one per status in order from kEmbedFailed to
// kEmbedSidecarReadOnly; EmbedStatusText counts on that order.
constexpr UINT kFirstReasonText = 21826;
constexpr UINT kEmbedTitle = 21834;
constexpr UINT kIncludeNetworkText = 21844;
constexpr UINT kWriteSidecarsText = 21845;
constexpr UINT kDontOfferText = 21846;
constexpr int kCdRomDrive = 5;

// The nine fields, in the order they are read.
constexpr std::uint32_t kFields[] = {19, 18, 17, 21, 20, 24, 22, 23, 31};

QString Loaded(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

/// A counted text with its number as insert 1.
QString Counted(UINT one, UINT some, int count)
{
    // A count of 1 takes the singular text without an insert; 0 takes the plural, as 3 does.
    return count == 1 ? Loaded(one) : Loaded(some).arg(count);
}

// True for XMP files themselves and for files whose folder is unknown, on an offline disc, in an
// archive or on a CD-ROM drive. EmbedIntoFile skips these without reporting an error.
bool TakesNoWrites(CDirEntry& entry, CAsset& asset)
{
    if (asset.IsXmpFile())
        return true;
    const DirEntryRefCountPtr parent = entry.GetParent();
    CDirEntry* folder = parent.GetEntryOrNull();
    return folder == nullptr || folder->IsOfflineDiscFolder() || folder->IsArchiveFolder() ||
           folder->GetDriveType() == kCdRomDrive;
}

bool IsDng(const std::u16string& path)
{
    // The extension is taken from the text: a name that is not UTF-8 holds escapes the standard
    // library's path conversion throws on.
    const std::size_t slash = path.rfind(u'/');
    // A dot before the last slash belongs to a folder: /a.b/photo has no extension, while
    // /a.b/photo.dng gives .DNG.
    const std::size_t dot = path.rfind(u'.');
    std::u16string extension =
        dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) ? std::u16string() : path.substr(dot);
    for (char16_t& c : extension)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return extension == u".DNG";
}

/// Whether the file itself can carry the program's fields.
bool FileTakesFields(CDirEntry& entry, CMetadataHandler& handler, const std::u16string& path)
{
    // Decided from the entry and its name, before the image is opened to find its format.
    if (entry.IsRAW() && !IsDng(path))
        return false;
    Image image(path.c_str(), 0);
    const std::uint32_t format = image.GetFormatCode();
    if (format == 0)
        return false;
    if (handler.SupportsMetadataKind(static_cast<std::int32_t>(format), MetadataKind::ProgramFields))
        return true;
    // The fields travel in the file's XMP packet: a decoder that carries one takes them.
    IEntryDataManager* manager = entry.GetDataManager();
    if (manager == nullptr)
        return false;
    for (const GUID& kind : manager->GetFormatHost().GetFormatMetadataKinds(format))
        if (kind == MetadataKind::ProgramFields || kind == MetadataKind::XmpPacket)
            return true;
    return false;
}

} // namespace

std::u16string EmbedStatusText(int status)
{
    // A status outside the range has no string and gives an empty text; inside it, the status one
    // above kEmbedFailed loads string 21827.
    if (status < kEmbedFailed || status > kEmbedSidecarReadOnly)
        return {};
    return orquil::lang::LoadString(kFirstReasonText + static_cast<UINT>(status - kEmbedFailed));
}

// Runs the checks from cheap to costly, then reads the nine fields and writes them in one call.
// The pending mark is cleared after a successful write and for files that take no writes; the
// failing returns leave it set, so such a file can be collected again.
int EmbedIntoFile(const DirEntryRefCountPtr& entry, bool writeSidecars, bool onlyPending)
{
    CDirEntry* item = entry.GetEntryOrNull();
    const AssetPtr asset = item ? item->GetAsset() : AssetPtr();
    if (!asset)
        return kEmbedSkipped;
    if (onlyPending) {
        bool pending = false;
        // Skips only on a definite answer that nothing is pending; when the query itself fails,
        // the write goes ahead.
        if (asset->IsEmbedPending(pending, kReadReloadCatalog) && !pending)
            return kEmbedSkipped;
    }
    IEntryDataManager* manager = item->GetDataManager();
    CMetadataHandler* handler = manager ? manager->GetMetadataHandler() : nullptr;
    if (handler == nullptr)
        return kEmbedFailed;
    if (TakesNoWrites(*item, *asset)) {
        // Without this the file would stay among the pending assets and be collected on each run,
        // though it can never be written.
        asset->SetEmbedPending(false);
        return kEmbedSkipped;
    }
    const std::u16string path = item->GetPath();
    std::error_code missing;
    // This overload reports through the error code and does not throw; a path that cannot be
    // examined counts as missing.
    if (!std::filesystem::exists(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), missing))
        return kEmbedFileMissing;
    const bool noRoom = !FileTakesFields(*item, *handler, path);
    if (noRoom && !writeSidecars)
        return kEmbedNoPlace;
    // A file whose format holds no fields takes them in its sidecar; a RAW file's writer chooses
    // its sidecar itself, carrying the file's own fields along.
    const bool toSidecar = noRoom && !asset->IsRAW();

    // Runs parallel to kFields: the value at an index belongs to the field number at that index,
    // and both go to the writer together.
    std::vector<MetadataValue> values(std::size(kFields));
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        item->GetMetadata(static_cast<int>(kFields[i]), values[i], kReadCatalogThenFile, true);

    // A rating field no catalogue binds to a number takes the record's stars as text.
    constexpr std::size_t kRatingAt = 3;
    // Index 3 is field 21, so kRatingAt has to follow if kFields is reordered. A record with four
    // stars gives the text 4.
    if (!values[kRatingAt].IsSet())
        if (const MetadataField* field = handler->GetField(static_cast<int>(kFields[kRatingAt])))
            values[kRatingAt].SetString(field, orquil::text::Utf8ToUtf16(std::to_string(asset->GetRating(kReadCatalogThenFile))));
    int error = 0;
    const int written = CMetadataLibWrapper().SetProgramMetadata(path, kFields, values, *handler, asset->IsRAW(),
                                                                 asset->IsXmpFile(), error, toSidecar);
    // A positive error is already a status with its own text and is passed on; otherwise the
    // failure gets the general one.
    if (written == 0)
        return error > 0 ? error : kEmbedFailed;
    asset->SetEmbedPending(false);
    // The file changed: its record takes the new dates, a RAW file's sidecar entry too.
    item->WriteMetadata(nullptr, 0, true);
    return kEmbedWritten;
}

namespace {

/// The options dialog: how many files, and the three choices.
class CEmbedZELInfoDialog : public QDialog {
public:
    // The choices are both the starting state of the boxes and the place Run writes the answers
    // to, so they must outlive the dialog.
    CEmbedZELInfoDialog(QWidget* parent, CBrowser::EmbedChoices& choices) : QDialog(parent), m_choices(choices)
    {
        setWindowTitle(Loaded(kEmbedTitle));
        auto* layout = new QVBoxLayout(this);
        auto* intro = new QLabel(Loaded(kIntroText), this);
        intro->setWordWrap(true);
        layout->addWidget(intro);
        const int local = choices.totalCount;
        auto* count = new QLabel(choices.entryList ? Counted(kOneSelectedFileText, kSomeSelectedFilesText, local)
                                                   : Counted(kOneFileText, kSomeFilesText, local),
                                 this);
        count->setWordWrap(true);
        layout->addWidget(count);
        if (choices.remoteCount > 0)
            layout->addWidget(
                new QLabel(Counted(kOneNetworkFileText, kSomeNetworkFilesText, choices.remoteCount), this));
        m_network = new QCheckBox(Loaded(kIncludeNetworkText), this);
        m_network->setChecked(choices.includeNetworkFiles);
        // A disabled box keeps its check mark, so without network files Run hands the choice back
        // as it came.
        m_network->setEnabled(choices.remoteCount > 0);
        m_sidecars = new QCheckBox(Loaded(kWriteSidecarsText), this);
        m_sidecars->setChecked(choices.writeSidecars);
        m_dontShow = new QCheckBox(Loaded(kDontOfferText), this);
        m_dontShow->setChecked(choices.dontShowAgain);
        // Shown for a quiet offer only. Hidden, the box still holds the value it was given, and
        // Run returns it unchanged.
        m_dontShow->setVisible(choices.quiet);
        layout->addWidget(m_network);
        layout->addWidget(m_sidecars);
        layout->addWidget(m_dontShow);
        auto* buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        QPushButton* help = buttons->button(QDialogButtonBox::Help);
        help->setProperty("controlId", kEmbedInfoHelpCommand);
        connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { ShowEmbedInfoHelp(this); });
        layout->addWidget(buttons);
    }

    int Run()
    {
        const int result = exec();
        // The boxes count whichever button closed the dialog.
        m_choices.includeNetworkFiles = m_network->isChecked();
        m_choices.writeSidecars = m_sidecars->isChecked();
        m_choices.dontShowAgain = m_dontShow->isChecked();
        return result == QDialog::Accepted ? IDOK : IDCANCEL;
    }

private:
    CBrowser::EmbedChoices& m_choices;
    QCheckBox* m_network = nullptr;
    QCheckBox* m_sidecars = nullptr;
    QCheckBox* m_dontShow = nullptr;
};

/// The progress dialog; its worker writes the files one by one.
class CEmbedZELInfoInFiles : public QDialog {
public:
    CEmbedZELInfoInFiles(QWidget* parent, CBrowser::EmbedRun& run) : QDialog(parent), m_run(run)
    {
        setWindowTitle(Loaded(kEmbedTitle));
        auto* layout = new QVBoxLayout(this);
        m_file = new QLabel(this);
        m_file->setMinimumWidth(420);
        m_bar = new CZELProgress;
        m_bar->Create(RECT{0, 0, 420, 14}, this, kProgressBarId);
        m_bar->setObjectName(QStringLiteral("Progress"));
        m_bar->setFixedHeight(14);
        // The program's orange bar (red 250, green 131, blue 58).
        m_bar->SetBarColor(RGB(250, 131, 58));
        // At least 1, so that an empty run does not give the bar a range of no length.
        m_bar->SetRange(0, std::max(1, run.fileCount));
        m_bar->SetPos(0, TRUE);
        m_done = new QLabel(this);
        layout->addWidget(m_file);
        layout->addWidget(m_bar);
        layout->addWidget(m_done);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { m_cancel = true; });
        layout->addWidget(buttons);
        ShowProgress(0);
    }
    ~CEmbedZELInfoInFiles() override
    {
        // Covers a dialog destroyed without a completed Run: the worker stops after the file it is
        // on, and Finish waits for it.
        m_cancel = true;
        Finish();
    }

    void Run()
    {
        // The worker may finish before exec has started its event loop; its closing accept is
        // queued, so it still arrives there and ends the dialog.
        m_worker = std::thread([this] { Work(); });
        exec();
        Finish();
    }

protected:
    // Escape and the window's close button end up here. The dialog stays open until the worker has
    // noticed the flag and posted accept, so it does not vanish while a file is being written.
    void reject() override { m_cancel = true; }

private:
    void ShowProgress(int done)
    {
        const int total = std::max(1, m_run.fileCount);
        m_bar->SetPos(done, TRUE);
        // Whole percent, rounded down: 3 of 8 files show 37. The total of at least 1 avoids a
        // division by zero.
        m_done->setText(Loaded(kProgressText).arg(done).arg(m_run.fileCount).arg(done * 100 / total));
    }

    void Post(std::function<void()> step)
    {
        // Widgets may be touched only on the window's thread, so the worker queues each step there
        // and goes on without waiting. Steps still queued when the dialog is destroyed are dropped
        // by Qt.
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
    }

    void Work()
    {
        int handled = 0;
        // Either list may be null. The cancel flag is tested before each file, so once it is set
        // the second list is not begun either.
        for (const CDirRefTable* list : {m_run.local, m_run.remote}) {
            for (int i = 0; list && i < list->GetCount() && !m_cancel; ++i) {
                const DirEntryRefCountPtr entry = list->GetAt(i);
                // Counted before the null test, so an empty entry still takes its place in the
                // progress, which shows with the next file handled.
                ++handled;
                if (entry.IsNull())
                    continue;
                const std::u16string path = entry->GetPath();
                Post([this, path] { m_file->setText(QString::fromStdU16String(path)); });
                const int status = EmbedIntoFile(entry, m_run.writeSidecars, m_run.entryList);
                // Added whatever the status, so skipped and failed files are also announced as
                // changed.
                m_touched.Add(entry);
                // Statuses above kEmbedWritten are the failures listed as error rows; they count
                // as processed like the written files, while lower ones do not.
                if (status >= kEmbedWritten)
                    ++m_run.processed;
                if (status > kEmbedWritten && m_run.errors)
                    m_run.errors->push_back(ErrorOf(entry, path, status));
                Post([this, handled] { ShowProgress(handled); });
            }
        }
        // Posted after a cancelled run too, as this is what closes the dialog.
        Post([this] { accept(); });
    }

    static CBrowser::EmbedError ErrorOf(const DirEntryRefCountPtr& entry, const std::u16string& path, int status)
    {
        CBrowser::EmbedError error{path, EmbedStatusText(status)};
        error.status = status;
        error.name = entry->GetName();
        const DirEntryRefCountPtr parent = entry->GetParent();
        // Without a parent folder the location stays empty and the row still has its path and
        // name.
        if (CDirEntry* folder = parent.GetEntryOrNull())
            error.location = folder->GetDisplayPath();
        return error;
    }

    /// Once the worker has ended: the frames learn which entries changed, then the caller is told.
    void Finish()
    {
        // Joining first makes m_touched and the run's results complete and readable here without a
        // lock.
        if (m_worker.joinable())
            m_worker.join();
        if (m_touched.GetCount() > 0)
            if (const auto broadcast = GetDataManagerAppCallbacks().BroadcastEntriesChanged)
                broadcast(&m_touched, 1);
        m_touched = CDirRefTable();
        if (m_run.finished) {
            // Comes after the join and the broadcast, so whoever waits on it finds the results
            // final. Finish runs from Run and again from the destructor; clearing the handle keeps
            // the second call from releasing twice.
            ReleaseSemaphore(m_run.finished, 1, nullptr);
            m_run.finished = nullptr;
        }
    }

    // Belongs to the caller and is written by the worker, so it has to outlive the dialog.
    CBrowser::EmbedRun& m_run;
    QLabel* m_file = nullptr;
    QLabel* m_done = nullptr;
    CZELProgress* m_bar = nullptr;
    std::atomic<bool> m_cancel{false};
    /// Filled by the worker only; read after it has ended.
    CDirRefTable m_touched;
    // Must be joined before it is destroyed, since destroying a joinable std::thread ends the
    // program.
    std::thread m_worker;
};

} // namespace

namespace {

/// Every catalogued file whose information waits to be written, sorted into local and network files.
bool CollectPendingAssets(CBrowser& frame, CDirRefTable& local, CDirRefTable& remote)
{
    // Returns false when there is no catalogue or its query fails. True with nothing added means
    // that no file is waiting.
    CDataManager* manager = frame.GetDataManager();
    CCatalogAccess* catalogue = manager ? manager->GetCatalogGateway() : nullptr;
    std::vector<std::int64_t> ids;
    if (!catalogue || !catalogue->GetEmbedPendingAssets(ids))
        return false;
    for (const std::int64_t id : ids) {
        // An asset whose file's folder the catalogue no longer places has nothing to write into.
        const DirEntryRefCountPtr entry = manager->GetDirEntryFromAssetID(id);
        if (CDirEntry* item = entry.GetEntryOrNull())
            (item->IsUnderNetworkRoot() ? remote : local).Add(entry);
    }
    return true;
}

} // namespace

// Blocks in a modal loop until the worker has ended, whether it handled all files or was
// cancelled.
void RunEmbedProgress(QWidget* parent, CBrowser::EmbedRun& run)
{
    CEmbedZELInfoInFiles dialog(parent, run);
    dialog.Run();
}

CBrowser::EmbedServices MakeEmbedServices()
{
    CBrowser::EmbedServices services;
    services.collectPending = CollectPendingAssets;
    // The frame is the dialog's parent, and the lambda returns IDOK or IDCANCEL once the choices
    // have been written back.
    services.choose = [](CBrowser& frame, CBrowser::EmbedChoices& choices) -> INT_PTR {
        CEmbedZELInfoDialog dialog(&frame, choices);
        return dialog.Run();
    };
    services.run = [](CBrowser& frame, CBrowser::EmbedRun& run) { RunEmbedProgress(&frame, run); };
    return services;
}

} // namespace orquil::embed
