#pragma once
// The jobs of one transfer queue, one 60-pixel row each: thumbnail, name and size, a progress bar
// or a status line, and the row's own cancel, pause, resume and retry buttons. Its own click rules
// pick the rows; every action, button state and thumbnail request goes to the owner.

#include "online/mode/status/TransferStatusRows.h"

#include <QListWidget>

#include <functional>
#include <vector>

class QMenu;

class COnlineTransferStatusListBoxEventHandler {
public:
    virtual ~COnlineTransferStatusListBoxEventHandler() = default;
    virtual void OnUploadListAction(const std::vector<std::int32_t>& jobIds, int action) = 0;
    virtual void OnDownloadListAction(const std::vector<std::int32_t>& jobIds, int action) = 0;
    virtual void EnablePauseButton(bool enable) = 0;
    virtual void EnableResumeButton(bool enable) = 0;
    virtual void EnableRetryButton(bool enable) = 0;
    virtual void EnableCancelButton(bool enable) = 0;
    virtual void EnableSelectAllButton(bool enable) = 0;
    /// The owner stores a thumbnail into the slot, at once or not at all.
    virtual void RequestTransferThumbnail(const TransferStatusItem& item, QImage& slot) = 0;
};

/// Commands of the context menu and of the owner.
inline constexpr int kTransferMenuPause = 100;
inline constexpr int kTransferMenuResume = 101;
inline constexpr int kTransferMenuCancel = 102;
inline constexpr int kTransferMenuRetry = 103;
inline constexpr int kTransferMenuSelectAll = 104;
inline constexpr int kTransferCmdCancel = 22234;
inline constexpr int kTransferCmdResume = 22235;
inline constexpr int kTransferCmdRetry = 22236;
inline constexpr int kTransferCmdPause = 22237;
inline constexpr int kTransferCmdSelectAll = 22119;

/// One entry of the context menu as it was built.
struct TransferMenuEntry {
    int command = 0; // 0: a separator
    QString text;
    bool enabled = true;
};

class COnlineTransferStatusListBox : public QListWidget {
public:
    COnlineTransferStatusListBox(QWidget* parent, bool uploads, COnlineTransferStatusListBoxEventHandler* handler);

    /// The background of a row, and of a selected row.
    static QColor RowBackground();
    static QColor SelectedBackground();

    /// Appends a copy of the item; answers the row.
    int AddTransferItem(const TransferStatusItem& item);
    TransferStatusItem* GetTransferItem(int row) const;
    int FindJobRow(std::int32_t jobId) const;
    void DeleteRow(int row);
    bool IsUploadList() const { return m_upload; }

    /// The owner's and the menu's commands; false for one the list does not know.
    bool RunCommand(int command);
    void UpdateTransferButtons(bool force);
    /// The selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    int SelectedCount() const;

    /// Draws a row as the list shows it.
    void DrawTransferRow(QPainter& painter, const QRect& rect, int row);
    /// The context menu over the selection, as it would open.
    std::vector<TransferMenuEntry> BuildContextMenu() const;
    /// The right button at a point of the rows: the selection, then the menu. The runner opens the
    /// menu and answers the chosen command (0 for none); a real menu by default.
    void OpenContextMenuAt(QPoint point);
    void SetMenuRunner(std::function<int(const std::vector<TransferMenuEntry>&, QPoint)> runner)
    {
        m_menuRunner = std::move(runner);
    }
    /// The tooltip of the button under the point, empty when none.
    QString ToolTipAt(QPoint point) const;
    /// The action of the row button under the point (left button up); 0 when none.
    int ButtonActionAt(QPoint point, int* row = nullptr) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void SelectOnClick(int row, Qt::KeyboardModifiers modifiers);
    void RunAction(int action, const std::vector<std::int32_t>& jobIds);
    void RunActionOnSelection(int action);
    struct Flags {
        bool pause = false, resume = false, retry = false, cancel = false;
    };
    Flags SelectionFlags() const;

    bool m_upload;
    COnlineTransferStatusListBoxEventHandler* m_handler;
    DWORD m_lastUpdateTick = 0;
    int m_lastSelectedCount = 0;
    std::function<int(const std::vector<TransferMenuEntry>&, QPoint)> m_menuRunner;
};
