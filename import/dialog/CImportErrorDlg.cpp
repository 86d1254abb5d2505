/*
 * Lists error texts one per row in a modal dialog; the static Show builds it, fills it and then
 * runs it with exec() or with the runner set beforehand.
 */
#include "import/dialog/CImportErrorDlg.h"

#include "platform/lang/LanguageBundle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace orquil::importdialog {

namespace errordetail {
namespace {
constexpr unsigned IDS_ERROR_CAPTION = 2;
constexpr unsigned IDS_ERROR_INTRO = 21726;

// The function-local static is built on first use, so a runner can be set at any time, even during
// static initialisation. An empty runner means the dialog runs itself.
CImportErrorDlg::Runner& RunnerSlot()
{
    static CImportErrorDlg::Runner runner;
    return runner;
}
} // namespace
} // namespace errordetail
using namespace errordetail;

CImportErrorDlg::CImportErrorDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportErrors"));
    setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(IDS_ERROR_CAPTION)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromStdU16String(orquil::lang::LoadString(IDS_ERROR_INTRO)), this));
    m_list = new QListWidget(this);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With eliding on, a long path would be cut with dots to fit the width instead of making the
    // list scroll.
    m_list->setTextElideMode(Qt::ElideNone);
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(520, 300);
}

void CImportErrorDlg::SetErrors(const std::vector<std::u16string>& errors)
{
    m_list->clear();
    for (const std::u16string& text : errors)
        m_list->addItem(QString::fromStdU16String(text));
}

void CImportErrorDlg::Show(QWidget* parent, const std::vector<std::u16string>& errors)
{
    // The dialog lives on the stack, so a runner must not keep the reference after it returns.
    CImportErrorDlg dialog(parent);
    dialog.SetErrors(errors);
    if (RunnerSlot())
        RunnerSlot()(dialog);
    else
        dialog.exec();
}

void CImportErrorDlg::SetRunner(Runner runner)
{
    RunnerSlot() = std::move(runner);
}

} // namespace orquil::importdialog
