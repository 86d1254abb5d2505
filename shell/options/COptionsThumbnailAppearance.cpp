/*
 * Edits how thumbnails are framed, on a ratio scale mirrored around 1: up to 1 the ratio is height
 * over width, above 1 the width is 2 - ratio of the height. Working members hold the page's state
 * beside copies of the loaded values, and ApplyPage writes what differs. A new ratio goes into
 * m_ratio first; the text, the preview and the choice of button are then derived from it. Style 1
 * goes with the two fixed ratios and excludes high-quality scaling.
 */
#include "shell/options/COptionsThumbnailAppearance.h"

#include "shell/options/OptionsPageHelpers.h"
#include "options/COptions.h"
#include "options/ThumbnailOptions.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace orquil::options {

// Closes in on the fractional part f from both sides, lower <= f <= upper, until one fraction is
// near enough. For 0.75 it starts with 0/1 and 1/1; the errors 0.75 and 0.25 give h = 4, so upper
// becomes 4/5 and lower 3/4. The next round finds no error in 3/4 and takes it. For 1.0, f is 0,
// so 0/1 fits at once and the whole part makes it 1/1.
RatioFraction ApproximateRatio(float v)
{
    const auto whole = static_cast<long long>(v);
    const float f = v - static_cast<float>(whole);
    RatioFraction upper{1, 1};
    RatioFraction lower{0, 1};
    RatioFraction result = upper;
    for (int i = 0; i < 100; ++i) {
        result = upper;
        // The errors in single precision, the tests and quotients in double: the texts depend on it.
        const float errorUpper = static_cast<float>(upper.p) - static_cast<float>(upper.q) * f;
        const float errorLower = static_cast<float>(lower.q) * f - static_cast<float>(lower.p);
        // Both sides are scaled by q: the test holds when p / q is less than 0.005 from f. Getting
        // past both tests also means that neither error is zero, which the divisions below rely
        // on.
        if (static_cast<double>(upper.q) * 0.005 > static_cast<double>(errorUpper))
            break;
        if (static_cast<double>(lower.q) * 0.005 > static_cast<double>(errorLower)) {
            result = lower;
            break;
        }
        if (i % 2 == 0) {
            // h is the smallest number of times upper must be added to lower to get past f; one
            // time fewer is still at or below f and becomes the new lower.
            const auto h =
                static_cast<long long>(static_cast<double>(errorLower) / static_cast<double>(errorUpper)) + 1;
            const RatioFraction next{h * upper.p + lower.p, h * upper.q + lower.q};
            if (next.p > 65536 || next.q > 65536)
                break;
            lower = {next.p - upper.p, next.q - upper.q};
            upper = next;
        } else {
            const auto h =
                static_cast<long long>(static_cast<double>(errorUpper) / static_cast<double>(errorLower)) + 1;
            const RatioFraction next{h * lower.p + upper.p, h * lower.q + upper.q};
            if (next.p > 32768 || next.q > 65536)
                break;
            upper = {next.p - lower.p, next.q - lower.q};
            lower = next;
        }
        result = upper;
    }
    result.p += whole * result.q;
    return result;
}

QString ThumbnailRatioText(float ratio)
{
    if (ratio <= 1.0f) {
        const RatioFraction fraction = ApproximateRatio(ratio);
        return QStringLiteral("%1:%2").arg(fraction.q).arg(fraction.p);
    }
    // Above 1 the roles of width and height swap: 1.25 gives 2 - 1.25 = 0.75, that is 3/4, shown
    // as 3:4.
    const RatioFraction fraction = ApproximateRatio(2.0f - ratio);
    return QStringLiteral("%1:%2").arg(fraction.p).arg(fraction.q);
}

COptionsThumbnailAppearance::COptionsThumbnailAppearance(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_THUMBNAIL_APPEARANCE, nullptr, options, IDS_OPTIONS_THUMBNAIL_APPEARANCE)
{
}

bool COptionsThumbnailAppearance::IsFixedRatio(float ratio, float fixed)
{
    // The slider moves in steps of 0.01, so its neighbours 0.74 and 0.76 stay outside this
    // tolerance.
    return std::fabs(ratio - fixed) < 0.001f;
}

// The choice is not stored but derived from the ratio: 1 for portrait, 2 for landscape, 0 for any
// other ratio.
int COptionsThumbnailAppearance::RatioChoiceOf(float ratio) const
{
    return IsFixedRatio(ratio, 1.25f) ? 1 : IsFixedRatio(ratio, 0.75f) ? 2 : 0;
}

QRect COptionsThumbnailAppearance::PreviewBox(const QRect& control, float ratio)
{
    const int width = control.width();
    // The longer side is the control's width in both cases: for a width of 100, 0.75 gives 100 x
    // 75 and 1.25 gives 75 x 100. The control's height plays no part in the size.
    const QSize box = ratio <= 1.0f ? QSize(width, static_cast<int>(static_cast<float>(width) * ratio))
                                    : QSize(static_cast<int>(static_cast<float>(width) * (2.0f - ratio)), width);
    QRect rect(QPoint(0, 0), box);
    rect.moveCenter(control.center());
    return rect;
}

void COptionsThumbnailAppearance::SetUpSpacingSlider(int position)
{
    auto* slider = qobject_cast<QSlider*>(GetDlgItem(IDC_APPEARANCE_SPACING_SLIDER));
    if (!slider)
        return;
    // As wide as a small icon at most.
    const int smallIcon = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    const QSignalBlocker quiet(slider);
    // The range comes before the value, since the slider clamps to its range: with 16 pixel icons
    // a stored 40 shows as 16.
    slider->setRange(1, std::max(1, smallIcon));
    slider->setSingleStep(1);
    slider->setPageStep(3);
    slider->setValue(position);
}

void COptionsThumbnailAppearance::SetRatioSlider(int position)
{
    if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(IDC_APPEARANCE_RATIO_SLIDER))) {
        // Keeps the placing of the handle from being taken for a user's move, which would replace
        // m_ratio with the whole position: 0.755 would become 0.75.
        const QSignalBlocker quiet(slider);
        slider->setValue(position);
    }
}

void COptionsThumbnailAppearance::UpdateRatioText()
{
    if (QWidget* text = GetDlgItem(IDC_APPEARANCE_RATIO_TEXT))
        text->setProperty("text", ThumbnailRatioText(m_ratio));
    // Only asks for a repaint; PaintPreview reads m_ratio when the paint event comes, so m_ratio
    // must be set before this call.
    if (QWidget* preview = GetDlgItem(IDC_APPEARANCE_PREVIEW))
        preview->update();
}

void COptionsThumbnailAppearance::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    const int style = m_style;
    orquil::ui::DDX_Radio(dx, IDC_APPEARANCE_STYLE0, m_style);
    if (m_style < 0)
        m_style = style; // a stored style no button offers stays as it is
    orquil::ui::DDX_Check(dx, IDC_APPEARANCE_BACKGROUND, m_background);
    orquil::ui::DDX_Check(dx, IDC_APPEARANCE_DROP_SHADOW, m_shadow);
    orquil::ui::DDX_Check(dx, IDC_APPEARANCE_HIGH_QUALITY, m_highQuality);
    // The ratio buttons are not in id order: exchanged one by one.
    if (dx->m_bSaveAndValidate) {
        m_ratioChoice = PageButtonChecked(*this, IDC_APPEARANCE_RATIO_PORTRAIT)    ? 1
                        : PageButtonChecked(*this, IDC_APPEARANCE_RATIO_LANDSCAPE) ? 2
                                                                                   : 0;
    } else {
        SetPageButtonChecked(*this, IDC_APPEARANCE_RATIO_FREE, m_ratioChoice == 0);
        SetPageButtonChecked(*this, IDC_APPEARANCE_RATIO_PORTRAIT, m_ratioChoice == 1);
        SetPageButtonChecked(*this, IDC_APPEARANCE_RATIO_LANDSCAPE, m_ratioChoice == 2);
    }
}

void COptionsThumbnailAppearance::LoadPage()
{
    if (m_options) {
        WithOptionGroup(m_options->GetThumbnailOptions(), [this](CThumbnailOptions& thumbnails) {
            m_loadedRatio = thumbnails.ThumbAspect;
            m_loadedStyle = int(thumbnails.ShowThumbStyle);
            m_loadedShadow = thumbnails.ShowDropShadow != 0;
            m_loadedBackground = thumbnails.ShowThumbBackground != 0;
            m_loadedSpacingX = int(thumbnails.ThumbSpacingX);
            m_loadedSpacingY = int(thumbnails.ThumbSpacingY);
            m_loadedHighQuality = thumbnails.ThumbHighQualityScaling != 0;
        });
    }
    m_ratio = m_loadedRatio;
    m_style = m_loadedStyle;
    m_shadow = m_loadedShadow;
    m_background = m_loadedBackground;
    m_spacingX = m_loadedSpacingX;
    m_spacingY = m_loadedSpacingY;
    m_highQuality = m_loadedHighQuality;
    m_ratioChoice = RatioChoiceOf(m_ratio);
    EnablePageControl(*this, IDC_APPEARANCE_STYLE1, m_ratioChoice != 0);
    SetUpSpacingSlider(m_spacingY);
}

BOOL COptionsThumbnailAppearance::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    if (QWidget* preview = GetDlgItem(IDC_APPEARANCE_PREVIEW))
        preview->installEventFilter(this);
    if (auto* slider = qobject_cast<QSlider*>(GetDlgItem(IDC_APPEARANCE_RATIO_SLIDER))) {
        // A slider still at 0 is moved to 50 by the new range; unblocked, that would look like a
        // user's choice of 0.50.
        const QSignalBlocker quiet(slider);
        slider->setRange(50, 150);
    }
    SetRatioSlider(static_cast<int>(static_cast<double>(m_ratio) * 100.0));
    m_ratioChoice = RatioChoiceOf(m_ratio);
    // The loaded copies are not corrected along with the members, so ApplyPage stores what is
    // adjusted below.
    if (m_ratioChoice == 0) {
        // Style 1 is drawn only in the two fixed ratios.
        if (m_style == 1)
            m_style = 0;
        EnablePageControl(*this, IDC_APPEARANCE_STYLE1, false);
    } else if (m_style == 1) {
        EnablePageControl(*this, IDC_APPEARANCE_RATIO_FREE, false);
        EnablePageControl(*this, IDC_APPEARANCE_HIGH_QUALITY, false);
        m_highQuality = 0;
    }
    UpdateRatioText();
    UpdateData(FALSE);
    return TRUE;
}

void COptionsThumbnailAppearance::ApplyPage()
{
    // No command handles the spacing slider, so its position is fetched here; the one slider
    // serves both directions.
    if (const auto* slider = qobject_cast<const QSlider*>(GetDlgItem(IDC_APPEARANCE_SPACING_SLIDER)))
        m_spacingX = m_spacingY = slider->value();
    if (!m_options)
        return;
    WithOptionGroup(m_options->GetThumbnailOptions(), [this](CThumbnailOptions& thumbnails) {
        // An exact comparison is enough: an untouched page still holds the very value loaded, not
        // one worked out from the slider.
        if (m_ratio != m_loadedRatio) {
            thumbnails.ThumbAspect = m_ratio;
            m_changed = 1;
        }
        const auto write = [this](DWORD& value, int now, int loaded) {
            if (now != loaded) {
                value = DWORD(now);
                m_changed = 1;
            }
        };
        write(thumbnails.ShowThumbStyle, m_style, m_loadedStyle);
        write(thumbnails.ShowThumbBackground, m_background, m_loadedBackground);
        write(thumbnails.ShowDropShadow, m_shadow, m_loadedShadow);
        // Only m_spacingY decides. With X 3 and Y 5 stored and the slider left at 5, both stay as
        // they are; moved to 6, both become 6.
        if (m_spacingY != m_loadedSpacingY) {
            thumbnails.ThumbSpacingX = DWORD(m_spacingX);
            thumbnails.ThumbSpacingY = DWORD(m_spacingY);
            m_changed = 1;
        }
        write(thumbnails.ThumbHighQualityScaling, m_highQuality, m_loadedHighQuality);
    });
}

void COptionsThumbnailAppearance::ResetPage()
{
    m_background = 1;
    // The ratio 0.75, slider position 75 and choice 2 stand for the same setting and must be
    // changed together.
    m_ratio = 0.75f;
    SetRatioSlider(75);
    m_shadow = 0;
    m_highQuality = 0;
    m_ratioChoice = 2;
    UpdateRatioText();
    m_spacingX = m_spacingY = 1;
    SetUpSpacingSlider(1);
    m_style = 0;
    EnablePageControl(*this, IDC_APPEARANCE_STYLE1, true);
    // Style 0 again: what style 1 switched off comes back.
    EnablePageControl(*this, IDC_APPEARANCE_RATIO_FREE, true);
    EnablePageControl(*this, IDC_APPEARANCE_HIGH_QUALITY, true);
    UpdateData(FALSE);
}

void COptionsThumbnailAppearance::OnRatioSlider()
{
    const auto* slider = qobject_cast<const QSlider*>(GetDlgItem(IDC_APPEARANCE_RATIO_SLIDER));
    if (!slider)
        return;
    const float ratio = static_cast<float>(slider->value()) / 100.0f;
    if (ratio == m_ratio)
        return;
    if (m_style == 1) {
        m_style = 0;
    } else {
        EnablePageControl(*this, IDC_APPEARANCE_RATIO_FREE, true);
        EnablePageControl(*this, IDC_APPEARANCE_HIGH_QUALITY, true);
    }
    m_ratio = ratio;
    UpdateRatioText();
    // Landing on 75 or 125 selects the matching fixed button; 100 selects the free one and
    // disables style 1.
    m_ratioChoice = RatioChoiceOf(m_ratio);
    EnablePageControl(*this, IDC_APPEARANCE_STYLE1, m_ratioChoice != 0);
    UpdateData(FALSE);
}

// position must be ratio * 100, since the slider is placed without signalling and nothing here
// compares the two. The style stays as it is, because style 1 suits both fixed ratios.
void COptionsThumbnailAppearance::OnFixedRatio(float ratio, int position)
{
    EnablePageControl(*this, IDC_APPEARANCE_STYLE1, true);
    m_ratio = ratio;
    m_ratioChoice = RatioChoiceOf(ratio);
    SetRatioSlider(position);
    UpdateRatioText();
}

void COptionsThumbnailAppearance::OnStyle1()
{
    m_style = 1;
    EnablePageControl(*this, IDC_APPEARANCE_RATIO_FREE, false);
    // No high-quality scaling with style 1.
    SetPageButtonChecked(*this, IDC_APPEARANCE_HIGH_QUALITY, false);
    m_highQuality = 0;
    EnablePageControl(*this, IDC_APPEARANCE_HIGH_QUALITY, false);
    // A fixed ratio is kept together with its spacing. The free button has no case in OnCommand,
    // so checking it at 0.75 leaves style 1 enabled; picked from there, style 1 goes to the
    // landscape ratio and spacing 1.
    if (PageButtonChecked(*this, IDC_APPEARANCE_RATIO_PORTRAIT) ||
        PageButtonChecked(*this, IDC_APPEARANCE_RATIO_LANDSCAPE))
        return;
    m_ratio = 0.75f;
    SetRatioSlider(75);
    m_ratioChoice = 2;
    UpdateRatioText();
    m_spacingX = m_spacingY = 1;
    SetUpSpacingSlider(1);
    EnablePageControl(*this, IDC_APPEARANCE_STYLE1, true);
    UpdateData(FALSE);
}

bool COptionsThumbnailAppearance::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_APPEARANCE_RATIO_SLIDER: OnRatioSlider(); return true;
    case IDC_APPEARANCE_RATIO_LANDSCAPE: OnFixedRatio(0.75f, 75); return true;
    case IDC_APPEARANCE_RATIO_PORTRAIT: OnFixedRatio(1.25f, 125); return true;
    case IDC_APPEARANCE_STYLE0:
        m_style = 0;
        EnablePageControl(*this, IDC_APPEARANCE_RATIO_FREE, true);
        EnablePageControl(*this, IDC_APPEARANCE_HIGH_QUALITY, true);
        return true;
    case IDC_APPEARANCE_STYLE1: OnStyle1(); return true;
    case IDC_APPEARANCE_BACKGROUND: m_background = PageButtonChecked(*this, id); return true;
    case IDC_APPEARANCE_DROP_SHADOW: m_shadow = PageButtonChecked(*this, id); return true;
    case IDC_APPEARANCE_HIGH_QUALITY: m_highQuality = PageButtonChecked(*this, id); return true;
    default: return COptionsDlgTemplate::OnCommand(id, code);
    }
}

void COptionsThumbnailAppearance::PaintPreview(QWidget* preview)
{
    QPixmap buffer(preview->size());
    buffer.fill(preview->palette().color(QPalette::Button));
    {
        QPainter painter(&buffer);
        const QRect box = PreviewBox(preview->rect().adjusted(4, 4, -4, -4), m_ratio);
        // A soft shadow four pixels deep around the box grown by two.
        const QRect shadow = box.adjusted(-2, -2, 2, 2);
        // Goes from the farthest and faintest layer, alpha 24 at depth 4, to alpha 60 at depth 1.
        // The layers add up where they overlap, so the shadow is darkest near the box.
        for (int depth = 4; depth >= 1; --depth)
            painter.fillRect(shadow.translated(depth, depth), QColor(0, 0, 0, 24 + 12 * (4 - depth)));
        const QColor frame = preview->palette().color(QPalette::WindowText);
        painter.fillRect(box, preview->palette().color(QPalette::Base));
        painter.setPen(frame);
        // drawRect reaches one pixel beyond the rectangle's width and height, hence the -1. The
        // second outline lies one pixel outside the first, for a frame two pixels thick.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawRect(box.adjusted(-1, -1, 0, 0));
    }
    QPainter(preview).drawPixmap(0, 0, buffer);
}

bool COptionsThumbnailAppearance::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the preview from painting itself over this drawing.
    if (event->type() == QEvent::Paint && watched == GetDlgItem(IDC_APPEARANCE_PREVIEW)) {
        PaintPreview(static_cast<QWidget*>(watched));
        return true;
    }
    return COptionsDlgTemplate::eventFilter(watched, event);
}

} // namespace orquil::options
