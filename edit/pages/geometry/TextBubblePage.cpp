/*
 * Runs the page that lays text over a picture, either with an effect, a shadow and a bevel or
 * inside a bubble. Control messages, notices from the tool on the picture, loaded parameters and
 * test timers change the member settings and then call Changed, which passes a snapshot from
 * FillTextSettings to the tool and refreshes the preview. RenderFilteredImage takes the same kind
 * of snapshot, renders a mask and a colour image from it and blends them onto a copy of the
 * source. The settings live in the members rather than in the widgets, so they can be loaded,
 * rendered and saved before BuildControls has run, and widget pointers are therefore tested before
 * use. While the bubble is on, effect, shadow and bevel keep their flags but are masked out
 * wherever settings leave the page.
 */
#include "edit/pages/geometry/TextBubblePage.h"

#include "edit/CEditViewTool.h"
#include "edit/pages/PageStrings.h"
#include "platform/gdi/FontFamilies.h"
#include "edit/pages/geometry/GeometryMath.h"
#include "edit/pages/geometry/GeometryPageSupport.h"
#include "edit/viewtools/BubbleRenderer.h"
#include "edit/viewtools/CBubbleTextTool.h"
#include "ui/edits/CFontComboBox.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CImageFilter.h"
#include "imaging/ClassicRandom.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "ui/buttons/CZELGroupBox.h"
#include "ui/sliders/AngleControl.h"
#include "platform/base/DebugOutput.h"
#include "platform/kernel/Timing.h"
#include "ui/sliders/ColorPicker.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QCursor>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

namespace geo = orquil::geometry;
using orquil::pages::PageString;

constexpr int kTextTitleId = 26651;
constexpr int kTextDescriptionId = 26743;
constexpr int kTextInitialId = 26900;
// Same order as kTextCheckControls and the states in SyncChecks. Entry 4 is no check box: it
// captions the radio button of the second bubble style, which shares the m_checks array.
constexpr int kTextCheckIds[8] = {28740, 28741, 28742, 28743, 28744, 28745, 28746, 28747};
// The index is shared by this table, kTextSliderRanges, kTextSliderControls and Sliders(): font
// size, opacity, border width, stem, two effect settings, shadow distance, opacity and blur, then
// bevel thin, elevation and weight. A slider added or moved in one has to move in all four, and in
// the literal indices of BuildControls and OnTimer.
constexpr int kTextSliderIds[12] = {28750, 26906, 28751, 26907, 28753, 28754,
                                    28755, 28756, 28757, 28758, 28759, 28760};
// The position is the effect's number: it is m_effect, the list index, the row of
// kEffectSliderRows and the value saved as "Effect". Reordering the names would change what saved
// parameters mean.
constexpr int kEffectNameIds[11] = {28761, 28762, 28763, 28764, 28765, 28766, 28767, 28768, 28769, 28770, 28771};
// The position is the blend mode itself: m_blend goes unchanged to the renderer, to BlendLayerDIB
// and into the saved "BlendMode", which is clamped to 0..5 on loading.
constexpr int kTextBlendIds[6] = {28728, 28729, 28730, 28731, 28732, 28733};
constexpr int kTextSliderStyle = 37;
// The sliders' ranges, in the order of the page's slider table.
constexpr int kTextSliderRanges[12][2] = {{1, 256}, {1, 100}, {0, 15}, {0, 8},  {0, 1000}, {0, 1000},
                                          {0, 100}, {0, 100}, {1, 30}, {1, 50}, {1, 50},   {1, 20}};
constexpr int kFitCaptionId = 28748;
// When this is the whole text, TextChanged starts the test timers and replaces it with
// kStartPhraseKept. The comparison is exact, so one more character prevents the match.
constexpr char16_t kStartPhrase[] = u"Bram Oskelv glow dawnrise";
// When this is the whole text, TextChanged reveals the fit check box and turns fit on; unlike the
// start phrase it stays in the box.
constexpr char16_t kFitPhrase[] = u"Bram Oskelv jab";
constexpr char16_t kStartPhraseKept[] = u"Bram";
// Check ids: bold, italic, underline, bubble, style 2, effect, shadow, bevel.
constexpr int kTextCheckControls[8] = {26757, 26749, 26755, 26872, 26881, 26887, 26889, 26893};
// The sliders' control ids, in the order of the page's slider table.
constexpr int kTextSliderControls[12] = {26761, 26760, 26877, 26878, 26870, 26871,
                                         26884, 26885, 26888, 26895, 26897, 26898};
// The position in this array is the value of m_justification.
constexpr int kJustifyControls[3] = {26758, 26759, 26762};
constexpr int kJustifyCaptionIds[3] = {28773, 28774, 28775};
// Button i opens settings group 2 + i and belongs to check box 5 + i: effect, shadow, bevel. Group
// 1, the bubble, has no button of its own.
constexpr int kSettingsButtonControls[3] = {CBubbleTextDlg::kEffectButtonId, CBubbleTextDlg::kShadowButtonId,
                                            CBubbleTextDlg::kBevelButtonId};
constexpr int kSettingsCaptionId = 28772;
constexpr int kStyle1CaptionId = 28782;
constexpr int kEffectListCaptionId = 28778;
// Labels of the bubble group: fill colour 26874, border colour 26875, stem direction 26876.
constexpr int kBubbleLabelControls[3] = {26874, 26875, 26876};
// Index 0 labels the fill colour and 1 the border colour, while the pickers run border, text,
// fill. BuildControls therefore pairs label 1 with picker 0 and label 0 with picker 2.
constexpr int kBubbleLabelCaptions[3] = {28779, 28780, 28781};

// What each effect takes: caption, range and default of its two settings (no caption: the
// setting is not used), whether it has a direction, and its option's caption (0: no option).
struct EffectSliderRow {
    int caption1, minimum1, maximum1, default1;
    // A zero caption2 marks the second setting as unused; PrepareEffectSliders then hides its
    // slider and leaves its range and value alone.
    int caption2, minimum2, maximum2, default2;
    bool angle;
    // Zero hides the option box; any other value is the caption it gets.
    int option;
};
// Indexed by m_effect. Choosing number 2, blur, for example gives the first slider the range
// 1..100 at 20, hides the second one and shows neither a direction nor an option.
constexpr EffectSliderRow kEffectSliderRows[11] = {
    {26831, 0, 1000, 300, 26832, 0, 1000, 300, false, 0},   // dauber
    {26908, 1, 1000, 200, 26909, 1, 500, 200, false, 0},    // scattered tiles
    {26746, 1, 100, 20, 0, 0, 0, 0, false, 0},              // blur
    {26905, 1, 1000, 400, 0, 0, 0, 0, false, 0},            // spread
    {26832, 1, 1000, 200, 26907, 1, 1000, 200, true, 26880}, // furry edges
    {26849, 1, 25, 6, 26850, 20, 100, 20, false, 0},        // ripple
    {26723, 1, 600, 100, 26841, 1, 100, 40, true, 0},       // shift
    {26746, -150, 150, 40, 0, 0, 0, 0, false, 0},           // swirl
    {26841, 1, 100, 40, 26906, 1, 99, 50, true, 0},         // blinds
    {26841, 1, 30, 10, 26842, 1, 30, 10, false, 26656},     // pixelate
    {28776, 2, 50, 27, 28777, 2, 1000, 99, false, 0},       // weave
};

QString TText(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

/// The face the user's language asks for, else Arial, else the first face there is.
std::u16string DefaultFace()
{
    // The match is by prefix and ignores case, so a family whose name merely begins with the
    // wanted one is accepted. When nothing matches, the first installed family is taken; a Chinese
    // or Japanese locale does not try Arial in between.
    const QStringList families = orquil::gdi::InstalledFontFamilies();
    const QLocale locale;
    QString wanted = QStringLiteral("Arial");
    if (locale.language() == QLocale::Chinese)
        wanted = locale.territory() == QLocale::China ? QStringLiteral("SimSun") : QStringLiteral("PMingLiU");
    else if (locale.language() == QLocale::Japanese)
        wanted = QStringLiteral("MS UI Gothic");
    for (const QString& family : families)
        if (family.startsWith(wanted, Qt::CaseInsensitive))
            return family.toStdU16String();
    // An empty font list still yields a name, so m_fontName is never empty after construction.
    return families.isEmpty() ? std::u16string(u"Sans") : families.front().toStdU16String();
}

} // namespace

CBubbleTextDlg::CBubbleTextDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent)
{
    // The colour and angle controls are registered here, ahead of BuildControls, which creates
    // them.
    RegisterColorPickerClasses(nullptr);
    RegisterAngleControlClass(nullptr);
    // No slider exists yet: these values wait in the wrappers, and BuildControls reads each one
    // and puts it back once the slider is made. The two effect settings start at 300, the defaults
    // of the first row of kEffectSliderRows.
    m_fontSize.SetValue(100);
    m_opacity.SetValue(100);
    m_borderWidth.SetValue(5);
    m_stem.SetValue(5);
    m_effect1.SetValue(300);
    m_effect2.SetValue(300);
    m_shadowDistance.SetValue(20);
    m_shadowOpacity.SetValue(80);
    m_shadowBlur.SetValue(12);
    m_bevelThin.SetValue(10);
    m_bevelElevation.SetValue(40);
    m_bevelWeight.SetValue(15);
    m_fontName = DefaultFace();
}

CBubbleTextDlg::~CBubbleTextDlg()
{
    // The timers go first, then the tool lets go of the page, so that neither calls back into a
    // destroyed object.
    KillTestTimers();
    if (GetHost())
        if (CEditViewTool* tool = GetHost()->GetViewTool())
            tool->Detach(this);
}

BOOL CBubbleTextDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    SetHost(host);
    info.flags = 0x121C4;
    info.kind = 2069;
    geo::CopyTitle(info, GetPageTitle());
    bool overSelection = false;
    if (host) {
        // The sheet attaches the page again when its tab shows: the box on the picture stays.
        CEditViewTool* tool = host->GetViewTool();
        // An existing text tool is kept and only another kind is replaced, because a new tool
        // would lose the box already placed on the picture.
        if (!dynamic_cast<CBubbleTextTool*>(tool))
            tool = host->SetViewTool(kTextTool);
        if (tool) {
            // Attaching can happen again with the same tool, so the page first lets go of it and
            // then takes hold anew.
            tool->Detach(this);
            tool->Attach(this);
            // A box placed over the selection keeps that place; it reports it on the first settings.
            if (auto* bubble = dynamic_cast<CBubbleTextTool*>(tool))
                overSelection = bubble->TookSelection();
        }
    }
    // SetText ends in Changed, which sends the tool its first settings. A tool that took over the
    // selection answers with its own rectangle through OnToolNotify, and that is the rectangle
    // ResetTextRect must not overwrite below.
    SetText(PageString(kTextInitialId));
    if (!overSelection)
        ResetTextRect();
    return TRUE;
}

std::u16string CBubbleTextDlg::GetPageTitle() const
{
    return PageString(kTextTitleId);
}

std::u16string CBubbleTextDlg::GetPageDescription() const
{
    return PageString(kTextDescriptionId);
}

// Places the controls from top to bottom with y as the running edge and returns the y below the
// last one. The group box comes last, because its four groups share one area and its size is known
// only after all of them are laid out. Values already in the members, perhaps loaded earlier, are
// carried into the widgets, so building the page does not reset them.
int CBubbleTextDlg::BuildControls(QWidget* surface)
{
    int y = 4;
    m_textEdit = new QPlainTextEdit(TText(m_text), surface);
    m_textEdit->setProperty("controlId", 26741);
    m_textEdit->setGeometry(12, y, 240, 60);
    QObject::connect(m_textEdit, &QPlainTextEdit::textChanged, surface, [this] {
        // m_text has to be stored before TextChanged runs, since that compares m_text with the
        // phrases and may replace it.
        m_text = m_textEdit->toPlainText().toStdU16String();
        TextChanged();
        Changed();
    });
    y += 64;
    // Symbols and the picture's metadata fields go in at the cursor.
    auto* symbols = new QPushButton(TText(PageString(kSymbolsCaptionId)), surface);
    symbols->setProperty("controlId", kSymbolsButtonId);
    symbols->move(12, y);
    symbols->adjustSize();
    auto* fields = new QPushButton(TText(PageString(kFieldsCaptionId)), surface);
    fields->setProperty("controlId", kInsertFieldButtonId);
    fields->move(16 + symbols->width(), y);
    fields->adjustSize();
    // Offered only through the fit phrase, beside the buttons so that it leaves no gap while hidden.
    m_fitCheck = new QCheckBox(TText(PageString(kFitCaptionId)), surface);
    m_fitCheck->setProperty("controlId", kFitCheckId);
    m_fitCheck->adjustSize();
    m_fitCheck->move(fields->x() + fields->width() + 10, y + (fields->height() - m_fitCheck->height()) / 2);
    m_fitCheck->setChecked(m_fit);
    m_fitCheck->setVisible(m_fitOffered);
    y += symbols->height() + 4;
    // The program's font list, each face drawn in itself.
    m_fontList = new CFontComboBox(surface, 26751);
    // Filled and set before the signal is connected; otherwise the index changes made while
    // filling would write the first face over m_fontName.
    m_fontList->FillFonts();
    m_fontList->SelectFace(m_fontName);
    m_fontList->setGeometry(12, y, 240, 24);
    QObject::connect(m_fontList, &QComboBox::currentIndexChanged, surface, [this] {
        m_fontName = m_fontList->GetSelectedFace();
        Changed();
    });
    y += 30;
    // Bold, italic and underline, then the justification.
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(TText(PageString(kTextCheckIds[i])), surface);
        box->setProperty("controlId", kTextCheckControls[i]);
        box->move(12 + 82 * i, y);
        box->adjustSize();
        m_checks[i] = box;
    }
    y += 24;
    for (int i = 0; i < 3; ++i) {
        m_justify[i] = MakePageButton(surface, kJustifyControls[i], PageString(kJustifyCaptionIds[i]), 12 + 82 * i, y,
                                      true);
        m_justify[i]->resize(78, m_justify[i]->height());
    }
    y += m_justify[0]->height() + 4;
    const std::array<CSafeFancySlider*, 12> sliders = Sliders();
    const auto& ranges = kTextSliderRanges;
    std::array<CFancySlider*, 12> made{};
    for (int i = 0; i < 12; ++i) {
        // The value is read before Create and restored after it, so a value set in the constructor
        // or by loading survives the making of the slider.
        const int kept = sliders[i]->GetValue();
        made[i] = sliders[i]->Create(surface, kTextSliderControls[i], 7, y, PageString(kTextSliderIds[i]),
                                     ranges[i][0], ranges[i][1], kTextSliderStyle);
        FitSlider(made[i]);
        sliders[i]->SetValue(kept);
    }
    const int w = made[0]->width(), h = made[0]->height();
    // All sliders are created at the same spot. Size stays there with opacity moved beside it; the
    // other ten are moved into the group box further down.
    made[1]->move(w + 12, y);
    y += h + 4;
    m_blendList = new QComboBox(surface);
    m_blendList->setProperty("controlId", 26416);
    for (int id : kTextBlendIds)
        m_blendList->addItem(TText(PageString(id)));
    m_blendList->setGeometry(100, y, 115, 24);
    // The activated signal comes only from a choice by the user, not from SyncChecks setting the
    // index.
    QObject::connect(m_blendList, &QComboBox::activated, surface, [this](int index) {
        m_blend = index;
        Changed();
    });
    // The colour pickers and angle controls need a CWnd as owner. On any other surface they are
    // not made and their pointers stay unset, hence the tests on m_pickers and m_angles in the
    // other methods.
    auto* owner = dynamic_cast<CWnd*>(surface);
    const int pickerIds[3] = {26426, 26427, 26428};
    // Picker order: 0 border, 1 text, 2 bubble fill. OnPageMessage and SetXMLParameterString read
    // and write the pickers by the same indices.
    const COLORREF colours[3] = {m_borderColor, m_textColor, m_bubbleColor};
    auto makePicker = [&](int i, int x, int top) {
        m_pickers[i] = new ColorPicker(surface);
        m_pickers[i]->Create(u"ColorPicker", RECT{x, top, x + 80, top + 22}, owner, pickerIds[i]);
        SendMessageW(m_pickers[i]->GetSafeHwnd(), CPM_SETCOLOR, 0, static_cast<LPARAM>(colours[i]));
    };
    if (owner)
        makePicker(1, 12, y);
    y += 30;
    // The apply boxes; the effect, shadow and bevel ones with their settings buttons.
    const int applyIndex[4] = {3, 5, 6, 7};
    for (int row = 0; row < 4; ++row) {
        const int i = applyIndex[row];
        auto* box = new QCheckBox(TText(PageString(kTextCheckIds[i])), surface);
        box->setProperty("controlId", kTextCheckControls[i]);
        box->move(12, y);
        box->adjustSize();
        m_checks[i] = box;
        if (row > 0) {
            m_settingsButtons[row - 1] =
                MakePageButton(surface, kSettingsButtonControls[row - 1], PageString(kSettingsCaptionId), 150, y - 2,
                               false);
            y += std::max(box->height(), m_settingsButtons[row - 1]->height()) + 2;
        } else {
            y += box->height() + 6;
        }
    }
    // The group box, made before its controls so that they lie above it.
    const QRect g(4, y, 2 * w + 20, 0);
    m_groupBox = new CZELGroupBox(surface);
    // One pixel high for now; the real size is set once the lowest and rightmost controls of all
    // groups are known.
    m_groupBox->Create(u"", RECT{g.left(), g.top(), g.left() + g.width(), g.top() + 1}, surface, kGroupBoxId);
    m_groupBox->lower();
    // List n holds the controls of settings group n + 1: bubble, effect, shadow, bevel. They are
    // emptied first so that they name only widgets of this build.
    for (auto& list : m_groupControls)
        list.clear();
    // Bubble: its two styles, colours, border and stem, and the stem's direction.
    m_style1 = MakePageRadio(surface, kStyle1Id, PageString(kStyle1CaptionId), g.left() + 5, g.top() + 20);
    m_checks[4] = MakePageRadio(surface, kStyle2Id, PageString(kTextCheckIds[4]),
                                std::max(g.left() + w + 10, m_style1->geometry().right() + 12), g.top() + 20);
    QLabel* bubbleLabels[3] = {};
    for (int i = 0; i < 3; ++i) {
        bubbleLabels[i] = new QLabel(TText(PageString(kBubbleLabelCaptions[i])), surface);
        bubbleLabels[i]->setProperty("controlId", kBubbleLabelControls[i]);
        bubbleLabels[i]->adjustSize();
    }
    m_groupControls[0] = {m_style1, m_checks[4], made[2], made[3], bubbleLabels[0], bubbleLabels[1], bubbleLabels[2]};
    made[2]->move(g.left() + 5, g.top() + 72);
    made[3]->move(g.left() + w + 10, g.top() + 72);
    // Effect: the list with its label on top, its two settings below, its direction and option
    // under them.
    auto* effectLabel = new QLabel(TText(PageString(kEffectListCaptionId)), surface);
    effectLabel->setProperty("controlId", kEffectLabelId);
    effectLabel->adjustSize();
    effectLabel->move(g.left() + 5, g.top() + 20);
    m_effectLabel = effectLabel;
    const QSize label = effectLabel->size();
    m_effectList = new QComboBox(surface);
    m_effectList->setProperty("controlId", kEffectListId);
    for (int id : kEffectNameIds)
        m_effectList->addItem(TText(PageString(id)));
    m_effectList->setGeometry(g.left() + label.width() + 5, g.top() + 20, 140, 24);
    QObject::connect(m_effectList, &QComboBox::activated, surface, [this](int index) {
        m_effect = index;
        PrepareEffectSliders();
        Changed();
    });
    const int listHeight = std::max(label.height(), m_effectList->height());
    // The effect rows hang from listHeight, the taller of label and list, rather than from a fixed
    // offset, so a larger font pushes them down instead of covering them.
    made[4]->move(g.left() + 5, g.top() + listHeight + 28);
    made[5]->move(g.left() + w + 15, g.top() + listHeight + 28);
    m_effectOptionBox = new QCheckBox(surface);
    m_effectOptionBox->setProperty("controlId", kEffectOptionId);
    m_effectOptionBox->setGeometry(g.left() + 45, g.top() + listHeight + h + 36, w, h);
    m_groupControls[1] = {m_effectLabel, m_effectList, made[4], made[5], m_effectOptionBox};
    // Shadow and bevel: two sliders in each row, the light's direction beside the last.
    made[6]->move(g.left() + 5, g.top() + 20);
    made[7]->move(g.left() + w + 10, g.top() + 20);
    made[8]->move(g.left() + 5, g.top() + h + 28);
    m_groupControls[2] = {made[6], made[7], made[8]};
    made[9]->move(g.left() + 5, g.top() + 20);
    made[10]->move(g.left() + w + 10, g.top() + 20);
    made[11]->move(g.left() + 5, g.top() + h + 28);
    m_groupControls[3] = {made[9], made[10], made[11]};
    // The lowest edge over all groups. With sliders 40 high and a list 24 high, shadow and bevel
    // end 108 below the group's top, the effect group 130 and the bubble's angle control 156, so
    // the bubble decides the height.
    int bottom = g.top() + h + 28 + std::max(h, 40);
    bottom = std::max(bottom, g.top() + listHeight + h + 36 + 30);
    if (owner) {
        // Border colour on the left, fill on the right, each behind its label.
        bubbleLabels[1]->move(g.left() + 5, g.top() + 48);
        makePicker(0, g.left() + 10 + bubbleLabels[1]->width(), g.top() + 44);
        // The fill label starts in the right column or 12 pixels past the border picker, whichever
        // is further right, which keeps long captions apart.
        const int fillX = std::max(g.left() + w + 10, m_pickers[0]->geometry().right() + 12);
        bubbleLabels[0]->move(fillX, g.top() + 48);
        makePicker(2, fillX + 5 + bubbleLabels[0]->width(), g.top() + 44);
        m_groupControls[0].push_back(m_pickers[0]);
        m_groupControls[0].push_back(m_pickers[2]);
        bubbleLabels[2]->move(g.left() + 5, g.top() + h + 76 + (40 - bubbleLabels[2]->height()) / 2);
        // Angle order: 0 stem, 1 effect, 2 light. OnPageMessage and SetXMLParameterString rely on
        // it.
        const int angleIds[3] = {26743, 26744, 26746};
        const QPoint at[3] = {{g.left() + 10 + bubbleLabels[2]->width(), g.top() + h + 76},
                              {g.left() + 5, g.top() + listHeight + h + 36},
                              {g.left() + w + 10, g.top() + h + 28}};
        const int side[3] = {40, 30, 40};
        for (int i = 0; i < 3; ++i) {
            m_angles[i] = new AngleControl(surface);
            m_angles[i]->Create(u"AngleControl", RECT{at[i].x(), at[i].y(), at[i].x() + side[i], at[i].y() + side[i]},
                                owner, angleIds[i]);
        }
        m_groupControls[0].push_back(m_angles[0]);
        m_groupControls[1].push_back(m_angles[1]);
        // One light angle control serves both shadow and bevel, so it stands in two lists.
        // ApplySettingsGroup depends on this when it hides and shows.
        m_groupControls[2].push_back(m_angles[2]);
        m_groupControls[3].push_back(m_angles[2]);
        bottom = std::max(bottom, g.top() + h + 76 + 40);
    } else {
        // Without the pickers and angle controls the bubble group ends with its sliders, which
        // start at 72 and are h high.
        bottom = std::max(bottom, g.top() + h + 76);
    }
    // Wide enough for the longest row of any group.
    int right = g.right();
    // Controls of hidden groups count too, so the box keeps one width whichever group is shown.
    for (const auto& list : m_groupControls)
        for (const QWidget* control : list)
            right = std::max(right, control->geometry().right() + 6);
    m_groupBox->setGeometry(g.left(), g.top(), right - g.left() + 1, bottom + 6 - g.top());
    y = m_groupBox->geometry().bottom() + 6;
    // The first effect's settings are ready before the effect group is first shown.
    PrepareEffectSliders();
    SetStemRange();
    SyncChecks();
    EnableBubbleControls();
    // The page opens on the shadow's settings, which are on at first.
    ShowSettingsGroup(3);
    return y;
}

void CBubbleTextDlg::SetJustificationFromButtons()
{
    // The first checked button wins and none checked counts as 0. Several can be checked:
    // releasing button 1 in OnCommand checks 0 and 2, and the result is then 0.
    m_justification = 0;
    for (int i = 0; i < 3; ++i)
        if (m_justify[i]->isChecked()) {
            m_justification = i;
            break;
        }
}

void CBubbleTextDlg::ChooseSettingsGroup()
{
    // Shows the group of the first active feature in the order bubble, effect, shadow, bevel, or
    // hides the box when none is on. With shadow and bevel both on, for example, group 3 is shown.
    ShowSettingsGroup(m_applyBubble ? 1 : m_applyEffect ? 2 : m_applyShadow ? 3 : m_applyBevel ? 4 : 0);
}

// Groups are 0 none, 1 bubble, 2 effect, 3 shadow, 4 bevel. The number is kept even without a
// group box, and anything outside is clamped.
void CBubbleTextDlg::ShowSettingsGroup(int group)
{
    m_shownGroup = std::clamp(group, 0, 4);
    ApplySettingsGroup();
}

void CBubbleTextDlg::ApplySettingsGroup()
{
    if (!m_groupBox)
        return;
    // Every group is hidden before one is shown. Hiding and showing list by list would let the
    // bevel's pass hide the light control again after the shadow's pass had shown it.
    for (const auto& list : m_groupControls)
        for (QWidget* control : list)
            control->hide();
    // A default font takes the bold off whichever button was marked before; the shown group's
    // button gets it back below.
    for (QAbstractButton* button : m_settingsButtons)
        button->setFont(QFont());
    if (m_shownGroup == 0) {
        m_groupBox->hide();
        return;
    }
    // Indexed by group minus one, like m_groupControls.
    constexpr int kCaptions[4] = {26901, 26904, 26902, 26903};
    m_groupBox->SetCaption(TText(PageString(kCaptions[m_shownGroup - 1])).toStdU16String());
    for (QWidget* control : m_groupControls[m_shownGroup - 1])
        control->show();
    // The effect shows only what it takes.
    if (m_shownGroup == 2)
        PrepareEffectSliders();
    if (m_shownGroup >= 2) {
        QAbstractButton* button = m_settingsButtons[m_shownGroup - 2];
        QFont bold = button->font();
        bold.setWeight(QFont::Bold);
        button->setFont(bold);
    }
    m_groupBox->show();
}

// Fits the two effect sliders, the direction and the option box to the current effect. Ranges and
// defaults are set only when the effect differs from the one last prepared, so reopening the group
// keeps what the user has set; visibility is refreshed on every call once the group box exists.
void CBubbleTextDlg::PrepareEffectSliders()
{
    static constexpr EffectSliderRow kNone{0, 1, 1, 1, 0, 1, 1, 1, false, 0};
    // Guards the table: a number outside 0..10 uses the neutral row instead of reading past the
    // end.
    const bool known = m_effect >= 0 && m_effect < 11;
    const EffectSliderRow& row = known ? kEffectSliderRows[m_effect] : kNone;
    // Without an effect both settings stay in view with empty captions.
    const bool second = row.caption2 != 0 || !known;
    if (m_effectOptionBox && row.option)
        m_effectOptionBox->setText(TText(PageString(row.option)));
    // m_prepareDefaults is 0 while SetXMLParameterString picks the group, so that the effect's
    // defaults do not replace the settings just loaded.
    if (m_prepareDefaults && m_effect != m_preparedEffect) {
        struct Setting {
            CSafeFancySlider& slider;
            int caption, minimum, maximum, value;
        } settings[2] = {{m_effect1, row.caption1, row.minimum1, row.maximum1, row.default1},
                         {m_effect2, row.caption2, row.minimum2, row.maximum2, row.default2}};
        // An effect with one setting leaves the second slider, its value and its entry in
        // m_effectRanges as the previous effect left them.
        for (int i = 0; i < (second ? 2 : 1); ++i) {
            const Setting& s = settings[i];
            m_effectRanges[i][0] = s.minimum;
            m_effectRanges[i][1] = s.maximum;
            if (CFancySlider* slider = s.slider.GetSlider()) {
                const std::u16string caption = s.caption ? PageString(s.caption) : std::u16string();
                slider->SetRangeAndValue(static_cast<float>(s.minimum), static_cast<float>(s.maximum),
                                         static_cast<float>(s.value), &caption);
            }
            // Set on the wrapper as well, so the default also arrives when no slider has been
            // made.
            s.slider.SetValue(s.value);
        }
    }
    // Recorded even when the defaults were skipped. If loading shows the effect group, its effect
    // counts as prepared, and opening the group again does not reset the loaded values.
    m_preparedEffect = m_effect;
    if (!m_groupBox)
        return;
    // Only while the effect group is in view; another group keeps them hidden.
    const bool shown = m_shownGroup == 2;
    const bool visible[4] = {shown, shown && second, shown && row.angle, shown && row.option != 0};
    QWidget* controls[4] = {m_effect1.GetSlider(), m_effect2.GetSlider(), m_angles[1], m_effectOptionBox};
    for (int i = 0; i < 4; ++i)
        if (controls[i])
            controls[i]->setVisible(visible[i]);
}

// With the bubble on, the effect, shadow and bevel boxes, their settings buttons and the
// justification are all disabled. Otherwise a settings button is enabled only while its own box is
// checked.
void CBubbleTextDlg::UpdateGroupEnabling()
{
    if (!m_groupBox)
        return;
    const bool free = !m_applyBubble;
    const bool on[3] = {m_applyEffect, m_applyShadow, m_applyBevel};
    for (int i = 0; i < 3; ++i) {
        m_checks[5 + i]->setEnabled(free);
        m_justify[i]->setEnabled(free);
        m_settingsButtons[i]->setEnabled(free && on[i]);
    }
}

// Checking a box opens its group only when none is shown, so the group in use is not taken away.
// Unchecking closes the box only if it shows that very group; with the shadow's group open,
// unchecking the bevel changes nothing in view.
void CBubbleTextDlg::ApplyBoxClicked(int group, bool on)
{
    if (m_shownGroup == 0)
        ShowSettingsGroup(group);
    if (!on && m_shownGroup == group)
        ShowSettingsGroup(0);
    UpdateGroupEnabling();
}

std::u16string CBubbleTextDlg::GetShownText() const
{
    // The host fills in a copy. m_text keeps its placeholders, which are also what gets saved, so
    // the same parameters can be filled in again for another picture. When the call fails, the
    // text is shown as typed.
    std::u16string text = m_text;
    if (GetHost() && text.find(u'<') != std::u16string::npos && GetHost()->GetMetadataText(0, text, 1))
        return text;
    return m_text;
}

void CBubbleTextDlg::InsertText(const std::u16string& text)
{
    if (text.empty())
        return;
    if (m_textEdit) {
        // Through the edit, so the insertion can be undone there; its change notice stores the text.
        m_textEdit->insertPlainText(TText(text));
        m_textEdit->setFocus();
        return;
    }
    m_text += text;
    // Without the edit there is no change notice, so the text is appended and announced here.
    Changed();
}

void CBubbleTextDlg::InsertMetadataField()
{
    // The same host call as in GetShownText, here with 1 as its first argument: it supplies the
    // placeholders to insert, where 0 replaces those already in the text.
    std::u16string placeholders;
    if (GetHost() && GetHost()->GetMetadataText(1, placeholders, 0))
        InsertText(placeholders);
}

const std::vector<std::u16string>& CBubbleTextDlg::Symbols()
{
    static const std::vector<std::u16string> symbols = {u"\u00A9", u"\u00AE", u"\u2122", u"\u00B0", u"\u00B1",
                                                        u"\u00D7", u"\u00F7", u"\u20AC", u"\u00A3", u"\u00A5",
                                                        u"\u00A7", u"\u00B6", u"\u2022", u"\u2026", u"\u2013",
                                                        u"\u2014", u"\u00AB", u"\u00BB", u"\u2665", u"\u263A"};
    return symbols;
}

// Takes the new state from the widget into the member and calls Changed, either here or through
// SetFit or InsertText. Ids that belong to none of the page's controls go on to the base class.
bool CBubbleTextDlg::OnCommand(int id, int code)
{
    if (id == kInsertFieldButtonId) {
        InsertMetadataField();
        return true;
    }
    if (id == kSymbolsButtonId) {
        QMenu menu;
        for (const std::u16string& symbol : Symbols())
            menu.addAction(TText(symbol))->setData(TText(symbol));
        QWidget* button = nullptr;
        // The button is not kept in a member, so it is found by its id to open the menu at its
        // lower edge; failing that, the menu opens at the cursor.
        for (QPushButton* each : GetSurface()->findChildren<QPushButton*>())
            if (each->property("controlId").toInt() == kSymbolsButtonId)
                button = each;
        const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
        // A menu closed without a choice returns null and inserts nothing.
        if (QAction* chosen = menu.exec(at))
            InsertText(chosen->data().toString().toStdU16String());
        return true;
    }
    if (id == kFitCheckId && m_fitCheck) {
        SetFit(m_fitCheck->isChecked());
        return true;
    }
    for (int i = 0; i < 3; ++i)
        if (id == kJustifyControls[i] && m_justify[i]) {
            // The two others take the opposite of the clicked one.
            const bool on = m_justify[i]->isChecked();
            for (int other = 0; other < 3; ++other)
                if (other != i) {
                    // Blocked so that setting the other two buttons does not come back as clicks
                    // of their own.
                    const QSignalBlocker block(m_justify[other]);
                    m_justify[other]->setChecked(!on);
                }
            SetJustificationFromButtons();
            Changed();
            return true;
        }
    for (int i = 0; i < 3; ++i)
        if (id == kSettingsButtonControls[i]) {
            ShowSettingsGroup(2 + i);
            Changed();
            return true;
        }
    if (id == kStyle1Id && m_style1) {
        // Only the radio button being checked sets the style; the one losing its check must not
        // set it back.
        if (m_style1->isChecked())
            SetBubbleStyle(1);
        SyncChecks();
        Changed();
        return true;
    }
    if (id == kEffectOptionId && m_effectOptionBox) {
        m_effectOption = m_effectOptionBox->isChecked();
        Changed();
        return true;
    }
    for (int i = 0; i < 8; ++i) {
        if (id != kTextCheckControls[i] || !m_checks[i])
            continue;
        const bool on = m_checks[i]->isChecked();
        switch (i) {
        case 0: m_bold = on; break;
        case 1: m_italic = on; break;
        case 2: m_underline = on; break;
        case 3:
            // The order counts: SetApplyBubble updates m_applyBubble, from which both the choice
            // of group and the enabling are then worked out.
            SetApplyBubble(on);
            if (m_shownGroup == 0)
                ShowSettingsGroup(1);
            ChooseSettingsGroup();
            UpdateGroupEnabling();
            break;
        case 4:
            if (on)
                SetBubbleStyle(2);
            SyncChecks();
            break;
        case 5: m_applyEffect = on; ApplyBoxClicked(2, on); break;
        case 6: m_applyShadow = on; ApplyBoxClicked(3, on); break;
        default: m_applyBevel = on; ApplyBoxClicked(4, on); break;
        }
        Changed();
        return true;
    }
    return CTabFilterPage::OnCommand(id, code);
}

bool CBubbleTextDlg::OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The three angle controls are made together, so one pointer stands for all. All angles are
    // read again whichever control sent the message.
    if (message == ACN_ANGLE && m_angles[0]) {
        auto angleOf = [this](int i) {
            return static_cast<int>(SendMessageW(m_angles[i]->GetSafeHwnd(), ACM_GETANGLE, 0, 0));
        };
        m_stemAngle = angleOf(0);
        m_effectAngle = angleOf(1);
        m_lightAngle = angleOf(2) % 360;
        Changed();
        return true;
    }
    if (message == WM_USER + 112 && m_pickers[0]) {
        auto colourOf = [this](int i) {
            // The upper byte is cut off, leaving the three colour bytes. Loaded colours are masked
            // in the same way.
            return static_cast<COLORREF>(SendMessageW(m_pickers[i]->GetSafeHwnd(), CPM_GETCOLOR, 0, 0)) & 0xFFFFFF;
        };
        m_borderColor = colourOf(0);
        m_textColor = colourOf(1);
        m_bubbleColor = colourOf(2);
        Changed();
        return true;
    }
    if (message == kPageSliderChanged) {
        // Only the stem has a member besides its slider, because style and range changes adjust
        // its length. The other sliders are read when the settings are gathered.
        if (m_stem.IsSlider(reinterpret_cast<void*>(wParam)))
            m_stemLength = m_stem.GetValue();
        Changed();
        return true;
    }
    return CTabFilterPage::OnPageMessage(message, wParam, lParam);
}

void CBubbleTextDlg::Changed()
{
    // Raised before the new preview is asked for, so that a render still running sees it in
    // RenderProgress and stops.
    m_changed = 1;
    // The text on the picture follows the settings at once; the preview renders after.
    if (GetHost())
        if (auto* tool = dynamic_cast<CBubbleTextTool*>(GetHost()->GetViewTool()))
            tool->SetParams(FillTextSettings());
    RefreshPreview();
}

void CBubbleTextDlg::SetText(const std::u16string& text)
{
    m_text = text;
    if (m_textEdit && m_textEdit->toPlainText() != TText(text)) {
        // Without the block the edit's own handler would run TextChanged and Changed a second
        // time, on top of the calls below.
        const QSignalBlocker block(m_textEdit);
        m_textEdit->setPlainText(TText(text));
    }
    TextChanged();
    Changed();
}

void CBubbleTextDlg::TextChanged()
{
    if (m_text == kStartPhrase) {
        m_testStep = 0;
        m_text = kStartPhraseKept;
        if (m_textEdit) {
            // Blocked because the handler would call TextChanged with the kept word, which is no
            // phrase, and so reach KillTestTimers. The cursor is then moved to the end, as
            // replacing the whole text puts it at the start.
            const QSignalBlocker block(m_textEdit);
            m_textEdit->setPlainText(TText(m_text));
            m_textEdit->moveCursor(QTextCursor::End);
        }
        orquil::imaging::SeedRandom(static_cast<unsigned>(GetTickCount()));
        // The fast timer moves one setting a little, three others reshuffle effect, shadow and
        // bevel, and the slowest selects the next setting to move.
        m_timers.Start(kStepTimer, 5, true);
        m_timers.Start(kEffectTimer, 3000, true);
        m_timers.Start(kShadowTimer, 3000, true);
        m_timers.Start(kBevelTimer, 3000, true);
        m_timers.Start(kNextStepTimer, 5000, true);
        return;
    }
    if (m_text == kFitPhrase) {
        ShowFitOption();
        return;
    }
    // Any text other than the two phrases ends a running test, so typing one more character is
    // enough to stop it.
    KillTestTimers();
}

void CBubbleTextDlg::ShowFitOption()
{
    m_fitOffered = true;
    SetFit(true);
    if (m_fitCheck)
        m_fitCheck->setVisible(true);
}

// Stores the flag, brings the check box in line without a signal and disables the size slider
// while fit is on. It also works before the controls exist, since each widget is tested.
void CBubbleTextDlg::SetFit(bool on)
{
    m_fit = on;
    if (m_fitCheck && m_fitCheck->isChecked() != on) {
        const QSignalBlocker block(m_fitCheck);
        m_fitCheck->setChecked(on);
    }
    // With fit the box sets the size.
    if (CFancySlider* size = m_fontSize.GetSlider())
        size->setEnabled(!on);
    Changed();
}

std::array<CSafeFancySlider*, 12> CBubbleTextDlg::Sliders()
{
    return {&m_fontSize,   &m_opacity,   &m_borderWidth,    &m_stem,           &m_effect1,        &m_effect2,
            &m_shadowDistance, &m_shadowOpacity, &m_shadowBlur, &m_bevelThin, &m_bevelElevation, &m_bevelWeight};
}

void CBubbleTextDlg::AdvanceSlider(int index)
{
    // Moves by 2 percent of the range, at least 1, and wraps at the top. A range of 0..1000 moves
    // in steps of 20, and from 1000 it continues at 20, not 0; for 1..50 the 2 percent truncate to
    // 0 and the step is 1.
    const std::array<CSafeFancySlider*, 12> sliders = Sliders();
    // The effect's settings step through the ranges its effect gave them.
    const bool effect = index == 4 || index == 5;
    const int minimum = effect ? m_effectRanges[index - 4][0] : kTextSliderRanges[index][0];
    const int maximum = effect ? m_effectRanges[index - 4][1] : kTextSliderRanges[index][1];
    int position = sliders[index]->GetValue();
    if (position >= maximum)
        position = minimum;
    position += std::max(1, static_cast<int>(0.02 * (maximum - minimum)));
    // The last step is cut to the maximum, so the top value is reached before the wrap.
    sliders[index]->SetValue(std::min(position, maximum));
}

// Copies the members into the check boxes, buttons and lists, with signals blocked so that nothing
// is written back. Colours, angles and the text are not covered; SetXMLParameterString sets those
// itself.
void CBubbleTextDlg::SyncChecks()
{
    if (!m_checks[0])
        return;
    const bool states[8] = {m_bold, m_italic, m_underline, m_applyBubble, m_bubbleStyle == 2, m_applyEffect,
                            m_applyShadow, m_applyBevel};
    for (int i = 0; i < 8; ++i) {
        const QSignalBlocker block(m_checks[i]);
        m_checks[i]->setChecked(states[i]);
    }
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker block(m_justify[i]);
        m_justify[i]->setChecked(m_justification == i);
    }
    {
        const QSignalBlocker block(m_style1);
        m_style1->setChecked(m_bubbleStyle == 1);
        const QSignalBlocker blockOption(m_effectOptionBox);
        m_effectOptionBox->setChecked(m_effectOption);
    }
    UpdateGroupEnabling();
    const QSignalBlocker blockEffects(m_effectList);
    m_effectList->setCurrentIndex(m_effect);
    const QSignalBlocker blockBlends(m_blendList);
    m_blendList->setCurrentIndex(m_blend);
}

void CBubbleTextDlg::OnTimer(int id)
{
    using orquil::imaging::Random;
    auto pickEffect = [this] {
        // A random number from 0 to 29 999, say, gives 0..10 and picks that effect, 5460 for
        // example giving 2. From 30 030 on the quotient is above 10: the effect is switched off
        // and m_effect keeps its number.
        const int n = Random() / 2730;
        m_applyEffect = n <= 10;
        if (m_applyEffect)
            m_effect = n;
    };
    switch (id) {
    case kStepTimer: {
        // Bevel elevation, bevel thin, shadow distance, blur and opacity, the effect's two settings.
        constexpr int kStepSliders[8] = {-1, 10, 9, 6, 8, 7, 4, 5};
        if (m_testStep == 0)
            m_lightAngle += 3;
        else
            AdvanceSlider(kStepSliders[m_testStep]);
        break;
    }
    case kEffectTimer: pickEffect(); break;
    case kShadowTimer: m_applyShadow = Random() > 1000; break;
    case kBevelTimer: m_applyBevel = Random() > 1000; break;
    case kNextStepTimer: {
        m_testStep = m_testStep >= 7 ? 0 : m_testStep + 1;
        char line[16];
        std::snprintf(line, sizeof line, "%d\n", m_testStep);
        OutputDebugStringA(line);
        // Brings the group of the moving setting into view: steps 0 to 2 belong to the bevel, 3 to
        // 5 to the shadow, 6 and 7 to the effect.
        ShowSettingsGroup(m_testStep <= 2 ? 4 : m_testStep <= 5 ? 3 : 2);
        pickEffect();
        break;
    }
    default: return;
    }
    SyncChecks();
    Changed();
}

void CBubbleTextDlg::SetApplyBubble(bool on)
{
    m_applyBubble = on;
    EnableBubbleControls();
    // The style is applied again so that the stem's range and length fit it; this also calls
    // Changed.
    SetBubbleStyle(m_bubbleStyle);
}

void CBubbleTextDlg::EnableBubbleControls()
{
    // The bubble's own colours and stem direction mean nothing without a bubble.
    for (ColorPicker* picker : {m_pickers[0], m_pickers[2]})
        if (picker)
            SendMessageW(picker->GetSafeHwnd(), CPM_ENABLE, 0, m_applyBubble ? 1 : 0);
    if (m_angles[0]) {
        m_angles[0]->setEnabled(m_applyBubble);
        m_angles[0]->update();
    }
}

void CBubbleTextDlg::SetBubbleStyle(int style)
{
    // Anything but 2 becomes style 1, so a stored 0, written when the bubble is off, is accepted.
    m_bubbleStyle = style == 2 ? 2 : 1;
    // The thought bubble's trail holds at most five circles.
    if (m_bubbleStyle == 2 && m_stemLength > 8)
        m_stemLength = 5;
    // The range comes before the length: a slider still holding the other style's range might not
    // take the new value.
    SetStemRange();
    SetStemLength(m_stemLength);
}

void CBubbleTextDlg::SetStemRange()
{
    CFancySlider* stem = m_stem.GetSlider();
    if (!stem)
        return;
    const std::u16string caption = PageString(kTextSliderIds[3]);
    stem->SetRangeAndValue(0.0f, static_cast<float>(GetStemMaximum()), m_bubbleStyle == 1 ? 5.0f : 4.0f, &caption);
    // SetRangeAndValue put a default on the slider, 5 or 4 by style; the actual length replaces
    // it.
    m_stem.SetValue(m_stemLength);
}

void CBubbleTextDlg::SetStemLength(int length)
{
    m_stemLength = std::clamp(length, 0, GetStemMaximum());
    m_stem.SetValue(m_stemLength);
    Changed();
}

SIZE CBubbleTextDlg::WorkingSize() const
{
    if (!GetHost())
        return SIZE{0, 0};
    CDIBPtr image;
    GetHost()->GetWorkingImage(&image);
    return image.IsValid() ? SIZE{image->GetWidth(), image->GetHeight()} : SIZE{0, 0};
}

// Centres a new box on the working image and leaves m_rect alone when there is no image. For 4000
// x 3000 the fit box is half of each side, (1000, 750) to (3000, 2250), while the plain box is
// 1000 x 180, (1500, 1410) to (2500, 1590). On a smaller picture the plain box shrinks to the
// picture's sides.
void CBubbleTextDlg::ResetTextRect()
{
    const SIZE s = WorkingSize();
    if (s.cx <= 0 || s.cy <= 0)
        return;
    const LONG W = s.cx, H = s.cy;
    if (m_fit) {
        m_rect.left = (W / 2) / 2;
        m_rect.right = m_rect.left + W / 2;
        m_rect.top = (H / 2) / 2;
        m_rect.bottom = m_rect.top + H / 2;
    } else {
        const LONG w = std::min<LONG>(1000, W), h = std::min<LONG>(180, H);
        m_rect = RECT{W / 2 - w / 2, H / 2 - h / 2, W / 2 + w / 2, H / 2 + h / 2};
    }
    Changed();
}

// The y it returns points upwards, so the caller subtracts it from the top. Light angle 135 and
// distance 20 give sine and cosine of 45 degrees, about 0.707, hence (-14, 14) after truncation
// towards zero: the shadow falls 14 pixels left of and 14 above the text.
POINT CBubbleTextDlg::ShadowOffset(int lightAngle, int distance)
{
    const double a = (lightAngle - 90) * 0.01745329;
    return POINT{static_cast<LONG>(std::trunc(-std::sin(a) * distance)),
                 static_cast<LONG>(std::trunc(std::cos(a) * distance))};
}

// The renderer's callback: 1 means go on, 0 means stop because a setting has changed since. A null
// page never stops the render.
int CBubbleTextDlg::RenderProgress(void* page, int, int)
{
    auto* self = static_cast<CBubbleTextDlg*>(page);
    return self && self->m_changed ? 0 : 1;
}

void CBubbleTextDlg::OnToolNotify(int code, void* data)
{
    if (code == 0 && data) {
        const RECT rect = *static_cast<const RECT*>(data);
        // The tool reports the rectangle it took from the page too: only a new one is news.
        if (rect.left == m_rect.left && rect.top == m_rect.top && rect.right == m_rect.right &&
            rect.bottom == m_rect.bottom)
            return;
        m_rect = rect;
        Changed();
    }
}

// Gathers all settings for the renderer and the tool. Effect, shadow and bevel are passed as off
// while the bubble is on, whatever their own flags say, so they return when the bubble is switched
// off.
BubbleTextParams CBubbleTextDlg::FillTextSettings() const
{
    BubbleTextParams p;
    p.opacity = m_opacity.GetValue();
    p.blendMode = m_blend;
    p.rect = m_rect;
    // The text with its metadata filled in, not the typed one with placeholders.
    p.text = GetShownText();
    p.fitText = m_fit ? 1 : 0;
    p.edgeOn = m_applyEffect && !m_applyBubble;
    p.edgeKind = m_effect;
    p.edgeP1 = m_effect1.GetValue();
    p.edgeP2 = m_effect2.GetValue();
    p.edgeAngle = m_effectAngle;
    p.edgeFlag = m_effectOption ? 1 : 0;
    p.embossOn = m_applyBevel && !m_applyBubble;
    p.embossAngle = m_lightAngle;
    p.embossP2 = m_bevelElevation.GetValue();
    p.embossP3 = m_bevelWeight.GetValue();
    p.embossBlur = m_bevelThin.GetValue();
    const POINT offset = ShadowOffset(m_lightAngle, m_shadowDistance.GetValue());
    p.shadowX = offset.x;
    p.shadowY = offset.y;
    p.shadowOpacity = m_shadowOpacity.GetValue();
    p.shadowBlur = m_shadowBlur.GetValue();
    p.shadowOn = m_applyShadow && !m_applyBubble;
    p.bubbleOn = m_applyBubble ? 1 : 0;
    p.outlineColor = m_borderColor;
    p.fillColor = m_bubbleColor;
    // Taken from the member, which is limited to the range of the current style, rather than from
    // the slider.
    p.tailLength = m_stemLength;
    p.tailAngle = m_stemAngle;
    p.outlineWidth = m_borderWidth.GetValue();
    p.shape = m_applyBubble ? m_bubbleStyle : 0;
    p.baseFontSize = m_referenceSize;
    p.fontSize = m_fontSize.GetValue();
    p.fontSize2 = p.fontSize;
    p.alignment = m_justification;
    p.bold = m_bold;
    p.italic = m_italic;
    p.underline = m_underline;
    p.charset = 1;
    p.textColor = m_textColor;
    p.faceName = m_fontName;
    // Lets a render stop when the page changes. The context is this page, so whoever keeps these
    // settings must not use them after the page is gone; RenderFilteredImage clears both fields.
    p.pageCallback = reinterpret_cast<void*>(&CBubbleTextDlg::RenderProgress);
    p.pageContext = const_cast<CBubbleTextDlg*>(this);
    return p;
}

namespace {

// Blends a colour image onto the output through a mask, at (x, y). Colour and mask are taken by
// value, so converting them replaces only the local handles and the caller can use its mask again.
// A failed conversion returns before the output is touched.
bool CompositeOnto(CDIBPtr& output, CDIBPtr colour, CDIBPtr mask, int x, int y, int mode, int opacity)
{
    if (output->GetPixelFormat() == 48) {
        colour = ConvertDIBPixelFormat(colour, 48, nullptr, nullptr, nullptr, 0);
        mask = ConvertDIBPixelFormat(mask, 80, nullptr, nullptr, nullptr, 0);
        if (!colour.IsValid() || !mask.IsValid())
            return false;
    }
    LayerBlendParams params;
    params.X = x;
    params.Y = y;
    params.Mode = mode;
    params.Opacity = opacity;
    return BlendLayerDIB(output, CDIBPtr(), colour, mask, &params, nullptr, nullptr) != 0;
}

/// An 8-bit mask from the renderer's mask image (white text on black).
CDIBPtr GreyMask(const CDIBPtr& mask)
{
    if (!mask.IsValid())
        return {};
    // An 8-bit mask is returned as it is and shares its pixels with the argument; other depths
    // give a new image.
    if (mask->GetBitCount() == 8)
        return mask;
    return ConvertDIBPixelFormat(mask, 72, nullptr, nullptr, nullptr, 0);
}

} // namespace

// Draws the shadow first and the text over it, onto a copy, so the source stays as it was and
// output is assigned only on success. The text's rectangle and the shadow's offset are in pixels
// of the source picture.
BOOL CBubbleTextDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT&, int, int,
                                         ImagingProgress, void*, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    BubbleTextParams settings = FillTextSettings();
    // A final render never stops for a change that arrives meanwhile.
    settings.pageCallback = nullptr;
    settings.pageContext = nullptr;
    BubbleRenderer renderer;
    // Mask and colour come from the same settings with different switches, so they line up pixel
    // for pixel when both are placed at the rectangle's corner.
    const CDIBPtr mask = GreyMask(renderer.Render(settings, TRUE, TRUE));
    const CDIBPtr colour = renderer.Render(settings, FALSE, FALSE);
    if (!mask.IsValid() || !colour.IsValid())
        return FALSE;
    CDIBFactory::CreateInstance();
    CDIBPtr result = CDIBFactory::Acquire()->CopyDIB(source);
    if (!result.IsValid())
        return FALSE;
    if (settings.shadowOn) {
        // The shadow comes from the settings, so a replayed text has one without the tool.
        CDIBPtr shadowMask = mask;
        if (settings.shadowBlur > 0) {
            CGaussianBlur blur;
            CGaussianBlurParams blurParams;
            blurParams.Radius = static_cast<float>(settings.shadowBlur);
            CDIBPtr target;
            const CDIBPtr blurred = blur.Apply(target, mask, blurParams);
            if (blurred.IsValid())
                shadowMask = GreyMask(blurred);
        }
        CDIBPtr black = CDIBFactory::Acquire()->GetDIB(mask->GetWidth(), mask->GetHeight(), 24);
        if (black.IsValid() && shadowMask.IsValid()) {
            // The shadow's colour is plain black, three zero bytes per pixel at 24 bits; its shape
            // comes from the mask alone.
            for (int row = 0; row < black->GetHeight(); ++row)
                std::fill_n(black->GetScanLine(row), 3 * black->GetWidth(), BYTE{0});
            // The result is not tested: a shadow that cannot be drawn does not stop the text,
            // whereas a failure to draw the text below fails the whole render.
            CompositeOnto(result, black, shadowMask, m_rect.left + settings.shadowX, m_rect.top - settings.shadowY, 0,
                          settings.shadowOpacity);
        }
    }
    if (!CompositeOnto(result, colour, mask, m_rect.left, m_rect.top, m_blend, m_opacity.GetValue()))
        return FALSE;
    output = result;
    return TRUE;
}

// Loads saved parameters over the present settings. A missing entry mostly keeps the present
// value, only the rectangle goes back to a default, and a text that does not parse changes
// nothing. Members are read first, then the widgets are brought in line; a replay without widgets
// passes through the same code.
void CBubbleTextDlg::SetXMLParameterString(const PresetEntry& entry, int)
{
    CEITCCXMLParser parser;
    if (!parser.Parse(entry.text))
        return;
    using geo::ReadIntOr;
    auto slider = [&parser](CSafeFancySlider& s, std::u16string_view id, int lo, int hi) {
        s.SetValue(std::clamp(ReadIntOr(parser, id, s.GetValue()), lo, hi));
    };
    slider(m_shadowDistance, u"ShadowDistance", 0, 100);
    slider(m_shadowOpacity, u"ShadowOpacity", 0, 100);
    slider(m_shadowBlur, u"ShadowBlur", 1, 30);
    // A shadow takes the bubble away; a stored "ApplyBubble" below can bring it back.
    constexpr int kAbsent = std::numeric_limits<int>::min();
    if (const int shadow = ReadIntOr(parser, u"ApplyShadow", kAbsent); shadow != kAbsent) {
        m_applyShadow = shadow != 0;
        if (shadow == 1)
            m_applyBubble = false;
    }
    slider(m_fontSize, u"FontSize", 1, 256);
    const int justification = ReadIntOr(parser, u"Justification", m_justification);
    // 0 and 2 are kept; every other number becomes 1.
    m_justification = justification == 0 ? 0 : justification == 2 ? 2 : 1;
    m_bold = ReadIntOr(parser, u"Bold", m_bold) != 0;
    m_italic = ReadIntOr(parser, u"Italics", m_italic) != 0;
    m_underline = ReadIntOr(parser, u"Underline", m_underline) != 0;
    m_textColor = static_cast<COLORREF>(ReadIntOr(parser, u"TextColor", static_cast<int>(m_textColor))) & 0xFFFFFF;
    m_applyEffect = ReadIntOr(parser, u"ApplyEffect", m_applyEffect) != 0;
    const int effect = ReadIntOr(parser, u"Effect", m_effect);
    // A number outside the table falls back to effect 0.
    m_effect = effect >= 0 && effect <= 10 ? effect : 0;
    // The loaded effect's ranges are not set up: its settings stay within the prepared ones.
    slider(m_effect1, u"EffectSetting1", m_effectRanges[0][0], m_effectRanges[0][1]);
    slider(m_effect2, u"EffectSetting2", m_effectRanges[1][0], m_effectRanges[1][1]);
    // The remainder keeps its sign: 3700 becomes 100, and -30 stays -30.
    m_effectAngle = ReadIntOr(parser, u"EffectAngle", m_effectAngle) % 3600;
    m_effectOption = ReadIntOr(parser, u"EffectCheckbox", m_effectOption) != 0;
    m_applyBevel = ReadIntOr(parser, u"ApplyBevel", m_applyBevel) != 0;
    m_lightAngle = ReadIntOr(parser, u"BevelAngle", m_lightAngle) % 3600;
    slider(m_bevelElevation, u"BevelElevation", 1, 50);
    slider(m_bevelWeight, u"BevelWeight", 1, 20);
    slider(m_bevelThin, u"BevelThin", 1, 50);
    // Held in a local until the style has been read, since the default for a missing "BubbleStyle"
    // still depends on the former m_applyBubble.
    const bool bubble = ReadIntOr(parser, u"ApplyBubble", m_applyBubble) != 0;
    m_borderColor = static_cast<COLORREF>(ReadIntOr(parser, u"BorderColor", static_cast<int>(m_borderColor))) & 0xFFFFFF;
    m_bubbleColor = static_cast<COLORREF>(ReadIntOr(parser, u"BubbleColor", static_cast<int>(m_bubbleColor))) & 0xFFFFFF;
    const int stem = ReadIntOr(parser, u"BubbleStemLength", m_stemLength);
    m_stemAngle = ReadIntOr(parser, u"BubbleStemAngle", m_stemAngle) % 3600;
    slider(m_borderWidth, u"BubbleBorder", 0, 15);
    const int style = ReadIntOr(parser, u"BubbleStyle", m_applyBubble ? m_bubbleStyle : 0);
    m_applyBubble = bubble;
    m_bubbleStyle = style == 2 ? 2 : 1;
    // Stored unchecked; SetBubbleStyle below limits it. A length of 12 becomes 5 for style 2, and
    // a negative one becomes 0.
    m_stemLength = stem;
    EnableBubbleControls();
    SetBubbleStyle(m_bubbleStyle);
    m_blend = std::clamp(ReadIntOr(parser, u"BlendMode", m_blend), 0, 5);
    slider(m_opacity, u"Opacity", 1, 100);
    std::u16string face;
    if (parser.ReadString(u"FontName", face, 260) && !face.empty()) {
        for (const QString& family : orquil::gdi::InstalledFontFamilies())
            if (family.startsWith(TText(face), Qt::CaseInsensitive)) {
                m_fontName = family.toStdU16String();
                break;
            }
    }
    std::u16string text;
    const bool textLoaded = parser.ReadString(u"Text", text, 65535);
    if (textLoaded)
        m_text = text;
    // Unlike the other settings, a missing or unusable rectangle does not keep the old one.
    // "10,20,110,70" is accepted; "50,50,50,80" has no width and leaves the default of 100 x 100.
    m_rect = RECT{0, 0, 100, 100};
    std::u16string rect;
    if (parser.ReadString(u"Rect", rect, 260) && !rect.empty()) {
        const std::string narrow(rect.begin(), rect.end());
        int l = 0, t = 0, r = 100, b = 100;
        if (std::sscanf(narrow.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4 && r > l && b > t)
            m_rect = RECT{l, t, r, b};
    }
    if (m_textEdit) {
        // Blocked, because the edit's handler would answer to the phrases in the middle of
        // loading; TextChanged is called further down, once the controls are in line.
        const QSignalBlocker block(m_textEdit);
        m_textEdit->setPlainText(TText(m_text));
    }
    SyncChecks();
    // Off just while the group is chosen, so that showing the effect group does not put the
    // effect's defaults over the loaded settings.
    m_prepareDefaults = 0;
    ChooseSettingsGroup();
    m_prepareDefaults = 1;
    // A loaded text goes into the box as typing would, so its phrases answer as typed ones do; a
    // replay has no box and starts nothing.
    if (!m_textEdit)
        KillTestTimers();
    else if (textLoaded)
        TextChanged();
    const COLORREF colours[3] = {m_borderColor, m_textColor, m_bubbleColor};
    const int angles[3] = {m_stemAngle, m_effectAngle, m_lightAngle};
    // In the picker and angle order set up by BuildControls; controls that were not made are
    // skipped.
    for (int i = 0; i < 3; ++i) {
        if (m_pickers[i])
            SendMessageW(m_pickers[i]->GetSafeHwnd(), CPM_SETCOLOR, 0, static_cast<LPARAM>(colours[i]));
        if (m_angles[i])
            SendMessageW(m_angles[i]->GetSafeHwnd(), ACM_SETANGLE, 0, static_cast<LPARAM>(angles[i]));
    }
    // SetBubbleStyle has already called Changed with part of the settings loaded; this call passes
    // on the complete set.
    Changed();
}

// Writes the entries SetXMLParameterString reads, under the same names. The typed text is saved
// with its placeholders, not with the metadata filled in.
void CBubbleTextDlg::GetXMLParameterString(std::u16string& text)
{
    CEITCCXMLParser parser;
    parser.CreateCommand(u"TextTool");
    parser.WriteInt(u"ShadowDistance", m_shadowDistance.GetValue());
    parser.WriteInt(u"ShadowOpacity", m_shadowOpacity.GetValue());
    parser.WriteInt(u"ShadowBlur", m_shadowBlur.GetValue());
    // Saved as it takes effect: with the bubble on, shadow, effect and bevel are written as 0. A
    // stored shadow of 1 would otherwise first take the bubble away on loading.
    parser.WriteInt(u"ApplyShadow", m_applyShadow && !m_applyBubble);
    parser.WriteInt(u"FontSize", m_fontSize.GetValue());
    parser.WriteInt(u"Justification", m_justification);
    parser.WriteInt(u"Bold", m_bold);
    parser.WriteInt(u"Italics", m_italic);
    parser.WriteInt(u"Underline", m_underline);
    parser.WriteInt(u"TextColor", static_cast<std::int32_t>(m_textColor));
    parser.WriteInt(u"ApplyEffect", m_applyEffect && !m_applyBubble);
    parser.WriteInt(u"Effect", m_effect);
    parser.WriteInt(u"EffectSetting1", m_effect1.GetValue());
    parser.WriteInt(u"EffectSetting2", m_effect2.GetValue());
    parser.WriteInt(u"EffectAngle", m_effectAngle);
    parser.WriteInt(u"EffectCheckbox", m_effectOption);
    parser.WriteInt(u"ApplyBevel", m_applyBevel && !m_applyBubble);
    parser.WriteInt(u"BevelAngle", m_lightAngle);
    parser.WriteInt(u"BevelElevation", m_bevelElevation.GetValue());
    parser.WriteInt(u"BevelWeight", m_bevelWeight.GetValue());
    parser.WriteInt(u"BevelThin", m_bevelThin.GetValue());
    parser.WriteInt(u"ApplyBubble", m_applyBubble);
    parser.WriteInt(u"BorderColor", static_cast<std::int32_t>(m_borderColor));
    parser.WriteInt(u"BubbleColor", static_cast<std::int32_t>(m_bubbleColor));
    parser.WriteInt(u"BubbleStemLength", m_stemLength);
    parser.WriteInt(u"BubbleStemAngle", m_stemAngle);
    parser.WriteInt(u"BubbleBorder", m_borderWidth.GetValue());
    // Written as 0 without a bubble, so a second style chosen while the bubble is off loads as
    // style 1.
    parser.WriteInt(u"BubbleStyle", m_applyBubble ? m_bubbleStyle : 0);
    parser.WriteInt(u"BlendMode", m_blend);
    parser.WriteInt(u"Opacity", m_opacity.GetValue());
    parser.AddStringParam(u"FontName", m_fontName);
    parser.AddStringParam(u"Text", m_text);
    char rect[64];
    // The order left, top, right, bottom with plain commas is what the loading code scans for, for
    // example "1500,1410,2500,1590".
    std::snprintf(rect, sizeof rect, "%ld,%ld,%ld,%ld", static_cast<long>(m_rect.left), static_cast<long>(m_rect.top),
                  static_cast<long>(m_rect.right), static_cast<long>(m_rect.bottom));
    parser.AddStringParam(u"Rect", std::u16string(rect, rect + std::strlen(rect)));
    text = geo::WriteParameters(parser);
}

void CBubbleTextDlg::ResetAfterApply()
{
    // The text tool is set again and the page attached to it, so the next text can be placed
    // straight away.
    if (GetHost())
        if (CEditViewTool* tool = GetHost()->SetViewTool(kTextTool))
            tool->Attach(this);
    // The empty text is no phrase, so this also ends a running test. The new box is then centred
    // using the working image's present size.
    SetText(u"");
    ResetTextRect();
}
