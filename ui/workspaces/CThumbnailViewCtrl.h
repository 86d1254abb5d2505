#pragma once
// The thumbnail view handed to hosted components: a list in icon view that shows, for each entry
// added, a thumbnail decoded once at a small size and the entry's name, draws every item itself,
// and posts clicks (1025), double-clicks (1026), right-clicks (1027) and a focused selection
// (1028) to its parent window.

#include "ui/workspaces/IThumbnailView.h"

#include "imageio/Image.h"
#include "imaging/CDIBPtr.h"
#include "platform/window/CWindowBase.h"

#include <QListWidget>

#include <functional>
#include <string>

class IDirEntry;
class IImage;

inline constexpr unsigned kThumbnailViewClick = 1025;
inline constexpr unsigned kThumbnailViewDoubleClick = 1026;
inline constexpr unsigned kThumbnailViewRightClick = 1027;
inline constexpr unsigned kThumbnailViewFocusedSelection = 1028;

/// How the view reaches an entry's display name and its thumbnail; the default goes through the
/// directory-entry model: the entry's image object decoded with MakeThumbnailViewRequest.
struct ThumbnailEntryAccess {
    std::function<std::u16string(IDirEntry*)> name;
    std::function<CDIBPtr(IDirEntry*)> thumbnail;
    static ThumbnailEntryAccess Default();
};

/// The decode request for a thumbnail: 85 x 80, 24 bits per pixel and the fixed fields after them.
ImageDecodeRequest MakeThumbnailViewRequest();
/// The current page's buffer of the image decoded with that request; empty when it cannot be decoded.
CDIBPtr DecodeThumbnailForView(IImage* image);

/// One item's data: the thumbnail (empty when undecodable) and a reference to the entry.
struct ThumbnailViewListObject {
    CDIBPtr thumbnail;
    CIDirEntryRefCountPtr entry;
    std::u16string name;
};

class CThumbnailViewCtrl : public QListWidget, public CWindowBase, public IThumbnailView {
public:
    /// Child 1 of the parent window over its client area, hidden until the component shows it; null
    /// when the parent is no window of this program.
    static CThumbnailViewCtrl* CreateForComponent(HWND parent,
                                                  ThumbnailEntryAccess access = ThumbnailEntryAccess::Default());

    CThumbnailViewCtrl(QWidget* parent, HWND notify, ThumbnailEntryAccess access);
    ~CThumbnailViewCtrl() override;

    // IThumbnailView
    void Destroy() override;
    HWND GetViewWindow() override { return GetSafeHwnd(); }
    void AddEntry(CIDirEntryRefCountPtr entry) override;
    void ReleaseEntry(CIDirEntryRefCountPtr entry) override;
    void RemoveSelected() override;
    std::intptr_t QuerySelection() override { return 0; }
    int GetEntryCount() override { return count(); }
    void SetViewTextBackgroundColor(COLORREF color) override { m_textBackground = color; }
    void SetSelectedTextColor(COLORREF color) override { m_selectedText = color; }
    void SetSelectedLabelColor(COLORREF color) override { m_selectedLabel = color; }
    void SetLabelTextColor(COLORREF color) override { m_labelText = color; }
    void SetViewBackgroundColor(COLORREF color) override { m_background = color; }
    void SetCellColor(COLORREF color) override { m_cell = color; }
    void SetSelectedCellColor(COLORREF color) override { m_selectedCell = color; }
    void SetThumbnailSize(int width, int height) override;
    void SetThumbnailWidth(int width) override { m_thumbWidth = width; }
    void SetThumbnailHeight(int height) override { m_thumbHeight = height; }
    void SetThumbnailLeft(int x) override { m_thumbLeft = x; }
    void SetThumbnailTop(int y) override { m_thumbTop = y; }
    void SetLabelHeight(int height) override { m_labelHeight = height; }
    void SetFrameStyle(int value) override { m_frameStyle = value; }
    void SetSpareValue2(int value) override { m_spareValue2 = value; }
    void SetSpareValue1(int value) override { m_spareValue1 = value; }

    int GetSpareValue1() const { return m_spareValue1; }
    int GetSpareValue2() const { return m_spareValue2; }
    void SetSelectionHighlight(int on) { m_selectionHighlight = on; }
    void SetFocusRectangle(int on) { m_focusRectangle = on; }
    /// The thumbnail box of an item in viewport coordinates.
    QRect ThumbnailBox(const QRect& itemRect) const;
    /// The label rectangle under the box.
    QRect LabelRect(const QRect& itemRect) const;
    const ThumbnailViewListObject* ItemObject(int row) const;

    /// Draws one item as the view does (the item delegate calls it).
    void DrawItem(QPainter* painter, const QRect& itemRect, int row, bool selected, bool focused) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RebuildLayout();
    void PostMouse(unsigned message, const QPoint& position);
    void OnCurrentOrSelectionChanged();

    HWND m_notify;
    ThumbnailEntryAccess m_access;
    int m_thumbLeft = 2;
    int m_thumbTop = 2;
    int m_thumbWidth = 85;
    int m_thumbHeight = 80;
    int m_labelHeight = 0;
    int m_frameStyle = 22;
    int m_spareValue1 = 4;
    int m_spareValue2 = 10;
    int m_selectionHighlight = 1;
    int m_focusRectangle = 1;
    int m_notifiedRow = -1;
    COLORREF m_textBackground;
    COLORREF m_selectedText;
    COLORREF m_selectedLabel;
    COLORREF m_labelText;
    COLORREF m_background;
    COLORREF m_cell;
    COLORREF m_selectedCell;
};
