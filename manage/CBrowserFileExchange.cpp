// The frame's exchange of develop settings (".rpp" beside each image) and captions ("descript.ion"
// of a folder) with plain files.
#include "manage/CBrowser.h"

#include "browser/CFileListController.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/DevelopSettingsExchange.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CDataManager.h"
#include "manage/MetadataCommandSteps.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/workspaces/CRPPImportExportSummaryDlg.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QProgressDialog>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

// RegisterFileExchangeCommands binds these three ids to their handlers; the two .rpp commands also
// share one enabling rule there.
constexpr UINT DATABASE_IMPORTRPPFILES = 11024;
constexpr UINT DATABASE_EXPORTRPPFILES = 11026;
constexpr UINT DATABASE_EXPORTDESCRIPTION = 2414;

// Ids of strings from the language bundle. Where a text goes through FillExchangeString, its %1,
// %2 marks are filled in the order of the arguments at the call, so a changed text and its call
// have to agree.
constexpr UINT kRppNoSettings = 11068;
constexpr UINT kRppCannotWrite = 11069;
constexpr UINT kRppExported = 11071;
constexpr UINT kRppExportSummary = 11072;
constexpr UINT kRppExportTitle = 11073;
constexpr UINT kRppImportTitle = 11074;
constexpr UINT kRppImportSummary = 11075;
constexpr UINT kRppImported = 11076;
constexpr UINT kRppCannotStore = 11077;
constexpr UINT kRppUnusable = 11078;
constexpr UINT kRppCannotOpen = 11079;
constexpr UINT kDescriptionFilter = 696;
constexpr UINT kNoCaptions = 1492;
constexpr UINT kDescriptionNameSkipped = 1493;
constexpr UINT kExchangeProgramTitle = 57344;
constexpr UINT kRppImportProgressTitle = 12000;
constexpr UINT kRppExportProgressTitle = 12001;
constexpr UINT kRppImportCounter = 12002;
constexpr UINT kRppExportingFile = 12003;
constexpr UINT kRppImportCancelled = 12004;
constexpr UINT kRppExportCancelled = 12005;
constexpr UINT kRppImportingFile = 12018;
// A run expected to finish sooner than half a second passes without the dialog flashing up.
constexpr int kProgressDelayMs = 500;

/// The string with %1, %2, ... replaced by the arguments.
std::u16string FillExchangeString(UINT id, std::initializer_list<std::u16string> arguments)
{
    std::u16string text = orquil::lang::LoadString(id);
    int index = 1;
    for (const std::u16string& argument : arguments) {
        const std::u16string mark = u"%" + orquil::text::Utf8ToUtf16(std::to_string(index++));
        // The search resumes behind the inserted argument, so an argument that contains its own
        // mark is not expanded again and the loop ends. With a mark at 5 and an argument of 4
        // characters, the next search starts at 9.
        for (std::size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark, at + argument.size())) {
            text.replace(at, mark.size(), argument);
        }
    }
    return text;
}

std::u16string ExchangeNumber(int value)
{
    return orquil::text::Utf8ToUtf16(std::to_string(value));
}

// Selects between two kinds of develop settings: export reads the original's settings for these
// entries, import passes over them. The entry is dereferenced unchecked, so callers first make
// sure of an asset, which a null entry does not have.
bool IsEditableImageEntry(const DirEntryRefCountPtr& entry)
{
    return !entry->IsRAW() && entry->HasEncoderPlugIn();
}

/// The progress of an exchange over many files: it shows after a moment, keeps the frame from
/// other input while the files are done, and its Cancel ends the run after the current file.
class ExchangeProgress {
public:
    ExchangeProgress(QWidget* owner, UINT title, int count) : m_dialog(owner)
    {
        m_dialog.setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(title)));
        m_dialog.setWindowModality(Qt::WindowModal);
        // Closing and resetting at the maximum are both off, so the Step after the last file
        // leaves the dialog as it is and only the destructor takes it down.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumDuration(kProgressDelayMs);
        // A range of 0 to 0 would turn the bar into a busy indicator, so an empty selection gets a
        // maximum of 1.
        m_dialog.setRange(0, std::max(count, 1));
        m_dialog.setValue(0);
    }
    ~ExchangeProgress() { m_dialog.hide(); }
    ExchangeProgress(const ExchangeProgress&) = delete;
    ExchangeProgress& operator=(const ExchangeProgress&) = delete;

    // The loop over the files runs in the frame's own thread, so events are handled here to
    // repaint the label and to deliver a click on Cancel. This is why callers ask Cancelled right
    // after Say.
    void Say(const std::u16string& text)
    {
        m_dialog.setLabelText(QString::fromStdU16String(text));
        QCoreApplication::processEvents();
    }
    void Step(int done)
    {
        m_dialog.setValue(done);
        QCoreApplication::processEvents();
    }
    bool Cancelled() const { return m_dialog.wasCanceled(); }

private:
    QProgressDialog m_dialog;
};

// One chooser serves every CBrowser of the process. It starts out empty, and OnExportDescriptions
// then falls back to the file dialog.
CBrowser::DescriptionFileChooser& DescriptionFileChooserSlot()
{
    static CBrowser::DescriptionFileChooser chooser;
    return chooser;
}

} // namespace

void CBrowser::SetDescriptionFileChooser(DescriptionFileChooser chooser)
{
    DescriptionFileChooserSlot() = std::move(chooser);
}

// Both .rpp runs call this as their last step, when the progress dialog is gone and a stopped scan
// has been started again.
void CBrowser::ShowExchangeSummary(const std::u16string& log, UINT title)
{
    const std::u16string caption = orquil::lang::LoadString(title);
    CRPPImportExportSummaryDlg summary(log, caption, this);
    // Without the summary's template the log still reaches the user.
    if (summary.DoModal() < 0)
        MessageBoxW(GetSafeHwnd(), log.c_str(), caption.c_str(), MB_OK);
}

// Writes the develop settings of each selected entry to the path RppPathFor derives from the
// image's path. A failure costs only its own entry: it adds a line to the log and the loop goes
// on.
void CBrowser::OnExportRppFiles()
{
    // The result is kept because only browsing that was really stopped here is started again at
    // the end.
    const bool stopped = StopBrowsing();
    const CDirRefTable entries = SelectedEntries();
    std::u16string log;
    const auto line = [&log](const std::u16string& text) { log += text + u"\n"; };
    int exported = 0;
    // Held in an optional so that reset() can remove the dialog before the summary opens, not at
    // the end of the method.
    std::optional<ExchangeProgress> progress(std::in_place, this, kRppExportProgressTitle, entries.GetCount());
    // The step sits in the loop header so that every continue below still advances the bar.
    for (int i = 0; i < entries.GetCount(); progress->Step(++i)) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
        if (!asset)
            continue;
        const std::u16string name = entry->GetName();
        progress->Say(FillExchangeString(kRppExportingFile, {name}));
        // Asked before anything is read for this file, so a cancelled run ends between files.
        // Files written up to then stay, and the summary still follows.
        if (progress->Cancelled()) {
            line(orquil::lang::LoadString(kRppExportCancelled));
            break;
        }
        std::u16string text;
        const bool read = IsEditableImageEntry(entry) ? asset->GetOriginalDevelopSettings(text)
                                                      : asset->GetDevelopSettings(text, kReadCatalogThenFile, 0);
        // Empty settings count as none, so no empty .rpp file is written.
        if (!read || text.empty()) {
            line(FillExchangeString(kRppNoSettings, {name}));
            continue;
        }
        if (!orquil::develop::WriteRppFile(orquil::develop::RppPathFor(entry->GetPath()), text)) {
            line(FillExchangeString(kRppCannotWrite, {name}));
            continue;
        }
        line(FillExchangeString(kRppExported, {name, name + u".rpp"}));
        ++exported;
    }
    progress.reset();
    // The total is the whole selection, including entries without an asset, which leave no line of
    // their own. With 5 selected, one without an asset and one without settings, the numbers are 3
    // and 5.
    line(FillExchangeString(kRppExportSummary, {ExchangeNumber(exported), ExchangeNumber(entries.GetCount())}));
    if (stopped)
        ScanScope();
    ShowExchangeSummary(log, kRppExportTitle);
}

// Stores the settings from each .rpp file in the asset it belongs to. Entries that were stored are
// gathered and announced together after the loop.
void CBrowser::OnImportRppFiles()
{
    const CDirRefTable entries = SelectedEntries();
    std::u16string log;
    const auto line = [&log](const std::u16string& text) { log += text + u"\n"; };
    int imported = 0;
    CDirRefTable changed;
    const bool stopped = StopBrowsing();
    std::optional<ExchangeProgress> progress(std::in_place, this, kRppImportProgressTitle, entries.GetCount());
    for (int i = 0; i < entries.GetCount(); progress->Step(++i)) {
        // Counts from 1 and comes before the checks, so skipped entries are counted too: the first
        // of 12 shows 1 and 12.
        progress->Say(
            FillExchangeString(kRppImportCounter, {ExchangeNumber(i + 1), ExchangeNumber(entries.GetCount())}));
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
        // An editable image's settings live with its kept original: a file from outside never
        // replaces them.
        if (!asset || IsEditableImageEntry(entry))
            continue;
        const std::u16string name = entry->GetName();
        progress->Say(FillExchangeString(kRppImportingFile, {name}));
        if (progress->Cancelled()) {
            line(orquil::lang::LoadString(kRppImportCancelled));
            break;
        }
        std::u16string text;
        // Inside this switch, continue goes on with the next entry of the for loop, while break
        // leaves only the switch and goes on to store the text.
        switch (orquil::develop::ReadRppFile(orquil::develop::RppPathFor(entry->GetPath()), text)) {
        case orquil::develop::RppReadResult::CannotOpen: line(FillExchangeString(kRppCannotOpen, {name})); continue;
        case orquil::develop::RppReadResult::Unusable: line(FillExchangeString(kRppUnusable, {name})); continue;
        case orquil::develop::RppReadResult::Ok: break;
        }
        if (!asset->SaveDevelopSettings(text, entry, nullptr, true)) {
            line(FillExchangeString(kRppCannotStore, {name}));
            continue;
        }
        line(FillExchangeString(kRppImported, {name, name + u".rpp"}));
        // Only entries whose settings were stored get here, so failed and skipped ones are not
        // rescanned.
        changed.Add(entry);
        ++imported;
    }
    progress.reset();
    line(FillExchangeString(kRppImportSummary, {ExchangeNumber(imported), ExchangeNumber(entries.GetCount())}));
    // A cancelled run comes through here as well, so the files imported before the Cancel are
    // updated too.
    if (changed.GetCount() > 0) {
        OnDirEntriesUpdated(changed);
        RescanEntries(changed, 1);
    }
    if (stopped)
        ScanScope();
    ShowExchangeSummary(log, kRppImportTitle);
}

// Writes captions to a description file the user picks, and then reports when nothing was
// described or names were left out.
void CBrowser::OnExportDescriptions()
{
    DirEntryRefCountPtr folder;
    GetSingleScopeFolder(folder);
    // The folder on view only supplies the proposal: "/home/a" gives "/home/a/descript.ion".
    // Without a single folder the proposal is empty.
    std::u16string path = folder.IsNull() ? std::u16string() : folder->GetPath() + u"/descript.ion";
    if (const auto& chooser = DescriptionFileChooserSlot()) {
        if (!chooser(this, path))
            return;
    } else {
        const QString chosen = QFileDialog::getSaveFileName(
            this, QString(), QString::fromStdU16String(path),
            QString::fromStdU16String(orquil::lang::LoadString(kDescriptionFilter)) + QStringLiteral(" (*.ion)"));
        // An empty name means the dialog was cancelled.
        if (chosen.isEmpty())
            return;
        path = chosen.toStdU16String();
    }
    // The captions of the items of the chosen file's folder, listed afresh: that folder need not
    // be the one on view, and the list may hide some of its items.
    const std::filesystem::path target(path);
    CDirRefTable all;
    // Without a data manager the list stays empty, and the export goes on with no captions.
    if (CDataManager* data = GetDataManager())
        orquil::browse::ListFolderByPath(data, orquil::text::Utf8ToUtf16(target.parent_path().string()), all, {}, false,
                                         false, 0, false, {}, 0, false, {});
    std::vector<orquil::browser::DescribedFile> files;
    for (int i = 0; i < all.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = all.GetAt(i);
        if (entry.IsNull() || !entry->IsFile())
            continue;
        const std::filesystem::path file(entry->GetPath());
        std::u16string caption;
        if (!entry->GetCaption(caption, 1) || caption.empty())
            continue;
        // Only the bare file name is passed, such as "a.jpg", since the file describes items of
        // its own folder.
        files.push_back({file.filename().string(), orquil::text::Utf16ToUtf8(caption)});
    }
    const orquil::browser::DescriptionExportResult result = orquil::browser::ExportDescriptions(path, files);
    const std::u16string caption = orquil::lang::LoadString(kExchangeProgramTitle);
    if (result.described == 0) {
        const std::u16string text = orquil::lang::LoadString(kNoCaptions);
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK);
    }
    // Skipped names are collected into one message, a line each, so that many of them do not bring
    // many boxes. It can follow the message about no captions.
    if (!result.skipped.empty()) {
        std::u16string text;
        for (const std::string& name : result.skipped)
            text += FillExchangeString(kDescriptionNameSkipped, {orquil::text::Utf8ToUtf16(name)}) + u"\n";
        MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    }
}

void CBrowser::RegisterFileExchangeCommands()
{
    OnCommand(DATABASE_EXPORTRPPFILES, [this] { OnExportRppFiles(); });
    OnCommand(DATABASE_IMPORTRPPFILES, [this] { OnImportRppFiles(); });
    OnCommand(DATABASE_EXPORTDESCRIPTION, [this] { OnExportDescriptions(); });
    // Evaluated at each update of the commands, so it stops at the first image. One image among
    // folders is enough to enable both commands.
    const auto hasImages = [this](CCmdUI* state) {
        const CDirRefTable selected = SelectedEntries();
        bool images = false;
        for (int i = 0; !images && i < selected.GetCount(); ++i)
            images = !selected.GetAt(i).IsNull() && selected.GetAt(i)->IsImage();
        state->Enable(images);
    };
    OnUpdateCommandUI(DATABASE_EXPORTRPPFILES, hasImages);
    OnUpdateCommandUI(DATABASE_IMPORTRPPFILES, hasImages);
    // The scope is one plain folder.
    OnUpdateCommandUI(DATABASE_EXPORTDESCRIPTION, [this](CCmdUI* state) {
        DirEntryRefCountPtr folder;
        state->Enable(GetSingleScopeFolder(folder) && !folder.IsNull() && folder->IsFolder(0));
    });
}
