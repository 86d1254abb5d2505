// Progress of the edit session's renders in the viewer frame: a tool's apply runs under a progress
// dialog the user can cancel; previews show in pane 7 of the status bar.

#include "viewer/Viewer.h"

#include "edit/CEditMgr.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/bars/COrquilStatusBar.h"

#include <QProgressDialog>

#include <algorithm>

namespace {

constexpr int kProgressRange = 10000;
constexpr int kProgressStride = 1000;
constexpr UINT kProcessingText = 62;
constexpr UINT kEditProgressTitle = 661;
constexpr UINT kDevelopProgressTitle = 10946;

QString BundleText(UINT id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromStdU16String(text.empty() ? std::u16string(fallback) : text);
}

} // namespace

void Viewer::BeginProgress(int modal, const std::u16string& text)
{
    m_bModalProgress = modal ? 1 : 0;
    if (!modal) {
        if (m_pStatusBar && m_pStatusBar->isVisible()) {
            m_pStatusBar->EnablePaneProgressBar(kDecodeProgressPane, kProgressRange);
            m_sessionProgress = 0;
        }
        return;
    }
    if (m_progressDialog)
        return;
    const QString title = m_inDevelopMode ? BundleText(kDevelopProgressTitle, u"Develop")
                                          : BundleText(kEditProgressTitle, u"Edit");
    const QString label = text.empty() ? BundleText(kEditProgressTitle, u"Edit")
                                       : BundleText(kProcessingText, u"Processing") + QLatin1Char(' ') +
                                             QString::fromStdU16String(text) + QStringLiteral("...");
    m_progressDialog = std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, kProgressRange, this);
    m_progressDialog->setWindowTitle(title);
    m_progressDialog->setWindowModality(Qt::WindowModal);
    // Shown at once: an apply is long enough to be watched, and cancelling must be possible from the start.
    m_progressDialog->setMinimumDuration(0);
    m_progressDialog->setAutoReset(false);
    m_progressDialog->setAutoClose(false);
    m_progressDialog->setValue(0);
    m_progressDialog->show();
}

int Viewer::SetProgress(int position, int total)
{
    if (m_bModalProgress && m_progressDialog) {
        if (m_progressDialog->wasCanceled()) {
            EndProgress(0);
            return FALSE;
        }
        const int value = total > 0 ? static_cast<int>(static_cast<long long>(position) * kProgressRange / total) : 0;
        m_progressDialog->setValue(std::clamp(value, 0, kProgressRange));
        return TRUE;
    }
    if (!m_pStatusBar || !m_pStatusBar->isVisible())
        return TRUE;
    const int value = total > 0 ? static_cast<int>(static_cast<long long>(position) * kProgressRange / total) : 0;
    // Long filters would spend their time repainting: only strides of more than a tenth show,
    // besides the start and the last tenth.
    const bool nearEnd = value >= kProgressRange - kProgressStride;
    if (value > kProgressRange - 1 || (value != 0 && !nearEnd && value - m_sessionProgress <= kProgressStride &&
                                       value >= m_sessionProgress && m_sessionProgress >= 0))
        return TRUE;
    m_sessionProgress = value;
    m_pStatusBar->SetPaneProgress(kDecodeProgressPane, value);
    // While a tool's page is open its own preview repaints the frame soon enough.
    if (!m_editMgr || !m_editMgr->GetSheet())
        m_pStatusBar->repaint();
    return TRUE;
}

void Viewer::EndProgress(int bringToFront)
{
    if (m_bModalProgress) {
        if (m_progressDialog) {
            if (bringToFront)
                m_progressDialog->raise();
            m_progressDialog->hide();
            m_progressDialog.reset();
        }
        m_bModalProgress = 0;
        return;
    }
    if (m_pStatusBar && m_pStatusBar->isVisible())
        m_pStatusBar->EnablePaneProgressBar(kDecodeProgressPane, 0);
    m_sessionProgress = -1;
}
