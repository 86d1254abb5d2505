/*
 * Builds the settings pages of the batch operations and keeps each page's widgets in step with its
 * profile record. LoadSettings mutes reports while WriteControls fills the widgets and then
 * reports once; StoreSettings copies the widgets back and marks the operation as activated. In
 * between, a user's edit ends in Changed, which calls onParametersChanged. Pages whose widgets
 * drive one another add a quiet flag or signal blockers, so that a value written by the page is
 * not taken for the user's. Records are cast without a check, so a page must be given the record
 * of its own operation.
 */
#include "batch/wizard/BatchOperationPages.h"
#include "batch/wizard/BatchMessageHost.h"

#include "batch/runners/CBatchBaseFilter.h"
#include "batch/settings/BatchProfile.h"
#include "batch/wizard/BatchOverlayPages.h"
#include "batch/wizard/BatchResizePage.h"
#include "batch/wizard/BatchTonePages.h"
#include "batch/wizard/BatchWizardText.h"
#include "edit/pages/geometry/CustomRatioDialog.h"
#include "edit/pages/geometry/GeometryMath.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/CChannelMixer.h"
#include "imaging/filters/adjust/CIEObserverTable.h"
#include "imaging/params/ToneParams.h"
#include "platform/widgets/CWnd.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/sliders/AngleControl.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPolygon>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace bw = batchwizard;

CTabFilterPageEx::CTabFilterPageEx(const QString& title) : m_title(title) {}

void CTabFilterPageEx::LoadSettings(CBatchProOperation* settings, bool silent)
{
    if (!settings)
        return;
    // While this is 0, the signals the widgets send as they are filled do not go out as user edits
    // through Changed.
    m_report = 0;
    WriteControls(settings);
    // Called directly, because Changed is still muted. The flag goes back to 1 only afterwards, so
    // what the listener causes in reply is muted too.
    if (!silent && onParametersChanged)
        onParametersChanged();
    m_report = 1;
}

void CTabFilterPageEx::StoreSettings(CBatchProOperation* settings)
{
    // A store made while a load is running, for instance by the listener LoadSettings calls,
    // leaves the activation as it was: showing settings is not the same as choosing them.
    if (settings && m_report == 1)
        settings->Activated = 1;
}

void CTabFilterPageEx::Changed()
{
    if (m_report == 1 && onParametersChanged)
        onParametersChanged();
}

double CDialogBatchRotate::WrapAngle(double angle)
{
    // fmod keeps the sign and brings the angle between -360 and 360; the two steps below bring it
    // to -180 up to just under 180. So 270 becomes -90, -270 becomes 90, and 180 itself becomes
    // -180.
    double wrapped = std::fmod(angle, 360.0);
    if (wrapped > 179.99)
        wrapped -= 360.0;
    if (wrapped < -180.0)
        wrapped += 360.0;
    return wrapped;
}

namespace {

constexpr int kRotateDialId = 1101;

bool IsRightAngleMultiple(double angle)
{
    // Zero counts as a right angle too: the remainder is 0 for 0, 90 and -180, but 45 for 45. The
    // angle box has two decimals, so the tolerance only takes up rounding in the double.
    return std::fabs(std::fmod(angle, 90.0)) < 0.01;
}

int FixedTurnOf(double rightAngle)
{
    // The remainder of a negative number is negative in C++, hence the 4 added before the second
    // one. For -90 the quarter is -1, then 3, a left turn; for -180 it is -2, then 2, a half turn.
    const long quarter = std::lround(rightAngle / 90.0);
    switch (((quarter % 4) + 4) % 4) {
    case 1: return CBatchProRotate::RIGHT_90;
    case 2: return CBatchProRotate::ROTATE_180;
    case 3: return CBatchProRotate::LEFT_90;
    default: return CBatchProRotate::NO_ROTATION;
    }
}

QString SwatchStyle(const QColor& colour)
{
    return QStringLiteral("background-color: %1; min-width: 60px;").arg(colour.name());
}

} // namespace

CDialogBatchRotate::CDialogBatchRotate() : CTabFilterPageEx(bw::Text(IDS_BW_OP_ROTATE))
{
    auto* layout = new QFormLayout(this);
    m_option = new QComboBox;
    m_option->addItem(bw::Text(IDS_BW_ROTATE_NONE), CBatchProRotate::NO_ROTATION);
    m_option->addItem(bw::Text(IDS_BW_ROTATE_LEFT), CBatchProRotate::LEFT_90);
    m_option->addItem(bw::Text(IDS_BW_ROTATE_RIGHT), CBatchProRotate::RIGHT_90);
    m_option->addItem(bw::Text(IDS_BW_ROTATE_180), CBatchProRotate::ROTATE_180);
    m_option->addItem(bw::Text(IDS_BW_ROTATE_FREE), CBatchProRotate::CUSTOM_ANGLE);
    m_angle = new QDoubleSpinBox;
    m_angle->setRange(-359.99, 359.99);
    m_angle->setDecimals(2);
    // Without tracking, the value is reported when the typing is finished and not for each digit,
    // so 45 does not turn the picture by 4 degrees first.
    m_angle->setKeyboardTracking(false);
    m_backgroundButton = new QPushButton;
    m_backgroundButton->setStyleSheet(SwatchStyle(m_background));
    m_cropping = new QCheckBox(bw::Text(IDS_BW_ROTATE_AUTOCROP));
    m_cropping->setChecked(true);
    auto* reset = new QPushButton(bw::Text(IDS_BW_RESET));
    layout->addRow(bw::Text(IDS_BW_OP_ROTATE), m_option);
    auto* angleRow = new QHBoxLayout;
    angleRow->addWidget(m_angle);
    // The dial speaks in window messages: a host hands its turns to the page.
    RegisterAngleControlClass(nullptr);
    // The host exists before the dial does, so a message that comes while m_dial is still null is
    // left unhandled.
    auto* dialHost = new bw::MessageHost(this, QSize(48, 48), [this](UINT message, WPARAM, LPARAM) {
        if (message != ACN_ANGLE || m_dial == nullptr)
            return false;
        double dialAngle = 0.0;
        // The dial writes its angle through the pointer passed as the last parameter.
        m_dial->WindowProc(ACM_GETANGLEF, 0, reinterpret_cast<LPARAM>(&dialAngle));
        OnDialAngle(dialAngle);
        return true;
    });
    m_dial = new AngleControl(dialHost);
    m_dial->Create(u"AngleControl", RECT{0, 0, 48, 48}, dialHost, kRotateDialId);
    angleRow->addWidget(dialHost);
    angleRow->addStretch(1);
    auto* angleCaption = new QLabel(bw::Text(IDS_BW_ROTATE_ANGLE));
    angleCaption->setBuddy(m_angle); // its mnemonic goes to the typed angle
    layout->addRow(angleCaption, angleRow);
    auto* references = new QHBoxLayout;
    const unsigned referenceTexts[2] = {IDS_BW_ROTATE_LEVEL_LINE, IDS_BW_ROTATE_UPRIGHT_LINE};
    for (int direction = 0; direction < 2; ++direction) {
        m_reference[direction] = new QPushButton(bw::Text(referenceTexts[direction]));
        m_reference[direction]->setCheckable(true);
        references->addWidget(m_reference[direction]);
        // clicked comes only from the user. StartReference and EndReference set the checked state
        // themselves, and a handler on toggled would be called back by them.
        connect(m_reference[direction], &QPushButton::clicked, this, [this, direction](bool on) {
            if (on)
                StartReference(direction);
            else
                EndReference();
        });
    }
    layout->addRow(references);
    layout->addRow(bw::Text(IDS_BW_ROTATE_BACKGROUND), m_backgroundButton);
    layout->addRow(m_cropping);
    layout->addRow(reset);
    // This signal also comes when code changes the index, which is why m_quiet is tested. For a
    // user's choice the angle is set quietly first, and a single report follows.
    connect(m_option, &QComboBox::currentIndexChanged, this, [this] {
        if (m_quiet)
            return;
        EndReference();
        ApplyMode();
        Changed();
    });
    connect(m_angle, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        // The dial follows every angle shown, also one the page writes itself.
        ShowDialAngle(value);
        AngleEdited(value);
    });
    // The box already stood at its first value before the connection was made, so no signal has
    // placed the dial yet.
    ShowDialAngle(m_angle->value());
    connect(m_cropping, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(m_backgroundButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_background, this);
        if (chosen.isValid())
            SetBackground(chosen);
    });
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
}

// The dial counts counter-clockwise from the east. No turn gives 450, thus 90, the north; a turn
// of 90 to the right gives 360, thus 0, the east; -90 gives 540, thus 180, the west.
void CDialogBatchRotate::ShowDialAngle(double angle)
{
    // North on the dial is no turn; a turn to the right points it to the east.
    double dialAngle = std::fmod(450.0 - WrapAngle(angle), 360.0);
    if (dialAngle < 0.0)
        dialAngle += 360.0;
    m_dial->WindowProc(ACM_SETANGLEF, 0, reinterpret_cast<LPARAM>(&dialAngle));
}

void CDialogBatchRotate::OnDialAngle(double dialAngle)
{
    if (!std::isfinite(dialAngle))
        return;
    // Touching the dial ends the drawing of a reference line even if the angle turns out unchanged
    // below.
    EndReference();
    // The reverse of ShowDialAngle: 90 on the dial is no turn, 0 is 90 to the right, and 180 is
    // -90. A dial angle of 270 gives -180, which the next step lifts to 180.
    double angle = 90.0 - dialAngle;
    if (angle <= -180.0)
        angle += 360.0;
    // The box places the dial and the dial sets the box; stopping at an equal angle keeps the two
    // from answering each other.
    if (std::fabs(angle - m_angle->value()) < 0.01)
        return;
    // Through the angle box, as if typed: the free turn for an angle off the right angles.
    m_angle->setValue(angle);
}

void CDialogBatchRotate::SetAngleQuietly(double angle)
{
    // The flag stops AngleEdited but not the dial, which still follows the box. It is cleared at
    // the end and not restored, so a call within another quiet stretch ends that stretch too.
    m_quiet = true;
    m_angle->setValue(angle);
    m_quiet = false;
}

void CDialogBatchRotate::ApplyMode()
{
    // A fixed turn shows its own angle; the free angle keeps what was typed.
    switch (m_option->currentData().toInt()) {
    case CBatchProRotate::LEFT_90: SetAngleQuietly(-90.0); break;
    case CBatchProRotate::RIGHT_90: SetAngleQuietly(90.0); break;
    case CBatchProRotate::ROTATE_180: SetAngleQuietly(180.0); break;
    case CBatchProRotate::CUSTOM_ANGLE: break;
    default: SetAngleQuietly(0.0); break;
    }
}

void CDialogBatchRotate::SelectOptionQuietly(int option)
{
    // The handler of the list is skipped as a whole: the angle is not adapted, a reference line is
    // not ended and nothing is reported. The caller takes care of what it needs of these.
    m_quiet = true;
    m_option->setCurrentIndex(m_option->findData(option));
    m_quiet = false;
}

void CDialogBatchRotate::StartReference(int direction)
{
    // Only 1 means the upright line; any other value is taken as the level line, which keeps the
    // index within the two buttons.
    m_referenceDirection = direction == 1 ? 1 : 0;
    m_drawingReference = true;
    m_reference[m_referenceDirection]->setChecked(true);
    m_reference[1 - m_referenceDirection]->setChecked(false);
    // The preview shows the picture unturned while the line is drawn over it.
    SelectOptionQuietly(CBatchProRotate::CUSTOM_ANGLE);
    SetAngleQuietly(0.0);
    Changed();
}

void CDialogBatchRotate::EndReference()
{
    m_drawingReference = false;
    for (QPushButton* button : m_reference)
        button->setChecked(false);
}

void CDialogBatchRotate::OnReferenceLine(double lineAngle)
{
    // A line that arrives while none is asked for, or whose angle is not a number, changes
    // nothing.
    if (!m_drawingReference || !std::isfinite(lineAngle))
        return;
    // The button pressed decides what the line is brought to, level for 0 and upright for 1. The
    // wrap gives the same range as for typed angles.
    const double angle = WrapAngle(orquil::geometry::StraightenAngle(lineAngle, m_referenceDirection));
    EndReference();
    SelectOptionQuietly(CBatchProRotate::CUSTOM_ANGLE);
    SetAngleQuietly(angle);
    Changed();
}

void CDialogBatchRotate::AngleEdited(double value)
{
    if (m_quiet)
        return;
    EndReference();
    const double angle = WrapAngle(value);
    // The wrapped angle is written back so that the box shows what is used: 270 typed becomes -90.
    if (angle != value)
        SetAngleQuietly(angle);
    // The run turns by what is shown: an angle off the right angles is a free turn, and a right
    // angle typed over a fixed turn is the fixed turn of that angle.
    int option = m_option->currentData().toInt();
    // With the left turn selected, typing 90 selects the right turn and typing 45 the free turn.
    // If the free turn is already selected, 90 leaves it selected.
    if (!IsRightAngleMultiple(angle))
        option = CBatchProRotate::CUSTOM_ANGLE;
    else if (option != CBatchProRotate::CUSTOM_ANGLE)
        option = FixedTurnOf(angle);
    // Quiet, since the list's handler would otherwise run ApplyMode and report a second time.
    m_quiet = true;
    m_option->setCurrentIndex(m_option->findData(option));
    m_quiet = false;
    Changed();
}

void CDialogBatchRotate::SetBackground(const QColor& colour)
{
    // rgb() drops the alpha and leaves eight bits for each channel, which is what the profile's
    // three numbers can hold.
    m_background = colour.rgb();
    m_backgroundButton->setStyleSheet(SwatchStyle(m_background));
    Changed();
}

void CDialogBatchRotate::WriteControls(CBatchProOperation* settings)
{
    auto* rotate = static_cast<CBatchProRotate*>(settings);
    EndReference();
    const int index = m_option->findData(rotate->Option);
    m_quiet = true;
    // A turn the list does not know shows as the first entry, no rotation.
    m_option->setCurrentIndex(index >= 0 ? index : 0);
    m_quiet = false;
    ApplyMode();
    // ApplyMode leaves the free angle alone, so it is set here. Profiles may count up to 360: a
    // stored 270 shows as -90, while 180 stays 180.
    if (m_option->currentData().toInt() == CBatchProRotate::CUSTOM_ANGLE)
        SetAngleQuietly(rotate->Angle > 180.0 ? rotate->Angle - 360.0 : rotate->Angle);
    m_cropping->setChecked(rotate->AutomaticCropping != 0);
    m_background = QColor(rotate->red & 0xFF, rotate->green & 0xFF, rotate->blue & 0xFF);
    m_backgroundButton->setStyleSheet(SwatchStyle(m_background));
}

void CDialogBatchRotate::StoreSettings(CBatchProOperation* settings)
{
    // The base copes with null itself, so the check can follow it; the cast record below must not
    // be null.
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* rotate = static_cast<CBatchProRotate*>(settings);
    rotate->Option = m_option->currentData().toInt();
    // A fixed turn stores its own exact angle and not the box's, which may show -180 for a half
    // turn after typing. Only the free turn takes the box.
    switch (rotate->Option) {
    case CBatchProRotate::LEFT_90: rotate->Angle = -90.0; break;
    case CBatchProRotate::RIGHT_90: rotate->Angle = 90.0; break;
    case CBatchProRotate::ROTATE_180: rotate->Angle = 180.0; break;
    case CBatchProRotate::CUSTOM_ANGLE: rotate->Angle = m_angle->value(); break;
    default: rotate->Angle = 0.0; break;
    }
    rotate->AutomaticCropping = m_cropping->isChecked() ? 1 : 0;
    rotate->red = m_background.red();
    rotate->green = m_background.green();
    rotate->blue = m_background.blue();
}

void CDialogBatchRotate::Reset()
{
    // The defaults go through the same way as a profile: the load fills the widgets and sends one
    // report. The record lives only for this call, so nothing may keep a pointer to it.
    CBatchProRotate defaults;
    defaults.SetDefaults();
    LoadSettings(&defaults, false);
}

CDialogBatchSharpness::CDialogBatchSharpness() : CTabFilterPageEx(bw::Text(IDS_BW_OP_SHARPEN))
{
    auto* layout = new QFormLayout(this);
    // The value is set before the signal is connected, so building the page reports no change.
    auto box = [this](int high, int value) {
        auto* spin = new QSpinBox;
        spin->setRange(1, high);
        spin->setValue(value);
        connect(spin, &QSpinBox::valueChanged, this, [this] { Changed(); });
        return spin;
    };
    // The amount runs in thirds: 30 on the page is 90 in the profile.
    m_amount = box(100, 30);
    m_radius = box(20, 2);
    m_threshold = box(50, 1);
    layout->addRow(bw::Text(IDS_BW_SHARPEN_AMOUNT), m_amount);
    layout->addRow(bw::Text(IDS_BW_SHARPEN_RADIUS), m_radius);
    layout->addRow(bw::Text(IDS_BW_SHARPEN_THRESHOLD), m_threshold);
    auto* reset = new QPushButton(bw::Text(IDS_BW_RESET));
    layout->addRow(reset);
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
}

void CDialogBatchSharpness::WriteControls(CBatchProOperation* settings)
{
    auto* sharp = static_cast<CBatchSharpness*>(settings);
    // The division cuts off: a profile amount of 100 shows as 33 and is stored as 99, while
    // multiples of three come back as they were.
    m_amount->setValue(sharp->Amount / 3);
    m_radius->setValue(sharp->Radius);
    m_threshold->setValue(sharp->Threshold);
}

void CDialogBatchSharpness::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* sharp = static_cast<CBatchSharpness*>(settings);
    sharp->Amount = m_amount->value() * 3;
    sharp->Radius = m_radius->value();
    sharp->Threshold = m_threshold->value();
}

void CDialogBatchSharpness::Reset()
{
    CBatchSharpness defaults;
    defaults.SetDefaults();
    LoadSettings(&defaults, false);
}

// There is nothing to choose for this operation, so the page is a line of text and sends no change
// of its own.
CDialogBatchSepia::CDialogBatchSepia() : CTabFilterPageEx(bw::Text(IDS_BW_OP_SEPIA))
{
    auto* layout = new QFormLayout(this);
    layout->addRow(new QLabel(bw::Text(IDS_BW_SEPIA_TEXT)));
}

// The row number is also the index in the white point list and the number stored in the profile,
// so rows cannot be moved alone. Row 0 is the entry that changes by hand fall back to.
const CDialogBatchColor::WhitePointPreset CDialogBatchColor::kPresets[7] = {
    {u"Custom", 5000, 0},   {u"Sunny", 5500, 10},       {u"Cloudy", 6500, 10}, {u"Shade", 7500, 10},
    {u"Tungsten", 2850, 0}, {u"Fluorescent", 3800, 21}, {u"Flash", 5500, 0}};

// High temperatures need wider steps, as a given difference in kelvin changes the colour less
// there. The upper tests go from the top down and need only a lower bound: 25000 steps by 1000 and
// 12000 by 500, while 7799 steps by 10 and 7800 by 50.
int CDialogBatchColor::TemperatureStep(int t)
{
    if (t >= 40000)
        return 5000;
    if (t >= 30000)
        return 2000;
    if (t >= 21000)
        return 1000;
    if (t >= 12000)
        return 500;
    if (t >= 1500 && t <= 7799)
        return 10;
    return 50;
}

CDialogBatchColor::CDialogBatchColor()
    : CTabFilterPageEx(bw::Text(IDS_BW_OP_COLOR)), m_model(std::make_unique<CIEObserverTable>())
{
    // The model gets the same limits as the temperature and tint boxes below; the two sets must
    // stay equal.
    m_model->SetRanges(1500, 50000, -150, 150);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    layout->addWidget(m_tabs);
    auto* cast = new QWidget;
    auto* castLayout = new QFormLayout(cast);
    m_strength = new QSpinBox;
    m_strength->setRange(1, 100);
    m_temperature = new QSpinBox;
    m_temperature->setRange(1500, 50000);
    m_tint = new QSpinBox;
    m_tint->setRange(-150, 150);
    m_whitePoint = new QComboBox;
    // The texts are fetched by counting up from the first one, so their numbers must follow each
    // other in the order of kPresets.
    for (int i = 0; i < 7; ++i)
        m_whitePoint->addItem(bw::Text(IDS_BW_WHITE_CUSTOM + static_cast<unsigned>(i)), i);
    castLayout->addRow(bw::Text(IDS_BW_COLOR_STRENGTH), m_strength);
    castLayout->addRow(bw::Text(IDS_BW_COLOR_TEMPERATURE), m_temperature);
    castLayout->addRow(bw::Text(IDS_BW_COLOR_TINT), m_tint);
    castLayout->addRow(bw::Text(IDS_BW_COLOR_WHITE_POINT), m_whitePoint);
    m_swatch = new QLabel;
    m_swatch->setFixedSize(60, 20);
    m_values = new QLabel;
    castLayout->addRow(m_swatch, m_values);
    auto* castReset = new QPushButton(bw::Text(IDS_BW_RESET));
    castLayout->addRow(castReset);
    connect(castReset, &QPushButton::clicked, this, [this] { ResetColourCast(); });
    m_tabs->addTab(cast, bw::Text(IDS_BW_COLOR_CAST_TAB));
    auto* saturation = new QWidget;
    auto* saturationLayout = new QFormLayout(saturation);
    m_saturation = new QSpinBox;
    m_saturation->setRange(-100, 100);
    saturationLayout->addRow(bw::Text(IDS_BW_COLOR_SATURATION), m_saturation);
    auto* saturationReset = new QPushButton(bw::Text(IDS_BW_RESET));
    saturationLayout->addRow(saturationReset);
    connect(saturationReset, &QPushButton::clicked, this, [this] { ResetSaturation(); });
    m_tabs->addTab(saturation, bw::Text(IDS_BW_COLOR_SATURATION_TAB));

    // Changing the tab alone is a change, because the open tab is stored as the part of the
    // operation to run.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { Changed(); });
    connect(m_strength, &QSpinBox::valueChanged, this, [this] { Changed(); });
    connect(m_saturation, &QSpinBox::valueChanged, this, [this] { Changed(); });
    // A hand-made change of the temperature or the tint is a custom white point.
    connect(m_temperature, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_quiet)
            return;
        m_temperature->setSingleStep(TemperatureStep(value));
        FollowTemperature(value);
        UpdateSwatch();
        const QSignalBlocker block(m_whitePoint);
        m_whitePoint->setCurrentIndex(0);
        Changed();
    });
    // The tint leaves the reference colour alone; it is passed to the swatch and to the run as a
    // value of its own.
    connect(m_tint, &QSpinBox::valueChanged, this, [this] {
        if (m_quiet)
            return;
        UpdateSwatch();
        const QSignalBlocker block(m_whitePoint);
        m_whitePoint->setCurrentIndex(0);
        Changed();
    });
    // activated comes only from the user, so setting the index in code never applies a preset.
    connect(m_whitePoint, &QComboBox::activated, this, [this](int index) { ChoosePreset(index); });
    // Set by hand, because the quiet write below skips the handler that normally adapts the step.
    m_temperature->setSingleStep(TemperatureStep(4920));
    SetQuietly(m_strength, 100);
    SetQuietly(m_temperature, 4920);
    SetQuietly(m_tint, 5);
    UpdateSwatch();
}

CDialogBatchColor::~CDialogBatchColor() = default;

QColor CDialogBatchColor::SwatchColour() const
{
    // The tint yields a multiplier for each channel, where 255 leaves the channel as it is. A
    // component of 200 with a multiplier of 128 gives 25600 / 255, so 100.
    const RGBTRIPLE shift = ColorShiftToSwatch(m_tint->value());
    auto scaled = [](int component, int multiplier) { return std::clamp(component * multiplier / 255, 0, 255); };
    return QColor(scaled(m_red, shift.rgbtRed), scaled(m_green, shift.rgbtGreen), scaled(m_blue, shift.rgbtBlue));
}

QString CDialogBatchColor::SwatchValues() const
{
    // At the untouched defaults the values are shown as dashes.
    const bool untouched = m_temperature->value() == 4920 && m_tint->value() == 5;
    const QColor colour = SwatchColour();
    QString text = bw::Text(IDS_BW_COLOR_VALUES);
    // Each round fills the first placeholder still left, so the values land in the text's order as
    // red, green and blue. A text with fewer placeholders just shows fewer values.
    for (const int value : {colour.red(), colour.green(), colour.blue()}) {
        const int at = text.indexOf(QLatin1String("%d"));
        if (at >= 0)
            text.replace(at, 2, untouched ? QStringLiteral("---") : QString::number(value));
    }
    return text;
}

QColor CDialogBatchColor::CorrectedSwatchColour() const
{
    // One pixel of the swatch colour through the run's own colour cast correction.
    const QColor swatch = SwatchColour();
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    // A 24-bit bitmap holds its channels as blue, green and red, which explains the order of the
    // writes here and of the reads at the end.
    CDIBPtr pixel = factory ? factory->GetDIB(1, 1, 24) : CDIBPtr();
    if (!pixel.IsValid())
        return swatch;
    BYTE* bits = pixel->GetScanLine(0);
    bits[0] = static_cast<BYTE>(swatch.blue());
    bits[1] = static_cast<BYTE>(swatch.green());
    bits[2] = static_cast<BYTE>(swatch.red());
    CBatchColor settings;
    // The correction runs on the cast side and at full strength, whichever tab is open and
    // whatever strength the page shows.
    settings.CurrentTab = CBatchColor::COLOR_CAST;
    settings.Strength = 100;
    settings.Tint = m_tint->value();
    // The temperature is not handed over: its effect is already in the reference colour that these
    // three members hold.
    settings.red = m_red;
    settings.green = m_green;
    settings.blue = m_blue;
    CBatchFilterColor runner;
    CDIBPtr corrected;
    // Only 1 counts as success. Otherwise the swatch's own colour is returned, and both halves of
    // the picture look the same.
    if (runner.Apply(pixel, corrected, BatchApplyContext{}, &settings) != 1 || !corrected.IsValid())
        return swatch;
    const BYTE* out = corrected->GetScanLine(0);
    return QColor(out[2], out[1], out[0]);
}

QPixmap CDialogBatchColor::SwatchPicture() const
{
    const QSize size = m_swatch->size();
    QPixmap picture(size);
    picture.fill(SwatchColour());
    QPainter painter(&picture);
    const QColor corrected = CorrectedSwatchColour();
    painter.setPen(corrected);
    painter.setBrush(corrected);
    const int right = size.width() - 1, bottom = size.height() - 1;
    // The lower right triangle shows the corrected colour over the uncorrected one. For a swatch
    // of 60 by 20 its corners are (0, 19), (59, 0) and (59, 19).
    painter.drawPolygon(QPolygon({QPoint(0, bottom), QPoint(right, 0), QPoint(right, bottom)}));
    return picture;
}

void CDialogBatchColor::UpdateSwatch()
{
    // Picture and text are both worked out from the reference colour and the tint, so callers set
    // these first and call this last.
    m_swatch->setPixmap(SwatchPicture());
    m_values->setText(SwatchValues());
}

void CDialogBatchColor::FollowTemperature(int temperature)
{
    // The run corrects for the reference colour, so it follows every change of the temperature.
    const COLORREF light = m_model->TemperatureToColor(temperature);
    m_red = GetRValue(light);
    m_green = GetGValue(light);
    m_blue = GetBValue(light);
}

void CDialogBatchColor::ResetColourCast()
{
    {
        const QSignalBlocker block(m_whitePoint);
        m_whitePoint->setCurrentIndex(0);
    }
    {
        // The strength's handler does not test m_quiet, so its signals are blocked instead. That
        // leaves the one report at the end.
        const QSignalBlocker block(m_strength);
        m_strength->setValue(100);
    }
    SetQuietly(m_temperature, 4920);
    SetQuietly(m_tint, 5);
    // The quiet writes above skip FollowTemperature, so the reference is set here: plain white,
    // not the colour of 4920.
    m_red = m_green = m_blue = 255;
    UpdateSwatch();
    Changed();
}

void CDialogBatchColor::ResetSaturation()
{
    {
        const QSignalBlocker block(m_saturation);
        m_saturation->setValue(0);
    }
    Changed();
}

void CDialogBatchColor::SetQuietly(QSpinBox* box, int value)
{
    // The flag silences the handlers that test it, those of the temperature and the tint. What
    // they would have done (step, reference colour, white point entry, swatch) is then up to the
    // caller.
    m_quiet = true;
    box->setValue(value);
    m_quiet = false;
}

void CDialogBatchColor::ChoosePreset(int index)
{
    // The index is used on the table below, so anything outside its seven rows is turned away. Row
    // 2, for example, sets 6500 and 10.
    if (index < 0 || index >= 7)
        return;
    {
        const QSignalBlocker block(m_whitePoint);
        m_whitePoint->setCurrentIndex(index);
    }
    // A preset sets both values at once; the step stays what it was.
    SetQuietly(m_temperature, kPresets[index].temperature);
    SetQuietly(m_tint, kPresets[index].tint);
    // The quiet write did not move the reference colour, and the swatch drawn next depends on it.
    FollowTemperature(kPresets[index].temperature);
    UpdateSwatch();
    Changed();
}

void CDialogBatchColor::OnColorPicked(int red, int green, int blue)
{
    // The model takes a pixel in the bitmap order of blue, green, red. Clamping first keeps a
    // value such as 256 from wrapping to 0 in the byte.
    const BYTE pixel[3] = {static_cast<BYTE>(std::clamp(blue, 0, 255)), static_cast<BYTE>(std::clamp(green, 0, 255)),
                           static_cast<BYTE>(std::clamp(red, 0, 255))};
    // Both start from the shown values, so they hold something valid before the model writes its
    // findings into them.
    int temperature = m_temperature->value();
    int tint = m_tint->value();
    m_model->FindTemperatureAndTintOfPixel(pixel, &temperature, &tint);
    SetQuietly(m_temperature, temperature);
    SetQuietly(m_tint, tint);
    // As if both were moved by hand: the step and the reference follow the temperature.
    m_temperature->setSingleStep(TemperatureStep(m_temperature->value()));
    // Read back from the box, which has held the found temperature to 1500 to 50000, so the
    // reference fits what is shown.
    FollowTemperature(m_temperature->value());
    {
        const QSignalBlocker block(m_whitePoint);
        m_whitePoint->setCurrentIndex(0);
    }
    UpdateSwatch();
    Changed();
}

void CDialogBatchColor::WriteControls(CBatchProOperation* settings)
{
    auto* color = static_cast<CBatchColor*>(settings);
    {
        // Without the blocker a different tab would count as a change made by hand.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(color->CurrentTab == CBatchColor::SATURATION ? 1 : 0);
    }
    m_strength->setValue(color->Strength);
    SetQuietly(m_temperature, color->Temperature);
    m_temperature->setSingleStep(TemperatureStep(color->Temperature));
    SetQuietly(m_tint, color->Tint);
    {
        const QSignalBlocker block(m_whitePoint);
        // A white point outside the seven rows shows as the custom one. Temperature and tint still
        // come from the profile and not from the table.
        m_whitePoint->setCurrentIndex(color->WhitePoint >= 0 && color->WhitePoint < 7 ? color->WhitePoint : 0);
    }
    m_saturation->setValue(color->Saturation);
    // The reference is taken as stored and not worked out from the temperature, so loading and
    // storing a profile gives back the same colour.
    m_red = color->red;
    m_green = color->green;
    m_blue = color->blue;
    UpdateSwatch();
}

void CDialogBatchColor::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* color = static_cast<CBatchColor*>(settings);
    color->PreviewWarning = 1;
    color->CurrentTab = m_tabs->currentIndex() == 1 ? CBatchColor::SATURATION : CBatchColor::COLOR_CAST;
    color->WhitePoint = m_whitePoint->currentIndex();
    color->Strength = m_strength->value();
    color->Temperature = m_temperature->value();
    color->Tint = m_tint->value();
    color->Saturation = m_saturation->value();
    color->red = m_red;
    color->green = m_green;
    color->blue = m_blue;
}

CDialogBatchNoiseReduction::CDialogBatchNoiseReduction() : CTabFilterPageEx(bw::Text(IDS_BW_OP_NOISE))
{
    auto* layout = new QFormLayout(this);
    const unsigned names[5] = {IDS_BW_NOISE_DESPECKLE, IDS_BW_NOISE_SQUARE, IDS_BW_NOISE_X, IDS_BW_NOISE_PLUS,
                               IDS_BW_NOISE_HYBRID};
    // The position of a button is the index into kMethods as well, and the last one, 4, is the
    // hybrid method that ChooseMethod tests for.
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new QRadioButton(bw::Text(names[i]));
        layout->addRow(m_buttons[i]);
        connect(m_buttons[i], &QRadioButton::clicked, this, [this, i] { ChooseMethod(i); });
    }
    m_amount = new QSpinBox;
    m_colour = new QSpinBox;
    for (QSpinBox* box : {m_amount, m_colour}) {
        box->setRange(0, 100);
        box->setValue(25);
        box->setEnabled(false);
        connect(box, &QSpinBox::valueChanged, this, [this] { Changed(); });
    }
    layout->addRow(bw::Text(IDS_BW_NOISE_AMOUNT), m_amount);
    layout->addRow(bw::Text(IDS_BW_NOISE_COLOUR), m_colour);
    auto* reset = new QPushButton(bw::Text(IDS_BW_RESET));
    layout->addRow(reset);
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    m_buttons[0]->setChecked(true);
}

int CDialogBatchNoiseReduction::CheckedButton() const
{
    for (int i = 0; i < 5; ++i)
        if (m_buttons[i]->isChecked())
            return i;
    return -1;
}

void CDialogBatchNoiseReduction::ChooseMethod(int button)
{
    if (button < 0 || button >= 5)
        return;
    // Needed for calls from code; a click has already checked the button. Checking it here sends
    // no clicked signal, so the handler is not entered again.
    m_buttons[button]->setChecked(true);
    // Strength and colour noise belong to the hybrid method alone.
    m_amount->setEnabled(button == 4);
    m_colour->setEnabled(button == 4);
    Changed();
}

void CDialogBatchNoiseReduction::WriteControls(CBatchProOperation* settings)
{
    auto* noise = static_cast<CBatchNoiseRemoval*>(settings);
    m_amount->setValue(noise->Amount);
    m_colour->setValue(noise->ColorNoiseReduction);
    // A method that matches none of the five shows as the first button. The two boxes stay
    // disabled then, as they go by the stored method and not by the button.
    int button = 0;
    for (int i = 0; i < 5; ++i)
        if (kMethods[i] == noise->Option)
            button = i;
    m_buttons[button]->setChecked(true);
    m_amount->setEnabled(noise->Option == CBatchNoiseRemoval::HYBRID);
    m_colour->setEnabled(noise->Option == CBatchNoiseRemoval::HYBRID);
}

void CDialogBatchNoiseReduction::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* noise = static_cast<CBatchNoiseRemoval*>(settings);
    // Both values are stored for every method, so they are still there when the user returns to
    // the hybrid one.
    noise->ColorNoiseReduction = m_colour->value();
    noise->Amount = m_amount->value();
    const int button = CheckedButton();
    noise->Option = button >= 0 ? kMethods[button] : 0;
}

void CDialogBatchNoiseReduction::Reset()
{
    CBatchNoiseRemoval defaults;
    defaults.SetDefaults();
    LoadSettings(&defaults, false);
}

// One row for each effect, in the order of the effect list and the stored operation number:
// whether a colour is asked, the largest strength, the strength to start with, and its caption. A
// largest strength of 0 means that the effect has none.
const CDialogBatchProcessVignette::Effect CDialogBatchProcessVignette::kEffects[14] = {
    {true, 0, 0, 0},
    {false, 0, 0, 0},
    {false, 50, 10, IDS_BW_VIGNETTE_BLUR_RADIUS},
    {false, 150, 50, IDS_BW_VIGNETTE_CLOUD_COVER},
    {false, 0, 0, 0},
    {false, 1000, 300, IDS_BW_VIGNETTE_WAVE_STRENGTH},
    {false, 75, 9, IDS_BW_VIGNETTE_RADIAL_AMOUNT},
    {false, 100, 40, IDS_BW_VIGNETTE_ZOOM_AMOUNT},
    {false, 0, 0, 0},
    {false, 100, 40, IDS_BW_VIGNETTE_DAUB_SIZE},
    {false, 100, 10, IDS_BW_VIGNETTE_CELL_SIZE},
    {false, 200, 180, IDS_BW_VIGNETTE_AGEING},
    {false, 200, 180, IDS_BW_VIGNETTE_GLOW},
    {false, 200, 21, IDS_BW_VIGNETTE_RIPPLE_SIZE}};

namespace {

constexpr int kCloudsEffect = 3;

} // namespace

CDialogBatchProcessVignette::CDialogBatchProcessVignette() : CTabFilterPageEx(bw::Text(IDS_BW_OP_VIGNETTE))
{
    auto* layout = new QFormLayout(this);
    auto box = [this](int value) {
        auto* spin = new QSpinBox;
        spin->setRange(0, 1000);
        spin->setValue(value);
        connect(spin, &QSpinBox::valueChanged, this, [this] { Changed(); });
        return spin;
    };
    m_horizontal = box(500);
    m_vertical = box(500);
    m_clear = box(216);
    m_transition = box(200);
    layout->addRow(bw::Text(IDS_BW_VIGNETTE_HORIZONTAL), m_horizontal);
    layout->addRow(bw::Text(IDS_BW_VIGNETTE_VERTICAL), m_vertical);
    layout->addRow(bw::Text(IDS_BW_VIGNETTE_CLEAR), m_clear);
    layout->addRow(bw::Text(IDS_BW_VIGNETTE_TRANSITION), m_transition);
    m_round = new QRadioButton(bw::Text(IDS_BW_VIGNETTE_ROUND));
    m_other = new QRadioButton(bw::Text(IDS_BW_VIGNETTE_OTHER));
    m_round->setChecked(true);
    layout->addRow(m_round, m_other);
    m_outline = new QCheckBox(bw::Text(IDS_BW_VIGNETTE_OUTLINE));
    layout->addRow(m_outline);
    m_effect = new QComboBox;
    for (int i = 0; i < 14; ++i)
        m_effect->addItem(bw::Text(IDS_BW_VIGNETTE_EFFECT_0 + static_cast<unsigned>(i)), i);
    layout->addRow(bw::Text(IDS_BW_VIGNETTE_EFFECT), m_effect);
    m_options = new QWidget;
    auto* options = new QFormLayout(m_options);
    m_colour = new QPushButton;
    m_colour->setStyleSheet(SwatchStyle(m_effectColour));
    m_strength = new QSpinBox;
    m_strength->setRange(0, 1000);
    m_strength->setValue(200);
    options->addRow(bw::Text(IDS_BW_VIGNETTE_COLOUR), m_colour);
    m_strengthCaption = new QLabel(bw::Text(IDS_BW_VIGNETTE_STRENGTH));
    m_strengthCaption->setBuddy(m_strength);
    options->addRow(m_strengthCaption, m_strength);
    layout->addRow(m_options);
    auto* reset = new QPushButton(bw::Text(IDS_BW_RESET));
    layout->addRow(reset);
    for (QRadioButton* radio : {m_round, m_other})
        connect(radio, &QRadioButton::clicked, this, [this] { Changed(); });
    connect(m_outline, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(m_colour, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_effectColour, this);
        if (chosen.isValid())
            SetEffectColour(chosen);
    });
    connect(m_strength, &QSpinBox::valueChanged, this, [this] { Changed(); });
    connect(m_effect, &QComboBox::activated, this, [this](int index) { ChooseEffect(index); });
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    Arrange(true);
}

// withDefault is true when an effect is newly chosen. A load passes false and writes the stored
// strength itself once the range is right.
void CDialogBatchProcessVignette::Arrange(bool withDefault)
{
    const int operation = m_effect->currentIndex();
    if (operation < 0 || operation >= 14)
        return;
    const Effect& effect = kEffects[operation];
    const bool strength = effect.strengthMaximum > 0;
    if (strength) {
        // A new range may push the old value back inside and thereby send a signal. Blocking it
        // leaves the single report to the caller.
        const QSignalBlocker block(m_strength);
        // The range comes before the value. Going from the blur (up to 50) to the waves (starting
        // at 300), the value would otherwise be cut down to 50.
        m_strength->setRange(1, effect.strengthMaximum);
        if (withDefault)
            m_strength->setValue(effect.strengthDefault);
        m_strengthCaption->setText(bw::Text(effect.strengthCaption));
    }
    m_strengthCaption->setVisible(strength);
    m_options->setVisible(effect.colour || strength);
    m_colour->setVisible(effect.colour);
    m_strength->setVisible(strength);
}

void CDialogBatchProcessVignette::ChooseEffect(int operation)
{
    if (operation < 0 || operation >= 14)
        return;
    m_effect->setCurrentIndex(operation);
    Arrange(true);
    Changed();
}

void CDialogBatchProcessVignette::WriteControls(CBatchProOperation* settings)
{
    auto* v = static_cast<CBatchVignette*>(settings);
    m_horizontal->setValue(v->Horizontal);
    m_vertical->setValue(v->Vertical);
    m_clear->setValue(v->Clear);
    m_transition->setValue(v->Transition);
    m_round->setChecked(v->Round != 0);
    m_other->setChecked(v->Round == 0);
    m_outline->setChecked(v->ShowOutline != 0);
    m_effect->setCurrentIndex(v->Operation >= 0 && v->Operation < 14 ? v->Operation : 0);
    m_effectColour = QColor(v->red & 0xFF, v->green & 0xFF, v->blue & 0xFF);
    m_colour->setStyleSheet(SwatchStyle(m_effectColour));
    // This sets the range for the loaded effect; the strength follows after it, or the range of
    // the effect shown before would clip it.
    Arrange(false);
    const QSignalBlocker block(m_strength);
    // The clouds are stored the other way round: a stored 100 shows as a cover of 50, and
    // StoreSettings turns 50 back into 100. The other effects store the strength as shown.
    m_strength->setValue(v->Operation == kCloudsEffect ? 150 - v->Setting : v->Setting);
}

void CDialogBatchProcessVignette::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* v = static_cast<CBatchVignette*>(settings);
    v->PreviewWarning = 1;
    v->Horizontal = m_horizontal->value();
    v->Vertical = m_vertical->value();
    v->Clear = m_clear->value();
    v->Transition = m_transition->value();
    v->Round = m_round->isChecked() ? 1 : 0;
    v->ShowOutline = m_outline->isChecked() ? 1 : 0;
    v->Operation = m_effect->currentIndex();
    v->red = m_effectColour.red();
    v->green = m_effectColour.green();
    v->blue = m_effectColour.blue();
    v->Setting = v->Operation == kCloudsEffect ? 150 - m_strength->value() : m_strength->value();
}

void CDialogBatchProcessVignette::SetEffectColour(const QColor& colour)
{
    m_effectColour = colour.rgb();
    m_colour->setStyleSheet(SwatchStyle(m_effectColour));
    Changed();
}

void CDialogBatchProcessVignette::Reset()
{
    CBatchVignette defaults;
    defaults.SetDefaults();
    // The same strength the box is given when the page is built.
    defaults.Setting = 200;
    LoadSettings(&defaults, false);
}

CDialogBatchChannelMixer::CDialogBatchChannelMixer() : CTabFilterPageEx(bw::Text(IDS_BW_OP_MIXER))
{
    auto* layout = new QFormLayout(this);
    auto box = [this](int low, int high, int value) {
        auto* spin = new QSpinBox;
        spin->setRange(low, high);
        spin->setValue(value);
        connect(spin, &QSpinBox::valueChanged, this, [this] { Changed(); });
        return spin;
    };
    // The shares add up to 100 and are the usual weights of red, green and blue in perceived
    // brightness, so the first mix is an ordinary grey picture.
    m_red = box(0, 100, 30);
    m_green = box(0, 100, 59);
    m_blue = box(0, 100, 11);
    m_brightness = box(-100, 100, 0);
    layout->addRow(bw::Text(IDS_BW_MIXER_RED), m_red);
    layout->addRow(bw::Text(IDS_BW_MIXER_GREEN), m_green);
    layout->addRow(bw::Text(IDS_BW_MIXER_BLUE), m_blue);
    layout->addRow(bw::Text(IDS_BW_MIXER_BRIGHTNESS), m_brightness);
    // The spectrum and what the mix makes of it show at a glance which colours turn light or dark.
    m_spectrum = HueSpectrum(kSpectrumWidth, kSpectrumHeight);
    m_spectrumView = new QLabel;
    m_spectrumView->setPixmap(QPixmap::fromImage(m_spectrum));
    m_mixedView = new QLabel;
    layout->addRow(m_spectrumView);
    layout->addRow(m_mixedView);
    // Resting the pointer on a colour's share shows that channel of the picture in grey.
    m_channelFrame = new QGroupBox;
    auto* frameLayout = new QVBoxLayout(m_channelFrame);
    m_channelView = new QLabel;
    m_channelView->setAlignment(Qt::AlignCenter);
    m_channelView->setFixedSize(kChannelViewWidth, kChannelViewHeight);
    frameLayout->addWidget(m_channelView, 0, Qt::AlignHCenter);
    layout->addRow(m_channelFrame);
    for (QSpinBox* spin : {m_red, m_green, m_blue})
        spin->installEventFilter(this);
    auto* reset = new QPushButton(bw::Text(IDS_BW_RESET));
    layout->addRow(reset);
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    // A second handler beside the one that reports. It does not look at the report flag, so the
    // strip also follows values written by a load.
    for (QSpinBox* spin : {m_red, m_green, m_blue, m_brightness})
        connect(spin, &QSpinBox::valueChanged, this, [this] { UpdateSpectrumResult(); });
    UpdateSpectrumResult();
}

bool CDialogBatchChannelMixer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        // The index found is passed on plus one, because 0 stands for no channel in ShowChannel.
        const QSpinBox* shares[3] = {m_red, m_green, m_blue};
        for (int i = 0; i < 3; ++i)
            if (watched == shares[i])
                ShowChannel(i + 1);
    }
    // The event is only watched and passed on, so the spin box still reacts to the pointer as
    // usual.
    return CTabFilterPageEx::eventFilter(watched, event);
}

void CDialogBatchChannelMixer::SetPreviewInput(const QImage& input)
{
    // An empty picture changes nothing; the channels of the last one stay.
    if (input.isNull() || input.width() <= 0 || input.height() <= 0)
        return;
    // The conversion gives every pixel 32 bits, which the direct access to the scan lines as QRgb
    // below relies on. The proportions are kept, so the result may be smaller than the view on one
    // side.
    const QImage fitted = input.scaled(kChannelViewWidth, kChannelViewHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    // Each channel through the run's own mix, its share alone at 100.
    for (int channel = 0; channel < 3; ++channel) {
        CChannelMixerParams params;
        params.Red = channel == 0 ? 100 : 0;
        params.Green = channel == 1 ? 100 : 0;
        params.Blue = channel == 2 ? 100 : 0;
        params.Constant = 0;
        QImage grey(fitted.size(), QImage::Format_RGB32);
        for (int y = 0; y < fitted.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(fitted.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(grey.scanLine(y));
            for (int x = 0; x < fitted.width(); ++x) {
                const int value = MixChannels(params, qRed(from[x]), qGreen(from[x]), qBlue(from[x]), false);
                to[x] = qRgb(value, value, value);
            }
        }
        m_channels[channel] = grey;
    }
    // Draws the shown channel again from the new picture, so the pointer need not leave and
    // return.
    ShowChannel(m_shownChannel);
}

void CDialogBatchChannelMixer::ShowChannel(int channel)
{
    static constexpr UINT kNames[3] = {IDS_BW_MIXER_VIEW_RED, IDS_BW_MIXER_VIEW_GREEN, IDS_BW_MIXER_VIEW_BLUE};
    // The choice is remembered even while there is no picture for it; SetPreviewInput shows it as
    // soon as one arrives. Values outside 1 to 3 clear the view.
    m_shownChannel = channel >= 1 && channel <= 3 ? channel : 0;
    if (m_shownChannel == 0 || m_channels[m_shownChannel - 1].isNull()) {
        m_channelFrame->setTitle(QString());
        m_channelView->clear();
        return;
    }
    m_channelFrame->setTitle(bw::Text(kNames[m_shownChannel - 1]));
    m_channelView->setPixmap(QPixmap::fromImage(m_channels[m_shownChannel - 1]));
}

QImage CDialogBatchChannelMixer::HueSpectrum(int width, int height)
{
    // The least size of 1 avoids a null image for a width or height of 0.
    QImage spectrum(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    for (int x = 0; x < spectrum.width(); ++x) {
        // The hue runs over the columns at full saturation and half lightness: a third of the way
        // along is green, two thirds is blue. It stays just below 1, so the red of the first
        // column is not repeated at the end.
        const QRgb colour = QColor::fromHslF(static_cast<float>(x) / static_cast<float>(spectrum.width()), 1.0f, 0.5f).rgb();
        for (int y = 0; y < spectrum.height(); ++y)
            spectrum.setPixel(x, y, colour);
    }
    return spectrum;
}

void CDialogBatchChannelMixer::UpdateSpectrumResult()
{
    // The same mix the run applies to every pixel.
    CChannelMixerParams params;
    params.Red = m_red->value();
    params.Green = m_green->value();
    params.Blue = m_blue->value();
    params.Constant = m_brightness->value();
    m_mixed = QImage(m_spectrum.size(), QImage::Format_RGB32);
    for (int x = 0; x < m_spectrum.width(); ++x) {
        // All rows of the spectrum are alike, so the first one is enough and the mix is worked out
        // once for each column.
        const QRgb source = m_spectrum.pixel(x, 0);
        const int grey = MixChannels(params, qRed(source), qGreen(source), qBlue(source), false);
        for (int y = 0; y < m_mixed.height(); ++y)
            m_mixed.setPixel(x, y, qRgb(grey, grey, grey));
    }
    m_mixedView->setPixmap(QPixmap::fromImage(m_mixed));
}

void CDialogBatchChannelMixer::WriteControls(CBatchProOperation* settings)
{
    auto* mixer = static_cast<CBatchChannelMixer*>(settings);
    m_red->setValue(mixer->Red);
    m_green->setValue(mixer->Green);
    m_blue->setValue(mixer->Blue);
    m_brightness->setValue(mixer->Brightness);
}

void CDialogBatchChannelMixer::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* mixer = static_cast<CBatchChannelMixer*>(settings);
    mixer->Red = m_red->value();
    mixer->Green = m_green->value();
    mixer->Blue = m_blue->value();
    mixer->Brightness = m_brightness->value();
}

void CDialogBatchChannelMixer::Reset()
{
    CBatchChannelMixer defaults;
    defaults.SetDefaults();
    LoadSettings(&defaults, false);
}

CDialogBatchCrop::CDialogBatchCrop() : CTabFilterPageEx(bw::Text(IDS_BW_OP_CROP))
{
    auto* layout = new QFormLayout(this);
    m_proportion = new QComboBox;
    // The codes are what the profile stores. They travel as item data, so the order of the list
    // can differ from them, but a code must keep its meaning.
    const struct {
        int code;
        const char* text;
    } items[] = {{2, "2 x 3"}, {3, "3 x 5"}, {4, "4 x 3"}, {5, "4 x 5"}, {6, "4 x 6"}, {7, "5 x 7"}, {8, "8 x 10"}};
    m_proportion->addItem(bw::Text(IDS_BW_CROP_SQUARE), 1);
    for (const auto& item : items)
        m_proportion->addItem(QString::fromLatin1(item.text), item.code);
    m_proportion->addItem(bw::Text(IDS_BW_CROP_WALLET), 9);
    m_proportion->addItem(bw::Text(IDS_BW_CROP_NTSC), 10);
    m_proportion->addItem(bw::Text(IDS_BW_CROP_PAL), 11);
    m_proportion->addItem(bw::Text(IDS_BW_CROP_WIDE), 12);
    m_proportion->addItem(bw::Text(IDS_BW_CROP_CUSTOM), CBatchCrop::kCustom);
    m_automatic = new QRadioButton(bw::Text(IDS_BW_CROP_AUTOMATIC));
    m_landscape = new QRadioButton(bw::Text(IDS_BW_CROP_LANDSCAPE));
    m_portrait = new QRadioButton(bw::Text(IDS_BW_CROP_PORTRAIT));
    m_automatic->setChecked(true);
    layout->addRow(bw::Text(IDS_BW_CROP_PROPORTION), m_proportion);
    layout->addRow(m_automatic);
    layout->addRow(m_landscape);
    layout->addRow(m_portrait);
    auto* reset = new QPushButton(bw::Text(IDS_BW_RESET));
    layout->addRow(reset);
    // Changes close together become one report: every further one starts the 10 milliseconds anew.
    m_timer.setSingleShot(true);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, [this] { Changed(); });
    // activated also comes when the entry already selected is chosen again, so the custom ratio
    // can be edited a second time.
    connect(m_proportion, &QComboBox::activated, this, [this](int index) {
        if (m_proportion->itemData(index).toInt() == CBatchCrop::kCustom)
            AskCustomRatio();
        Restart();
    });
    for (QRadioButton* radio : {m_automatic, m_landscape, m_portrait})
        connect(radio, &QRadioButton::clicked, this, [this] { Restart(); });
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
}

void CDialogBatchCrop::Restart()
{
    // While the page is not reporting, the timer is not started, as it would run out after the
    // mute had ended and report a load as an edit.
    if (Reporting())
        m_timer.start();
}

void CDialogBatchCrop::ReportPendingChange()
{
    // For a caller that cannot wait for the timer. Stopping it first means that the change is
    // reported once, now, and not again later.
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    Changed();
}

void CDialogBatchCrop::AskCustomRatio()
{
    // Cancel keeps the ratio there was.
    CResizeCustomRatioDlg dialog(this);
    dialog.SetValues(m_num, m_den);
    if (dialog.DoModal() != CResizeCustomRatioDlg::kIdOk)
        return;
    dialog.GetValues(m_num, m_den);
    m_customKnown = true;
    UpdateCustomItem();
}

void CDialogBatchCrop::UpdateCustomItem()
{
    const int index = m_proportion->findData(CBatchCrop::kCustom);
    if (index < 0)
        return;
    const QString label = bw::Text(IDS_BW_CROP_CUSTOM);
    // The numbers are added only once a ratio is known; a ratio of 16 to 9 then puts (16 x 9)
    // after the name. The text is built from the plain label each time, so old numbers do not pile
    // up.
    m_proportion->setItemText(index, m_customKnown
                                         ? QStringLiteral("%1 (%2 x %3)").arg(label).arg(m_num).arg(m_den)
                                         : label);
}

void CDialogBatchCrop::WriteControls(CBatchProOperation* settings)
{
    auto* crop = static_cast<CBatchCrop*>(settings);
    const int index = m_proportion->findData(crop->Proportion);
    // A proportion the list does not know leaves the present selection in place. Selecting in code
    // sends no activated signal, so a load neither opens the ratio dialog nor starts the timer.
    if (index >= 0)
        m_proportion->setCurrentIndex(index);
    // The ratio is read only with the custom proportion. With another one, the page keeps the
    // ratio it had and offers it again later.
    if (crop->Proportion == CBatchCrop::kCustom) {
        m_num = crop->Num;
        m_den = crop->Den;
        m_customKnown = true;
        UpdateCustomItem();
    }
    if (crop->Orientation == CBatchCrop::AUTOMATIC)
        m_automatic->setChecked(true);
    else if (crop->Orientation == CBatchCrop::LANDSCAPE)
        m_landscape->setChecked(true);
    else if (crop->Orientation == CBatchCrop::PORTRAIT)
        m_portrait->setChecked(true);
}

void CDialogBatchCrop::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* crop = static_cast<CBatchCrop*>(settings);
    crop->Proportion = m_proportion->currentData().toInt();
    if (m_automatic->isChecked())
        crop->Orientation = CBatchCrop::AUTOMATIC;
    else if (m_landscape->isChecked())
        crop->Orientation = CBatchCrop::LANDSCAPE;
    else if (m_portrait->isChecked())
        crop->Orientation = CBatchCrop::PORTRAIT;
    // Stored with every proportion, not just the custom one, so a ratio typed earlier goes into
    // the profile too.
    crop->Num = m_num;
    crop->Den = m_den;
}

void CDialogBatchCrop::Reset()
{
    // The custom ratio stays what it was.
    m_proportion->setCurrentIndex(0);
    m_automatic->setChecked(true);
    // This page does not load a default record. It sets its widgets, which sends no signal it
    // listens to, and so starts the timer itself to get its report.
    m_timer.start();
}

// The caller owns the page, and an operation without one gives null. Each case must name the page
// that casts to that operation's record; a new operation also needs its line in
// BatchOperationHelpTopic.
std::unique_ptr<CTabFilterPageEx> CreateBatchSettingsPage(int operation)
{
    switch (operation) {
    case BatchProfile::ROTATE: return std::make_unique<CDialogBatchRotate>();
    case BatchProfile::RESIZE: return std::make_unique<CDialogBatchProcessResize>();
    case BatchProfile::SEPIA: return std::make_unique<CDialogBatchSepia>();
    case BatchProfile::COLOR: return std::make_unique<CDialogBatchColor>();
    case BatchProfile::SHARPNESS: return std::make_unique<CDialogBatchSharpness>();
    case BatchProfile::NOISE_REMOVAL: return std::make_unique<CDialogBatchNoiseReduction>();
    case BatchProfile::VIGNETTE: return std::make_unique<CDialogBatchProcessVignette>();
    case BatchProfile::CHANNEL_MIXER: return std::make_unique<CDialogBatchChannelMixer>();
    case BatchProfile::CROP: return std::make_unique<CDialogBatchCrop>();
    case BatchProfile::EXPOSURE: return std::make_unique<CDialogBatchProcessExposure>();
    case BatchProfile::LCE: return std::make_unique<CDialogBatchLCE>();
    case BatchProfile::TEXT_OVERLAY: return std::make_unique<CDialogBatchProcessTextOverlay>();
    case BatchProfile::IMAGE_OVERLAY: return std::make_unique<CDialogBatchProcessWaterMarkMain>();
    default: return nullptr;
    }
}

// Each operation's page opens its own help topic; the rest fall back to the one for the wizard as
// a whole.
int BatchOperationHelpTopic(int operation)
{
    switch (operation) {
    case BatchProfile::ROTATE: return 1550;
    case BatchProfile::CROP: return 1600;
    case BatchProfile::RESIZE: return 1620;
    case BatchProfile::COLOR: return 1640;
    case BatchProfile::CHANNEL_MIXER: return 1648;
    case BatchProfile::SEPIA: return 1649;
    case BatchProfile::EXPOSURE: return 1650;
    case BatchProfile::LCE: return 1680;
    case BatchProfile::NOISE_REMOVAL: return 1700;
    case BatchProfile::SHARPNESS: return 1730;
    case BatchProfile::VIGNETTE: return 1750;
    case BatchProfile::TEXT_OVERLAY: return 1770;
    case BatchProfile::IMAGE_OVERLAY: return 1850;
    default: return kBatchWizardHelpTopic;
    }
}

void ShowBatchWizardHelp(QWidget* owner, int topic)
{
    // The help takes its topic as text, so the number is written out in decimal. Without an owner
    // widget it is opened with a null window handle.
    orquil::dialogs::ShowHelpTopic(owner != nullptr ? orquil::widgets::HandleFromWidget(owner) : nullptr,
                                   QString::number(topic).toStdU16String());
}
