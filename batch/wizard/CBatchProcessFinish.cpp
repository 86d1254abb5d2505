/*
 * Shows how a batch run ended on the wizard's last page and offers what can follow it: viewing the
 * log, saving the settings as a profile, copying the outputs as HTML and opening the output
 * folder. The numbers are worked out when the page becomes active, from the listed files and the
 * run's records in the profile's output option. The same records give the output paths for the
 * buttons and the folder shown on Finish.
 */
#include "batch/engine/BatchEngine.h"
#include "batch/settings/BatchProfile.h"
#include "batch/wizard/BatchOperationPages.h"
#include "batch/wizard/BatchWizardRules.h"
#include "batch/wizard/BatchWizardStrings.h"
#include "batch/wizard/BatchWizardText.h"
#include "batch/wizard/CBatchProcessFinishLog.h"
#include "batch/wizard/CBatchProcessFinishPreset.h"
#include "batch/wizard/CBatchProcessPages.h"
#include "batch/wizard/FinishOutputs.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/controls/OwnerDrawnButtons.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace orquil::ui;
namespace bw = batchwizard;

namespace {

/// The folder part of a path, up to and including its last separator.
std::u16string FolderPart(const std::u16string& path)
{
    // Either separator counts and stays in the result: "/out/a.jpg" gives "/out/", and a bare file
    // name gives an empty text.
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The label has no parent yet; it passes to the page once the form layout is added to the page's
// layout. It reads 0 until Count fills it in.
QLabel* Number(const char* name)
{
    auto* label = new QLabel(QStringLiteral("0"));
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

CBatchProcessFinish::CBatchProcessFinish(BatchWizardContext& context, CDirRefTable* entries)
    : m_context(context), m_entries(entries)
{
    setObjectName(QStringLiteral("batchFinishPage"));
    auto* layout = bw::PageLayout(this);
    auto* numbers = new QFormLayout;
    m_files = Number("filesCount");
    m_succeeded = Number("succeededCount");
    m_warned = Number("warnedCount");
    m_failed = Number("failedCount");
    numbers->addRow(bw::Text(IDS_BW_FILES_LABEL), m_files);
    numbers->addRow(bw::Text(IDS_BW_SUCCEEDED_LABEL), m_succeeded);
    numbers->addRow(bw::Text(IDS_BW_WARNED_LABEL), m_warned);
    numbers->addRow(bw::Text(IDS_BW_FAILED_LABEL), m_failed);
    layout->addLayout(numbers);
    // One column of buttons as wide as the widest; the output folder and the saved profile carry
    // their icons.
    auto* buttons = new QVBoxLayout;
    auto* log = CSXButton::ForLayout(bw::Text(IDS_BW_VIEW_LOG), 0);
    log->setObjectName(QStringLiteral("viewLogButton"));
    auto* saveProfile = CSXButton::ForLayout(bw::Text(IDS_BW_SAVE_AS), IDI_BW_SAVE_PROFILE);
    saveProfile->setObjectName(QStringLiteral("saveProfileButton"));
    auto* copy = CSXButton::ForLayout(bw::Text(IDS_BW_COPY_HTML), 0);
    copy->setObjectName(QStringLiteral("copyHtmlButton"));
    auto* show = CSXButton::ForLayout(bw::Text(IDS_BW_SHOW_OUTPUT), IDI_BW_OUTPUT_FOLDER);
    show->setObjectName(QStringLiteral("showOutputButton"));
    for (QPushButton* button : {static_cast<QPushButton*>(log), static_cast<QPushButton*>(saveProfile),
                                static_cast<QPushButton*>(copy), static_cast<QPushButton*>(show)})
        buttons->addWidget(button);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addLayout(buttons);
    // The stretch takes the spare width, so the buttons stay as wide as the widest one instead of
    // filling the page.
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    connect(saveProfile, &QPushButton::clicked, this, [this] {
        CBatchProcessFinishPreset dialog(m_context, this);
        dialog.exec();
    });
    connect(copy, &QPushButton::clicked, this, [this] { CopyOutputsAsHtml(); });
    connect(show, &QPushButton::clicked, this, [this] { OpenOutputFolder(); });
    m_browse = new QCheckBox(bw::Text(IDS_BW_BROWSE_OUTPUT));
    m_browse->setObjectName(QStringLiteral("browseOutputBox"));
    m_browse->setChecked(true);
    layout->addWidget(m_browse);
    layout->addStretch();
    connect(log, &QPushButton::clicked, this, [this] {
        CBatchProcessFinishLog dialog(this);
        // The rows are borrowed, not copied: the modal dialog ends within this handler, while the
        // profile still holds them.
        dialog.SetRows(&m_context.Profile().OutputOption.GetLog());
        dialog.DoModal();
    });
}

// The total comes from the engine, and is 0 without one, while the other three numbers come from
// the listed files' records. Four files with the states 0, 4, 5 and no record give 1 succeeded, 1
// warned and 2 failed.
void CBatchProcessFinish::Count()
{
    files = m_context.HasEngine() ? m_context.Engine().GetFileCount() : 0;
    succeeded = warned = failed = 0;
    const CBatchOutputOption& output = m_context.Profile().OutputOption;
    const int listed = m_entries ? m_entries->GetCount() : 0;
    for (int i = 0; i < listed; ++i) {
        // Each listed file counts by its own record: a file listed twice has one record, so the
        // record at the file's index may be another file's.
        const DirEntryRefCountPtr entry = m_entries->GetAt(i);
        // A null entry gives an empty path, which is never looked up and so counts as failed.
        const CString source = entry ? CString(entry->GetPath()) : CString();
        const std::optional<int32_t> state = source.IsEmpty() ? std::nullopt : output.GetRecordStatus(source);
        // A file the run never reached has no record: it failed.
        if (!state || *state == 5)
            ++failed;
        else if (*state == 4)
            ++warned;
        else
            ++succeeded;
    }
    m_files->setText(QString::number(files));
    m_succeeded->setText(QString::number(succeeded));
    m_warned->setText(QString::number(warned));
    m_failed->setText(QString::number(failed));
}

bool CBatchProcessFinish::OnSetActive()
{
    // The constructor leaves the labels at 0, so the numbers are read here, each time the page is
    // shown.
    Count();
    if (CPropertySheet* sheet = Sheet()) {
        sheet->SetWizardButtons(PSWIZB_FINISH);
        if (sheet->CancelButton())
            sheet->CancelButton()->hide();
    }
    return true;
}

void CBatchProcessFinish::OnHelp() { ShowBatchWizardHelp(this, kBatchWizardHelpTopic); }

bool CBatchProcessFinish::OnWizardFinish()
{
    // The engine's old scratch log beside the program goes with every run.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // Only the last suffix of the program's name is dropped: "tool.x.exe" looks for
    // "tool.xBatchProcess.log". A missing file just makes the removal fail, which is ignored.
    QFile::remove(program.absolutePath() + QLatin1Char('/') + program.completeBaseName() +
                  QStringLiteral("BatchProcess.log"));

    const CString& fileName = m_context.Profile().ProfileName;
    const std::u16string& text = fileName.Str();
    const std::size_t dot = text.find_last_of(u'.');
    // The last dot ends the name, so a profile name may hold dots itself: "web.small.ext" is
    // stored as "web.small". A file name without a dot stores an empty name.
    batchwizard::WriteLastUsedProfile(CString(dot == std::u16string::npos ? std::u16string() : text.substr(0, dot)));

    if (m_browse->isChecked() && m_context.host.browseTo) {
        const CBatchOutputOption& output = m_context.Profile().OutputOption;
        // The first record decides the folder, not the first listed file; a run without records
        // opens nothing.
        if (output.GetRecordCount() > 0) {
            const std::u16string first = output.GetOutputPath(output.GetSourcePath(0)).Str();
            const std::size_t slash = first.find_last_of(u"/\\");
            // The folder goes out without its last separator: "/out/a.jpg" gives "/out". A file
            // directly under "/" would leave an empty folder, so it is passed over.
            if (slash != std::u16string::npos && slash > 0)
                m_context.host.browseTo(first.substr(0, slash));
        }
    }
    return true;
}

// True as soon as one output lies directly in the browsed folder. The texts are compared exactly,
// so an output in a sub-folder does not count.
bool CBatchProcessFinish::OutputsInBrowsedFolder() const
{
    std::u16string browsed = m_context.host.browsedFolder;
    if (browsed.empty() || !m_entries || m_entries->GetCount() == 0 || !m_context.profileStore)
        return false;
    // FolderPart keeps the last separator, so the browsed folder needs one too: "/out" must become
    // "/out/" to equal the folder of "/out/a.jpg".
    if (browsed.back() != u'/' && browsed.back() != u'\\')
        browsed += u'/';
    const CBatchOutputOption& output = m_context.Profile().OutputOption;
    const int records = static_cast<int>(output.GetRecordCount());
    // Bounded by both counts, as there can be fewer records than listed files.
    for (int i = 0; i < m_entries->GetCount() && i < records; ++i) {
        const std::u16string path = output.GetOutputPath(output.GetSourcePath(i)).Str();
        if (!path.empty() && FolderPart(path) == browsed)
            return true;
    }
    return false;
}

// The list has as many places as there are listed files; places beyond the last record hold an
// empty path. Without entries or a profile store the list itself is empty.
std::vector<std::u16string> CBatchProcessFinish::OutputPaths() const
{
    std::vector<std::u16string> paths;
    if (!m_entries || !m_context.profileStore)
        return paths;
    const CBatchOutputOption& output = m_context.Profile().OutputOption;
    const int records = static_cast<int>(output.GetRecordCount());
    for (int i = 0; i < m_entries->GetCount(); ++i)
        paths.push_back(i < records ? output.GetOutputPath(output.GetSourcePath(i)).Str() : std::u16string());
    return paths;
}

// The qualified name is needed: unqualified, the member of the same name would hide the free
// function.
void CBatchProcessFinish::CopyOutputsAsHtml() { batchwizard::CopyOutputsAsHtml(OutputPaths()); }

bool CBatchProcessFinish::OpenOutputFolder()
{
    const std::vector<std::u16string> paths = OutputPaths();
    // The check for an empty list comes first, because front() needs at least one element.
    return !paths.empty() && batchwizard::ShowOutputFile(paths.front());
}
