#pragma once
// Stateless helpers over the program's windows and controls: centring, messages to child and
// owned windows, list, tree and tool-bar chores, scrolling, menus, style bits, rectangles, the
// clipboard and dragging a splitter bar. Each runs on the thread that owns the widgets.

#include "platform/base/WinTypes.h"

#include <optional>

class QAbstractItemView;
class QListWidget;
class QMenu;
class QPainter;
class QRect;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QCursor;

/// List-view extended style bits that have a meaning here.
inline constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
/// Actions carry their command id in this property.
inline constexpr const char* kCommandIdProperty = "commandId";

/// Centres the window on the reference (else its parent; the desktop when that is missing or
/// minimised), never at a negative coordinate nor past the virtual screen.
void CenterWindowOnParent(QWidget* window, QWidget* reference);
/// Sends the message to every descendant that has a window handle.
void SendMessageToChildren(QWidget* parent, UINT message, WPARAM wParam, LPARAM lParam);
/// Sends the message to every top-level window owned by the given one.
void SendMessageToOwnedWindows(QWidget* owner, UINT message, WPARAM wParam, LPARAM lParam);
void InvalidateChildren(QWidget* parent);

void AddListViewExtendedStyle(QAbstractItemView* view, DWORD style);
/// Scrolls so the focused item ends up near the middle (icon mode: just visible).
void EnsureListViewFocusVisible(QAbstractItemView* view);
/// The row under the mouse cursor, -1 when the list is empty, the cursor is over another window
/// or past the last row.
int ListBoxItemFromCursor(QListWidget* list);
void SelectListBoxCaretItem(QListWidget* list);
void InvalidateListBoxItem(QListWidget* list, int index, BOOL erase);

/// The item's parameter (its user data in column 0); none for a missing item.
std::optional<LPARAM> GetTreeItemParam(QTreeWidget* tree, QTreeWidgetItem* item);
/// Depth-first successor; null after the last item.
QTreeWidgetItem* GetNextTreeItem(QTreeWidget* tree, QTreeWidgetItem* item);
/// The drop-highlighted item (property "dropHighlightItem"), else the current one.
QTreeWidgetItem* GetTreeTargetItem(QTreeWidget* tree);

void MoveCursorToToolbarButton(QToolBar* toolBar, int commandId);
bool IsCursorOnToolbarButton(QToolBar* toolBar, int commandId);

/// Scrolls the contents (or the rectangle) and repaints only what was exposed.
void ScrollWindowAndRepaint(QWidget* window, int dx, int dy, const QRect* scrollRect);
/// No frame, no menu bar, maximised.
void MakeWindowFullScreen(QWidget* window);
/// Runs of separators shrink to one, none at either end; sub-menus likewise.
void RemoveExtraMenuSeparators(QMenu* menu);

/// New flags = (bits and mask) or (old flags without mask); 1 when the old flags were non-zero.
int ModifyWindowStyle(QWidget* window, DWORD mask, DWORD bits);

void NormalizeRect(RECT* result, const RECT* rect);
void NormalizeAndClipRect(RECT* result, RECT* rect, LONG lowestLeft, LONG lowestTop, LONG highestRight,
                          LONG highestBottom);

/// 1 when the text was put on the clipboard; 0 for no text or no clipboard.
int CopyTextToClipboard(LPCWSTR text);

/// Inverts a bar of the thickness centred on the point's x (vertical) or y over the rectangle.
void DrawSplitterBar(QPainter* painter, const RECT& extent, POINT point, int thickness, BOOL vertical);
/// Drags the splitter bar until the left button is released or Enter is pressed; the arrow keys
/// move it by one thickness. Answers the final position in the parent's client coordinates.
int TrackSplitter(QWidget* parent, QWidget* splitter, int lowestOffset, int highestOffset,
                  const QCursor* verticalCursor, const QCursor* horizontalCursor);
