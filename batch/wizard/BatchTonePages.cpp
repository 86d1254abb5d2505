/*
 * Builds two settings pages of a batch wizard: exposure, with its brightness, levels, automatic
 * and curves tabs, and local contrast. WriteControls spreads stored settings over the widgets,
 * edits go through handlers that end in Changed(), and StoreSettings gathers everything back into
 * the settings object. The exposure page keeps the levels of four channels and the points of four
 * curves in its own arrays, because its widgets show one channel at a time. OnPreviewImage feeds
 * one shared histogram, from which the clipping shares and the automatic points are worked out.
 * While m_quiet is set, handlers that test it do not report, so loading or resetting many widgets
 * does not look like a series of user edits.
 */
#include "batch/wizard/BatchTonePages.h"
#include "batch/wizard/BatchMessageHost.h"

#include "batch/settings/BatchProfile.h"
#include "batch/wizard/BatchWizardText.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/HistogramSet.h"
#include "imaging/Levels.h"
#include "platform/widgets/CWnd.h"
#include "ui/buttons/ButtonImages.h"
#include "ui/buttons/IconImages.h"
#include "ui/sliders/CExposureLevelsToleranceDlg.h"
#include "ui/sliders/CGradientWindow.h"
#include "ui/sliders/CHistogramMarker.h"
#include "ui/sliders/CurveControl.h"
#include "ui/sliders/HistogramDisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <cmath>

namespace bw = batchwizard;

namespace {

// These are positions in the tab widget, so they must follow the order of the addTab calls. They
// also index m_warnings, and WriteControls lists the stored warning flags in the same order.
constexpr int kBrightnessTab = 0, kLevelsTab = 1, kAutoTab = 2, kCurvesTab = 3;
constexpr int kCurveControlId = 1460;
constexpr int kLevelsHistogramId = 1461;
constexpr int kLevelsMarkerId = 1462;
constexpr int kLevelsWidth = 256, kLevelsHistogramHeight = 100, kLevelsMarkerHeight = 16;
// The pick buttons' pictures, tips and the captions they fall back on: black, grey, white.
constexpr DWORD kPickIcons[3] = {26283, 26284, 26285};
constexpr UINT kPickTips[3] = {26281, 26282, 26280};
// An index into these three arrays is the button number of OnPickerButton less one: 1 picks black,
// 2 grey, 3 white.
constexpr UINT kPickCaptions[3] = {IDS_BW_TONE_PICK_BLACK, IDS_BW_TONE_PICK_GREY, IDS_BW_TONE_PICK_WHITE};
constexpr int kPickIconSize = 32;

// Packs the palette's button colour into a COLORREF, the form in which the pick icons' background
// is passed.
COLORREF ButtonFace(const QPalette& palette)
{
    const QColor face = palette.color(QPalette::Button);
    return RGB(static_cast<BYTE>(face.red()), static_cast<BYTE>(face.green()), static_cast<BYTE>(face.blue()));
}

using batchwizard::MessageHost;

/// A clipping share whose arrows step by a hundredth, and only to a share that still fits.
class ClipShareBox : public QDoubleSpinBox {
public:
    // Two decimals match the step of a hundredth, so each single step changes the number shown.
    ClipShareBox()
    {
        setRange(0.0, 100.0);
        setDecimals(2);
        setSingleStep(0.01);
    }
    // Decides whether a stepped value may be taken. While it is empty, each step goes to setValue,
    // which keeps to the range.
    std::function<bool(double)> accepts;
    // A step that does not fit is dropped whole, not shortened. With the other share at 40.00, ten
    // steps up from 59.95 would give 60.05, the sum would pass 100, and the box stays at 59.95.
    // Typed numbers do not come through here; ClipShareChanged judges them.
    void stepBy(int steps) override
    {
        const double x = value() + steps / 100.0;
        if (!accepts || accepts(x))
            setValue(x);
    }
};

/// The colour a pick took, with its red, green and blue values beside it.
class PickedColourBox : public QWidget {
public:
    // Starts with the button face as its colour, so the swatch looks empty until a pick sets one,
    // and Colour() returns that face until then.
    PickedColourBox() : m_colour(palette().color(QPalette::Button)) { setMinimumSize(150, 18); }
    void SetColour(const QColor& colour)
    {
        m_colour = colour;
        update();
    }
    const QColor& Colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A one-pixel pen draws its right and bottom edges one pixel outside the rectangle, so the
        // frame is pulled in by one to stay within the widget.
        const QRect inside = rect().adjusted(0, 0, -1, -1);
        painter.fillRect(inside, palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(inside);
        painter.setPen(palette().color(QPalette::ButtonText));
        // Both corners belong to the rectangle, so the swatch is 10 by 10 pixels before its
        // outline is drawn.
        painter.fillRect(QRect(QPoint(6, 4), QPoint(15, 13)), m_colour);
        painter.drawRect(QRect(QPoint(6, 4), QPoint(15, 13)));
        // Each value stands as far on as the widest one would need.
        const UINT labels[3] = {IDS_BW_TONE_PICKED_RED, IDS_BW_TONE_PICKED_GREEN, IDS_BW_TONE_PICKED_BLUE};
        const int values[3] = {m_colour.red(), m_colour.green(), m_colour.blue()};
        // The red label sets the step for all three columns, with room for three digits, so the
        // columns do not shift when a value goes from 9 to 255.
        const int step = painter.fontMetrics().horizontalAdvance(bw::Text(labels[0]) + QStringLiteral("255 ")) + 3;
        for (int i = 0; i < 3; ++i)
            painter.drawText(QRect(20 + i * step, 0, step, height()), Qt::AlignLeft | Qt::AlignVCenter,
                             bw::Text(labels[i]) + QString::number(values[i]));
    }

private:
    QColor m_colour;
};

/// The histogram's and the strips' channel code of a page channel (luminance or master, red,
/// green, blue): 3 all, 0 red, 2 green, 1 blue.
int HistogramCode(int channel)
{
    // Green and blue change places between the page's numbering and these codes: page channel 2
    // gives code 2, but page channel 3 gives code 1 and page channel 1 gives code 0. Go through
    // this table rather than pass a page channel directly.
    static constexpr int kCodes[] = {3, 0, 2, 1};
    return kCodes[std::clamp(channel, 0, 3)];
}

/// Points stored for an editor of another size, in this editor's pixels.
std::vector<POINT> ScaledCurvePoints(std::vector<POINT> points, int fromWidth, int fromHeight, int toWidth, int toHeight)
{
    // A stored size of zero or less gives no scale to work from, so the points are then taken as
    // they stand. Otherwise each axis scales by itself: y 64 in a height of 256 becomes 75 in a
    // height of 300.
    if (fromWidth <= 0 || fromHeight <= 0 || (fromWidth == toWidth && fromHeight == toHeight))
        return points;
    for (POINT& point : points) {
        point.x = static_cast<LONG>(std::lround(static_cast<double>(point.x) * toWidth / fromWidth));
        point.y = static_cast<LONG>(std::lround(static_cast<double>(point.y) * toHeight / fromHeight));
    }
    return points;
}

// Sets the range before the value, because a spin box clamps a value to the range it has at that
// moment. The box has no parent yet; the form layout it is added to gives it one.
QSpinBox* ToneSpin(int low, int high, int value)
{
    auto* box = new QSpinBox;
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

// Shows a number without running the valueChanged handlers, which would otherwise store it in the
// shown channel and report an edit.
void SetSpin(QSpinBox* box, int value)
{
    const QSignalBlocker block(box);
    box->setValue(value);
}

// The inverse of CodeOfTab for the four known codes. A code that is none of the three named here
// opens the automatic tab.
int TabOfCode(int code)
{
    switch (code) {
    case CBatchExposure::TAB_BRIGHTNESS: return kBrightnessTab;
    case CBatchExposure::TAB_LEVEL: return kLevelsTab;
    case CBatchExposure::TAB_CURVE: return kCurvesTab;
    default: return kAutoTab;
    }
}

int CodeOfTab(int tab)
{
    switch (tab) {
    case kBrightnessTab: return CBatchExposure::TAB_BRIGHTNESS;
    case kLevelsTab: return CBatchExposure::TAB_LEVEL;
    case kCurvesTab: return CBatchExposure::TAB_CURVE;
    default: return CBatchExposure::TAB_AUTO_EXPOSURE;
    }
}

} // namespace

namespace batchwizard {

// Maps the slider's 0 to 100 onto a logarithmic scale, so equal moves multiply the gamma by equal
// factors: 0 gives 0.1, 50 gives 1, 75 gives about 3.16 and 100 gives 10.
double GammaOfPosition(int position)
{
    return std::pow(10.0, 2.0 * position / 100.0 - 1.0);
}

// Finds the gamma that belongs to a grey lying between the two points. The lowest place, black +
// 1, gives 0.1 and the highest, white - 1, gives 10. With black 0, white 255 and grey 128 the
// exponent is 254 / 253 - 1, so the gamma is about 1.01. A grey outside the points gives a result
// beyond 0.1 to 10, which the caller must clamp.
double GammaFromGrey(int grey, int black, int white)
{
    // With the points at their closest, two levels apart, the span is zero; it becomes 1 to avoid
    // a division by zero.
    int d = white - black - 2;
    if (d == 0)
        d = 1;
    return std::pow(10.0, 2.0 * (grey - (black + 1)) / d - 1.0);
}

// At least one level must lie strictly between the points: against a white of 100, black may be 98
// but not 99. The clamps throughout the levels code keep the same distance.
bool AcceptsBlackPoint(int black, int white)
{
    return black >= 0 && black <= white - 2;
}
bool AcceptsWhitePoint(int white, int black)
{
    return white <= 255 && white >= black + 2;
}

// Rounds by printing and reading back, so the result is the number a two-decimal box would show.
// The width of 5 can put spaces in front, hence the trimming.
double TwoDecimals(double value)
{
    return QString::asprintf("%5.2f", value).trimmed().toDouble();
}

} // namespace batchwizard

CDialogBatchProcessExposure::CDialogBatchProcessExposure() : CTabFilterPageEx(bw::Text(IDS_BW_OP_EXPOSURE))
{
    auto* outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    outer->addWidget(m_tabs);
    // Shared by the handlers below. They capture it by value, since this local is gone once the
    // constructor returns.
    auto report = [this] {
        if (!m_quiet)
            Changed();
    };
    // Makes one tab's warning box. The four boxes act as a single switch: clicking one copies its
    // state to the others. It listens to clicked, which setChecked does not emit, so code that
    // sets the boxes causes no report.
    auto warningBox = [this, report](int tab) {
        auto* box = new QCheckBox(bw::Text(IDS_BW_TONE_WARNING));
        m_warnings[static_cast<std::size_t>(tab)] = box;
        connect(box, &QCheckBox::clicked, this, [this, report](bool checked) {
            SetWarningChecks(checked);
            report();
        });
        return box;
    };

    auto* brightness = new QWidget;
    auto* bForm = new QFormLayout(brightness);
    // The exposure counts hundredths, so its range is -3.00 to +3.00 EV. The gamma box holds a
    // slider position, and its middle, 50, stands for a gamma of 1.
    m_exposure = ToneSpin(-300, 300, 0);
    m_contrast = ToneSpin(-100, 100, 0);
    m_fillLight = ToneSpin(-100, 100, 0);
    m_brightness = ToneSpin(-100, 100, 0);
    m_gammaPosition = ToneSpin(0, 100, 50);
    m_gammaValue = new QLabel;
    m_exposureValue = new QLabel;
    bForm->addRow(bw::Text(IDS_BW_TONE_EXPOSURE), m_exposure);
    bForm->addRow(QString(), m_exposureValue);
    bForm->addRow(bw::Text(IDS_BW_TONE_CONTRAST), m_contrast);
    bForm->addRow(bw::Text(IDS_BW_TONE_FILL_LIGHT), m_fillLight);
    bForm->addRow(bw::Text(IDS_BW_TONE_BRIGHTNESS), m_brightness);
    bForm->addRow(bw::Text(IDS_BW_TONE_GAMMA), m_gammaPosition);
    bForm->addRow(QString(), m_gammaValue);
    bForm->addRow(warningBox(kBrightnessTab));
    auto* bReset = new QPushButton(bw::Text(IDS_BW_PAGE_RESET));
    bForm->addRow(bReset);

    auto* levels = new QWidget;
    auto* lForm = new QFormLayout(levels);
    m_channel = new QComboBox;
    // The number beside each caption is the index into m_levels, which CurrentChannel reads back.
    m_channel->addItem(bw::Text(IDS_BW_TONE_LUMINANCE), 0);
    m_channel->addItem(bw::Text(IDS_BW_TONE_RED), 1);
    m_channel->addItem(bw::Text(IDS_BW_TONE_GREEN), 2);
    m_channel->addItem(bw::Text(IDS_BW_TONE_BLUE), 3);
    m_black = ToneSpin(0, 255, 0);
    m_white = ToneSpin(0, 255, 255);
    m_gamma = new QDoubleSpinBox;
    m_gamma->setRange(0.10, 10.00);
    m_gamma->setDecimals(2);
    m_gamma->setSingleStep(0.01);
    m_gamma->setValue(1.0);
    lForm->addRow(bw::Text(IDS_BW_TONE_CHANNEL), m_channel);
    // The histogram of the shown channel with the three handles under it.
    auto* levelsHost = new MessageHost(levels, QSize(kLevelsWidth, kLevelsHistogramHeight + 2 + kLevelsMarkerHeight),
                                       [this](UINT message, WPARAM, LPARAM lParam) {
                                           if (message != kHistogramMarkerMoved)
                                               return false;
                                           // The marker's message packs two numbers into one
                                           // parameter: the low word tells which handle moved, the
                                           // high word its level.
                                           const auto packed = static_cast<DWORD>(lParam);
                                           OnMarkerMoved(LOWORD(packed), HIWORD(packed));
                                           return true;
                                       });
    m_levelsHistogram = new HistogramDisplay(levelsHost);
    m_levelsHistogram->Create(u"", RECT{0, 0, kLevelsWidth, kLevelsHistogramHeight}, levelsHost, kLevelsHistogramId);
    m_levelsHistogram->EnableSelection(0);
    m_marker = new CHistogramMarker(levelsHost);
    m_marker->Create(u"", RECT{0, kLevelsHistogramHeight + 2, kLevelsWidth, kLevelsHistogramHeight + 2 + kLevelsMarkerHeight},
                     levelsHost, kLevelsMarkerId);
    // The plot spans the handles' scale, so a handle stands under the level it sets.
    m_levelsHistogram->SetMargins(m_marker->ValueToPixel(0), 1, kLevelsWidth - 1 - m_marker->ValueToPixel(255), 1);
    lForm->addRow(levelsHost);
    lForm->addRow(bw::Text(IDS_BW_TONE_BLACK), m_black);
    lForm->addRow(bw::Text(IDS_BW_TONE_WHITE), m_white);
    lForm->addRow(bw::Text(IDS_BW_TONE_GAMMA), m_gamma);
    // Both boxes must exist before either gets its test, because each test reads the other box.
    // They belong to the same form, so neither outlives the other for long enough to be asked.
    auto* below = new ClipShareBox;
    auto* above = new ClipShareBox;
    // The arrows leave some pixels unclipped: the two shares stay under the whole.
    below->accepts = [above](double x) { return x >= 0 && x + above->value() < 100; };
    above->accepts = [below](double x) { return x >= 0 && x <= 100 && below->value() + x < 100; };
    m_below = below;
    m_above = above;
    lForm->addRow(bw::Text(IDS_BW_TONE_BELOW), m_below);
    lForm->addRow(bw::Text(IDS_BW_TONE_ABOVE), m_above);
    auto* picks = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton;
        button->setCheckable(true);
        // The icon is drawn onto the palette's button colour as it is now, so it blends with the
        // button.
        const QImage icon = MakeIconOnBackground(nullptr, kPickIcons[i], kPickIconSize, kPickIconSize,
                                                 ButtonFace(palette()));
        if (icon.isNull()) {
            // Without its picture the button still says what it picks.
            button->setText(bw::Text(kPickCaptions[i]));
        } else {
            SetButtonIcon(button, QIcon(QPixmap::fromImage(icon)));
            // The caption carries an ampersand as its shortcut mark, which a screen reader should
            // not get as part of the name.
            button->setAccessibleName(bw::Text(kPickCaptions[i]).remove(QLatin1Char('&')));
        }
        button->setToolTip(bw::Text(kPickTips[i]));
        m_pickButtons[static_cast<std::size_t>(i)] = button;
        picks->addWidget(button);
        // The button shows the page's state, not its own toggling.
        connect(button, &QPushButton::clicked, this, [this, i] { OnPickerButton(i + 1); });
    }
    picks->addStretch(1);
    lForm->addRow(picks);
    m_pickedColour = new PickedColourBox;
    lForm->addRow(m_pickedColour);
    m_automaticButton = new QPushButton(bw::Text(IDS_BW_TONE_AUTOMATIC));
    m_automaticMenu = new QMenu(m_automaticButton);
    m_automaticMenu->addAction(bw::Text(IDS_BW_TONE_AUTO_COLOUR_POINTS), this, [this] { OnAutoColor(); });
    m_automaticMenu->addAction(bw::Text(IDS_BW_TONE_AUTO_CONTRAST_POINTS), this, [this] { OnAutoContrast(); });
    m_automaticMenu->addAction(bw::Text(IDS_BW_TONE_AUTO_LEVELS), this, [this] { OnAutoLevels(); });
    m_automaticMenu->addAction(bw::Text(IDS_BW_TONE_TOLERANCE), this, [this] { OnSetTolerance(); });
    // The menu opens under the button's lower left corner, and exec does not return until it
    // closes.
    connect(m_automaticButton, &QPushButton::clicked, this, [this] {
        m_automaticMenu->exec(m_automaticButton->mapToGlobal(m_automaticButton->rect().bottomLeft()));
    });
    lForm->addRow(m_automaticButton);
    lForm->addRow(warningBox(kLevelsTab));
    auto* lReset = new QPushButton(bw::Text(IDS_BW_PAGE_RESET));
    lForm->addRow(lReset);

    auto* automatic = new QWidget;
    auto* aForm = new QFormLayout(automatic);
    m_strength = ToneSpin(-50, 50, 0);
    m_contrastAndColour = new QRadioButton(bw::Text(IDS_BW_TONE_AUTO_COLOUR));
    m_contrastOnly = new QRadioButton(bw::Text(IDS_BW_TONE_AUTO_CONTRAST));
    m_contrastAndColour->setChecked(true);
    aForm->addRow(bw::Text(IDS_BW_TONE_AUTO_STRENGTH), m_strength);
    aForm->addRow(m_contrastAndColour);
    aForm->addRow(m_contrastOnly);
    aForm->addRow(warningBox(kAutoTab));
    auto* aReset = new QPushButton(bw::Text(IDS_BW_PAGE_RESET));
    aForm->addRow(aReset);

    auto* curves = new QWidget;
    auto* cForm = new QFormLayout(curves);
    m_curveChannel = new QComboBox;
    m_curveChannel->addItem(bw::Text(IDS_BW_TONE_CURVE_RGB), CBatchExposure::CURVE_RGB);
    m_curveChannel->addItem(bw::Text(IDS_BW_TONE_RED), CBatchExposure::CURVE_RED);
    m_curveChannel->addItem(bw::Text(IDS_BW_TONE_GREEN), CBatchExposure::CURVE_GREEN);
    m_curveChannel->addItem(bw::Text(IDS_BW_TONE_BLUE), CBatchExposure::CURVE_BLUE);
    cForm->addRow(bw::Text(IDS_BW_TONE_CHANNEL), m_curveChannel);
    // The editor keeps its points in its own pixels, so it has the size the settings store.
    m_curveHost = new MessageHost(curves, QSize(m_controlWidth, m_controlHeight),
                                  [this, report](UINT message, WPARAM, LPARAM) {
                                      if (message != CCN_CHANGED)
                                          return false;
                                      OnCurveChanged();
                                      report();
                                      return true;
                                  });
    // The control's class is registered before Create asks for it by name.
    RegisterCurveControlClass(nullptr);
    m_curve = new CurveControl(m_curveHost);
    m_curve->Create(u"CurveControl", RECT{0, 0, m_controlWidth, m_controlHeight}, m_curveHost, kCurveControlId);
    // KeepCurve has the editor write its samples here. The table is far larger than the 256
    // entries asked for there.
    m_sampleTable.assign(65536, 0);
    m_histogram = std::make_unique<HistogramSet>();
    // The editor is given the bare address of the histogram. OnPreviewImage therefore refills this
    // same object and does not replace it, and the destructor takes the address away again.
    m_curve->WindowProc(CCM_SETHISTOGRAM, 0, reinterpret_cast<LPARAM>(m_histogram.get()));
    m_curve->WindowProc(CCM_SHOWHISTOGRAM, 0, 1);
    m_showHistogram = new QCheckBox(bw::Text(IDS_BW_TONE_SHOW_HISTOGRAM));
    m_showHistogram->setChecked(true);
    // The strips show the tones each axis stands for: input along the bottom, output up the side.
    auto* axes = new QGridLayout;
    axes->setSpacing(2);
    m_curveCaption = new CAxisCaption(curves, bw::Text(IDS_BW_TONE_OUTPUT), CAxisCaption::Reading::Downwards);
    m_curveCaption->setFixedSize(30, m_controlHeight);
    auto* output = new CGradientWindow(curves);
    output->SetVertical();
    output->setFixedSize(12, m_controlHeight);
    auto* input = new CGradientWindow(curves);
    input->SetHorizontal();
    input->setFixedSize(m_controlWidth, 12);
    // Kept so that ShowCurve can give both strips the colour of the curve it shows.
    m_gradients = {input, output};
    axes->addWidget(m_curveCaption, 0, 0);
    axes->addWidget(output, 0, 1);
    axes->addWidget(m_curveHost, 0, 2);
    axes->addWidget(input, 1, 2);
    // The empty fourth column takes up spare width, so the caption, strips and editor stay side by
    // side at their fixed sizes.
    axes->setColumnStretch(3, 1);
    cForm->addRow(axes);
    cForm->addRow(m_showHistogram);
    cForm->addRow(warningBox(kCurvesTab));
    auto* cReset = new QPushButton(bw::Text(IDS_BW_PAGE_RESET));
    cForm->addRow(cReset);

    m_tabs->addTab(brightness, bw::Text(IDS_BW_TAB_BRIGHTNESS));
    m_tabs->addTab(levels, bw::Text(IDS_BW_TAB_LEVELS));
    m_tabs->addTab(automatic, bw::Text(IDS_BW_TAB_AUTO));
    m_tabs->addTab(curves, bw::Text(IDS_BW_TAB_CURVES));

    // Connected after the widgets have their starting values and the tabs are in place, so
    // building the page reports no change. The last two calls of the constructor fill in the
    // labels and the levels view instead.
    for (QSpinBox* box : {m_exposure, m_contrast, m_fillLight, m_brightness, m_gammaPosition, m_strength})
        connect(box, &QSpinBox::valueChanged, this, [this, report] {
            UpdateValueLabels();
            report();
        });
    for (QRadioButton* button : {m_contrastAndColour, m_contrastOnly})
        connect(button, &QRadioButton::toggled, this, report);
    // ToolMode gives 0 away from the levels tab, so leaving it switches the tool off in the
    // listener, while m_toolMode keeps its value and is announced again on return.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this, report] {
        // The pick tool serves the levels tab only.
        if (onToolMode)
            onToolMode(ToolMode());
        report();
    });
    // Showing another channel changes none of its numbers, so nothing is reported.
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this] { ShowLevels(); });
    // Points that would meet are not taken while typed; leaving the box brings the number to the
    // nearest one allowed, which is then taken.
    connect(m_black, &QSpinBox::valueChanged, this, [this, report](int value) {
        Level& level = m_levels[static_cast<std::size_t>(CurrentChannel())];
        if (!bw::AcceptsBlackPoint(value, level.white))
            return;
        level.black = value;
        UpdateLevelsView();
        report();
    });
    connect(m_white, &QSpinBox::valueChanged, this, [this, report](int value) {
        Level& level = m_levels[static_cast<std::size_t>(CurrentChannel())];
        if (!bw::AcceptsWhitePoint(value, level.black))
            return;
        level.white = value;
        UpdateLevelsView();
        report();
    });
    // Suppose white is 100 and the user types 150. The numbers 1 and 15 are taken on the way, 150
    // is not, and the stored black stays 15. On leaving, the box is set to 98, and since signals
    // are not blocked here, the valueChanged handler stores it.
    connect(m_black, &QSpinBox::editingFinished, this, [this] {
        const Level& level = m_levels[static_cast<std::size_t>(CurrentChannel())];
        m_black->setValue(std::clamp(m_black->value(), 0, std::max(0, level.white - 2)));
    });
    // The mirror case: with black at 100, a white typed as 50 becomes 102 when the box is left.
    connect(m_white, &QSpinBox::editingFinished, this, [this] {
        const Level& level = m_levels[static_cast<std::size_t>(CurrentChannel())];
        m_white->setValue(std::clamp(m_white->value(), std::min(255, level.black + 2), 255));
    });
    // Out of range when left, a number goes to the nearest end rather than back.
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{m_black, m_white, m_gamma, m_below, m_above})
        box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    connect(m_gamma, &QDoubleSpinBox::valueChanged, this, [this, report](double value) {
        m_levels[static_cast<std::size_t>(CurrentChannel())].gamma = value;
        UpdateLevelsView();
        report();
    });
    connect(m_below, &QDoubleSpinBox::valueChanged, this, [this](double value) { ClipShareChanged(true, value); });
    connect(m_above, &QDoubleSpinBox::valueChanged, this, [this](double value) { ClipShareChanged(false, value); });
    // The order matters. KeepCurve files the editor's points under m_shownCurve, so it must run
    // before that index changes; otherwise the old curve would land in the new channel's place.
    connect(m_curveChannel, &QComboBox::currentIndexChanged, this, [this] {
        KeepCurve();
        m_shownCurve = m_curveChannel->currentData().toInt();
        ShowCurve();
    });
    connect(bReset, &QPushButton::clicked, this, [this] { ResetBrightness(); });
    connect(lReset, &QPushButton::clicked, this, [this] { ResetLevels(); });
    connect(aReset, &QPushButton::clicked, this, [this] { ResetAutomatic(); });
    connect(cReset, &QPushButton::clicked, this, [this] { ResetCurves(); });
    connect(m_showHistogram, &QCheckBox::toggled, this, [this, report](bool on) {
        m_curve->WindowProc(CCM_SHOWHISTOGRAM, 0, on ? 1 : 0);
        m_curve->update();
        report();
    });
    UpdateValueLabels();
    ShowLevels();
}

// The sign is put in front of the absolute value, so zero reads +0.00 and -5 reads -0.05. A
// position of -125 gives -1.25 eV.
void CDialogBatchProcessExposure::UpdateValueLabels()
{
    // The exposure is kept in hundredths of an EV; the gamma position stands for a gamma.
    m_exposureValue->setText(QStringLiteral("%1%2 eV")
                                 .arg(m_exposure->value() < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                                 .arg(QString::number(std::abs(m_exposure->value()) / 100.0, 'f', 2)));
    m_gammaValue->setText(QString::number(bw::GammaOfPosition(m_gammaPosition->value()), 'f', 2));
}

CDialogBatchProcessExposure::~CDialogBatchProcessExposure()
{
    // The editor is a child and goes after the members: it must not keep the histogram.
    if (m_curve != nullptr)
        m_curve->WindowProc(CCM_SETHISTOGRAM, 0, 0);
}

// The index into m_levels: 0 for luminance, then red, green, blue. With no entry selected the data
// reads as 0, and the clamp keeps any other value inside the array.
int CDialogBatchProcessExposure::CurrentChannel() const
{
    return std::clamp(m_channel->currentData().toInt(), 0, 3);
}

// The signals are blocked while the boxes are brought into line, so no listener sees four changes
// where the user made one.
void CDialogBatchProcessExposure::SetWarningChecks(bool checked)
{
    for (QCheckBox* box : m_warnings) {
        const QSignalBlocker block(box);
        box->setChecked(checked);
    }
}

// Copies the shown channel's stored numbers into the boxes. The signals are blocked, since the
// handlers would compare a new number with its stored partner and write back into the level being
// shown. The drawing and the shares are refreshed once, at the end.
void CDialogBatchProcessExposure::ShowLevels()
{
    const Level& level = m_levels[static_cast<std::size_t>(CurrentChannel())];
    SetSpin(m_black, level.black);
    SetSpin(m_white, level.white);
    {
        const QSignalBlocker block(m_gamma);
        m_gamma->setValue(level.gamma);
    }
    UpdateLevelsView();
}

// Gives the percentages of the shown channel's pixels below low and above high. It returns false,
// leaving both results untouched, when there are no counts or the range is refused.
// WriteClipShares then shows zeros, and ClipShareChanged ignores the entry.
bool CDialogBatchProcessExposure::ClipShares(int low, int high, double& below, double& above) const
{
    const HistogramSet* set = m_levelsHistogram->GetHistogramSet();
    HistogramRangeStatistics statistics;
    if (!set->HasData() || !set->GetRangeStatistics(HistogramCode(CurrentChannel()), low, high, statistics))
        return false;
    below = statistics.percentBelow;
    above = statistics.percentAbove;
    return true;
}

void CDialogBatchProcessExposure::WriteClipShares()
{
    const Level& level = m_levels[static_cast<std::size_t>(CurrentChannel())];
    double below = 0, above = 0;
    if (!ClipShares(level.black, level.white, below, above))
        below = above = 0;
    // The flag makes ClipShareChanged return at once while the boxes are written. Without it, a
    // percentage rounded to two decimals would be turned back into a level and could move the
    // point it was computed from.
    m_clipTextsTyped = false;
    m_below->setValue(below);
    m_above->setValue(above);
    m_clipTextsTyped = true;
}

void CDialogBatchProcessExposure::UpdateLevelsOverlay()
{
    const int channel = CurrentChannel();
    const Level& level = m_levels[static_cast<std::size_t>(channel)];
    const int code = HistogramCode(channel);
    HistogramLevels overlay;
    overlay.gamma = level.gamma;
    overlay.inputWhite = level.white;
    overlay.inputBlack = level.black;
    // Exactly one of the four flags is true, for red, green, blue or all channels, so only the
    // shown channel is selected along with its code.
    m_levelsHistogram->SetDisplay(code, code == 0, code == 2, code == 1, code == 3, &overlay, 0);
}

// Brings the overlay, the handles and the two shares into line with the stored level. It does not
// touch the number boxes; ShowLevels does that first when the channel itself has changed.
void CDialogBatchProcessExposure::UpdateLevelsView()
{
    const Level& level = m_levels[static_cast<std::size_t>(CurrentChannel())];
    UpdateLevelsOverlay();
    m_marker->SetLevels(level.black, level.white, level.gamma);
    WriteClipShares();
}

// Turns a typed share into the black point (dark) or the white point. The share box is not
// rewritten afterwards, so the user's number stays even if the level found clips a slightly
// different amount.
void CDialogBatchProcessExposure::ClipShareChanged(bool dark, double percent)
{
    if (!m_clipTextsTyped)
        return;
    Level& level = m_levels[static_cast<std::size_t>(CurrentChannel())];
    double below = 0, above = 0;
    // No more may go than what lies beyond the furthest point the other one allows.
    const bool counted =
        dark ? ClipShares(level.white - 2, 255, below, above) : ClipShares(0, level.black + 2, below, above);
    if (!counted || percent < 0 || percent > (dark ? below : above))
        return;
    // The search takes a fraction, not a percentage, so 0.5 percent is passed as 0.005.
    const int found = m_levelsHistogram->GetHistogramSet()->FindLevelForShare(HistogramCode(CurrentChannel()),
                                                                               percent / 100.0, dark);
    if (dark) {
        level.black = std::clamp(found, 0, level.white - 2);
        SetSpin(m_black, level.black);
    } else {
        level.white = std::clamp(found, level.black + 2, 255);
        SetSpin(m_white, level.white);
    }
    // The black or white box was set with its signals blocked, so the handles and the overlay are
    // updated here by hand.
    m_marker->SetLevels(level.black, level.white, level.gamma);
    UpdateLevelsOverlay();
    if (!m_quiet)
        Changed();
}

// Takes a dragged handle into the shown channel. The passed value serves the two outer handles;
// for the middle one the gamma is read from the marker itself. The clamps hold the outer handles
// two levels apart, and an unknown handle number changes nothing.
void CDialogBatchProcessExposure::OnMarkerMoved(int marker, int value)
{
    Level& level = m_levels[static_cast<std::size_t>(CurrentChannel())];
    if (marker == CHistogramMarker::Low) {
        level.black = std::clamp(value, 0, level.white - 2);
        SetSpin(m_black, level.black);
    } else if (marker == CHistogramMarker::High) {
        level.white = std::clamp(value, level.black + 2, 255);
        SetSpin(m_white, level.white);
    } else if (marker == CHistogramMarker::Mid) {
        // The gamma as its box shows it, so the stored value is the one the user reads.
        level.gamma = std::clamp(bw::TwoDecimals(m_marker->GetGamma()), 0.1, 10.0);
        const QSignalBlocker block(m_gamma);
        m_gamma->setValue(level.gamma);
    } else {
        return;
    }
    // The handles stay where they were dragged: only the overlay and the shares follow.
    UpdateLevelsOverlay();
    WriteClipShares();
    Changed();
}

// Stores red, green and blue points in channels 1 to 3 and leaves luminance alone. Limiting black
// to 253 always leaves room for a white two levels up: found points of 254 and 254 become 253 and
// 255.
void CDialogBatchProcessExposure::TakeColourPoints(const int blacks[3], const int whites[3], bool resetGammas)
{
    for (int i = 0; i < 3; ++i) {
        Level& level = m_levels[static_cast<std::size_t>(i + 1)];
        level.black = std::clamp(blacks[i], 0, 253);
        level.white = std::clamp(whites[i], level.black + 2, 255);
        if (resetGammas)
            level.gamma = 1.0;
    }
}

// Switches to the channel whose points were just set. The switch is made silently, because
// ShowLevels must run even if that channel was already selected, when no index change would be
// signalled.
void CDialogBatchProcessExposure::ShowChannelAfterAutomatic(int channel)
{
    {
        const QSignalBlocker block(m_channel);
        m_channel->setCurrentIndex(m_channel->findData(channel));
    }
    ShowLevels();
    if (!m_quiet)
        Changed();
}

// Finds the points from the pixels of the preview picture, clipping m_tolerance at both ends.
// Without a picture, or when the search fails, the levels stay as they are. The gammas are kept,
// and the red channel is shown afterwards.
void CDialogBatchProcessExposure::OnAutoColor()
{
    int blacks[3] = {}, whites[3] = {};
    if (!m_previewPicture.IsValid() ||
        !FindShadowHighlightColors(m_previewPicture->GetHeader(), m_previewPicture->GetBits(), &blacks[0], &whites[0],
                                   &blacks[1], &whites[1], &blacks[2], &whites[2], m_tolerance, m_tolerance))
        return;
    TakeColourPoints(blacks, whites, false);
    ShowChannelAfterAutomatic(1);
}

// Works from the histogram as well as the picture, so it needs both. Unlike OnAutoColor, it sets
// the three gammas back to 1.
void CDialogBatchProcessExposure::OnAutoContrast()
{
    int blacks[3] = {}, whites[3] = {};
    if (!m_previewPicture.IsValid() || !m_histogram->IsComputed() ||
        !FindChannelClipPoints(m_previewPicture->GetHeader(), &blacks[0], &whites[0], &blacks[1], &whites[1],
                               &blacks[2], &whites[2], m_histogram->GetHistogram(-1), m_tolerance, m_tolerance,
                               nullptr, nullptr))
        return;
    TakeColourPoints(blacks, whites, true);
    ShowChannelAfterAutomatic(1);
}

// Sets one pair of points, for luminance only, and resets that gamma. The red, green and blue
// levels keep their values.
void CDialogBatchProcessExposure::OnAutoLevels()
{
    int black = 0, white = 255;
    if (!m_previewPicture.IsValid() || !m_histogram->IsComputed() ||
        !FindLevelsClipPoints(m_previewPicture, &black, &white, m_histogram->GetHistogram(-1), m_tolerance,
                              m_tolerance, nullptr, nullptr))
        return;
    Level& level = m_levels[0];
    level.black = std::clamp(black, 0, 253);
    level.white = std::clamp(white, level.black + 2, 255);
    level.gamma = 1.0;
    ShowChannelAfterAutomatic(0);
}

// A set askTolerance replaces the dialog, and an empty answer counts as cancelled. The tolerance
// is kept for later automatic commands and is also applied at once to the shown channel.
void CDialogBatchProcessExposure::OnSetTolerance()
{
    constexpr double kShown = 0.5, kMost = 10.0;
    std::optional<double> asked;
    if (askTolerance) {
        asked = askTolerance(kShown, kMost);
    } else {
        CExposureLevelsToleranceDlg dialog(this);
        dialog.SetMaximum(static_cast<int>(kMost));
        dialog.SetValue(kShown);
        if (dialog.exec() == QDialog::Accepted)
            asked = dialog.GetValue();
    }
    // A NaN would pass through the clamp below unchanged, so it is turned away here.
    if (!asked || !std::isfinite(*asked))
        return;
    m_tolerance = bw::TwoDecimals(std::clamp(*asked, 0.0, kMost));
    // The shares typed as the tolerance move the shown channel's points to clip that much.
    for (QDoubleSpinBox* box : {m_below, m_above}) {
        const QSignalBlocker block(box);
        box->setValue(m_tolerance);
    }
    // Black is moved first, so the limit for white is measured from the new black point. Each call
    // can refuse by itself, for instance when there is no histogram yet; the tolerance is stored
    // all the same.
    ClipShareChanged(true, m_tolerance);
    ClipShareChanged(false, m_tolerance);
}

// Loads the curve of m_shownCurve into the editor, together with the matching histogram channel
// and strip colours. Fewer than two points make no curve, so the editor is reset to its own
// default.
void CDialogBatchProcessExposure::ShowCurve()
{
    // The curves: master, red, green, blue.
    m_curve->WindowProc(CCM_SETHISTOGRAMCHANNEL, 0, HistogramCode(m_shownCurve));
    for (CGradientWindow* strip : m_gradients)
        strip->SetChannel(HistogramCode(m_shownCurve));
    const std::vector<POINT>& points = m_curves[static_cast<std::size_t>(m_shownCurve)];
    if (points.size() < 2) {
        m_curve->WindowProc(CCM_RESET, 0, 0);
        return;
    }
    // The editor reads a flat row of 32-bit numbers, x then y for each point, so the points are
    // copied out rather than passed as POINT structures. Points (0, 256) and (256, 0) go as 0,
    // 256, 256, 0 with a count of 2.
    std::vector<std::int32_t> pairs;
    pairs.reserve(points.size() * 2);
    for (const POINT& point : points) {
        pairs.push_back(point.x);
        pairs.push_back(point.y);
    }
    m_curve->WindowProc(CCM_SETPOINTS, static_cast<WPARAM>(points.size()), reinterpret_cast<LPARAM>(pairs.data()));
    m_curve->update();
}

// Copies the editor's points into the array for m_shownCurve. Points are first asked for without a
// buffer, to learn their number, and then again with one. Fewer than two are stored as an empty
// curve, which ShowCurve and StoreSettings treat as the default line.
void CDialogBatchProcessExposure::KeepCurve()
{
    // The count the editor reports is that of the curve as last rebuilt: rebuild it first.
    m_curve->WindowProc(CCM_SAMPLE, 256, reinterpret_cast<LPARAM>(m_sampleTable.data()));
    std::int32_t count = 0;
    m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), 0);
    // The reported count sizes the buffer and bounds the loop below, so it is held between zero
    // and the most points a curve may have.
    count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(CBatchExposure::kMaxCurvePoints));
    std::vector<std::int32_t> pairs(static_cast<std::size_t>(std::max(count, 256)) * 2);
    m_curve->WindowProc(CCM_GETPOINTS, reinterpret_cast<WPARAM>(&count), reinterpret_cast<LPARAM>(pairs.data()));
    count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(CBatchExposure::kMaxCurvePoints));
    std::vector<POINT> points;
    for (std::int32_t i = 0; i < count; ++i)
        points.push_back(POINT{pairs[static_cast<std::size_t>(2 * i)], pairs[static_cast<std::size_t>(2 * i + 1)]});
    m_curves[static_cast<std::size_t>(m_shownCurve)] = points.size() < 2 ? std::vector<POINT>() : points;
}

void CDialogBatchProcessExposure::OnCurveChanged()
{
    KeepCurve();
}

// Takes a new preview picture, counts it and refreshes both histogram views. An empty image clears
// the counts and the picture. If no bitmap can be made, the previous ones stay in use.
void CDialogBatchProcessExposure::OnPreviewImage(const QImage& image)
{
    // An empty set is assigned into the existing object, because the curve editor holds its
    // address.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        *m_histogram = HistogramSet();
        m_previewPicture = CDIBPtr();
        m_levelsHistogram->SetHistogramSet(m_histogram.get());
        UpdateLevelsView();
        m_curve->update();
        return;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(rgb.width(), rgb.height(), 24);
    if (!dib.IsValid())
        return;
    for (int y = 0; y < rgb.height(); ++y) {
        // Scan lines count from the bottom; the picture's rows from the top.
        const uchar* from = rgb.constScanLine(y);
        BYTE* to = dib->GetScanLine(rgb.height() - 1 - y);
        for (int x = 0; x < rgb.width(); ++x) {
            // The bitmap stores blue first and the image red first, so the outer two bytes change
            // places.
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    m_histogram->Compute(dib);
    m_previewPicture = dib;
    // The levels tab's percentages and automatic points read the same counts.
    m_levelsHistogram->SetHistogramSet(m_histogram.get());
    UpdateLevelsView();
    m_curve->update();
}

// Sets the black point of all three colours from one pixel, and of luminance when that is shown. A
// pick of 40, 50, 60 gives luminance 12 + 29.5 + 6.6, cut to 48, and red 40, green 50, blue 60. If
// a colour channel is shown, its own value replaces the weighted one, since it is set later.
void CDialogBatchProcessExposure::PickBlack(int red, int green, int blue)
{
    // A picked point keeps its two levels from the other one.
    auto set = [this](int channel, int value) {
        Level& level = m_levels[static_cast<std::size_t>(channel)];
        level.black = std::clamp(value, 0, level.white - 2);
    };
    set(CurrentChannel(), static_cast<int>(0.3 * red + 0.59 * green + 0.11 * blue));
    set(1, red);
    set(2, green);
    set(3, blue);
    static_cast<PickedColourBox*>(m_pickedColour)->SetColour(QColor(red, green, blue));
    ShowLevels();
    Changed();
}

// The counterpart for white: each channel's value is raised to at least black + 2. The same
// weights give the shown channel its first value.
void CDialogBatchProcessExposure::PickWhite(int red, int green, int blue)
{
    auto set = [this](int channel, int value) {
        Level& level = m_levels[static_cast<std::size_t>(channel)];
        level.white = std::clamp(value, level.black + 2, 255);
    };
    set(CurrentChannel(), static_cast<int>(0.3 * red + 0.59 * green + 0.11 * blue));
    set(1, red);
    set(2, green);
    set(3, blue);
    static_cast<PickedColourBox*>(m_pickedColour)->SetColour(QColor(red, green, blue));
    ShowLevels();
    Changed();
}

// Each button goes through three states. The first click arms it (pending) and announces the tool,
// the second lets it take picks (active), and the third switches it off. Clicking another button
// starts that one at its first state and disarms the former.
void CDialogBatchProcessExposure::OnPickerButton(int button)
{
    if (button < 1 || button > 3)
        return;
    if (m_pickerActive == button) {
        m_pickerPending = 0;
        m_pickerActive = 0;
        m_toolMode = 0;
    } else {
        if (m_pickerPending == button) {
            m_pickerActive = button;
        } else {
            // Only the button shown pressed may take picks, and it waits for its second click.
            m_pickerPending = button;
            m_pickerActive = 0;
        }
        m_channel->setFocus();
        // Tool modes run from 2 to 4 for black, grey and white, and 0 means no tool. The mode is
        // already set on the first click, before picks are taken.
        m_toolMode = button + 1;
    }
    // Pressed is the button waiting or taking picks; the others are released.
    for (int i = 0; i < 3; ++i) {
        QPushButton* other = m_pickButtons[static_cast<std::size_t>(i)];
        // A checkable button has flipped itself by the time the click arrives. On the second click
        // it would look released, so its look is set again from the page's state.
        const QSignalBlocker block(other);
        other->setChecked(m_toolMode != 0 && i + 1 == button);
    }
    if (onToolMode)
        onToolMode(ToolMode());
    if (!m_quiet)
        Changed();
}

int CDialogBatchProcessExposure::ToolMode() const
{
    return m_tabs->currentIndex() == kLevelsTab ? m_toolMode : 0;
}

// Differs from ToolMode in being nonzero only after the second click: 1 black, 2 grey, 3 white.
// OnColorPicked therefore ignores colours while a button is merely armed.
int CDialogBatchProcessExposure::PickMode() const
{
    return m_tabs->currentIndex() == kLevelsTab ? m_pickerActive : 0;
}

void CDialogBatchProcessExposure::OnColorPicked(int red, int green, int blue)
{
    switch (PickMode()) {
    case 1: PickBlack(red, green, blue); break;
    case 2: PickGrey(red, green, blue); break;
    case 3: PickWhite(red, green, blue); break;
    default: break;
    }
}

// Leaves the points alone and sets gammas, so that the picked value becomes the middle tone
// between each channel's black and white. A value at or below the black point would give less than
// 0.1 and is held there; the upper end is held at 10.
void CDialogBatchProcessExposure::PickGrey(int red, int green, int blue)
{
    auto gammaOf = [this](int channel, int value) {
        Level& level = m_levels[static_cast<std::size_t>(channel)];
        level.gamma = std::clamp(bw::GammaFromGrey(value, level.black, level.white), 0.1, 10.0);
    };
    gammaOf(CurrentChannel(), red);
    gammaOf(1, red);
    gammaOf(2, green);
    gammaOf(3, blue);
    static_cast<PickedColourBox*>(m_pickedColour)->SetColour(QColor(red, green, blue));
    ShowLevels();
    Changed();
}

QColor CDialogBatchProcessExposure::PickedColour() const
{
    // The cast relies on the constructor, which puts a PickedColourBox into this member.
    return static_cast<const PickedColourBox*>(m_pickedColour)->Colour();
}

// Each box is reset with its signals on, so the value labels follow, while m_quiet holds back the
// reports until the single one at the end. The warning switch is shared, so it goes off on the
// other tabs too.
void CDialogBatchProcessExposure::ResetBrightness()
{
    m_quiet = true;
    for (QSpinBox* box : {m_exposure, m_contrast, m_fillLight, m_brightness})
        box->setValue(0);
    m_gammaPosition->setValue(50);
    SetWarningChecks(false);
    m_quiet = false;
    Changed();
}

// Resets all four channels, not just the shown one, and returns to luminance. ShowLevels is called
// by hand because the index change is silent.
void CDialogBatchProcessExposure::ResetLevels()
{
    m_quiet = true;
    m_levels.fill(Level{});
    {
        const QSignalBlocker block(m_channel);
        m_channel->setCurrentIndex(0);
    }
    ShowLevels();
    SetWarningChecks(false);
    m_quiet = false;
    Changed();
}

void CDialogBatchProcessExposure::ResetAutomatic()
{
    m_quiet = true;
    m_strength->setValue(0);
    m_contrastAndColour->setChecked(true);
    SetWarningChecks(false);
    m_quiet = false;
    Changed();
}

void CDialogBatchProcessExposure::ResetCurves()
{
    m_quiet = true;
    {
        // Not through the channel change, which would keep the shown curve first.
        const QSignalBlocker block(m_curveChannel);
        m_curveChannel->setCurrentIndex(0);
        m_shownCurve = m_curveChannel->currentData().toInt();
    }
    for (std::vector<POINT>& points : m_curves)
        points.clear();
    SetWarningChecks(false);
    // Not blocked: if the box was off, its toggled handler also switches the histogram on in the
    // editor, and m_quiet stops the report.
    m_showHistogram->setChecked(true);
    // Runs after the arrays are cleared, so it finds no points and resets the editor.
    ShowCurve();
    m_quiet = false;
    Changed();
}

// Expects a CBatchExposure and not null, as it reads the settings without a test. The arrays are
// filled before the views are drawn from them, so ShowLevels and ShowCurve come after their data.
void CDialogBatchProcessExposure::WriteControls(CBatchProOperation* settings)
{
    const auto* exposure = static_cast<const CBatchExposure*>(settings);
    m_quiet = true;
    m_tabs->setCurrentIndex(TabOfCode(exposure->CurrentTab));
    m_exposure->setValue(exposure->Exposure);
    m_contrast->setValue(exposure->Contrast);
    m_fillLight->setValue(exposure->FillLight);
    m_brightness->setValue(exposure->Brightness);
    m_gammaPosition->setValue(exposure->Gamma);
    m_strength->setValue(exposure->AutoStrength);
    m_contrastAndColour->setChecked(exposure->AutoOption == 1);
    // Exclusive radio buttons cannot be unchecked directly, so when the option is not 1 the line
    // above has no effect on a checked button, and checking this one makes the switch.
    m_contrastOnly->setChecked(exposure->AutoOption != 1);
    for (int i = 0; i < 4; ++i) {
        const CBatchExposure::LevelChannel& stored = exposure->Levels[static_cast<std::size_t>(i)];
        m_levels[static_cast<std::size_t>(i)] = Level{stored.black, stored.white, stored.gamma};
    }
    const int code = exposure->LevelChannelCode;
    {
        const QSignalBlocker block(m_channel);
        // Stored channel codes 4, 5 and 6 are red, green and blue, at box entries 1 to 3. Other
        // codes show luminance.
        m_channel->setCurrentIndex(code >= 4 && code <= 6 ? code - 3 : 0);
    }
    ShowLevels();
    // The stored points are in pixels of the editor size saved with them, so they are brought to
    // the size of this editor.
    for (int curve = 0; curve < 4; ++curve)
        m_curves[static_cast<std::size_t>(curve)] = ScaledCurvePoints(
            exposure->GetCurvePoints(curve), exposure->ControlWidth, exposure->ControlHeight, m_controlWidth,
            m_controlHeight);
    {
        const QSignalBlocker block(m_showHistogram);
        m_showHistogram->setChecked(exposure->ShowHistogrm != 0);
        m_curve->WindowProc(CCM_SHOWHISTOGRAM, 0, exposure->ShowHistogrm != 0 ? 1 : 0);
    }
    {
        // Channel codes 7 to 10: the master curve, red, green, blue.
        const QSignalBlocker block(m_curveChannel);
        const int code = exposure->CurveChannel;
        m_curveChannel->setCurrentIndex(code >= 8 && code <= 10 ? code - 7 : 0);
        m_shownCurve = m_curveChannel->currentData().toInt();
    }
    ShowCurve();
    const bool warnings[4] = {exposure->BrightnessWarning != 0, exposure->LevelWarning != 0, exposure->AutoWarning != 0,
                              exposure->CurveWarning != 0};
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker block(m_warnings[static_cast<std::size_t>(i)]);
        m_warnings[static_cast<std::size_t>(i)]->setChecked(warnings[i]);
    }
    // Setting a box to the value it already has emits nothing, so the labels are refreshed here in
    // any case.
    UpdateValueLabels();
    m_quiet = false;
}

// The base class is called first, even for null settings; the rest needs a CBatchExposure. Besides
// reading the widgets, this pulls the shown curve from the editor into m_curves, so it changes the
// page's own state.
void CDialogBatchProcessExposure::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* exposure = static_cast<CBatchExposure*>(settings);
    // Warnings show in the live preview only; the page that leaves clears the flag.
    exposure->PreviewWarning = 1;
    exposure->CurrentTab = CodeOfTab(m_tabs->currentIndex());
    exposure->Exposure = m_exposure->value();
    exposure->Contrast = m_contrast->value();
    exposure->FillLight = m_fillLight->value();
    exposure->Brightness = m_brightness->value();
    exposure->Gamma = m_gammaPosition->value();
    // Gamma keeps the slider position and GammaDouble the gamma it stands for. Both come from the
    // same box here, so they agree, as do the two strength fields below.
    exposure->GammaDouble = bw::GammaOfPosition(m_gammaPosition->value());
    exposure->AutoStrength = m_strength->value();
    exposure->AutoStrengthReal = CBatchExposure::StrengthFactor(m_strength->value());
    exposure->AutoOption = m_contrastAndColour->isChecked() ? 1 : 2;
    const int channel = CurrentChannel();
    // The inverse of the reading in WriteControls: luminance is stored as 3, red as 4, green as 5
    // and blue as 6.
    exposure->LevelChannelCode = channel == 0 ? 3 : channel + 3;
    for (int i = 0; i < 4; ++i) {
        // The two structures order their fields differently: the stored one has the gamma between
        // black and white, the page's own has it last. Swapping the order in these braces would
        // mix up white and gamma.
        const Level& level = m_levels[static_cast<std::size_t>(i)];
        exposure->Levels[static_cast<std::size_t>(i)] =
            CBatchExposure::LevelChannel{level.black, level.gamma, level.white};
    }
    // The editor holds the latest points of the shown curve, so they are fetched before the four
    // curves are written.
    KeepCurve();
    for (int curve = 0; curve < 4; ++curve) {
        // A curve never shown is the editor's straight line, stored by its two corners.
        const std::vector<POINT>& points = m_curves[static_cast<std::size_t>(curve)];
        exposure->SetCurvePoints(curve, points.empty() ? std::vector<POINT>{POINT{0, m_controlHeight},
                                                                            POINT{m_controlWidth, 0}}
                                                       : points);
    }
    exposure->CurveChannel = 7 + std::clamp(m_curveChannel->currentData().toInt(), 0, 3);
    exposure->ShowHistogrm = m_showHistogram->isChecked() ? 1 : 0;
    // The points are in the editor's pixels: its size goes with them.
    exposure->ControlWidth = m_controlWidth;
    exposure->ControlHeight = m_controlHeight;
    exposure->BrightnessWarning = m_warnings[kBrightnessTab]->isChecked() ? 1 : 0;
    exposure->LevelWarning = m_warnings[kLevelsTab]->isChecked() ? 1 : 0;
    exposure->AutoWarning = m_warnings[kAutoTab]->isChecked() ? 1 : 0;
    exposure->CurveWarning = m_warnings[kCurvesTab]->isChecked() ? 1 : 0;
}

// Local contrast.

CDialogBatchLCE::CDialogBatchLCE() : CTabFilterPageEx(bw::Text(IDS_BW_OP_LCE))
{
    // The boxes get their starting values before anything is connected, so nothing is reported
    // while the page is built. Local contrast starts with both halves and the automatic mode
    // ticked.
    auto* form = new QFormLayout(this);
    m_brighten = new QCheckBox(bw::Text(IDS_BW_LCE_BRIGHTEN));
    m_brightenLevel = ToneSpin(0, 200, 100);
    m_brightenCompression = ToneSpin(0, 100, 0);
    m_darken = new QCheckBox(bw::Text(IDS_BW_LCE_DARKEN));
    m_darkenLevel = ToneSpin(0, 200, 100);
    m_darkenCompression = ToneSpin(0, 100, 0);
    m_boost = ToneSpin(0, 100, 67);
    m_warning = new QCheckBox(bw::Text(IDS_BW_TONE_WARNING));
    m_automatic = new QCheckBox(bw::Text(IDS_BW_LCE_AUTO));
    for (QCheckBox* box : {m_brighten, m_darken, m_automatic})
        box->setChecked(true);
    form->addRow(m_brighten);
    form->addRow(bw::Text(IDS_BW_LCE_LEVEL), m_brightenLevel);
    form->addRow(bw::Text(IDS_BW_LCE_COMPRESSION), m_brightenCompression);
    form->addRow(m_darken);
    form->addRow(bw::Text(IDS_BW_LCE_LEVEL), m_darkenLevel);
    form->addRow(bw::Text(IDS_BW_LCE_COMPRESSION), m_darkenCompression);
    form->addRow(bw::Text(IDS_BW_LCE_BOOST), m_boost);
    form->addRow(m_warning);
    form->addRow(m_automatic);
    auto* reset = new QPushButton(bw::Text(IDS_BW_PAGE_RESET));
    form->addRow(reset);
    // Spin boxes go through SliderMoved, which may end the automatic mode. The check boxes below
    // use clicked, so only the user's own clicks report.
    for (QSpinBox* box : {m_brightenLevel, m_brightenCompression, m_darkenLevel, m_darkenCompression, m_boost})
        connect(box, &QSpinBox::valueChanged, this, [this] { SliderMoved(); });
    for (QCheckBox* box : {m_brighten, m_darken, m_warning, m_automatic})
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateEnabling();
            if (!m_quiet)
                Changed();
        });
    // Unticking the automatic mode forgets that its values were filled in, so that ticking it
    // again lets the next preview render fill them anew.
    connect(m_automatic, &QCheckBox::clicked, this, [this](bool checked) {
        if (!checked)
            m_autoApplied = false;
    });
    connect(reset, &QPushButton::clicked, this, [this] { Reset(); });
    UpdateEnabling();
}

// The level and compression boxes can be edited only in manual mode and with their half ticked.
// The boost box is not governed here and stays usable in automatic mode.
void CDialogBatchLCE::UpdateEnabling()
{
    const bool manual = !m_automatic->isChecked();
    m_brightenLevel->setEnabled(manual && m_brighten->isChecked());
    m_brightenCompression->setEnabled(manual && m_brighten->isChecked());
    m_darkenLevel->setEnabled(manual && m_darken->isChecked());
    m_darkenCompression->setEnabled(manual && m_darken->isChecked());
}

void CDialogBatchLCE::SliderMoved()
{
    if (m_quiet)
        return;
    // A value set by hand leaves the automatic mode.
    if (m_automatic->isChecked()) {
        // setChecked does not emit clicked, so the two handlers of this box do not run; the flag
        // and the enabling are therefore updated here.
        m_automatic->setChecked(false);
        m_autoApplied = false;
        UpdateEnabling();
    }
    Changed();
}

// Copies the values the automatic mode worked out into the boxes, once for each time it is armed.
// The ticks for brightening and darkening stay as the user set them.
void CDialogBatchLCE::OnPreviewRender(const CBatchLCE& automatic)
{
    if (!m_automatic->isChecked() || m_autoApplied)
        return;
    // Without the quiet flag, the first changed box would count as a hand edit in SliderMoved and
    // switch the automatic mode off.
    m_quiet = true;
    m_brightenLevel->setValue(automatic.BrighteningLevel);
    m_brightenCompression->setValue(automatic.BrighteningCompression);
    m_darkenLevel->setValue(automatic.DarkeningLevel);
    m_darkenCompression->setValue(automatic.DarkeningCompression);
    m_boost->setValue(automatic.ColorBoost);
    m_quiet = false;
    // Set before Changed(), so that if the report leads to another render, that render returns at
    // the top and does not start a loop.
    m_autoApplied = true;
    Changed();
}

// Expects a CBatchLCE and not null. The quiet flag keeps SliderMoved from unticking the automatic
// box while the values load, and the enabling is worked out once all the ticks are in place.
void CDialogBatchLCE::WriteControls(CBatchProOperation* settings)
{
    const auto* lce = static_cast<const CBatchLCE*>(settings);
    m_quiet = true;
    m_brighten->setChecked(lce->BrighteningEnable != 0);
    m_darken->setChecked(lce->DarkeningEnable != 0);
    m_brightenLevel->setValue(lce->BrighteningLevel);
    m_brightenCompression->setValue(lce->BrighteningCompression);
    m_darkenLevel->setValue(lce->DarkeningLevel);
    m_darkenCompression->setValue(lce->DarkeningCompression);
    m_boost->setValue(lce->ColorBoost);
    m_warning->setChecked(lce->UseExposureWarning != 0);
    m_automatic->setChecked(lce->UseAutoSettings != 0);
    UpdateEnabling();
    m_quiet = false;
}

// Values of disabled boxes are stored too, so levels and compressions are not lost while the
// automatic mode or an unticked half makes them unavailable.
void CDialogBatchLCE::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* lce = static_cast<CBatchLCE*>(settings);
    lce->PreviewWarning = 1;
    lce->BrighteningEnable = m_brighten->isChecked() ? 1 : 0;
    lce->DarkeningEnable = m_darken->isChecked() ? 1 : 0;
    lce->BrighteningLevel = m_brightenLevel->value();
    lce->BrighteningCompression = m_brightenCompression->value();
    lce->DarkeningLevel = m_darkenLevel->value();
    lce->DarkeningCompression = m_darkenCompression->value();
    lce->ColorBoost = m_boost->value();
    lce->UseExposureWarning = m_warning->isChecked() ? 1 : 0;
    lce->UseAutoSettings = m_automatic->isChecked() ? 1 : 0;
}

// Puts the defaults through the page's usual loading, with the automatic mode off so the default
// numbers stand as manual values, and then reports the change once.
void CDialogBatchLCE::Reset()
{
    CBatchLCE defaults;
    defaults.SetDefaults();
    defaults.UseAutoSettings = 0;
    LoadSettings(&defaults, false);
    Changed();
}
