/*
 * Asks for a zoom and checks it before the dialog may close. The caller sets m_strZoom,
 * m_bKeepZoom and m_nZoomMode, calls OnInitDialog to show them in the controls, and then runs the
 * dialog. OK goes through accept to OnOK, which writes the members back only when the text passes;
 * Cancel leaves them as they were. The text is kept as typed, so the caller turns it into a number
 * with ParseZoom.
 */
#include "viewer/CZoomToDlg.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace {

// OnOK relies on the ends of this list: the first entry must stay kMinZoom and the last kMaxZoom.
// The size must match too, as missing values would become zeros.
constexpr std::array<int, 23> kZoomChoices = {1,   2,   3,   5,   7,   10,   15,   20,   30,   50,   70,   100,
                                              150, 200, 300, 500, 700, 1000, 2000, 3000, 5000, 7000, 10000};
constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 10000;
constexpr UINT kZoomRangeText = 958;

template <class T> T* WithId(T* control, int id)
{
    control->setProperty("controlId", id);
    return control;
}

} // namespace

CZoomToDlg::CZoomToDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Zoom To"));
    // The four radio buttons share the dialog as parent, which makes Qt treat them as one
    // exclusive group.
    m_fitWindow = WithId(new QRadioButton(QStringLiteral("Fit &window"), this), kFitWindowButton);
    m_fitWidth = WithId(new QRadioButton(QStringLiteral("Fit w&idth"), this), kFitWidthButton);
    m_fitHeight = WithId(new QRadioButton(QStringLiteral("Fit &height"), this), kFitHeightButton);
    m_percent = WithId(new QRadioButton(QStringLiteral("&Percentage:"), this), kPercentButton);
    m_combo = WithId(new QComboBox(this), kZoomCombo);
    m_combo->setEditable(true);
    // Typed text never joins the list, so the entries keep the positions OnOK selects by.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_keep = WithId(new QCheckBox(QStringLiteral("&Keep this zoom for the following pictures"), this), kKeepZoomCheck);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CZoomToDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CZoomToDlg::reject);
    if (QPushButton* help = buttons->button(QDialogButtonBox::Help)) {
        help->setProperty("controlId", kHelpId);
        connect(help, &QPushButton::clicked, this, [] {
            orquil::dialogs::ShowHelpTopic(nullptr, QString::number(kHelpTopic).toStdU16String());
        });
    }

    auto* grid = new QGridLayout;
    grid->addWidget(m_fitWindow, 0, 0, 1, 2);
    grid->addWidget(m_fitWidth, 1, 0, 1, 2);
    grid->addWidget(m_fitHeight, 2, 0, 1, 2);
    grid->addWidget(m_percent, 3, 0);
    grid->addWidget(m_combo, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_keep);
    layout->addWidget(buttons);

    // The percentage choice takes the focus to its box; typing or choosing there picks it.
    connect(m_percent, &QRadioButton::clicked, this, [this] { m_combo->setFocus(); });
    // Two signals are needed, since choosing the entry already in the box leaves its text
    // unchanged and emits only activated. setChecked emits no clicked, so the focus connection
    // above does not fire.
    const auto pickPercent = [this] { m_percent->setChecked(true); };
    connect(m_combo, &QComboBox::editTextChanged, this, pickPercent);
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, pickPercent);
}

QRadioButton* CZoomToDlg::ModeButton(int id) const
{
    switch (id) {
    case kFitWindowButton: return m_fitWindow;
    case kFitWidthButton: return m_fitWidth;
    case kFitHeightButton: return m_fitHeight;
    case kPercentButton: return m_percent;
    default: return nullptr;
    }
}

void CZoomToDlg::OnInitDialog()
{
    // Blocked so that filling the box does not count as the user typing, which would pick the
    // percentage button.
    m_combo->blockSignals(true);
    m_combo->clear();
    for (const int zoom : kZoomChoices)
        m_combo->addItem(QString::number(zoom));
    // Set after the items, because the first item added to an empty box becomes current and puts
    // its own text there.
    m_combo->setEditText(m_strZoom);
    m_combo->blockSignals(false);
    m_keep->setChecked(m_bKeepZoom != FALSE);
    switch (m_nZoomMode) {
    case 3: m_fitWindow->setChecked(true); break;
    case 1: m_fitWidth->setChecked(true); break;
    case 2: m_fitHeight->setChecked(true); break;
    // Modes other than the three fits land here, the locked zoom 4 included. The validator lets
    // 99999 through, so the range is still checked in OnOK.
    default:
        m_percent->setChecked(true);
        if (QLineEdit* edit = m_combo->lineEdit())
            edit->setValidator(new QIntValidator(0, 99999, edit));
        m_combo->setFocus();
        break;
    }
}

double CZoomToDlg::ParseZoom(const QString& text)
{
    // The number at the start of the text, read as the C library would.
    const std::string bytes = text.trimmed().toStdString();
    // Takes digits and dots, and a sign in first place only: "150%" gives 150, "1e5" gives 1 and
    // "abc" gives 0.
    std::size_t end = 0;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == '.' ||
                                  (end == 0 && (bytes[end] == '-' || bytes[end] == '+'))))
        ++end;
    // std::stod throws when there is no number to read, as for a lone "+", and when the value is
    // too large; both count as 0.
    try {
        return end ? std::stod(bytes.substr(0, end)) : 0.0;
    } catch (...) {
        return 0.0;
    }
}

bool CZoomToDlg::OnOK()
{
    // The text is checked whichever button is chosen, so a fit mode also needs a valid percentage
    // in the box.
    const QString text = m_combo->currentText();
    // Refused without a message. "10000" just fits, while "100.25" has six characters.
    if (text.size() > kMaxZoomTextLength) {
        m_combo->setFocus();
        return false;
    }
    const double zoom = ParseZoom(text);
    if (zoom < kMinZoom || zoom > kMaxZoom) {
        std::u16string message = orquil::lang::LoadString(kZoomRangeText);
        if (message.empty())
            message = u"Enter a zoom between %d and %d percent.";
        QString formatted = QString::fromStdU16String(message);
        // The first replacement uses up the first %d, so the second search finds the next one. The
        // bundle's text therefore needs two, the minimum first.
        formatted.replace(formatted.indexOf(QStringLiteral("%d")), 2, QString::number(kMinZoom));
        formatted.replace(formatted.indexOf(QStringLiteral("%d")), 2, QString::number(kMaxZoom));
        const std::u16string body = formatted.toStdU16String();
        const std::u16string caption = windowTitle().toStdU16String();
        MessageBoxW(nullptr, body.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        m_combo->setFocus();
        m_combo->blockSignals(true);
        // Puts the nearest limit in the box: 0 selects the first entry, 1, and 20000 the last,
        // 10000. With signals blocked this does not change the chosen button.
        m_combo->setCurrentIndex(zoom < kMinZoom ? 0 : static_cast<int>(kZoomChoices.size()) - 1);
        m_combo->blockSignals(false);
        return false;
    }
    m_strZoom = text;
    m_bKeepZoom = m_keep->isChecked() ? TRUE : FALSE;
    m_nZoomMode = m_fitWindow->isChecked()   ? 3
                  : m_fitWidth->isChecked()  ? 1
                  : m_fitHeight->isChecked() ? 2
                                             : kPercentMode;
    return true;
}

void CZoomToDlg::accept()
{
    // When OnOK refuses, the base accept is not called, and it is what ends exec with Accepted.
    if (OnOK())
        QDialog::accept();
}
