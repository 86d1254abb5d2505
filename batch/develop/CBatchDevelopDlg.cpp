/*
 * Runs a develop preset over a set of files from a modal dialog and can export the results.
 * RunBatchDevelop loads the presets, asks for consent where files keep originals, and opens the
 * dialog. OK calls Run, which drives a BatchDeveloper, copies its changed entries out, shows the
 * log and then hands the developed files to an ExportJob. The entry tables are held by pointer, so
 * they have to live until the dialog is done.
 */
#include "batch/develop/CBatchDevelopDlg.h"

#include "batch/develop/BatchDevelop.h"
#include "batch/export/CExportDlg.h"
#include "batch/export/ExportJob.h"
#include "batch/wizard/CBatchProcessFinishLog.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned IDS_DEVELOP_CAPTION = 22002;
constexpr unsigned IDS_DEVELOP_SIDECARS_MANY = 22003;
constexpr unsigned IDS_DEVELOP_SIDECARS_ONE = 22581;
constexpr unsigned IDS_DEVELOP_LOG_TITLE = 22023;
constexpr unsigned IDS_DEVELOP_EXPORT = 47870;
constexpr unsigned IDS_DEVELOP_EXPORT_PRESETS = 47871;
constexpr unsigned IDS_DEVELOP_PROGRESS = 47872;
constexpr unsigned IDS_DEVELOP_NO_PRESETS = 47873;
constexpr unsigned IDS_DEVELOP_PRESETS = 47874;
constexpr unsigned IDS_DEVELOP_EXPORT_WITH = 47875;

QString DevelopText(unsigned id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Each arg call fills the lowest-numbered place marker left in the text, so done has to be given
// before total.
QString Progress(int done, int total)
{
    return DevelopText(IDS_DEVELOP_PROGRESS).arg(done).arg(total);
}

} // namespace

CBatchDevelopDlg::CBatchDevelopDlg(QWidget* parent, CDirRefTable* entries, CDataManager* dataManager,
                                   CDirRefTable* changed, CDirRefTable* added, std::vector<DevelopPresetItem> presets)
    : QDialog(parent), m_entries(entries), m_dataManager(dataManager), m_changed(changed), m_added(added),
      m_items(std::move(presets))
{
    setWindowTitle(DevelopText(IDS_DEVELOP_CAPTION));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(DevelopText(IDS_DEVELOP_PRESETS)));
    m_presets = new QListWidget;
    for (const DevelopPresetItem& item : m_items)
        m_presets->addItem(QString::fromStdU16String(item.name));
    // Preselecting the first preset gives OK a valid row; with an empty list Run returns at once.
    if (m_presets->count() > 0)
        m_presets->setCurrentRow(0);
    layout->addWidget(m_presets, 1);
    m_status = new QLabel(Progress(0, m_entries != nullptr ? m_entries->GetCount() : 0));
    layout->addWidget(m_status);
    m_progress = new QProgressBar;
    // A range of 0 to 0 makes a QProgressBar show a busy animation, so an empty or null table gets
    // a maximum of 1.
    m_progress->setRange(0, std::max(m_entries != nullptr ? m_entries->GetCount() : 0, 1));
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    auto* exportRow = new QHBoxLayout;
    m_export = new QCheckBox(DevelopText(IDS_DEVELOP_EXPORT));
    m_choose = new QPushButton(DevelopText(IDS_DEVELOP_EXPORT_PRESETS));
    m_choose->setEnabled(false);
    exportRow->addWidget(m_export, 1);
    exportRow->addWidget(m_choose);
    layout->addLayout(exportRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(m_export, &QCheckBox::toggled, this, [this](bool on) { OnExportToggled(on); });
    connect(m_choose, &QPushButton::clicked, this, [this] { ChooseExportPresets(); });
    // accept follows whatever Run did, so the dialog ends as accepted even when files were left
    // out or nothing was exported.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Run();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CBatchDevelopDlg::SetExportPresets(std::vector<std::pair<std::u16string, ExportFormatEntry>> presets)
{
    m_exportPresets = std::move(presets);
    // Marking the presets as loaded keeps the first tick of the box from replacing them with the
    // export dialog's checked ones.
    m_exportLoaded = true;
    ShowExportNames();
}

// The status label serves two purposes: the export preset names while the box is ticked, the count
// at zero done otherwise.
void CBatchDevelopDlg::ShowExportNames()
{
    if (!m_export->isChecked()) {
        m_status->setText(Progress(0, m_entries != nullptr ? m_entries->GetCount() : 0));
        return;
    }
    QStringList names;
    for (const auto& [name, entry] : m_exportPresets)
        names << QString::fromStdU16String(name);
    m_status->setText(DevelopText(IDS_DEVELOP_EXPORT_WITH).arg(names.join(QStringLiteral(", "))));
}

void CBatchDevelopDlg::OnExportToggled(bool checked)
{
    // The checked presets are fetched once; later ticks keep whatever was chosen since.
    if (checked && !m_exportLoaded) {
        m_exportPresets = CExportDlg::GetCheckedPresets();
        m_exportLoaded = true;
    }
    m_choose->setEnabled(checked);
    ShowExportNames();
}

void CBatchDevelopDlg::ChooseExportPresets()
{
    CExportDlg dialog(this, m_dataManager, m_entries != nullptr ? m_entries->GetCount() : 0, true);
    // Only an accepted dialog replaces the list, so cancelling keeps the earlier choice.
    if (dialog.exec() == QDialog::Accepted) {
        m_exportPresets.clear();
        for (const CExportDlg::RunPreset& preset : dialog.GetResult())
            m_exportPresets.emplace_back(preset.name, preset.entry);
    }
    ShowExportNames();
}

void CBatchDevelopDlg::Run()
{
    if (m_entries == nullptr || m_presets->currentRow() < 0 ||
        m_presets->currentRow() >= static_cast<int>(m_items.size()))
        return;
    const DevelopPresetItem& preset = m_items[static_cast<std::size_t>(m_presets->currentRow())];
    // Lives to the end of Run, because the log dialog and the export filter below read its results
    // by reference.
    BatchDeveloper developer(preset.settings);
    developer.DevelopFiles(*m_entries, [this](int done, int total) {
        m_status->setText(Progress(done, total));
        m_progress->setValue(done);
        // The loop occupies this thread, so pending events are run here to let the label and bar
        // repaint.
        QCoreApplication::processEvents();
    });
    // Copied before the log and the export, so the caller's table is filled even when the export
    // part returns early.
    if (m_changed != nullptr)
        for (int i = 0; i < developer.GetChanged().GetCount(); ++i)
            m_changed->Add(developer.GetChanged().GetAt(i));
    if (interactive && !developer.GetLog().empty()) {
        CBatchProcessFinishLog log(this);
        log.SetTitle(CString(orquil::lang::LoadString(IDS_DEVELOP_LOG_TITLE)));
        log.SetRows(&developer.GetLog());
        log.DoModal();
    }
    if (!m_export->isChecked() || m_exportPresets.empty())
        return;
    // Only what was developed is exported.
    CDirRefTable developed;
    // One flag per entry turns the index list into a filter that keeps the table's order: of four
    // entries with 1 and 3 not developed, 0 and 2 are exported.
    std::vector<bool> skipped(static_cast<std::size_t>(m_entries->GetCount()), false);
    for (const int index : developer.GetNotDeveloped())
        if (index >= 0 && index < m_entries->GetCount())
            skipped[static_cast<std::size_t>(index)] = true;
    for (int i = 0; i < m_entries->GetCount(); ++i)
        if (!skipped[static_cast<std::size_t>(i)])
            developed.Add(m_entries->GetAt(i));
    if (developed.GetCount() == 0)
        return;
    ExportJob job;
    // Points at a local table, valid only until this function returns.
    job.files = &developed;
    job.dataManager = m_dataManager;
    job.interactive = interactive;
    for (const auto& [name, entry] : m_exportPresets)
        job.presets.push_back(entry);
    job.Run(this, m_added);
}

bool RunBatchDevelop(QWidget* parent, CDirRefTable* entries, CDataManager* dataManager, CDirRefTable* changed,
                     CDirRefTable* added)
{
    DevelopPresetList list;
    list.Load();
    std::vector<DevelopPresetItem> presets = list.GetPresets();
    if (presets.empty()) {
        const std::u16string text = orquil::lang::LoadString(IDS_DEVELOP_NO_PRESETS);
        const std::u16string caption = orquil::lang::LoadString(IDS_DEVELOP_CAPTION);
        MessageBoxW(reinterpret_cast<HWND>(parent), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Files that keep an original are made again from it with the new settings: the user agrees.
    int withOriginals = 0;
    // A null table gives a count of 0, which skips the question and goes on to the dialog.
    for (int i = 0; entries != nullptr && i < entries->GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries->GetAt(i);
        CAsset* asset = entry ? entry->GetAssetOrNull() : nullptr;
        if (asset != nullptr && asset->HasXmpSidecar(false))
            ++withOriginals;
    }
    if (withOriginals > 0) {
        // A count above zero means entries is not null here. The wording follows the size of the
        // whole table: five files of which one keeps an original get the text for many.
        const std::u16string text =
            orquil::lang::LoadString(entries->GetCount() > 1 ? IDS_DEVELOP_SIDECARS_MANY : IDS_DEVELOP_SIDECARS_ONE);
        const std::u16string caption = orquil::lang::LoadString(IDS_DEVELOP_CAPTION);
        if (MessageBoxW(reinterpret_cast<HWND>(parent), text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONWARNING) !=
            IDOK)
            return false;
    }
    CBatchDevelopDlg dialog(parent, entries, dataManager, changed, added, std::move(presets));
    // The result tells how the dialog was closed, not how many files were developed.
    return dialog.exec() == QDialog::Accepted;
}
