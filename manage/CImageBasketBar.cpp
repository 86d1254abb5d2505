#include "manage/CImageBasketBar.h"

#include "browser/CFileListCtrl.h"
#include "browser/CImageBasket.h"
#include "browser/IBrowser.h"

#include <QMainWindow>
#include <QShowEvent>
#include <QTimer>

namespace {

CImageBasket* MakeBasketWindow(IBrowser* browser)
{
    auto* basket = new CImageBasket(browser);
    basket->Create(nullptr);
    return basket;
}

} // namespace

CImageBasketBar::CImageBasketBar(IBrowser* browser)
    : CFramePaneBar(MakeBasketWindow(browser)), m_browser(browser), m_basket(static_cast<CImageBasket*>(GetBody()))
{
    m_selection.SetSource(this);
}

CImageBasketBar::~CImageBasketBar()
{
    m_selection.SetSource(nullptr);
}

void CImageBasketBar::EnsureLoaded()
{
    // Without its data the frame cannot resolve the stored paths; loading then would drop them all
    // at the next save.
    if (m_loaded || !m_browser || !m_browser->GetDataManager())
        return;
    m_loaded = true;
    m_basket->Load();
}

CImageBasket* CImageBasketBar::GetBasket()
{
    EnsureLoaded();
    return m_basket;
}

bool CImageBasketBar::Contains(const DirEntryRefCountPtr& entry)
{
    return GetBasket()->Contains(entry);
}

void CImageBasketBar::Add(const DirEntryRefCountPtr& entry)
{
    CDirRefTable entries;
    entries.Add(entry);
    AddEntries(entries);
}

void CImageBasketBar::AddEntries(const CDirRefTable& entries)
{
    GetBasket()->AddEntries(entries);
}

void CImageBasketBar::RemoveSelected()
{
    GetBasket()->RemoveSelected();
}

void CImageBasketBar::RemoveAll()
{
    GetBasket()->Clear();
}

void CImageBasketBar::RemovePrivateEntries()
{
    // A basket not loaded yet holds nothing; its stored private paths no longer resolve once locked.
    if (m_loaded && m_basket)
        m_basket->RemovePrivateEntries();
}

void CImageBasketBar::Remove(const DirEntryRefCountPtr& entry)
{
    CDirRefTable entries;
    entries.Add(entry);
    GetBasket()->RemoveEntries(entries);
}

const std::vector<DirEntryRefCountPtr>& CImageBasketBar::GetEntries()
{
    m_entriesView.clear();
    for (const DirEntryRefCountPtr& entry : GetBasket()->GetItems())
        m_entriesView.push_back(entry);
    return m_entriesView;
}

void CImageBasketBar::SaveContents()
{
    ++m_contentSaves;
    // A basket never loaded holds nothing of the stored one: saving would wipe it.
    if (m_loaded)
        m_basket->Save();
}

CBasketSelection& CImageBasketBar::Selection()
{
    EnsureLoaded();
    return m_selection;
}

bool CImageBasketBar::IsSelected(const DirEntryRefCountPtr& entry)
{
    int row = -1;
    CFileListCtrl* list = m_basket->GetList();
    return list && !entry.IsNull() && m_basket->FindRowOfEntry(entry->GetUniqueID(), row) &&
           (list->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void CImageBasketBar::SetSelected(const DirEntryRefCountPtr& entry, bool selected)
{
    int row = -1;
    CFileListCtrl* list = m_basket->GetList();
    if (list && !entry.IsNull() && m_basket->FindRowOfEntry(entry->GetUniqueID(), row))
        list->SetItemState(row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void CImageBasketBar::ClearSelection()
{
    if (CFileListCtrl* list = m_basket->GetList())
        list->DeselectAll();
}

std::size_t CImageBasketBar::GetSelectedCount()
{
    CFileListCtrl* list = m_basket->GetList();
    return list ? static_cast<std::size_t>(list->GetSelectedCount()) : 0u;
}

bool CImageBasketBar::Update(Observable* observable, void* hint)
{
    return m_basket->Update(observable, hint);
}

QSize CImageBasketBar::sizeHint() const
{
    return m_basket->sizeHint();
}

void CImageBasketBar::showEvent(QShowEvent* event)
{
    EnsureLoaded();
    CFramePaneBar::showEvent(event);
    // A layout saved while the pane was hidden, or a drag, can leave it shorter than one row of
    // thumbnails with their names; it comes back tall enough for that row once laid out.
    QTimer::singleShot(0, this, [this] { KeepRoomForARow(); });
}

void CImageBasketBar::KeepRoomForARow()
{
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    if (!frame || isFloating() || !isVisible() || !widget())
        return;
    const Qt::DockWidgetArea area = frame->dockWidgetArea(this);
    const bool across = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    const Qt::Orientation axis = across ? Qt::Vertical : Qt::Horizontal;
    const int wanted = across ? m_basket->sizeHint().height() : m_basket->sizeHint().width();
    const int now = across ? widget()->height() : widget()->width();
    const int chrome = across ? height() - now : width() - now;
    if (now < wanted)
        frame->resizeDocks({this}, {chrome + wanted}, axis);
}
