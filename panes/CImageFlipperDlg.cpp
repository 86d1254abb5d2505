/*
 * Lets the user edit the slide show settings on copies: OnInitDialog reads the options into
 * members, the controls change only those members, and OnOK writes them back and saves, so Cancel
 * leaves the options as they were. The constructor just builds and connects the controls, so
 * OnInitDialog has to run before the dialog is used. Slider, edit field and label all show the one
 * delay in m_delay, and m_filling stops a change made by code in one of them from coming back as
 * user input.
 */
#include "panes/CImageFlipperDlg.h"

#include "options/ViewerOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/dialogs/HelpPages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

constexpr UINT kNoDelayText = 1097;
constexpr UINT kSecondText = 1002;
constexpr UINT kMinuteText = 1004;
constexpr UINT kHourText = 1006;
constexpr UINT kDayText = 1008;

// Hands the same pointer back, so a new control can be tagged and stored in one expression.
template <class T> T* WithId(T* control, int id)
{
    control->setProperty("controlId", id);
    return control;
}

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace

// Stops at the first entry strictly nearer than its successor, which is the nearest of all only
// while the table is sorted. A tie moves on: between neighbours of 1000 and 2000, say, 1400 would
// stop at the first and 1500 would not. If no entry stops the loop, the last one is taken.
int NearestFlipperDelayIndex(std::int64_t delay)
{
    for (std::size_t i = 0; i + 1 < kFlipperDelays.size(); ++i)
        if (std::llabs(static_cast<std::int64_t>(kFlipperDelays[i]) - delay) <
            std::llabs(static_cast<std::int64_t>(kFlipperDelays[i + 1]) - delay))
            return static_cast<int>(i);
    return static_cast<int>(kFlipperDelays.size()) - 1;
}

QString FlipperDelayText(std::int64_t delay)
{
    if (delay == 0)
        return Text(kNoDelayText);
    // Delays from 1 to 999 milliseconds get no text, which leaves the label empty.
    if (delay < 1000)
        return {};
    std::int64_t n = 0;
    UINT unit = 0;
    // Adding half a unit makes the division round: 1499 gives 1 second, 1500 gives 2, and 90000
    // gives 2 minutes. The unit is chosen before rounding, so 59600 reads as 60 seconds and not as
    // 1 minute.
    if (delay < 60000) {
        n = (delay + 500) / 1000;
        unit = kSecondText;
    } else if (delay < 3600000) {
        n = (delay + 30000) / 60000;
        unit = kMinuteText;
    } else if (delay < 86400000) {
        n = (delay + 1800000) / 3600000;
        unit = kHourText;
    } else {
        n = (delay + 43200000) / 86400000;
        unit = kDayText;
    }
    // The plural is the string after the singular.
    return QStringLiteral("(%1 %2)").arg(n).arg(Text(n == 1 ? unit : unit + 1));
}

CImageFlipperDlg::CImageFlipperDlg(const LockedSharedRef<CViewerOptions>& options, QWidget* parent)
    : QDialog(parent), m_options(options)
{
    setWindowTitle(QStringLiteral("Slide Show"));
    auto* order = new QGroupBox(QStringLiteral("Order"), this);
    auto* orderLayout = new QVBoxLayout(order);
    const char* names[] = {"&Forward", "&Backward", "&Random"};
    // The index is at once the stored sequence mode and the offset of the control id: 0 forward, 1
    // backward, 2 random.
    for (int i = 0; i < 3; ++i) {
        m_sequence[static_cast<std::size_t>(i)] =
            WithId(new QRadioButton(QString::fromUtf8(names[i]), order), kForwardButton + i);
        orderLayout->addWidget(m_sequence[static_cast<std::size_t>(i)]);
        // clicked is not emitted by setChecked, so only the user's choice changes the mode.
        connect(m_sequence[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
                [this, i] { m_sequenceMode = static_cast<DWORD>(i); });
    }
    m_wrapBox = WithId(new QCheckBox(QStringLiteral("&Wrap around at the end"), this), kWrapCheck);
    connect(m_wrapBox, &QCheckBox::toggled, this, [this](bool on) { m_wrap = on ? 1 : 0; });
    m_audioBox = WithId(new QCheckBox(QStringLiteral("&Play audio annotations"), this), kPlayAudioCheck);
    connect(m_audioBox, &QCheckBox::toggled, this, [this](bool on) { m_playAudio = on ? 1 : 0; });

    m_slider = WithId(new QSlider(Qt::Horizontal, this), kDelaySlider);
    // Positions are indexes into the delay table, not milliseconds.
    m_slider->setRange(0, static_cast<int>(kFlipperDelays.size()) - 1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(3);
    m_slider->setPageStep(3);
    connect(m_slider, &QSlider::valueChanged, this, &CImageFlipperDlg::OnSliderMoved);
    m_edit = WithId(new QLineEdit(this), kDelayEdit);
    // Ten digits are enough for the largest DWORD, 4294967295, but also let 9999999999 and an
    // empty field through; OnDelayEdited refuses those.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_edit));
    connect(m_edit, &QLineEdit::textChanged, this, &CImageFlipperDlg::OnDelayEdited);
    m_label = WithId(new QLabel(this), kDelayLabel);

    auto* delay = new QGridLayout;
    delay->addWidget(new QLabel(QStringLiteral("&Delay (milliseconds):"), this), 0, 0);
    delay->addWidget(m_edit, 0, 1);
    delay->addWidget(m_label, 0, 2);
    delay->addWidget(m_slider, 1, 0, 1, 3);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CImageFlipperDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CImageFlipperDlg::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { orquil::dialogs::ShowHelpTopic(nullptr, u"11100"); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(order);
    layout->addWidget(m_wrapBox);
    layout->addLayout(delay);
    layout->addWidget(m_audioBox);
    layout->addWidget(buttons);
}

QRadioButton* CImageFlipperDlg::SequenceButton(int mode) const
{
    // An unknown mode gives null, and OnInitDialog then checks no button.
    return mode >= 0 && mode < 3 ? m_sequence[static_cast<std::size_t>(mode)] : nullptr;
}

void CImageFlipperDlg::OnInitDialog()
{
    {
        // The guard ends with the inner block, before the controls are filled. If Lock gives null,
        // the members keep the values they had.
        auto guard = m_options.GetGuard();
        if (CViewerOptions* options = guard.Lock()) {
            // Mode 3 is an older random order: it opens as the random choice.
            m_sequenceMode = options->ViewerSSSequenceMode == 3 ? 2 : options->ViewerSSSequenceMode;
            m_wrap = options->ViewerSSWrap;
            m_delay = options->ViewerSSFlipDelay;
            m_playAudio = options->ViewerSSPlayAudio;
        }
    }
    // Without the flag, setting the slider would run OnSliderMoved and replace a stored delay that
    // is not in the table by its nearest entry.
    m_filling = true;
    if (QRadioButton* button = SequenceButton(static_cast<int>(m_sequenceMode)))
        button->setChecked(true);
    m_wrapBox->setChecked(m_wrap != 0);
    m_edit->setText(QString::number(m_delay));
    m_slider->setValue(NearestFlipperDelayIndex(m_delay));
    m_label->setText(FlipperDelayText(m_delay));
    m_audioBox->setChecked(m_playAudio != 0);
    m_filling = false;
}

void CImageFlipperDlg::OnSliderMoved(int position)
{
    if (m_filling || position < 0 || position >= static_cast<int>(kFlipperDelays.size()))
        return;
    m_delay = kFlipperDelays[static_cast<std::size_t>(position)];
    m_filling = true;
    m_edit->setText(QString::number(m_delay));
    m_filling = false;
    m_label->setText(FlipperDelayText(m_delay));
}

void CImageFlipperDlg::OnDelayEdited(const QString& text)
{
    if (m_filling)
        return;
    bool valid = false;
    const qulonglong value = text.toULongLong(&valid);
    // Text that is empty or too large leaves m_delay at the last valid value, and OK then saves
    // that one.
    if (!valid || value > 0xFFFFFFFFull)
        return;
    m_delay = static_cast<DWORD>(value);
    // The slider can only show the nearest entry; the flag keeps it from overwriting the exact
    // number that was typed.
    m_filling = true;
    m_slider->setValue(NearestFlipperDelayIndex(m_delay));
    m_filling = false;
    m_label->setText(FlipperDelayText(m_delay));
}

void CImageFlipperDlg::OnOK()
{
    auto guard = m_options.GetGuard();
    if (CViewerOptions* options = guard.Lock()) {
        // An older mode 3 was read as 2, so confirming the dialog stores 2 in its place.
        options->ViewerSSSequenceMode = m_sequenceMode;
        options->ViewerSSWrap = m_wrap;
        options->ViewerSSFlipDelay = m_delay;
        options->ViewerSSPlayAudio = m_playAudio;
        options->Save();
    }
}

void CImageFlipperDlg::accept()
{
    // The settings are saved before the base class closes the dialog with its accepted result, so
    // a caller that sees that result finds them already written. If the options are gone, the
    // dialog still closes and nothing is stored.
    OnOK();
    QDialog::accept();
}
