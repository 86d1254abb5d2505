/*
 * Fills the edit view with a gallery of small previews, one per effect, and opens the effect that
 * is clicked there or in the page's task list. A render first prepares the view, then composes the
 * gallery, running engines for a short time per pass and starting a timer for the rest, and
 * finally draws the mark of the pointed-at tile on a copy. Tile rectangles recorded while
 * composing are what later mouse reports are tested against. The page reaches the view through a
 * gallery interface that either the host itself or an adapter round the edit session provides.
 * Leaving the page, or destroying it, takes the view out of gallery mode.
 */
#include "edit/pages/effects/CEffectsBrowserDlg.h"

#include "core/vocabulary/EditVocabulary.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CScreenMessageThingee.h"
#include "edit/CViewTabManager.h"
#include "edit/EditRegistry.h"
#include "edit/IHostAppCB.h"
#include "edit/pages/PageStrings.h"
#include "edit/pages/effects/PageToolHost.h"
#include "edit/pages/effects/SliderEffectCatalogue.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "imaging/CBorder.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/FillCopy.h"
#include "imaging/ImageScaling.h"
#include "ui/frame/CTasksPane.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace orquil::effects {

// Finds the thumbnail size for n items in a W by H view, keeping the picture's proportions. It
// starts at a width of 130 and grows while the grid has more than n cells. A view of 1020 by 820,
// a 4:3 picture and 20 items give 174 by 130 in a grid of 5 by 5, because a width of 175 would
// leave only 5 by 4.
ThumbnailLayout ComputeThumbnailSize(int W, int H, int w, int h, int n)
{
    ThumbnailLayout layout;
    // A picture without width is treated as square, which avoids a division by zero.
    const double ratio = w > 0 ? static_cast<double>(h) / w : 1.0;
    auto heightOf = [&](int s) { return static_cast<int>(s * ratio); };
    layout.width = 130;
    layout.height = heightOf(130);
    const int wu = W - 20;
    const int hu = H - 20;
    auto cells = [&](int s, int extra) {
        // Each cell needs 20 pixels beside the thumbnail and 30 below it for the name; Compose
        // uses the same distances, so the two must change together.
        const int across = s + extra + 20 > 0 ? wu / (s + extra + 20) : 0;
        const int down = heightOf(s) + 30 > 0 ? hu / (heightOf(s) + 30) : 0;
        return static_cast<long long>(std::max(across, 0)) * std::max(down, 0);
    };
    bool grew = false;
    for (int s = 130; s <= 999999 && cells(s, 0) > n; ++s) {
        layout.width = s;
        layout.height = heightOf(s);
        grew = true;
    }
    // Reached when 130 is already too wide to leave a spare cell: each step takes 2 pixels off the
    // width and adds 1 to the spacing.
    if (!grew && cells(130, 0) <= n) {
        for (int k = 0; 130 - 2 * k > 0; ++k) {
            const int s = 130 - 2 * k;
            if (cells(s, k) >= n)
                break;
            layout.width = s;
            layout.height = heightOf(s);
            layout.spacing = k + 1;
        }
    }
    if (layout.spacing > 1)
        layout.spacing /= 2;
    // Very flat pictures would round to nothing: 2000 by 10 at a width of 130 gives 0, which
    // becomes 1.
    layout.height = std::max(layout.height, 1);
    return layout;
}

// The one table behind both the gallery and the task list. The command id links them: a task is
// found again by it, here and among the gallery's items. The table order shows only in the task
// list, since the gallery is sorted by name.
const std::vector<GalleryRow>& GalleryRows()
{
    static const std::vector<GalleryRow> rows = {
        {27450, u"ARTISTIC", 32, 26781},      {27524, u"ARTISTIC", 33, 27525},      {27451, u"ARTISTIC", 37, 26748},
        {27452, u"ARTISTIC", 36, 26788},      {27453, u"ARTISTIC", 49, 26808},      {27454, u"ARTISTIC", 38, 26738},
        {27455, u"ARTISTIC", 39, 26766},      {27456, u"ARTISTIC", 47, 26885},      {27528, u"ARTISTIC", 35, 27527},
        {27529, u"ARTISTIC", 34, 27526},      {27457, u"ARTISTIC", 40, 26845},      {27458, u"ARTISTIC", 41, 26730},
        {27459, u"ARTISTIC", 42, 26856},      {27460, u"ARTISTIC", 46, 26881},      {27461, u"ARTISTIC", 48, 26725},
        {27462, u"ARTISTIC", 43, 26826},      {27463, u"ARTISTIC", 45, 26883},      {27464, u"ARTISTIC", 44, 26752},
        {27465, u"EFFECTS_COLOR", 68, 26806}, {27466, u"EFFECTS_COLOR", 66, 26728}, {27467, u"EFFECTS_COLOR", 69, 26807},
        {27468, u"EFFECTS_COLOR", 67, 26862}, {27469, u"DISTORT", 24, 26775},       {27470, u"DISTORT", 23, 26744},
        {27471, u"DISTORT", 22, 26726},       {27472, u"DISTORT", 25, 26840},       {27473, u"DISTORT", 30, 26793},
        {27474, u"DISTORT", 26, 26852},       {27475, u"DISTORT", 27, 26861},       {27476, u"DISTORT", 31, 26888},
        {27477, u"DISTORT", 28, 26821},       {27478, u"DISTORT", 29, 26792},       {27479, u"EDGES", 63, 26804},
        {27480, u"EDGES", 62, 26880},         {27481, u"EDGES", 64, 26884},         {27482, u"LIGHT", 70, 26734},
        {27483, u"NATURE", 59, 26889},        {27484, u"NATURE", 60, 26890},        {27485, u"NATURE", 58, 26882},
        {27486, u"NATURE", 56, 26878},        {27487, u"NATURE", 57, 26879},        {27488, u"PAINTING", 54, 26886},
        {27489, u"PAINTING", 51, 26830},      {27490, u"PAINTING", 52, 26836},      {27491, u"PAINTING", 53, 26809},
        {27492, u"USER_DEFINED", 65, 26764},  {27616, u"LIGHT", 91, 27608},
    };
    return rows;
}

} // namespace orquil::effects

namespace {

using orquil::effects::GalleryRow;

QImage ImageOfDIB(const CDIBPtr& dib)
{
    if (!dib.IsValid())
        return {};
    const int w = dib->GetWidth();
    const int h = dib->GetHeight();
    const int bits = dib->GetBitCount();
    if (w <= 0 || h <= 0 || (bits != 24 && bits != 32 && bits != 8))
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    const int step = bits / 8;
    for (int y = 0; y < h; ++y) {
        const BYTE* row = dib->GetScanLine(h - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const BYTE* p = row + step * x;
            // One byte per pixel is read as a grey level, without looking at a palette; the fourth
            // byte of a 32-bit pixel is ignored.
            out[x] = step == 1 ? qRgb(p[0], p[0], p[0]) : qRgb(p[2], p[1], p[0]);
        }
    }
    return image;
}

// The reverse of ImageOfDIB, always with 24 bits: rows are turned over again and bytes written
// blue first. A null image or a failed allocation gives an empty pointer.
CDIBPtr DIBOfImage(const QImage& image)
{
    if (image.isNull())
        return {};
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(image.width(), image.height(), 24);
    if (!dib.IsValid())
        return {};
    // Converting first lets the loop read every pixel as a QRgb, whatever format the caller's
    // image had.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        BYTE* row = dib->GetScanLine(rgb.height() - 1 - y);
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            row[3 * x] = static_cast<BYTE>(qBlue(in[x]));
            row[3 * x + 1] = static_cast<BYTE>(qGreen(in[x]));
            row[3 * x + 2] = static_cast<BYTE>(qRed(in[x]));
        }
    }
    return dib;
}

// A thumbnail's shadow, drawn at its top-left corner: a blurred copy of its rectangle 15 pixels
// right of and below it, black at half strength. Empty when the blur cannot be had.
QImage MakeThumbnailShadow(int width, int height)
{
    CDIBFactory::CreateInstance();
    // The extra 30 pixels are a margin of 15 on each side, room for the blur to fade out in.
    CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(width + 30, height + 30);
    if (!mask.IsValid())
        return {};
    for (int row = 0; row < mask->GetHeight(); ++row)
        std::memset(mask->GetScanLine(row), 0, static_cast<std::size_t>(mask->GetWidth()));
    // Here y counts from the top, so it is turned into a scan line number; the white rectangle
    // leaves the 15 pixel margin free all round.
    for (int y = 15; y < 15 + height; ++y)
        std::memset(mask->GetScanLine(mask->GetHeight() - 1 - y) + 15, 255, static_cast<std::size_t>(width));
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = 15.0f;
    params.IntegerKernel = 1;
    CDIBPtr out;
    const CDIBPtr soft = blur.Apply(out, mask, params);
    if (!soft.IsValid())
        return {};
    QImage shadow(soft->GetWidth(), soft->GetHeight(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shadow.height(); ++y) {
        const BYTE* from = soft->GetScanLine(soft->GetHeight() - 1 - y);
        auto* to = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        // Full mask strength of 255 becomes an alpha of 127. Black needs no colour scaling, so the
        // pixel is valid in the premultiplied format at any alpha.
        for (int x = 0; x < shadow.width(); ++x)
            to[x] = qRgba(0, 0, 0, from[x] / 2);
    }
    return shadow;
}

// The bevelled frame that marks a pointed-at thumbnail, as the border engine draws it round a
// plain key-coloured picture (made at 10000 pixels at least, then reduced); the key colour is left
// transparent. Empty when the engine gives nothing.
QImage MakeThumbnailFrame(int width, int height, int bevelStrength)
{
    // As a COLORREF this is red 150, green 100, blue 100. The comparison further down is exact, so
    // the picture must be filled with precisely this value.
    constexpr COLORREF kKey = 0x646496;
    int w = std::max(width, 1), h = std::max(height, 1);
    // Doubling both sides keeps the proportions: 60 by 45 has 2700 pixels and becomes 120 by 90
    // with 10800.
    while (static_cast<long long>(w) * h < 10000) {
        w *= 2;
        h *= 2;
    }
    CDIBFactory::CreateInstance();
    CDIBPtr plain = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    if (!plain.IsValid() || !FillDIB(plain, kKey, 0))
        return {};
    CBorderParams params;
    params.BackgroundColor = 0x808080;
    params.BorderMode = 2;
    params.MarginSizeTop = params.MarginSizeBottom = params.MarginSizeLeft = params.MarginSizeRight = 30;
    params.DropShadowBlur = 10;
    params.Angle = 229;
    params.DropShadowDistance = 0.01;
    params.EdgeBlur = 0;
    params.BevelSize = 45;
    params.BevelStrength = bevelStrength;
    params.ColoredBevel = 0;
    CBorder border;
    CDIBPtr out;
    const CDIBPtr framed = border.Apply(out, plain, params);
    // The crop rectangle below ends at the size minus one, so a frame one pixel wide or high would
    // have an edge at 0.
    if (!framed.IsValid() || framed->GetWidth() < 2 || framed->GetHeight() < 2)
        return {};
    CCrop cutter;
    CCropParams inner;
    inner.rect = RECT{0, 0, framed->GetWidth() - 1, framed->GetHeight() - 1};
    CDIBPtr cutOut;
    const CDIBPtr cut = cutter.Apply(cutOut, framed, inner);
    if (!cut.IsValid())
        return {};
    QImage frame(cut->GetWidth(), cut->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < frame.height(); ++y) {
        const BYTE* from = cut->GetScanLine(cut->GetHeight() - 1 - y);
        auto* to = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const BYTE* p = from + 3 * x;
            const bool key = p[0] == GetBValue(kKey) && p[1] == GetGValue(kKey) && p[2] == GetRValue(kKey);
            to[x] = key ? qRgba(0, 0, 0, 0) : qRgb(p[2], p[1], p[0]);
        }
    }
    // Scaling comes after the key colour was made transparent. Smooth scaling first would blend
    // the key into the bevel, and the exact comparison would miss those pixels.
    if (frame.width() != width || frame.height() != height)
        frame = frame.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return frame;
}

// The page strings are asked first, and the effect catalogue's caption fills in when they have no
// text for the id.
std::u16string GalleryName(int nameId)
{
    std::u16string name = orquil::pages::PageString(nameId);
    if (name.empty())
        name = std::u16string(orquil::effects::CaptionText(nameId));
    return name;
}

/// The edit session's view seen through the gallery interface.
class SessionGalleryView final : public IGalleryView {
public:
    // The session is borrowed. Bind has to come before the image calls, which use the pointer
    // without a null check; GalleryViewOf binds before it hands the adapter out.
    void Bind(CEditMgr* session) { m_session = session; }
    bool HasView() override { return Widget() != nullptr; }
    SIZE GetViewSize() override
    {
        QWidget* widget = Widget();
        return widget ? SIZE{widget->width(), widget->height()} : SIZE{0, 0};
    }
    CDIBPtr GetViewImage() override { return m_session->GetView() ? m_session->GetView()->GetImage() : CDIBPtr(); }
    void SetViewImage(const CDIBPtr& image) override
    {
        IEditImageView* view = m_session->GetView();
        if (!view)
            return;
        CViewTabManager* tabs = Tabs();
        // A gallery made at the window's size shows pixel for pixel (the fitted zoom keeps a small
        // margin and would soften the names); the zoom goes first, so that no scroll bar comes up
        // for a moment and takes room from it. Anything else is fitted.
        const SIZE size = GetViewSize();
        // Only an image of exactly the view's size counts as a gallery, so the page must compose
        // at the size that GetViewSize reports.
        const bool galleryPicture = image.IsValid() && image->GetWidth() == size.cx && image->GetHeight() == size.cy;
        if (tabs && galleryPicture)
            tabs->SetZoom(1, 1);
        view->SetImage(image);
        view->Repaint();
        if (tabs && !galleryPicture)
            tabs->ZoomToFit(3, 1);
    }
    // Does nothing unless the session's view is the expected kind and there are view tabs.
    // Switching on shows the view's tab and hides the zoom controls; switching off reverses the
    // colour and the controls but leaves the tab selected.
    void SetGalleryMode(bool on) override
    {
        auto* view = dynamic_cast<CEditDIBView*>(m_session->GetView());
        CViewTabManager* tabs = Tabs();
        if (!view || !tabs)
            return;
        if (on)
            tabs->SelectViewTab(view == tabs->GetPreviewView() ? ViewTabIndices::preview : ViewTabIndices::edited);
        // The margins around the picture in the gallery's grey; afterwards the views' own colour.
        LayerViewOptions options;
        // The options are read first so that writing them back changes the background and nothing
        // else.
        view->GetDisplayOptions(&options);
        LayerViewOptions usual;
        // This view's own background may be the gallery's grey by now, so the usual colour is
        // taken from the original view.
        tabs->GetOriginalView()->GetDisplayOptions(&usual);
        options.background = on ? CEffectsBrowserDlg::kGrey : usual.background;
        view->SetDisplayOptions(&options);
        tabs->ShowViewControls(!on);
        // The view takes the room of the controls now, and a fitted picture needs no scroll bars,
        // so the gallery is made at the view's final size.
        if (QLayout* layout = tabs->layout())
            layout->activate();
        tabs->ZoomToFit(3, 1);
    }
    void ShowMessage(int id, const std::u16string& text, double seconds) override
    {
        if (QWidget* widget = Widget())
            orquil::edit::ShowScreenMessage(id, widget, QString::fromStdU16String(text), seconds, true);
    }
    bool IsMessageShown(int id) override { return orquil::edit::IsScreenMessageShown(id); }
    void DismissMessage(int id) override { orquil::edit::DismissScreenMessage(id, true, true); }
    void OpenTool(const std::u16string& key, int page) override
    {
        // Opening a tool closes this page's sheet: done once the page's own call has returned.
        CEditMgr* session = m_session;
        // Everything needed is captured by value, because this page and the caller's string may be
        // gone when the event loop runs the call. The session pointer has to stay valid until
        // then.
        QTimer::singleShot(0, qApp, [session, key, page] { session->OpenTool(key, page, 1, 0); });
    }

private:
    // Null at any link, whether session, host or tabs, comes out as null, so callers need a single
    // check.
    CViewTabManager* Tabs() const
    {
        IHostAppCB* frame = m_session ? m_session->GetHost() : nullptr;
        return frame ? frame->GetViewTabs() : nullptr;
    }
    // A view without a window counts as no view at all, which is how HasView, the size and the
    // messages treat it.
    QWidget* Widget() const
    {
        IEditImageView* view = m_session ? m_session->GetView() : nullptr;
        if (!view || !view->HasWindow())
            return nullptr;
        return dynamic_cast<QWidget*>(view);
    }
    CEditMgr* m_session = nullptr;
};

} // namespace

// A host that implements the gallery interface itself takes precedence; an edit session is wrapped
// in the adapter, and any other host gives null.
IGalleryView* GalleryViewOf(IFilterCB* host)
{
    if (!host)
        return nullptr;
    if (auto* view = dynamic_cast<IGalleryView*>(host))
        return view;
    if (auto* session = dynamic_cast<CEditMgr*>(host)) {
        // One adapter per thread is reused, so nothing needs freeing, but a later call with
        // another session rebinds the object an earlier caller may still hold. Fetch the view
        // again when it is needed rather than keeping it.
        static thread_local SessionGalleryView adapter;
        adapter.Bind(session);
        return &adapter;
    }
    return nullptr;
}

// Shows a message for the lifetime of the object. m_view is set only if the message was really put
// up, so after an early return the destructor has nothing to do.
FirstRenderNotice::FirstRenderNotice(IFilterCB* host, bool renderedOnce)
{
    IGalleryView* view = renderedOnce ? nullptr : GalleryViewOf(host);
    if (!view || !view->HasView())
        return;
    m_view = view;
    m_view->ShowMessage(kMessageId, orquil::pages::PageString(kTextId), 0);
}

// Runs on every way out of the caller's scope, so a render that fails or returns early cannot
// leave the message standing.
FirstRenderNotice::~FirstRenderNotice()
{
    if (m_view)
        m_view->DismissMessage(kMessageId);
}

// One gallery entry, joining the table row to its engine and to what the last composition and the
// mouse made of it.
struct CEffectsBrowserDlg::Item {
    GalleryRow row;
    // May be null when no engine could be created; Compose then shows the placeholder instead.
    std::unique_ptr<orquil::effects::ISliderEffectEngine> engine;
    std::u16string name;
    // In gallery pixels counted from the top left, with right and bottom just outside the tile.
    // Rewritten by each full pass of Compose.
    RECT tile{0, 0, 0, 0};
    int highlighted = 0;
    int pressed = 0;
    // Null means still to be rendered, and this is how Compose recognises unfinished work on its
    // next pass.
    QImage thumbnail;
    bool failed = false; ///< the engine gave nothing: a placeholder stands in
};

CEffectsBrowserDlg::CEffectsBrowserDlg(QWidget* parent) : CTabFilterPage(kTemplateId, parent) {}

// After a regular deactivation RestoreView finds gallery mode already off and returns at once, so
// running it again here does no harm.
CEffectsBrowserDlg::~CEffectsBrowserDlg()
{
    // The groups the user opened or closed stay so for the next gallery.
    if (m_tasks)
        SaveGroupExpandStates(*m_tasks, QString::fromStdU16String(kExpandStatesName));
    // Closing the tool (or opening an effect from the gallery) leaves the page without a
    // deactivation: the view must not keep the grey gallery under the next tool's preview.
    RestoreView();
}

BOOL CEffectsBrowserDlg::AttachManager(PageInfo& info, IFilterCB* host)
{
    return AttachPage(info, host, 0x1A004, 5);
}

std::u16string CEffectsBrowserDlg::GetPageTitle() const
{
    return orquil::pages::PageString(kTitleId);
}

// Runs its body once, so the pixel format of the first call decides which effects the gallery
// offers for as long as the page lives. A format of 0 falls back to asking whether the operation
// is listed at all.
void CEffectsBrowserDlg::BuildGallery(int pixelFormat)
{
    if (m_built)
        return;
    m_built = true;
    for (const GalleryRow& row : orquil::effects::GalleryRows()) {
        if (pixelFormat != 0 ? !IsEditOperationAvailable(row.effect, pixelFormat) : !IsEditOperationListed(row.effect))
            continue;
        auto item = std::make_unique<Item>();
        item->row = row;
        item->engine = orquil::effects::CreateSliderEngine(row.effect);
        item->name = GalleryName(row.nameId);
        m_items.push_back(std::move(item));
    }
    // Names compare by their UTF-16 code units, not by language rules, and equal names keep the
    // order of the table. Item indices are valid only after this sort.
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
}

// Like the other accessors by index, this answers an index out of range with an empty value, so
// the -1 of a missed hit test can be passed straight in.
std::u16string CEffectsBrowserDlg::GetItemName(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[index]->name : std::u16string();
}

int CEffectsBrowserDlg::GetItemEffect(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[index]->row.effect : 0;
}

RECT CEffectsBrowserDlg::GetItemTile(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[index]->tile : RECT{0, 0, 0, 0};
}

bool CEffectsBrowserDlg::HasThumbnail(int index) const
{
    return index >= 0 && index < GetItemCount() && !m_items[index]->thumbnail.isNull();
}

// Gives the first marked item, or -1 if the pointer is over none.
int CEffectsBrowserDlg::GetHighlighted() const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items[i]->highlighted)
            return i;
    return -1;
}

// The clock can be replaced through m_clock. Compose uses only differences between two readings,
// so the starting point does not matter.
std::int64_t CEffectsBrowserDlg::Now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The id is noted as pending before the timer starts. Starting the same id twice gives two
// timeouts but a single action, because the first one removes the id and the second no longer
// finds it. An m_startTimer function takes over the waiting and has to lead to OnTimer.
void CEffectsBrowserDlg::StartTimer(int id, int milliseconds)
{
    m_pendingTimers.insert(id);
    if (m_startTimer) {
        m_startTimer(id, milliseconds);
        return;
    }
    // With the page as context object, Qt drops the call if the page is destroyed before the time
    // is up.
    QTimer::singleShot(milliseconds, this, [this, id] {
        if (m_pendingTimers.count(id))
            OnTimer(id);
    });
}

void CEffectsBrowserDlg::OnTimer(int id)
{
    // The id is removed before anything is done, so the action itself can start the same timer
    // again, as an unfinished gallery does.
    if (!m_pendingTimers.erase(id))
        return;
    if (id == kOpenTimer) {
        // A range check is needed because m_pending is -1 after a click that missed; the timer of
        // an earlier click then opens nothing.
        if (m_pending >= 0 && m_pending < GetItemCount())
            OpenCommand(m_items[m_pending]->row.commandId);
    } else if (id == kRefreshTimer) {
        if (GetHost())
            GetHost()->RequestPreview(1, 1, 1, 0);
    }
}

// Looks in the full table rather than in m_items, so a task whose effect the gallery left out for
// the pixel format can still be opened. An unknown id is ignored.
void CEffectsBrowserDlg::OpenCommand(int commandId)
{
    for (const GalleryRow& row : orquil::effects::GalleryRows())
        if (row.commandId == commandId) {
            if (IGalleryView* view = GalleryViewOf(GetHost()))
                view->OpenTool(std::u16string(row.key), row.effect);
            return;
        }
}

void CEffectsBrowserDlg::OnTaskChosen(int commandId)
{
    OpenCommand(commandId);
}

// Marks the tile that belongs to the task under the pointer. A command without a tile, such as an
// effect left out for the pixel format, marks the first tile instead; with no items at all nothing
// is marked.
void CEffectsBrowserDlg::OnTaskHot(int commandId)
{
    for (auto& item : m_items)
        item->highlighted = 0;
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) { return item->row.commandId == commandId; });
    if (it == m_items.end())
        it = m_items.begin();
    if (it != m_items.end())
        (*it)->highlighted = 1;
    if (GetHost())
        GetHost()->RequestPreview(1, 1, 1, 0);
}

// Drops what was rendered but keeps the items and their engines. Clearing the failed flag together
// with the thumbnail gives an engine that produced nothing another try.
void CEffectsBrowserDlg::ClearCache()
{
    m_gallery = CDIBPtr();
    m_complete = 0;
    for (auto& item : m_items) {
        item->thumbnail = QImage();
        item->failed = false;
    }
}

// True means the gallery can be composed now. In every other case the caller must give up this
// render; once gallery mode has been set up, the refresh timer started at the end brings the next
// attempt.
bool CEffectsBrowserDlg::PrepareView()
{
    IGalleryView* view = GalleryViewOf(GetHost());
    if (!view || !view->HasView())
        return false;
    SIZE size = view->GetViewSize();
    if (size.cx <= 0 || size.cy <= 0)
        return false;
    const CDIBPtr shown = view->GetViewImage();
    const bool galleryShown = m_inGalleryMode && shown.IsValid() && shown.IsSameDIB(m_greyShown.IsValid());
    if (galleryShown && shown->GetWidth() == size.cx && shown->GetHeight() == size.cy)
        return true;
    // A picture the session put in meanwhile (an undo, a new working image) is the one to give back.
    if (!galleryShown)
        m_restore = shown;
    m_inGalleryMode = true;
    ClearCache();
    // The gallery's tab shown and the zoom controls hidden first: the view then has its size.
    view->SetGalleryMode(true);
    // Read again because hiding the controls changes the room the view has. A grey picture of the
    // old size would not be shown pixel for pixel, and the next call would start over.
    size = view->GetViewSize();
    if (size.cx <= 0 || size.cy <= 0)
        return false;
    QImage grey(size.cx, size.cy, QImage::Format_RGB32);
    grey.fill(QColor(0x5A, 0x5A, 0x5A));
    m_greyShown = DIBOfImage(grey);
    view->SetViewImage(m_greyShown);
    // Short enough not to be noticed, yet it lets the event loop show the grey picture before the
    // engines start to work.
    StartTimer(kRefreshTimer, 50);
    return false;
}

// Takes the position as fractions of the gallery, with y measured from the bottom, and returns an
// item index or -1. In a gallery of 1000 by 800, the point 0.25, 0.75 becomes pixel 250, 200.
// Before the first composition there are no tiles to hit.
int CEffectsBrowserDlg::HitTest(double x, double y) const
{
    if (!m_gallery.IsValid() || m_gallerySize.cx <= 0)
        return -1;
    const int px = static_cast<int>(m_gallerySize.cx * x);
    const int py = static_cast<int>(m_gallerySize.cy * (1 - y));
    int hit = -1;
    for (int i = 0; i < GetItemCount(); ++i) {
        const RECT& r = m_items[i]->tile;
        // The right and bottom edges lie outside, matching how the tiles are recorded.
        if (px >= r.left && px < r.right && py >= r.top && py < r.bottom)
            hit = i;
    }
    return hit;
}

// Draws all tiles and names, rendering missing thumbnails until the time is used up. Each pass
// starts a new canvas but keeps the finished thumbnails, so the gallery fills up over several
// renders; once complete it is returned as it is until ClearCache.
CDIBPtr CEffectsBrowserDlg::Compose(const CDIBPtr& source)
{
    if (m_gallery.IsValid() && m_complete)
        return m_gallery;
    IGalleryView* view = GalleryViewOf(GetHost());
    if (!view)
        return {};
    if (!view->IsMessageShown(kBusyMessage))
        view->ShowMessage(kBusyMessage, orquil::pages::PageString(kBusyTextId), 3.0);
    const SIZE size = view->GetViewSize();
    const int W = size.cx;
    const int H = size.cy;
    QImage canvas(W, H, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(QColor(0x5A, 0x5A, 0x5A));
    // HitTest scales by this size, so it has to be the size of the canvas that the tiles are
    // recorded for.
    m_gallerySize = size;
    m_layout = orquil::effects::ComputeThumbnailSize(W, H, source->GetWidth(), source->GetHeight(), GetItemCount());
    const int tw = m_layout.width;
    const int th = m_layout.height;
    const int sp = m_layout.spacing;
    if (!m_sourceThumb.IsValid() || m_sourceThumb->GetWidth() != tw || m_sourceThumb->GetHeight() != th) {
        // Every engine gets 8 bits a channel: a photo of 16 bits a channel, grey or a palette is
        // converted first, then reduced with the imaging core's resampling.
        const CDIBPtr colour = source->GetPixelFormat() == PF_RGB24
                                   ? source
                                   : ConvertDIBPixelFormat(source, PF_RGB24, nullptr, nullptr, nullptr, 0);
        m_sourceThumb = colour.IsValid() ? ResampleDIB(colour, SIZE{tw, th}, 5) : CDIBPtr();
        // Both frames depend on the thumbnail size alone and are slow to make, so they are renewed
        // together with the reduced source.
        m_pressedFrame = MakeThumbnailFrame(tw, th, 10);
        m_highlightFrame = MakeThumbnailFrame(tw, th, 50);
    }
    if (!m_sourceThumb.IsValid())
        return {};

    // The shadow is 30 pixels larger than the thumbnail each way, so that margin is part of the
    // check for a fitting one.
    if (m_shadow.isNull() || m_shadow.width() != tw + 30 || m_shadow.height() != th + 30)
        m_shadow = MakeThumbnailShadow(tw, th);
    QPainter painter(&canvas);
    painter.setFont(QApplication::font());
    // Started after the reduction, the frames and the shadow, so their cost does not use up the
    // engines' time.
    const std::int64_t start = Now();
    int complete = 1;
    int row = 0;
    int column = 0;
    for (auto& item : m_items) {
        // With a thumbnail of 174 and a spacing of 1 the columns begin at 10, 205, 400, 595 and
        // 790. The next, 985, would pass the right edge of a view 1020 wide, so the row wraps
        // after five.
        int x = column * (tw + sp + 20) + 10;
        if (x + tw + 20 > W) {
            ++row;
            column = 0;
            x = 10;
        }
        QImage tile = item->thumbnail;
        if (tile.isNull()) {
            // Checked before each engine and not during its work, so a slow one may run past the
            // 200 milliseconds; those after it then wait for the next pass.
            if (Now() - start < 200) {
                CDIBPtr result;
                if (item->engine) {
                    orquil::effects::EffectRun run;
                    result = item->engine->Run(m_sourceThumb, run);
                    item->engine->SetKeepCache(0);
                }
                QImage done = ImageOfDIB(result);
                if (done.isNull()) {
                    // An engine that gives nothing gets a placeholder; the others still appear.
                    done = QImage(tw, th, QImage::Format_RGB32);
                    done.fill(QColor(0x30, 0x30, 0x30));
                    QPainter cross(&done);
                    cross.setPen(QColor(0x80, 0x80, 0x80));
                    cross.drawLine(0, 0, tw - 1, th - 1);
                    cross.drawLine(tw - 1, 0, 0, th - 1);
                    item->failed = true;
                }
                // An engine's result may differ in size. Forcing it to the thumbnail size keeps
                // the tile, its hit area and the marking frame the same.
                item->thumbnail = done.scaled(tw, th);
                tile = item->thumbnail;
            } else {
                tile = QImage(tw, th, QImage::Format_RGB32);
                tile.fill(Qt::black);
                complete = 0;
            }
        }
        const int y = row * (th + 30) + 10;
        // Drawn before the tile, which covers all of it but the part showing at the right and
        // below.
        if (!m_shadow.isNull())
            painter.drawImage(x + sp, y, m_shadow);
        painter.drawImage(x + sp, y, tile);
        item->tile = RECT{x + sp, y, x + sp + tile.width(), y + tile.height()};
        painter.setPen(Qt::white);
        // The text box reaches one spacing beyond the thumbnail on both sides, which keeps the
        // name centred under it and gives long names more width.
        painter.drawText(QRect(x, y + th, 2 * sp + tw, 60), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         QString::fromStdU16String(item->name));
        ++column;
    }
    painter.end();
    // Kept even when incomplete, so that hit tests and the highlight already work while the
    // gallery fills.
    m_gallery = DIBOfImage(canvas);
    if (complete) {
        m_complete = 1;
        if (view->IsMessageShown(kBusyMessage))
            view->DismissMessage(kBusyMessage);
    } else {
        // The pause returns control to the event loop between passes, so the partial gallery
        // appears and the mouse still works.
        StartTimer(kRefreshTimer, 50);
    }
    return m_gallery;
}

// Draws on a copy, so m_gallery stays without a mark and moving the pointer costs one copy and one
// frame instead of a new composition.
CDIBPtr CEffectsBrowserDlg::ComposeHighlight() const
{
    if (!m_gallery.IsValid())
        return {};
    const int index = GetHighlighted();
    if (index < 0)
        return m_gallery;
    QImage canvas = ImageOfDIB(m_gallery);
    const RECT& r = m_items[index]->tile;
    const bool pressed = m_items[index]->pressed != 0;
    // Pressed wins over highlighted, since a pressed item carries both flags. The frame has the
    // tile's size and transparent parts, so the thumbnail shows through.
    const QImage& frame = pressed ? m_pressedFrame : m_highlightFrame;
    if (frame.isNull())
        return m_gallery; // no frame to be had: the gallery without the mark
    QPainter painter(&canvas);
    painter.drawImage(r.left, r.top, frame);
    painter.end();
    return DIBOfImage(canvas);
}

// The order matters: the items must exist before Compose can work out a layout for their number,
// and the view must be ready before its size is used. While the view is still being set up this
// returns FALSE and leaves output alone.
BOOL CEffectsBrowserDlg::RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator,
                                             int denominator, ImagingProgress, void*, RenderRequest&)
{
    if (!source.IsValid())
        return FALSE;
    BuildGallery(source->GetPixelFormat());
    const int format = source->GetPixelFormat();
    // A different scale, rectangle or pixel format makes the thumbnails stale. The key is stored
    // only after success, so a failed render never makes stale ones count as current.
    if (!IsSameRenderKey(numerator, denominator, rect, format))
        ClearCache();
    if (!PrepareView())
        return FALSE;
    if (!Compose(source).IsValid())
        return FALSE;
    CDIBPtr result = ComposeHighlight();
    if (!result.IsValid())
        return FALSE;
    output = result;
    RememberRenderKey(numerator, denominator, rect, format);
    return TRUE;
}

// The view is prepared at once so that the gallery's background appears without waiting for a
// render. The point tool then sends its presses, hovers and clicks to OnToolNotify; hover reports
// have to be switched on for the highlight to follow the mouse.
void CEffectsBrowserDlg::OnPageActivate()
{
    PrepareView();
    if (IPageToolHost* tools = PageToolHostOf(GetHost()))
        if (auto* tool = dynamic_cast<CPointSelectTool*>(tools->SetPageTool(2))) {
            tool->Attach(this);
            tool->SetEnabled(1);
            tool->m_reportHover = 1;
        }
}

// May be called repeatedly: the flag is cleared first, and without it the function returns before
// touching the view. Without a view to be had, the state is still reset.
void CEffectsBrowserDlg::RestoreView()
{
    if (!m_inGalleryMode)
        return;
    m_inGalleryMode = false;
    if (IGalleryView* view = GalleryViewOf(GetHost())) {
        // A picture the session put in since (the next photo, none at its end) is not overwritten.
        if (view->GetViewImage().IsSameDIB(m_greyShown.IsValid()))
            view->SetViewImage(m_restore);
        view->SetGalleryMode(false);
    }
    m_greyShown = CDIBPtr();
}

void CEffectsBrowserDlg::OnPageDeactivate()
{
    RestoreView();
    if (IPageToolHost* tools = PageToolHostOf(GetHost()))
        if (CEditViewTool* tool = tools->GetPageTool()) {
            // Detached before removal, so the tool no longer refers to this page when the host
            // takes it away.
            tool->Detach(this);
            tools->RemovePageTool();
        }
    CTabFilterPage::OnPageDeactivate();
}

// The data is a pair of doubles, x and y as fractions, in the form HitTest expects. Code 4 marks
// the tile under a press, 22 follows the pointer and 23 opens what was clicked.
void CEffectsBrowserDlg::OnToolNotify(int code, void* data)
{
    const auto* point = static_cast<const double*>(data);
    if (code == 4) {
        if (!point)
            return;
        const int hit = HitTest(point[0], point[1]);
        // A press beside the tiles leaves the marks as they were, unlike a hover, which clears
        // them.
        if (hit >= 0)
            for (int i = 0; i < GetItemCount(); ++i) {
                m_items[i]->highlighted = i == hit;
                m_items[i]->pressed = i == hit;
            }
        if (GetHost())
            GetHost()->RequestPreview(1, 1, 1, 0);
    } else if (code == 22) {
        if (point) {
            const int hit = HitTest(point[0], point[1]);
            // The button state is asked from Qt because only a position is read from the data. A
            // tile therefore looks pressed while the pointer is dragged across it with the left
            // button down.
            const bool down = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
            for (int i = 0; i < GetItemCount(); ++i) {
                m_items[i]->highlighted = i == hit;
                m_items[i]->pressed = i == hit && down;
            }
        }
        if (GetHost())
            GetHost()->RequestPreview(1, 1, 1, 0);
    } else if (code == 23) {
        if (!point)
            return;
        // Stored before the timer starts, because OnTimer reads it when the time is up. The wait
        // of 250 milliseconds leaves the pressed frame visible for a moment before the effect
        // opens; a miss stores -1.
        m_pending = HitTest(point[0], point[1]);
        if (m_pending >= 0)
            StartTimer(kOpenTimer, 250);
    }
}

void CEffectsBrowserDlg::resizeEvent(QResizeEvent* event)
{
    // The base class has to lay out its surfaces first, since FillPageWithTasks then overrides
    // their sizes.
    CTabFilterPage::resizeEvent(event);
    FillPageWithTasks();
}

void CEffectsBrowserDlg::FillPageWithTasks()
{
    // The list sits in the surfaces the page base sizes for a column of controls; here each of
    // them, and the list, takes the page's whole room.
    if (!m_tasks)
        return;
    // Collects the widgets from the list up to the page's direct child.
    std::vector<QWidget*> chain;
    for (QWidget* at = m_tasks; at && at != this; at = at->parentWidget())
        chain.push_back(at);
    // If the walk ended without meeting this page, the list is not inside it, and no size is
    // touched.
    if (chain.empty() || chain.back()->parentWidget() != this)
        return;
    // Works from the outermost surface inwards. Each one starts at 0, 0 of its parent, so all of
    // them end up covering the page exactly.
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        (*at)->setGeometry(0, 0, width(), height());
}

// The list shows every row of the table, without the pixel format filter the gallery applies. The
// returned 400 is the height given to the list, which FillPageWithTasks replaces on a resize.
int CEffectsBrowserDlg::BuildControls(QWidget* surface)
{
    // The task list: the effects grouped by their tool, as the effects menu groups them.
    auto* tasks = new CTasksPane(surface);
    tasks->setGeometry(0, 0, std::max(surface->width(), 200), 400);
    m_tasks = tasks;
    // Pairs a tool key with the string id of its heading, in display order. A table row whose key
    // is not listed here would be missing from the task list.
    static constexpr std::pair<std::u16string_view, int> kGroups[] = {
        {u"ARTISTIC", 26794}, {u"DISTORT", 26791}, {u"EDGES", 26802},       {u"EFFECTS_COLOR", 26625},
        {u"LIGHT", 26734},    {u"NATURE", 26942},  {u"PAINTING", 26943},    {u"USER_DEFINED", 26764}};
    for (const auto& group : kGroups) {
        const int index = tasks->AddGroup(QString::fromStdU16String(GalleryName(group.second)));
        for (const GalleryRow& row : orquil::effects::GalleryRows())
            if (row.key == group.first)
                tasks->AddTask(index, QString::fromStdU16String(GalleryName(row.nameId)),
                               static_cast<UINT>(row.commandId));
    }
    // Done after the groups are added, as there is nothing to expand before that. The name is the
    // one the destructor saves under.
    LoadGroupExpandStates(*tasks, QString::fromStdU16String(kExpandStatesName));
    // A click here opens the effect directly, without the delay used for a click in the gallery.
    tasks->onTaskClicked = [this](UINT command) { OnTaskChosen(static_cast<int>(command)); };
    tasks->onTaskHot = [this](UINT command) { OnTaskHot(static_cast<int>(command)); };
    return 400;
}
