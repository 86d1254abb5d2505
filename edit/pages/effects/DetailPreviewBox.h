#pragma once
// A before/after sample at full resolution inside a page's group box: a crop of the picture around
// a picked point, run through the page's filter. Holding the mouse button in the box shows the
// sample unfiltered until the button is released.

#include "core/CMultiMonitorColorManager.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class CFilterParams;
class CImageFilter;
class QGroupBox;
class QLabel;
class QPainter;
class QWidget;

class CDetailPreviewBox {
public:
    static constexpr int kHintId = 93763;
    static constexpr int kPlaceholderId = 93634;

    CDetailPreviewBox();
    ~CDetailPreviewBox();
    CDetailPreviewBox(const CDetailPreviewBox&) = delete;
    CDetailPreviewBox& operator=(const CDetailPreviewBox&) = delete;

    /// Takes the group box's place inside the page (inset 4 at the sides and bottom, 20 at the top)
    /// and the filter, which the box owns. Nothing happens when any of them is missing.
    void Init(QWidget* page, QGroupBox* groupBox, std::unique_ptr<CImageFilter> filter);
    /// Crops the picture around the point (picture pixels from the top-left) at the box's size,
    /// shifted to stay inside the picture; the filter drops what it kept of the last sample. The
    /// caller renders next.
    void SetSamplePoint(const CDIBPtr& image, POINT point);
    /// Runs the filter over the sample with these settings and repaints the box.
    void Render(CFilterParams& params);
    /// Draws the unfiltered sample while pressed, else the filtered one, stretched into the box;
    /// through the display's colour transform when a manager is given and manages colour.
    void Paint(QPainter& painter, ColorManagerPtr display = {}) const;
    /// Where the box's own repaints take the display's colour manager from.
    void SetDisplayColorSource(std::function<ColorManagerPtr()> source) { m_displaySource = std::move(source); }
    /// A press in the box (page coordinates) shows the unfiltered sample.
    void OnMouseDown(POINT point);
    /// Any release shows the filtered sample again.
    void OnMouseUp();

    RECT GetBoxRect() const { return m_box; }
    const CDIBPtr& GetSample() const { return m_sample; }
    const CDIBPtr& GetFilteredSample() const { return m_filtered; }
    /// The rectangle of the picture the sample was cut from.
    RECT GetSampleRect() const { return m_sampleRect; }
    bool IsPressed() const { return m_pressed != 0; }
    bool IsPlaceholderShown() const;
    bool IsHintShown() const;
    std::u16string GetTitle() const;
    QWidget* GetSampleWidget() const;

private:
    void Redraw();

    CDIBPtr m_sample;
    CDIBPtr m_filtered;
    RECT m_box{0, 0, 0, 0};
    RECT m_sampleRect{0, 0, 0, 0};
    std::unique_ptr<CImageFilter> m_filter;
    QPointer<QGroupBox> m_group;
    QPointer<QWidget> m_page;
    int m_pressed = 0;
    QPointer<QLabel> m_hint;
    QPointer<QLabel> m_placeholder;
    QPointer<QWidget> m_surface; ///< the widget the samples are drawn on, over the box
    std::u16string m_unfilteredCaption;
    std::u16string m_filteredCaption;
    std::function<ColorManagerPtr()> m_displaySource;
};
