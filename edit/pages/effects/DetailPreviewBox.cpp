/*
 * Shows a crop of the picture in a group box, filtered normally and unfiltered while the mouse
 * button is held. Init places the widgets and takes the filter, SetSamplePoint cuts the sample,
 * and Render filters it, in that order; calls made too early return without effect. A
 * transparent-background child widget does the painting and passes mouse events back. The box
 * rectangle, the mouse points and the drawing share page coordinates, while the sample rectangle
 * is in picture pixels.
 */
#include "edit/pages/effects/DetailPreviewBox.h"

#include "edit/pages/PageStrings.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "platform/gdi/CDC.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>

using orquil::pages::PageString;

namespace {

/// The widget over the box: it paints the samples and passes the button on.
class SampleSurface final : public QWidget {
public:
    // Not marked opaque, so Qt fills in the background first; the box paints nothing while it has
    // no image to show.
    explicit SampleSurface(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }
    std::function<void(QPainter&)> paint;
    std::function<void(POINT)> press;
    std::function<void()> release;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.translate(-x(), -y()); // the box draws in page coordinates
        if (paint)
            paint(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !press)
            return;
        // Qt gives the position relative to this widget, whereas OnMouseDown compares it with a
        // rectangle in page coordinates.
        const QPoint at = mapToParent(event->position().toPoint());
        press(POINT{at.x(), at.y()});
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that took the press, even if the pointer has left it,
        // so no position test is needed.
        if (event->button() == Qt::LeftButton && release)
            release();
    }
};

QImage ToQImage(const CDIBPtr& dib)
{
    if (!dib.IsValid() || !dib->GetBits())
        return {};
    return DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
}

} // namespace

CDetailPreviewBox::CDetailPreviewBox() = default;

// The page is the Qt parent of these widgets. If it went first, the QPointers are null and the
// deletes do nothing; if it lives on, the surface has to go now because its callbacks hold this
// object's address.
CDetailPreviewBox::~CDetailPreviewBox()
{
    delete m_hint.data();
    delete m_placeholder.data();
    delete m_surface.data();
}

void CDetailPreviewBox::Init(QWidget* page, QGroupBox* groupBox, std::unique_ptr<CImageFilter> filter)
{
    if (!page || !groupBox || !filter)
        return;
    const QRect group(groupBox->mapTo(page, QPoint(0, 0)), groupBox->size());
    // Adds the width to the left edge because QRect::right() is one less than that sum, while a
    // RECT excludes its right and bottom edges.
    m_box = RECT{group.left() + 4, group.top() + 20, group.left() + group.width() - 4,
                 group.top() + group.height() - 4};
    const QRect box(m_box.left, m_box.top, std::max<int>(0, m_box.right - m_box.left),
                    std::max<int>(0, m_box.bottom - m_box.top));

    auto* surface = new SampleSurface(page);
    surface->setGeometry(box);
    // The colour source is looked up at every paint, so it can be set or replaced after Init.
    surface->paint = [this](QPainter& painter) {
        Paint(painter, m_displaySource ? m_displaySource() : ColorManagerPtr());
    };
    surface->press = [this](POINT point) { OnMouseDown(point); };
    surface->release = [this] { OnMouseUp(); };
    surface->show();
    m_surface = surface;

    auto* hint = new QLabel(QString::fromStdU16String(PageString(26093)), page);
    hint->setProperty("controlId", kHintId);
    hint->setWordWrap(true);
    // Lies below the group box, not inside it, so it does not cover the sample.
    hint->setGeometry(box.left(), group.top() + group.height() + 6, box.width(), 40);
    hint->hide();
    m_hint = hint;

    auto* placeholder = new QLabel(QString::fromStdU16String(PageString(26094)), page);
    placeholder->setProperty("controlId", kPlaceholderId);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    placeholder->setGeometry(box.adjusted(20, 20, -20, -20));
    // Made after the surface and therefore stacked above it, until SetSamplePoint hides it.
    placeholder->show();
    m_placeholder = placeholder;

    m_unfilteredCaption = PageString(26095);
    m_filteredCaption = PageString(26096);
    m_group = groupBox;
    m_page = page;
    m_filter = std::move(filter);
}

void CDetailPreviewBox::SetSamplePoint(const CDIBPtr& image, POINT point)
{
    if (!m_filter || !image.IsValid() || !image->GetBits())
        return;
    const int width = image->GetWidth(), height = image->GetHeight();
    // Halving drops the odd pixel: a box 201 wide gives a sample 200 wide, which Paint stretches
    // to fit.
    const int hw = (m_box.right - m_box.left) / 2, hh = (m_box.bottom - m_box.top) / 2;
    if (hw <= 0 || hh <= 0 || width <= 0 || height <= 0)
        return;
    // With a box 200 wide and a picture 1000 wide, a point at x = 30 gives -70 to 130, shifted to
    // 0 to 200; x = 980 gives 880 to 1080, shifted to 800 to 1000.
    RECT r{point.x - hw, point.y - hh, point.x + hw, point.y + hh};
    // Shifted, never shrunk, so the sample keeps the box's size where the picture allows it.
    if (r.left < 0) {
        r.right -= r.left;
        r.left = 0;
    }
    if (r.top < 0) {
        r.bottom -= r.top;
        r.top = 0;
    }
    // Can push the left edge below 0 again, hence the clamp after it: a picture 150 wide goes from
    // 0 to 200, to -50 to 150, and ends as 0 to 150.
    if (r.right >= width) {
        r.left -= r.right - width;
        r.right = width;
    }
    if (r.bottom >= height) {
        r.top -= r.bottom - height;
        r.bottom = height;
    }
    // A picture smaller than the box gives all of it.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    CCropParams crop;
    crop.rect = r;
    CCrop cropper;
    CDIBPtr sample;
    sample = cropper.Apply(sample, image, crop);
    // Members are changed only past this point, so a failed crop keeps the previous sample
    // together with its rectangle.
    if (!sample.IsValid())
        return;
    m_sample = sample;
    m_sampleRect = r;
    // The old result belongs to the old sample. Until Render runs there is no filtered image to
    // paint.
    m_filtered = CDIBPtr();
    m_filter->SetKeepCache(0);
    if (m_placeholder)
        m_placeholder->hide();
    if (m_hint)
        m_hint->show();
    if (m_group)
        m_group->setTitle(QString::fromStdU16String(m_filteredCaption));
}

void CDetailPreviewBox::Render(CFilterParams& params)
{
    if (!m_filter || !m_sample.IsValid())
        return;
    CDIBPtr result;
    result = m_filter->Apply(result, m_sample, params);
    // Stored even when the filter gives no image; Paint then draws nothing instead of an outdated
    // result.
    m_filtered = result;
    Redraw();
}

void CDetailPreviewBox::Paint(QPainter& painter, ColorManagerPtr display) const
{
    CDIBPtr shown = m_pressed ? m_sample : m_filtered;
    if (shown.IsValid() && display.Get() && display.Get()->IsEnabled()) {
        // A copy: the samples stay as the filter gave them.
        CDIBPtr converted;
        display.Get()->TransformDIB(converted, shown, FALSE);
        // If the conversion yields nothing, the unconverted image is drawn.
        if (converted.IsValid())
            shown = converted;
    }
    const QImage image = ToQImage(shown);
    if (image.isNull())
        return;
    const QRect box(m_box.left, m_box.top, m_box.right - m_box.left, m_box.bottom - m_box.top);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(box, image);
    painter.restore();
}

void CDetailPreviewBox::OnMouseDown(POINT point)
{
    if (!m_sample.IsValid())
        return;
    // Right and bottom edges are excluded, as usual for a RECT.
    if (point.x < m_box.left || point.x >= m_box.right || point.y < m_box.top || point.y >= m_box.bottom)
        return;
    m_pressed = 1;
    Redraw();
    if (m_group)
        m_group->setTitle(QString::fromStdU16String(m_unfilteredCaption));
}

void CDetailPreviewBox::OnMouseUp()
{
    if (!m_filtered.IsValid())
        return;
    m_pressed = 0;
    Redraw();
    if (m_group)
        m_group->setTitle(QString::fromStdU16String(m_filteredCaption));
}

bool CDetailPreviewBox::IsPlaceholderShown() const
{
    // isHidden asks about this label alone; isVisible would also be false whenever the page itself
    // is not on screen.
    return m_placeholder && !m_placeholder->isHidden();
}

bool CDetailPreviewBox::IsHintShown() const
{
    return m_hint && !m_hint->isHidden();
}

std::u16string CDetailPreviewBox::GetTitle() const
{
    return m_group ? m_group->title().toStdU16String() : std::u16string();
}

QWidget* CDetailPreviewBox::GetSampleWidget() const
{
    return m_surface;
}

void CDetailPreviewBox::Redraw()
{
    // Only schedules a paint, so several calls in a row can be merged into one by Qt.
    if (m_surface)
        m_surface->update();
}
