/*
 * Shows a row of status panes, one of which can hold icons for the states of the current image.
 * SetPanes or SetIndicators build the row, SetCurrentEntry turns an entry's states into icon
 * slots, and LayoutSlots gives the slots the offsets that both drawing and hit testing use. The
 * pane widgets hold no content of their own: they ask the bar to paint them and hand it their
 * mouse input, which it sends to its own WindowProc as window messages. From there clicks and
 * hovers go on to the owner and the task list.
 */
#include "ui/bars/COrquilStatusBar.h"

#include "core/CFeatureTable.h"
#include "core/ExifRotateSetting.h"
#include "core/RegistrySettings.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "metadata/MetadataValue.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "ui/CAlphaBitmap.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/BarDrawing.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/frame/COrquilVisualStyle.h"
#include "ui/bars/CThumbnailInfoTips.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

// Icon images in the order the slots refer to them.
constexpr std::array<UINT, COrquilStatusBar::kIconImageCount> kIconResources{
    2114,  2115,  2116,  2117,  2118,  2119,  2134,  2133,  2132,  2192,  4,     2427,
    10658, 10657, 11014, 22021, 22022, 22323, 22324, 22325, 22326, 22327, 22328, 22479};
// These are positions in kIconResources, so the list and the constants have to change together.
// Ratings and labels are added to their base: rating 3 gives position 3, resource 2117, and label
// 2 gives position 19, resource 22325.
constexpr int kRatingImage = 0;          // 2114 + rating
constexpr int kEditedImage = 6;          // 2134
constexpr int kCategoriesImage = 7;      // 2133
constexpr int kAudioImage = 8;           // 2132
constexpr int kAudioPlayingImage = 9;    // 2192
constexpr int kTaggedImage = 10;         // 4
constexpr int kOutsideCatalogImage = 11; // 2427
constexpr int kCataloguedImage = 12;     // 10658
constexpr int kNotCataloguedImage = 13;  // 10657
constexpr int kRotatedImage = 14;        // 11014
constexpr int kDevelopedImage = 15;      // 22021
constexpr int kSidecarImage = 16;        // 22022
constexpr int kLabelImage = 17;          // 22323 + label index
constexpr int kUnknownLabelImage = 23;   // 22479

// Indexed by slot, this is the number the owner receives when the slot's icon is clicked. Slot 0
// reports 5 and slot 9 reports 0, so 0 is a real answer and only -1 means no icon.
constexpr std::array<int, COrquilStatusBar::kSlotCount> kSlotIdentifiers{5, 6, 1, 2, 14, 3, 10, 11, 12, 0, 8, 9};

constexpr int kIconSize = 16;
constexpr int kNewPaneWidth = 60;
// A 16 pixel icon and a gap of 2.
constexpr int kIconPitch = 18;
constexpr int kHoverMilliseconds = 250;
constexpr int kCurrentTaskKind = -3;
constexpr int kListedTaskKind = 2;

constexpr UINT kPointerColorLabel = 10945;
constexpr UINT kStoredColorLabel = 11009;
constexpr std::array<UINT, 3> kChannelLabels{12072, 12073, 12074};

} // namespace

/// One pane of the bar: it paints through the bar and hands its mouse input to it.
class COrquilStatusPane : public QWidget {
public:
    COrquilStatusPane(COrquilStatusBar* bar, int index) : QWidget(bar), m_bar(bar), m_index(index)
    {
        // Without tracking, move events come only while a button is held, and the hover timer
        // would not start for a resting pointer.
        setMouseTracking(true);
    }
    // The index must match the pane's place in m_panes, because DrawPane looks the content up by
    // it. SetPanes calls this after adding or removing panes in front of the last one.
    void SetIndex(int index) { m_index = index; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The format has no transparency and a new image holds undefined pixels, so the background
        // is filled before the bar draws on it.
        QImage image(size(), QImage::Format_RGB32);
        image.fill(m_bar->palette().color(QPalette::Window));
        m_bar->DrawPane(image, m_index);
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The bar finds panes and icons in its own coordinates, so the point is converted from the
        // pane's.
        if (event->button() == Qt::LeftButton)
            m_bar->OnPaneMouseDown(mapTo(m_bar, event->position().toPoint()));
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_bar->OnPaneMouseMove(mapTo(m_bar, event->position().toPoint()));
    }
    void leaveEvent(QEvent*) override { m_bar->OnPaneMouseLeave(); }

private:
    COrquilStatusBar* m_bar;
    int m_index;
};

// Collects what the icons need in one pass and stops at the first thing absent: without an entry
// all states keep their defaults, and without an asset only the id is filled in.
StatusEntryStates ReadStatusEntryStates(const DirEntryRefCountPtr& entry)
{
    StatusEntryStates states;
    CDirEntry* dirEntry = entry.GetEntryOrNull();
    if (!dirEntry)
        return states;
    states.uniqueId = dirEntry->GetUniqueID();
    const AssetPtr asset = dirEntry->GetAsset();
    if (!asset)
        return states;
    constexpr int kMode = 3;
    states.tagged = asset->IsTagged(kMode);
    states.outsideCatalog = asset->IsOutsideCatalog(0);
    states.hasCategories = asset->HasCategories(true, false) > 0;
    states.hasAudioAnnotation = asset->HasAudioAnnotation(true, false);
    states.hasEmbeddedAudio = asset->HasEmbeddedAudio(kMode);
    asset->GetLabel(states.labelName, kMode);
    states.rating = asset->GetRating(kMode);
    // The orientation stays empty unless the value exists and reads as an integer; SetCurrentEntry
    // takes empty as not rotated.
    MetadataValue orientation;
    std::int32_t value = 0;
    if (asset->GetMetadataValue(57, orientation, kMode) && orientation.GetInt(value))
        states.orientation = value;
    states.developed = asset->IsDeveloped(kMode);
    states.hasXmpSidecar = asset->HasXmpSidecar(false);
    states.edited = asset->IsImageEdited(kMode);
    states.catalogued = asset->HasCatalogueInfo(true) > 0;
    return states;
}

namespace {

IStatusBarTasks*& DefaultTasks()
{
    static IStatusBarTasks* tasks = nullptr;
    return tasks;
}

} // namespace

// A bar copies this pointer when it is constructed, so a change here reaches only bars made
// afterwards. The object is not owned and has to outlive the bars that use it.
void COrquilStatusBar::SetDefaultTasks(IStatusBarTasks* tasks)
{
    DefaultTasks() = tasks;
}

IStatusBarTasks* COrquilStatusBar::GetDefaultTasks()
{
    return DefaultTasks();
}

COrquilStatusBar::COrquilStatusBar(QWidget* parent) : QStatusBar(parent), m_tasks(DefaultTasks())
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        m_slots[static_cast<std::size_t>(slot)].identifier = kSlotIdentifiers[static_cast<std::size_t>(slot)];
    // Each move restarts the timer, so a single hover message goes out 250 ms after the last move.
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(kHoverMilliseconds);
    QObject::connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
        // The point is packed into lParam the way mouse messages carry it, and WindowProc unpacks
        // it again.
        SendMessageW(GetSafeHwnd(), WM_MOUSEHOVER, 0,
                     MAKELPARAM(static_cast<WORD>(m_hoverPoint.x()), static_cast<WORD>(m_hoverPoint.y())));
    });
    // The default way to read a colour: it renders the one pixel of the window under the screen
    // point. No value means that the point lies outside the window or that nothing could be
    // rendered, and the readout then shows dashes.
    m_pixelReader = [](QWidget* window, QPoint screenPoint) -> std::optional<COLORREF> {
        const QPoint local = window->mapFromGlobal(screenPoint);
        if (!window->rect().contains(local))
            return std::nullopt;
        const QImage pixel = window->grab(QRect(local, QSize(1, 1))).toImage();
        if (pixel.isNull())
            return std::nullopt;
        const QRgb rgb = pixel.pixel(0, 0);
        return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
    };
}

COrquilStatusBar::~COrquilStatusBar()
{
    // A pending hover would otherwise send a message to a bar that is being taken apart.
    m_hoverTimer.stop();
    // The panes call back into the bar; they go while it is still whole.
    for (Pane& pane : m_panes)
        delete pane.widget;
    m_panes.clear();
    DestroyHandle();
    for (HBITMAP& image : m_iconImages) {
        if (image)
            DeleteObject(image);
        image = nullptr;
    }
}

BOOL COrquilStatusBar::Create(QWidget* parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    if (!GetSafeHwnd())
        CreateHandle({}, {}, this);
    return TRUE;
}

void COrquilStatusBar::LoadIconImages() const
{
    if (m_iconImagesRead)
        return;
    // Set before the loading, so an image that fails to load is not tried again at each paint. Its
    // handle stays null and DrawIcons passes over it.
    m_iconImagesRead = true;
    CAlphaBitmap loader;
    for (std::size_t i = 0; i < kIconResources.size(); ++i) {
        if (!m_iconImages[i])
            m_iconImages[i] = loader.LoadIconResource(orquil::lang::GetResourceHandle(), kIconResources[i], kIconSize,
                                                      kIconSize, TRUE);
    }
}

// Replaces the whole set of panes by id alone. Text, icon, style and progress start afresh even
// where a widget is reused, and a null list or a count of 0 or less removes all panes.
BOOL COrquilStatusBar::SetIndicators(const UINT* ids, int count)
{
    // The frame sets its panes anew on every selection change: the widgets that are there are
    // kept (making and showing new ones costs far more) and every pane starts as a new one.
    const std::size_t wanted = ids && count > 0 ? static_cast<std::size_t>(count) : 0;
    while (m_panes.size() > wanted) {
        removeWidget(m_panes.back().widget);
        delete m_panes.back().widget;
        m_panes.pop_back();
    }
    for (std::size_t i = 0; i < wanted; ++i) {
        Pane pane;
        pane.id = static_cast<int>(ids[i]);
        pane.width = kNewPaneWidth;
        if (i < m_panes.size()) {
            // The widget pointer is carried over before the old pane is overwritten; after the
            // assignment nothing else would hold it.
            pane.widget = m_panes[i].widget;
            m_panes[i] = std::move(pane);
            ApplyPaneGeometry(static_cast<int>(i));
            m_panes[i].widget->update();
        } else {
            pane.widget = new COrquilStatusPane(this, static_cast<int>(i));
            pane.widget->setFixedWidth(pane.width);
            addWidget(pane.widget);
            m_panes.push_back(std::move(pane));
        }
    }
    return TRUE;
}

// Brings the row to the wanted panes with as little layout work as it can. First the number of
// widgets is adjusted, then each pane is compared with what is shown, and only those that differ
// are laid out or painted again.
void COrquilStatusBar::SetPanes(const std::vector<PaneWanted>& panes)
{
    bool barChanged = false;
    // When the number of panes changes, a last pane that takes the room left keeps its widget:
    // the panes come and go before it and no widget changes its stretch, since each widget added
    // to the bar or taken out makes it build its layout anew.
    if (!m_panes.empty() && !panes.empty() && m_panes.size() != panes.size() &&
        (m_panes.back().style & SBPS_STRETCH) && (panes.back().style & SBPS_STRETCH)) {
        while (m_panes.size() > panes.size()) {
            // The pane just before the last one goes. The wanted list is not empty and the row is
            // longer than it, so there are at least two panes here.
            const auto gone = m_panes.end() - 2;
            RemovePaneWidget(gone->widget);
            delete gone->widget;
            m_panes.erase(gone);
        }
        while (m_panes.size() < panes.size()) {
            // New panes go in directly before the last one. Growing from 2 panes to 4 inserts at
            // index 1 and then at index 2, while the stretching pane moves from 1 to 3. They are
            // blank until the loop below fills them in.
            const int index = static_cast<int>(m_panes.size()) - 1;
            Pane pane;
            pane.width = kNewPaneWidth;
            pane.widget = new COrquilStatusPane(this, index);
            pane.widget->setProperty("stretch", 0);
            pane.widget->setFixedWidth(pane.width);
            // Kept apart because the pane is moved into the vector before its widget is put in the
            // bar.
            COrquilStatusPane* widget = pane.widget;
            m_panes.insert(m_panes.end() - 1, std::move(pane));
            insertWidget(index, widget);
        }
        // Panes behind an insertion or removal have moved, the last one above all; with its old
        // index it would paint another pane's content.
        for (std::size_t i = 0; i < m_panes.size(); ++i)
            m_panes[i].widget->SetIndex(static_cast<int>(i));
        barChanged = true;
    }
    // Runs when the case above did not apply, and then drops the surplus from the end.
    while (m_panes.size() > panes.size()) {
        removeWidget(m_panes.back().widget);
        delete m_panes.back().widget;
        m_panes.pop_back();
        barChanged = true;
    }
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const PaneWanted& wanted = panes[i];
        Pane pane;
        pane.id = wanted.id;
        pane.style = wanted.style;
        pane.width = wanted.width;
        pane.text = wanted.text;
        pane.icon = wanted.icon;
        const int index = static_cast<int>(i);
        // True once the shown panes are used up. Each round adds one pane, so it stays true for
        // the rest of the list.
        if (i == m_panes.size()) {
            // Added with its stretch and width at once: each addition or removal of a widget
            // makes the bar build its layout anew.
            const int stretch = (pane.style & SBPS_STRETCH) ? 1 : 0;
            COrquilStatusPane* widget = new COrquilStatusPane(this, index);
            // Recorded before ApplyPaneGeometry runs. That method would otherwise see a change of
            // stretch and insert the widget itself, and addWidget below would then add it a second
            // time.
            widget->setProperty("stretch", stretch);
            pane.widget = widget;
            // The pane has to be in m_panes first, because ApplyPaneGeometry finds it by index.
            m_panes.push_back(std::move(pane));
            ApplyPaneGeometry(index);
            addWidget(widget, stretch);
            barChanged = true;
            continue;
        }
        Pane& shown = m_panes[i];
        const bool placeChanged = shown.style != pane.style || shown.width != pane.width;
        // Icons have no equality operator, so their cache keys are compared; two icons built
        // separately from the same picture count as different. A pane that showed progress is
        // always repainted, since the new one starts without it.
        const bool looksChanged = placeChanged || shown.id != pane.id || shown.text != pane.text ||
                                  shown.icon.cacheKey() != pane.icon.cacheKey() || shown.hasProgress;
        // The wanted pane has no widget yet, and the assignment would lose the shown one.
        pane.widget = shown.widget;
        shown = std::move(pane);
        if (placeChanged) {
            ApplyPaneGeometry(index);
            barChanged = true;
        }
        if (looksChanged)
            shown.widget->update();
    }
    // The bar draws the panes' frames between them: a pane that moved needs the bar painted too.
    if (barChanged)
        update();
}

// Gives the first pane with the id, or -1. Callers may pass that -1 straight to RefreshPane, which
// ignores it, so a bar without an icons pane needs no special case.
int COrquilStatusBar::CommandToIndex(int id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// Changes identity, style and width but keeps the text, icon and progress. Like the other pane
// setters it ignores an index out of range.
void COrquilStatusBar::SetPaneInfo(int index, int id, UINT style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<std::size_t>(index)];
    pane.id = id;
    pane.style = style;
    pane.width = width;
    ApplyPaneGeometry(index);
    RefreshPane(index);
}

void COrquilStatusBar::SetPaneStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount())
        return;
    m_panes[static_cast<std::size_t>(index)].style = style;
    ApplyPaneGeometry(index);
    RefreshPane(index);
}

void COrquilStatusBar::SetPaneWidth(int index, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    m_panes[static_cast<std::size_t>(index)].width = width;
    ApplyPaneGeometry(index);
    RefreshPane(index);
}

void COrquilStatusBar::RemovePaneWidget(QWidget* widget)
{
    removeWidget(widget);
    // The kit's removal can hide the widget after the one taken out; every pane stays shown.
    for (const Pane& pane : m_panes) {
        // The widget being removed can still be listed in m_panes and must not be shown again
        // here.
        if (pane.widget != widget && pane.widget->isHidden())
            pane.widget->show();
    }
}

// Carries a pane's stored style and width over to its widget. Every change of either has to be
// followed by this call, since the widget does not read them itself.
void COrquilStatusBar::ApplyPaneGeometry(int index)
{
    const Pane& pane = m_panes[static_cast<std::size_t>(index)];
    QWidget* widget = pane.widget;
    widget->setEnabled((pane.style & SBPS_DISABLED) == 0);
    // The panes fill the bar from the left in order; a stretching pane takes the room left over.
    const int stretch = (pane.style & SBPS_STRETCH) ? 1 : 0;
    // The status bar takes a stretch factor only when a widget is added, so a change means taking
    // it out and putting it back at the same index. The property remembers the factor it was last
    // added with; a widget without the property reads as 0.
    if (widget->property("stretch").toInt() != stretch) {
        RemovePaneWidget(widget);
        insertWidget(index, widget, stretch);
        widget->setProperty("stretch", stretch);
        widget->show();
    }
    const QSizePolicy policy(stretch ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (widget->sizePolicy() != policy)
        widget->setSizePolicy(policy);
    // An ordinary pane gets equal limits and so a fixed width. A stretching pane of width 60 is
    // never narrower than 60 but may grow without limit.
    const int maximum = stretch ? QWIDGETSIZE_MAX : pane.width;
    if (widget->minimumWidth() != pane.width || widget->maximumWidth() != maximum) {
        widget->setMinimumWidth(pane.width);
        widget->setMaximumWidth(maximum);
    }
}

void COrquilStatusBar::SetPaneText(int index, const QString& text)
{
    if (index < 0 || index >= GetCount())
        return;
    m_panes[static_cast<std::size_t>(index)].text = text;
    RefreshPane(index);
}

QString COrquilStatusBar::GetPaneText(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return m_panes[static_cast<std::size_t>(index)].text;
}

void COrquilStatusBar::SetPaneTipText(int index, const QString& text)
{
    if (index >= 0 && index < GetCount())
        m_panes[static_cast<std::size_t>(index)].widget->setToolTip(text);
}

QString COrquilStatusBar::GetPaneTipText(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return m_panes[static_cast<std::size_t>(index)].widget->toolTip();
}

void COrquilStatusBar::SetPaneIcon(int index, const QIcon& icon)
{
    if (index < 0 || index >= GetCount())
        return;
    m_panes[static_cast<std::size_t>(index)].icon = icon;
    RefreshPane(index);
}

// A total above 0 puts the pane in progress mode, where its text is not drawn; 0 or less returns
// it to text. DrawPane divides by the total and relies on this test to keep it positive.
void COrquilStatusBar::EnablePaneProgressBar(int index, long total, COLORREF barColor)
{
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<std::size_t>(index)];
    pane.hasProgress = total > 0;
    pane.total = total;
    pane.position = 0;
    pane.barColor = barColor;
    RefreshPane(index);
}

void COrquilStatusBar::SetPaneProgress(int index, long position)
{
    if (index < 0 || index >= GetCount())
        return;
    // Stored as given; DrawPane limits it to the total and treats values below 1 as an empty bar.
    m_panes[static_cast<std::size_t>(index)].position = position;
    RefreshPane(index);
}

QRect COrquilStatusBar::GetItemRect(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return m_panes[static_cast<std::size_t>(index)].widget->geometry();
}

void COrquilStatusBar::RefreshPane(int index)
{
    if (index >= 0 && index < GetCount())
        m_panes[static_cast<std::size_t>(index)].widget->update();
}

void COrquilStatusBar::SetCurrentEntry(const DirEntryRefCountPtr& entry)
{
    SetCurrentEntry(entry, ReadStatusEntryStates(entry));
}

// Works only from the states passed in and asks the entry itself for nothing further. All slots
// are cleared first, so nothing of the previous image can remain.
void COrquilStatusBar::SetCurrentEntry(const DirEntryRefCountPtr& entry, const StatusEntryStates& states)
{
    m_entry = entry;
    for (IconSlot& slot : m_slots) {
        slot.shown = false;
        slot.image = -1;
    }
    // No current image: no icons (the entry must not be asked anything).
    if (!entry) {
        LayoutSlots();
        return;
    }
    auto show = [&](int slot, bool shown, int image) {
        m_slots[static_cast<std::size_t>(slot)].shown = shown;
        // A hidden slot gets image -1, whatever image it was offered.
        m_slots[static_cast<std::size_t>(slot)].image = shown ? image : -1;
    };
    show(0, states.tagged, kTaggedImage);
    show(1, states.outsideCatalog, kOutsideCatalogImage);
    show(2, states.hasCategories, kCategoriesImage);
    // An annotation counts only with feature 20 enabled, while embedded audio shows the icon
    // regardless. Without an owner nothing counts as playing.
    const bool audio = (IsFeatureEnabled(20) && states.hasAudioAnnotation) || states.hasEmbeddedAudio;
    const bool playing = m_owner && states.uniqueId == m_owner->GetCurrentEntryID();
    show(3, audio, playing ? kAudioPlayingImage : kAudioImage);
    const int label = GetColorLabelMapper().GetLabelIndex(states.labelName);
    // This slot is shown for every image. A name the mapper does not know gives the unknown image,
    // labels 0 to 5 give positions 17 to 22, and a higher index gives -1: the slot then keeps its
    // room and answers clicks, but draws nothing.
    show(4, true, label < 0 ? kUnknownLabelImage : label <= 5 ? kLabelImage + label : -1);
    // A rating outside 0 to 5 likewise keeps its place without a picture.
    show(5, true, states.rating >= 0 && states.rating <= 5 ? kRatingImage + states.rating : -1);
    // An absent orientation and the values 0, 1, 5 and 9 count as not rotated; a value of 6 does
    // count. The icon also needs the rotate setting to be on.
    const bool rotated = states.orientation && *states.orientation != 0 && *states.orientation != 1 &&
                         *states.orientation != 5 && *states.orientation != 9;
    show(6, rotated && orquil::ReadExifRotateSetting() != 0, kRotatedImage);
    show(7, IsFeatureEnabled(3) && states.developed, kDevelopedImage);
    show(8, IsFeatureEnabled(2) && states.hasXmpSidecar, kSidecarImage);
    show(9, states.edited, kEditedImage);
    // These two slots exclude each other, and an image outside the catalog shows neither, as slot
    // 1 already tells of it.
    show(10, !states.outsideCatalog && states.catalogued, kCataloguedImage);
    show(11, !states.outsideCatalog && !states.catalogued, kNotCataloguedImage);
    LayoutSlots();
}

// Places the shown slots from the right, the highest slot number outermost. An offset is the
// distance from the right edge to the icon's left side. With slots 4, 5 and 11 shown, slot 11 gets
// 16, slot 5 gets 34 and slot 4 gets 52, and the width is 16 + 18 * 2 = 52. Hidden slots take no
// room, so this has to run after every change of what is shown.
void COrquilStatusBar::LayoutSlots()
{
    int offset = kIconSize;
    int shown = 0;
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        IconSlot& icon = m_slots[static_cast<std::size_t>(slot)];
        icon.offset = 0;
        if (!icon.shown)
            continue;
        icon.offset = offset;
        offset += kIconPitch;
        ++shown;
    }
    m_iconsWidth = shown == 0 ? 0 : kIconSize + kIconPitch * (shown - 1);
    RefreshPane(CommandToIndex(kIconsPane));
}

// Takes the distance from the right edge, the measure LayoutSlots uses, so the pane's width does
// not matter. Both bounds are strict: a slot at offset 34 answers distances 19 to 33, and the gap
// between two icons gives -1.
int COrquilStatusBar::HitTestIcons(int distanceFromRight) const
{
    for (const IconSlot& slot : m_slots) {
        if (slot.shown && slot.offset - kIconSize < distanceFromRight && distanceFromRight < slot.offset)
            return slot.identifier;
    }
    return -1;
}

void COrquilStatusBar::ShowSizeGrip(BOOL show)
{
    setSizeGripEnabled(show != FALSE);
    update();
}

void COrquilStatusBar::ShowIcons(BOOL show)
{
    m_showIcons = show != FALSE;
    RefreshPane(CommandToIndex(kIconsPane));
}

void COrquilStatusBar::ShowColorReadout(BOOL show)
{
    m_showColorReadout = show != FALSE;
    RefreshPane(CommandToIndex(kIconsPane));
}

void COrquilStatusBar::SetStoredColor(COLORREF color)
{
    m_storedColor = color;
    RefreshPane(CommandToIndex(kIconsPane));
}

// Draws in layers: the frame, then the colour readout and the icons in the icons pane, then the
// pane's own icon, and last either progress or text.
void COrquilStatusBar::DrawPane(QImage& image, int index) const
{
    if (index < 0 || index >= GetCount() || image.isNull())
        return;
    const Pane& pane = m_panes[static_cast<std::size_t>(index)];
    QRect area = image.rect();
    {
        // The pane's border is the visual style's.
        QPainter painter(&image);
        // This painter ends with its block, because an image takes only one painter at a time and
        // the steps below open their own.
        QStyleOption option;
        option.initFrom(pane.widget);
        option.rect = area;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &option, &painter, pane.widget);
    }
    // Leaves the frame uncovered: a pane of 60 by 20 keeps 56 by 18 for its content.
    if (!(pane.style & SBPS_NOBORDERS))
        area.adjust(2, 1, -2, -1);
    if (pane.id == kIconsPane) {
        // The readout runs from the left and the icons from the right; where they meet in a narrow
        // pane, the icons lie on top.
        if (m_showColorReadout)
            DrawColorReadout(image, area);
        if (m_showIcons)
            DrawIcons(image, area);
    }
    QPainter painter(&image);
    painter.setFont(font());
    int textLeft = area.left();
    if (!pane.icon.isNull()) {
        const QSize iconSize(kIconSize, kIconSize);
        painter.drawPixmap(area.left(), area.top() + (area.height() - iconSize.height()) / 2,
                           pane.icon.pixmap(iconSize));
        textLeft += iconSize.width() + 4;
    }
    // QRect's right edge is its last pixel, hence the 1. The width stops at 0 when the icon alone
    // fills the pane.
    const QRect textArea(textLeft, area.top(), std::max(0, area.right() + 1 - textLeft), area.height());
    if (pane.hasProgress) {
        if (pane.position < 1) {
            painter.fillRect(textArea, palette().color(QPalette::Window));
        } else {
            // The colour -1 stands for the system's highlight colour.
            const COLORREF color =
                pane.barColor == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_HIGHLIGHT) : pane.barColor;
            const long position = std::min(pane.position, pane.total);
            // Widened before multiplying, since long has 32 bits on Windows and a large position
            // could overflow. A width of 200 at position 30 of 120 fills 50 pixels.
            const int filled = static_cast<int>(static_cast<long long>(textArea.width()) * position / pane.total);
            if (COrquilVisualStyle* style = COrquilVisualStyle::Active()) {
                CDC dc(&painter);
                // A RECT excludes its right and bottom edges while QRect::bottom is the last row,
                // so 1 is added.
                style->OnFillProgressIndicator(
                    &dc, RECT{textArea.left(), textArea.top(), textArea.left() + filled, textArea.bottom() + 1}, color);
                return;
            }
            painter.fillRect(QRect(textArea.left(), textArea.top(), filled, textArea.height()),
                             orquil::ui::bars::ToQColor(color));
        }
        return;
    }
    const bool disabled = (pane.style & SBPS_DISABLED) != 0;
    painter.setPen(orquil::ui::bars::ToQColor(GetSchemeColor(disabled ? 144 : 143)));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, pane.text);
}

void COrquilStatusBar::DrawIcons(QImage& image, const QRect& area) const
{
    // The images are loaded at the first paint that needs them, not when the bar is made.
    LoadIconImages();
    CDC dc(&image);
    CAlphaBitmap drawer;
    // The edge just past the area, from which the offsets count back: with 200 here, an offset of
    // 34 puts the icon on columns 166 to 181.
    const int right = area.left() + area.width();
    for (const IconSlot& slot : m_slots) {
        if (!slot.shown || slot.image < 0)
            continue;
        const HBITMAP bitmap = m_iconImages[static_cast<std::size_t>(slot.image)];
        if (bitmap)
            drawer.Draw(&dc, 0, 0, kIconSize, kIconSize, right - slot.offset, area.top(), bitmap, CAlphaBitmap::Normal,
                        TRUE, 255);
    }
}

void COrquilStatusBar::DrawColorReadout(QImage& image, const QRect& area) const
{
    QPainter painter(&image);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const QColor background = palette().color(QPalette::Window);
    // The pointer's colour counts only over the program's image window.
    const QPoint cursor = QCursor::pos();
    std::optional<COLORREF> pointerColor;
    // Stays true without an image window or a reader, so the readout then shows dashes instead of
    // a misleading black.
    bool overOtherWindow = true;
    if (m_imageWindow && m_pixelReader) {
        pointerColor = m_pixelReader(m_imageWindow, cursor);
        overOtherWindow = !pointerColor.has_value();
    }
    const COLORREF colors[] = {pointerColor.value_or(0), m_storedColor};
    const UINT labels[] = {kPointerColorLabel, kStoredColorLabel};
    painter.setPen(orquil::ui::bars::ToQColor(GetSchemeColor(143)));
    int x = area.left();
    const int middle = area.top() + area.height() / 2;
    for (int i = 0; i < 2; ++i) {
        const QString label = orquil::ui::bars::BundleText(labels[i]) + QStringLiteral(": ");
        painter.drawText(QRect(x, area.top(), metrics.horizontalAdvance(label), area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
        x += metrics.horizontalAdvance(label);
        const QRect swatch(x, middle - 5, 10, 10);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a one pixel pen is one pixel larger than its rectangle, so the
        // rectangle is reduced to keep the swatch at 10 by 10. The fill below covers the 8 by 8
        // inside.
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.fillRect(swatch.adjusted(1, 1, -1, -1),
                         overOtherWindow ? background : orquil::ui::bars::ToQColor(colors[i]));
        // The swatch was outlined in black; the channel texts need the scheme colour again.
        painter.setPen(orquil::ui::bars::ToQColor(GetSchemeColor(143)));
        x += swatch.width() + 4;
        const int channels[] = {GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i])};
        for (std::size_t c = 0; c < kChannelLabels.size(); ++c) {
            const QString name = orquil::ui::bars::BundleText(kChannelLabels[c]) + QStringLiteral(":");
            // Each column is as wide as the largest value, so the texts behind it stay put while
            // the numbers change.
            const int column = metrics.horizontalAdvance(name + QStringLiteral("255 "));
            const QString value = overOtherWindow ? name + QStringLiteral("---") : name + QString::number(channels[c]);
            painter.drawText(QRect(x, area.top(), column, area.height()), Qt::AlignLeft | Qt::AlignVCenter, value);
            x += column;
        }
        x += 8;
    }
}

// Takes a point in the bar's coordinates. A point on the bar between or beside the panes gives -1.
int COrquilStatusBar::PaneAt(QPoint point) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].widget->geometry().contains(point))
            return static_cast<int>(i);
    }
    return -1;
}

// Sent as a message instead of handled here, so that a press on a pane and a WM_LBUTTONDOWN sent
// to the bar's handle take the same path through WindowProc.
void COrquilStatusBar::OnPaneMouseDown(QPoint point)
{
    SendMessageW(GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(static_cast<WORD>(point.x()), static_cast<WORD>(point.y())));
}

void COrquilStatusBar::OnPaneMouseMove(QPoint point)
{
    m_hoverPoint = point;
    // Starting a running timer begins its interval anew, so no hover is reported while the pointer
    // keeps moving.
    m_hoverTimer.start();
}

void COrquilStatusBar::OnPaneMouseLeave()
{
    SendMessageW(GetSafeHwnd(), WM_MOUSELEAVE, 0, 0);
}

LRESULT COrquilStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The casts to short keep negative coordinates: a word of 0xFFFF becomes -1, not 65535. The
    // point means something only for the messages that carry one.
    const QPoint point(static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                       static_cast<short>(HIWORD(static_cast<DWORD>(lParam))));
    switch (message) {
    case WM_SETTEXT:
        if (m_ignoreTextUpdates)
            return 0;
        // Text set on the window goes to the first pane. A null text or a bar without panes
        // changes nothing and still reports success.
        if (lParam && GetCount() > 0)
            SetPaneText(0, QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam)));
        return TRUE;
    case WM_LBUTTONDOWN: {
        const int index = PaneAt(point);
        if (index < 0)
            return 0;
        const int id = m_panes[static_cast<std::size_t>(index)].id;
        if (id == kIconsPane) {
            const QRect rect = GetItemRect(index);
            // Turns the click into a distance from the pane's right edge. In a pane at 100 with
            // width 200, a click at 275 gives 25, which hits the slot at offset 34.
            const int identifier = HitTestIcons(rect.left() + rect.width() - point.x());
            if (identifier >= 0 && m_owner) {
                // The owner gets the position in screen coordinates, independent of where the bar
                // lies.
                const QPoint screen = mapToGlobal(point);
                m_owner->OnStatusIconClicked(POINT{screen.x(), screen.y()}, m_entry, identifier);
            }
        } else if (id == kTaskPane) {
            if (m_owner)
                m_owner->OnTaskPaneClicked();
        } else if (id == kSecondTaskPane && m_tasks) {
            std::vector<int> ids;
            m_tasks->ListTasks(kListedTaskKind, ids);
            // Of the tasks listed, the first is activated; an empty list makes the click do
            // nothing.
            if (!ids.empty())
                m_tasks->ActivateTask(ids.front());
        }
        return 0;
    }
    case WM_MOUSEHOVER: OnMouseHover(point); return 0;
    case WM_MOUSELEAVE:
        // Without this a hover still pending would open a tip after the pointer had gone.
        m_hoverTimer.stop();
        if (m_tips && m_tips->IsVisible())
            m_tips->Hide();
        return 0;
    case WM_CONTEXTMENU: return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

// Only the two task panes have a tip of this kind. Resting anywhere else, between panes too, hides
// one that is still open.
void COrquilStatusBar::OnMouseHover(QPoint point)
{
    const int index = PaneAt(point);
    const int id = index < 0 ? 0 : m_panes[static_cast<std::size_t>(index)].id;
    if (id != kTaskPane && id != kSecondTaskPane) {
        if (m_tips && m_tips->IsVisible())
            m_tips->Hide();
        return;
    }
    // The tip window is made at the first hover that needs it and then reused. Without an owner it
    // gets no thumbnail cache and empty options.
    if (!m_tips) {
        m_tips = std::make_unique<CThumbnailInfoTips>(m_owner ? m_owner->GetTipThumbnailCache() : nullptr,
                                                      m_owner ? m_owner->GetTipOptions()
                                                              : LockedSharedRef<CThumbnailOptions>());
    }
    if (!m_tasks)
        return;
    DirEntryRefCountPtr entry;
    std::u16string text;
    m_tasks->GetTaskDescription(id == kTaskPane ? kCurrentTaskKind : kListedTaskKind, entry, text);
    // The task list fills in both entry and text; when it gives no entry, no tip is opened, even
    // if there is text.
    if (entry)
        m_tips->ShowEntryTip(text, entry, POINT{mapToGlobal(point).x(), mapToGlobal(point).y()},
                             m_owner ? m_owner->GetTipParent() : nullptr);
}

void COrquilStatusBar::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_allowContextMenu) {
        // An event left unaccepted would pass on to the parent widget, which could open its own
        // menu.
        event->accept();
        return;
    }
    QStatusBar::contextMenuEvent(event);
}
