/*
 * Asks for two whole numbers and hands them back once OK is chosen. The controls are built on
 * first need, so values and limits may be set before or after that; the members hold them and are
 * copied into the edits and spins once those exist. Typing is held to the limits in the edits, but
 * it reaches the members only through AcceptParts, which both the OK button and a runner's kIdOk
 * lead to. After a cancel, GetValues still gives the numbers last set or accepted.
 */
#include "edit/pages/geometry/CustomRatioDialog.h"

#include "edit/pages/PageStrings.h"
#include "edit/pages/geometry/GeometryMath.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kRatioTitleId = 28645;
constexpr int kRatioWidthLabelId = 28646;
constexpr int kRatioHeightLabelId = 28647;

CResizeCustomRatioDlg::ModalRunner& Runner()
{
    // One runner is shared by all dialogs. While it is empty, DoModal opens the real window, so
    // setting an empty function brings the window back.
    static CResizeCustomRatioDlg::ModalRunner runner;
    return runner;
}

QString Text(int id)
{
    return QString::fromStdU16String(orquil::pages::PageString(id));
}

} // namespace

CResizeCustomRatioDlg::CResizeCustomRatioDlg(QWidget* parent) : QDialog(parent) {}

void CResizeCustomRatioDlg::SetModalRunner(ModalRunner runner)
{
    Runner() = std::move(runner);
}

void CResizeCustomRatioDlg::SetValues(int widthPart, int heightPart)
{
    m_width = widthPart;
    m_height = heightPart;
    // Build makes both edits and both spins together, so this one pointer tells whether all four
    // exist.
    if (m_widthEdit) {
        m_widthEdit->setText(QString::number(m_width));
        m_heightEdit->setText(QString::number(m_height));
        SetSpins();
    }
}

void CResizeCustomRatioDlg::SetRange(int minimum, int maximum)
{
    // Limits given the wrong way round are swapped, so (100, 1) means 1 to 100; std::clamp in
    // AcceptParts needs the lower one first.
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
    if (m_widthEdit)
        SetSpins();
}

void CResizeCustomRatioDlg::SetSpins()
{
    m_widthSpin->SetRange32(m_minimum, m_maximum);
    m_heightSpin->SetRange32(m_minimum, m_maximum);
    m_widthSpin->SetPos32(m_width);
    m_heightSpin->SetPos32(m_height);
}

void CResizeCustomRatioDlg::GetValues(int& widthPart, int& heightPart) const
{
    widthPart = m_width;
    heightPart = m_height;
}

void CResizeCustomRatioDlg::Build()
{
    // The getters, AcceptParts and DoModal all call this, so later calls must leave the existing
    // controls and their text alone.
    if (m_widthEdit)
        return;
    setWindowTitle(Text(kRatioTitleId));
    auto* layout = new QFormLayout(this);
    m_widthEdit = new QLineEdit(QString::number(m_width), this);
    m_widthEdit->setProperty("controlId", kWidthEditId);
    m_heightEdit = new QLineEdit(QString::number(m_height), this);
    m_heightEdit->setProperty("controlId", kHeightEditId);
    // Each spin is its edit's buddy: a step writes the number into the edit.
    auto row = [this, layout](int label, QLineEdit* edit, int spinId) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(edit);
        auto* spin = new CZELSpinButtonCtrl(this, spinId);
        spin->setFixedSize(16, edit->sizeHint().height());
        line->addWidget(spin);
        layout->addRow(Text(label), line);
        return spin;
    };
    m_widthSpin = row(kRatioWidthLabelId, m_widthEdit, kWidthSpinId);
    m_heightSpin = row(kRatioHeightLabelId, m_heightEdit, kHeightSpinId);
    SetSpins();
    m_widthSpin->SetBuddy(m_widthEdit);
    m_heightSpin->SetBuddy(m_heightEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The parts are read before done() ends the modal loop, so GetValues is up to date when
        // DoModal returns.
        AcceptParts();
        done(kIdOk);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(kIdCancel); });
    connect(m_widthEdit, &QLineEdit::textChanged, this, [this] { Clamp(m_widthEdit); });
    connect(m_heightEdit, &QLineEdit::textChanged, this, [this] { Clamp(m_heightEdit); });
}

QLineEdit* CResizeCustomRatioDlg::GetWidthEdit()
{
    Build();
    return m_widthEdit;
}

QLineEdit* CResizeCustomRatioDlg::GetHeightEdit()
{
    Build();
    return m_heightEdit;
}

CZELSpinButtonCtrl* CResizeCustomRatioDlg::GetWidthSpin()
{
    Build();
    return m_widthSpin;
}

CZELSpinButtonCtrl* CResizeCustomRatioDlg::GetHeightSpin()
{
    Build();
    return m_heightSpin;
}

// setText fires textChanged and so enters this method again; the second pass finds the number in
// range and stops. With limits 1 to 10000, "20000" becomes "10000", and a cleared edit reads as 0
// and becomes "1".
void CResizeCustomRatioDlg::Clamp(QLineEdit* edit)
{
    const int value = orquil::geometry::TextToInt(edit->text().toStdU16String());
    if (value > m_maximum)
        edit->setText(QString::number(m_maximum));
    else if (value < m_minimum)
        edit->setText(QString::number(m_minimum));
}

void CResizeCustomRatioDlg::AcceptParts()
{
    Build();
    m_width = std::clamp(orquil::geometry::TextToInt(m_widthEdit->text().toStdU16String()), m_minimum, m_maximum);
    m_height = std::clamp(orquil::geometry::TextToInt(m_heightEdit->text().toStdU16String()), m_minimum, m_maximum);
}

int CResizeCustomRatioDlg::DoModal()
{
    Build();
    if (Runner()) {
        const int answer = Runner()(*this);
        if (answer == kIdOk)
            AcceptParts();
        return answer == kIdOk ? kIdOk : kIdCancel;
    }
    // Escape ends a QDialog with 0, which is neither id, so everything but kIdOk is reported as
    // kIdCancel.
    return exec() == kIdOk ? kIdOk : kIdCancel;
}
