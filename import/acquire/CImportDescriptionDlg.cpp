/*
 * Imports picture captions from description files while a small window shows the progress.
 * RunImportDescriptionsCommand asks its questions first and then runs a tree or single-folder
 * import, which returns once the window has closed. The import runs on the GUI thread; the
 * progress callback pumps events, so a click on the button reaches reject and sets m_done, the
 * flag the import was given. Finish then turns the window into a summary with a close button, or
 * closes it at once.
 */
#include "import/acquire/CImportDescriptionDlg.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orquil::acquire {

namespace {

// String ids for LoadString; in the two summaries %1 and %2 are replaced by counts.
constexpr UINT kDescriptionsFilter = 696;
constexpr UINT kDescriptionsConfirm = 1494;
constexpr UINT kDescriptionsPick = 1495;
constexpr UINT kDescriptionsWindow = 17210;
constexpr UINT kDescriptionsSubfolders = 17213;
constexpr UINT kDescriptionsClose = 17207;
constexpr UINT kDescriptionsTreeSummary = 17208;
constexpr UINT kDescriptionsFolderSummary = 17209;
constexpr UINT kDescriptionsStop = 17223;

QString DescriptionText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

int AskDescriptions(UINT id, UINT type)
{
    const std::u16string text = orquil::lang::LoadString(id);
    const std::u16string caption = orquil::lang::LoadString(kDescriptionsWindow);
    return MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                       type);
}

} // namespace

CImportDescriptionDlg::CImportDescriptionDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(DescriptionText(kDescriptionsWindow));
    auto* layout = new QVBoxLayout(this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("c17130"));
    layout->addWidget(m_progress);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("c17131"));
    m_status->setWordWrap(true);
    m_status->hide();
    layout->addWidget(m_status);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_button = new QPushButton(DescriptionText(kDescriptionsStop), this);
    row->addWidget(m_button);
    layout->addLayout(row);
    QObject::connect(m_button, &QPushButton::clicked, this, [this] { reject(); });
    resize(420, 140);
}

// Escape and the title bar's close button come through here too, as QDialog routes both to reject.
// m_done is not set back to false, so a dialog object serves one import.
void CImportDescriptionDlg::reject()
{
    // While working the button stops the walk; afterwards it closes.
    m_done = true;
    if (!m_working)
        QDialog::reject();
}

DescriptionImportServices CImportDescriptionDlg::WithProgress(DescriptionImportServices services)
{
    // The caller's callback is copied out before it is replaced; the new one would otherwise call
    // itself.
    auto inner = services.progress;
    services.progress = [this, inner](std::size_t done, std::size_t count) {
        if (inner)
            inner(done, count);
        // The range comes first because QProgressBar ignores a value outside it. A count of 0
        // gives the range 0 to 0, which Qt shows as a busy bar.
        m_progress->setRange(0, static_cast<int>(count));
        m_progress->setValue(static_cast<int>(done));
        QCoreApplication::processEvents();
    };
    return services;
}

void CImportDescriptionDlg::Finish(const QString& summary, bool closeWhenDone)
{
    m_working = false;
    m_status->setText(summary);
    m_status->show();
    m_button->setText(DescriptionText(kDescriptionsClose));
    // A stop leaves m_done set, so the window closes without waiting on the summary. Otherwise
    // exec keeps it open, and as m_working is already false the next reject really closes it.
    if (closeWhenDone || m_done) {
        QDialog::reject();
        return;
    }
    exec();
}

void CImportDescriptionDlg::ImportTree(const std::u16string& chosenPath, DescriptionImportServices services,
                                       bool closeWhenDone)
{
    // Set before the window shows, so that an early click only requests the stop and the window
    // stays until Finish.
    m_working = true;
    show();
    std::size_t captions = 0;
    const std::size_t folders = ImportDescriptionTree(chosenPath, WithProgress(std::move(services)), m_done, &captions);
    Finish(DescriptionText(kDescriptionsTreeSummary)
               .replace(QStringLiteral("%1"), QString::number(folders))
               .replace(QStringLiteral("%2"), QString::number(captions)),
           closeWhenDone);
}

void CImportDescriptionDlg::ImportFolder(const std::u16string& chosenPath, DescriptionImportServices services,
                                         bool closeWhenDone)
{
    m_working = true;
    show();
    const std::size_t captions = ImportDescriptionFolder(chosenPath, WithProgress(std::move(services)), m_done);
    Finish(DescriptionText(kDescriptionsFolderSummary).replace(QStringLiteral("%1"), QString::number(captions)),
           closeWhenDone);
}

void RunImportDescriptionsCommand(QWidget* owner, const std::u16string& startFolder,
                                  std::function<bool(const std::u16string& path, const std::u16string& caption)>
                                      setCaption)
{
    const QString chosen = QFileDialog::getOpenFileName(
        owner, DescriptionText(kDescriptionsPick),
        QString::fromStdU16String(startFolder.empty() ? std::u16string() : startFolder + u"/descript.ion"),
        DescriptionText(kDescriptionsFilter) + QStringLiteral(" (*.ion)"));
    if (chosen.isEmpty())
        return;
    // Only Yes or No goes on; Cancel ends the command before anything is imported.
    const int subfolders = AskDescriptions(kDescriptionsSubfolders, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (subfolders != IDYES && subfolders != IDNO)
        return;
    if (AskDescriptions(kDescriptionsConfirm, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    DescriptionImportServices services;
    services.setCaption = std::move(setCaption);
    CImportDescriptionDlg dialog(owner);
    if (subfolders == IDYES)
        dialog.ImportTree(chosen.toStdU16String(), std::move(services));
    else
        dialog.ImportFolder(chosen.toStdU16String(), std::move(services));
}

} // namespace orquil::acquire
