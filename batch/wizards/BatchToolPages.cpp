/*
 * Shared parts of the batch tool wizards: the sheet, its run and finish pages, the output folder
 * box with its history, preview decoding and time conversion. The run page works through the
 * tool's entries on the GUI thread and lets events in between files, so that Cancel can reach it.
 * The running and cancelled flags on the sheet tie the two together: while a run is on, a cancel
 * request is only noted, and the run closes the sheet when it sees it. Afterwards the run page
 * returns to an earlier page, moves on to the failures, closes the sheet or waits for Finish.
 */
#include "batch/wizards/BatchToolPages.h"

#include "batch/tools/BatchHistory.h"
#include "batch/wizard/BatchOperationPages.h"
#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace orquil::ui;

namespace {
constexpr unsigned IDS_FINISH_TEXT = 4045;
QString PageText(unsigned id) { return QString::fromStdU16String(orquil::lang::LoadString(id)); }
} // namespace

CBatchToolSheet::CBatchToolSheet(const QString& caption, QWidget* owner, int helpContext)
    : CPropertySheet(caption, owner, Style{true, true}), helpContext(helpContext)
{
}

// During a run this sets the flag and returns. CBatchRunPage::Run finds the flag before its next
// file and calls EndRun, which does the closing.
void CBatchToolSheet::reject()
{
    // Escape and the close button do what Cancel does: nothing once the run is over.
    if (!CancelButton()->isEnabled())
        return;
    cancelled = true;
    // A running tool stops before its next file and closes the sheet itself.
    if (!running)
        CPropertySheet::reject();
}

// A cancel wins over finish. With finish false and no cancel the sheet just stays open, no longer
// marked as running.
void CBatchToolSheet::EndRun(bool finish)
{
    running = false;
    if (cancelled) {
        // The base class version is called directly, as the override would test the Cancel button
        // and the flags again.
        CPropertySheet::reject();
    } else if (finish) {
        // The run page left Finish disabled, so it is enabled before it is pressed.
        SetWizardButtons(PSWIZB_FINISH);
        PressButton(PSBTN_FINISH);
    }
}

// A folder that fails validation changes neither the history nor outputFolder. The history keeps
// the text as typed, while the caller receives the resolved path.
bool AcceptOutputFolder(CBatchOperation& tool, const QComboBox& box, const std::u16string& keyPath,
                        const char16_t* historyValue, std::u16string& outputFolder)
{
    const std::u16string typed = box.currentText().toStdU16String();
    std::u16string resolved;
    if (!tool.ValidateOutputFolder(typed, std::u16string(), &resolved))
        return false;
    std::vector<std::u16string> history = ReadHistory(keyPath, historyValue);
    PushHistory(history, typed, kFolderHistoryCount);
    WriteHistory(keyPath, historyValue, history, kFolderHistoryCount);
    outputFolder = resolved;
    return true;
}

QVBoxLayout* BatchPageLayout(CPropertyPage* page, unsigned titleId, unsigned subtitleId)
{
    // The page must already have a vertical box layout; the cast gives null for anything else and
    // the result is used at once.
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    layout->setContentsMargins(16, 12, 16, 12);
    // The sheet's band above the page shows them.
    page->SetHeader(PageText(titleId), PageText(subtitleId));
    return layout;
}

namespace {

/// A page without the sheet's band carries its title and subtitle itself.
QVBoxLayout* ExteriorPageLayout(CPropertyPage* page, unsigned titleId, unsigned subtitleId)
{
    page->SetExterior(true);
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    layout->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(PageText(titleId));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* subtitle = new QLabel(PageText(subtitleId));
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    layout->addSpacing(8);
    return layout;
}

} // namespace

void ShowBatchToolHelp(QWidget* owner, int context) { ShowBatchWizardHelp(owner, context); }

bool BrowseOutputFolder(QWidget* owner, QComboBox& box)
{
    constexpr unsigned IDS_BROWSE_TITLE = 4099;
    const QString chosen = QFileDialog::getExistingDirectory(owner, PageText(IDS_BROWSE_TITLE), box.currentText());
    if (chosen.isEmpty())
        return false;
    // A folder already in the list is selected where it stands, so choosing it again adds no
    // second line.
    const int at = box.findText(chosen);
    if (at >= 0) {
        box.setCurrentIndex(at);
    } else {
        box.insertItem(0, chosen);
        box.setCurrentIndex(0);
    }
    return true;
}

void ShowStartLook(CPropertySheet& sheet, unsigned captionId)
{
    sheet.SetWizardButtons(PSWIZB_NEXT);
    sheet.BackButton()->hide();
    sheet.NextButton()->setText(PageText(captionId));
}

void CBatchToolPage::OnHelp()
{
    // Help does nothing on a sheet of another type or on one whose context is 0.
    if (const auto* sheet = dynamic_cast<const CBatchToolSheet*>(Sheet()); sheet != nullptr && sheet->helpContext != 0)
        ShowBatchToolHelp(this, sheet->helpContext);
}

void CBatchToolPage::keyPressEvent(QKeyEvent* event)
{
    // OnBackspace is asked last, so it runs only for the bare key. When it returns false the key
    // takes its normal way.
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier && OnBackspace()) {
        event->accept();
        return;
    }
    CPropertyPage::keyPressEvent(event);
}

CBatchRunPage::CBatchRunPage(CBatchOperation& tool, Process process, AutoClose autoClose, unsigned titleId,
                             unsigned subtitleId)
    : m_tool(tool), m_process(std::move(process)), m_autoClose(std::move(autoClose))
{
    QVBoxLayout* layout = BatchPageLayout(this, titleId, subtitleId);
    m_current = new QLabel;
    m_files = new QProgressBar;
    layout->addWidget(m_current);
    layout->addWidget(m_files);
    layout->addStretch();
}

// The run is queued with a zero timer, so it starts from the event loop after this activation has
// returned. m_started keeps a second activation from starting another run; Run clears it when it
// sends the user back to an earlier page.
bool CBatchRunPage::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_DISABLEDFINISH);
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, [this] { Run(); });
    }
    return true;
}

// Refuses the cancel while files are being processed and leaves the closing to Run; at other times
// the sheet may close.
bool CBatchRunPage::OnQueryCancel()
{
    auto* sheet = static_cast<CBatchToolSheet*>(Sheet());
    if (sheet == nullptr || !sheet->running)
        return true;
    sheet->cancelled = true;
    return false;
}

// The page has to sit in a CBatchToolSheet, since the cast is not checked. After the loop the
// outcomes are tested in order: cancel, return to a page, failures, automatic close, and last a
// plain Finish.
void CBatchRunPage::Run()
{
    auto* sheet = static_cast<CBatchToolSheet*>(Sheet());
    sheet->running = true;
    const int count = m_tool.GetEntryCount();
    m_files->setRange(0, count);
    for (int i = 0; i < count; ++i) {
        // Handles clicks made during the previous file before the flag is tested. With three files
        // and Cancel clicked during the first, the second is not started and the bar stays at 1 of
        // 3.
        QApplication::processEvents();
        if (sheet->cancelled)
            break;
        const DirEntryRefCountPtr entry = m_tool.GetEntry(i);
        m_current->setText(entry ? QString::fromStdU16String(entry->GetPath()) : QString());
        m_process(i);
        m_files->setValue(i + 1);
    }
    if (sheet->cancelled) {
        sheet->EndRun(false);
        return;
    }
    // A requested page does not cut the run short; it is looked at after the loop. The exchange
    // resets it to -1, so the next run does not jump back again, and clearing m_started lets that
    // run begin.
    if (sheet->returnToPage >= 0) {
        sheet->running = false;
        m_started = false;
        const int page = std::exchange(sheet->returnToPage, -1);
        sheet->SetActivePage(page);
        return;
    }
    // Failures come before automatic close, so a run with errors moves on to the next page instead
    // of closing unseen.
    if (!m_tool.GetErrorList().empty()) {
        sheet->running = false;
        sheet->SetWizardButtons(PSWIZB_NEXT);
        sheet->PressButton(PSBTN_NEXT);
        return;
    }
    if (m_autoClose && m_autoClose()) {
        sheet->EndRun(true);
        return;
    }
    // The run is over and cannot be undone: Finish alone, Cancel disabled.
    sheet->running = false;
    sheet->SetFinishText(PageText(IDS_FINISH_TEXT));
}

CBatchFinishPage::CBatchFinishPage(CBatchOperation& tool, unsigned titleId, unsigned subtitleId, unsigned labelId)
    : m_tool(tool)
{
    QVBoxLayout* layout = ExteriorPageLayout(this, titleId, subtitleId);
    layout->addWidget(new QLabel(PageText(labelId)));
    m_lines = new QPlainTextEdit;
    m_lines->setReadOnly(true);
    m_lines->setObjectName(QStringLiteral("failedFiles"));
    layout->addWidget(m_lines);
}

// The list is read here and not in the constructor because the run fills it later. Disabling
// Cancel also makes CBatchToolSheet::reject ignore Escape.
bool CBatchFinishPage::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_FINISH);
    // The run is over: Finish ends the wizard as a completed run, so its values are kept.
    Sheet()->CancelButton()->setEnabled(false);
    QString text;
    for (const std::u16string& line : m_tool.GetErrorList())
        text += QString::fromStdU16String(line) + QLatin1Char('\n');
    m_lines->setPlainText(text);
    return true;
}

// Fits the picture into a square of the given side without enlarging it. A 24-bit picture that
// already fits is returned as it is, not copied.
CDIBPtr FitPreviewInto(const CDIBPtr& image, int side)
{
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return {};
    CDIBPtr rgb = image->GetBitCount() == 24 ? image : ConvertDIBPixelFormat(image, PF_RGB24, nullptr, nullptr, nullptr, 0);
    if (!rgb.IsValid())
        return {};
    if (rgb->GetWidth() <= side && rgb->GetHeight() <= side)
        return rgb;
    // The smaller ratio keeps the proportions: 4000 by 3000 into 200 gives 0.05 and so 200 by 150.
    // For 10000 by 10 the height would round to 0, and the lower limit of 1 keeps it a picture.
    const double scale = std::min(static_cast<double>(side) / rgb->GetWidth(), static_cast<double>(side) / rgb->GetHeight());
    CResample resample;
    CResampleParams params;
    params.targetSize = SIZE{std::max(1, static_cast<int>(rgb->GetWidth() * scale + 0.5)),
                             std::max(1, static_cast<int>(rgb->GetHeight() * scale + 0.5))};
    params.filterId = 1;
    CDIBPtr out;
    resample.Apply(out, rgb, params);
    return out;
}

// The quit flag is read before the page information, before decoding and after it, so an abandoned
// preview stops at the next step. The look callback gets the document once its page information is
// read, even if decoding then fails. Exceptions end here as an empty result.
CDIBPtr DecodePreviewFitted(const std::u16string& path, int side, const std::atomic<bool>& quit,
                            const std::function<void(Image&)>& look)
{
    try {
        Image document(path.c_str(), 0);
        if (quit || document.ReadAllPageInfo() != 0)
            return {};
        if (look)
            look(document);
        if (!quit && document.Decode(WholePageRequest()))
            return quit ? CDIBPtr() : FitPreviewInto(document.GetPageBestDIB(0), side);
    } catch (...) {
    }
    return {};
}

// Ticks are 100 nanoseconds counted from 1601, so 10,000,000 gives one second past midnight on
// January 1, 1601. The fields are taken over without a time zone shift, and fractions of a second
// are dropped. Zero or an unconvertible value gives the current time.
QDateTime WallClockFromFileTime(std::uint64_t ticks)
{
    const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME wall{};
    if (ticks == 0 || !FileTimeToSystemTime(&time, &wall))
        return QDateTime::currentDateTime();
    return QDateTime(QDate(wall.wYear, wall.wMonth, wall.wDay), QTime(wall.wHour, wall.wMinute, wall.wSecond));
}

// The reverse of WallClockFromFileTime, to the whole second and again without a time zone shift.
// An invalid date or a year before 1601 gives 0, which that function reads as the current time.
std::uint64_t FileTimeFromWallClock(const QDateTime& value)
{
    SYSTEMTIME wall{};
    wall.wYear = static_cast<WORD>(value.date().year());
    wall.wMonth = static_cast<WORD>(value.date().month());
    wall.wDay = static_cast<WORD>(value.date().day());
    wall.wHour = static_cast<WORD>(value.time().hour());
    wall.wMinute = static_cast<WORD>(value.time().minute());
    wall.wSecond = static_cast<WORD>(value.time().second());
    FILETIME time{};
    if (!SystemTimeToFileTime(&wall, &time))
        return 0;
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
