#pragma once
// A small icon list of files as framed thumbnails with a soft shadow. Items show their type's icon
// at once; two worker threads (one moving requests to the render queue, one rendering, the items in
// view first) replace the icons by thumbnails, which reach the window only as posted calls. The
// threads stop cooperatively and are joined before the control goes.

#include <QColor>
#include <QImage>
#include <QListWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CThumbnailItem {
public:
    CThumbnailItem(QString path, std::int64_t value, QColor frame, QColor selectedFrame);
    virtual ~CThumbnailItem() = default;

    virtual void Draw(QPainter& painter, const QRect& rect, QColor frame);
    /// The angle after a quarter turn; a full turn is back at 0.
    virtual int TurnRight();
    virtual int TurnLeft();

    const QString& GetPath() const { return m_path; }
    std::int64_t GetValue() const { return m_value; }
    int GetAngle() const { return m_angle.load(); }
    bool IsVeiled() const { return m_veiled; }
    void SetVeiled(bool veiled) { m_veiled = veiled; }
    QColor FrameColor(bool selected) const { return selected ? m_selectedFrame : m_frame; }

    void SetFrameColors(QColor frame, QColor selected)
    {
        m_frame = frame;
        m_selectedFrame = selected;
    }
    QImage GetThumbnail() const;
    void SetThumbnail(QImage thumbnail);
    std::mutex& Lock() const { return m_lock; }
    /// The place in the list, for the render thread's choice of the items in view.
    std::atomic<int> position{0};

private:
    mutable std::mutex m_lock;
    const QString m_path;
    QImage m_thumbnail;
    bool m_veiled = false;
    std::atomic<int> m_angle{0};
    const std::int64_t m_value;
    QColor m_frame;
    QColor m_selectedFrame;
    // The type's icon among the system's large icons; -1 until looked up.
    int m_iconIndex = -1;
};

/// A thumbnail of the file fitted into the size; null for none. Called on the render thread.
using ThumbnailSource = std::function<QImage(const QString& path, QSize size)>;
/// Reads the file itself.
QImage ReadFileThumbnail(const QString& path, QSize size);
/// The fitting of a turned thumbnail into 90 by 60: widened to 90, heightened to 60, then taken
/// down with its aspect kept until it fits.
QSize FitTurnedThumbnail(QSize size);

class CThumbnailListCtrl : public QListWidget {
public:
    explicit CThumbnailListCtrl(QWidget* parent = nullptr, ThumbnailSource source = ReadFileThumbnail);
    ~CThumbnailListCtrl() override;

    void AddItem(const QString& path, std::int64_t value);
    /// Empties the lists once the render thread has let go of the item it works on.
    void RemoveAll();
    void TurnSelectedRight() { TurnSelected(true); }
    void TurnSelectedLeft() { TurnSelected(false); }
    void SetItemVeiled(int index, bool veiled);
    void SetItemFrameColors(int index, QColor normal, QColor selected);
    void ResetItemFrameColors(int index);
    void SetBackgroundColor(QColor color);
    QColor GetBackgroundColor() const { return m_background; }
    void SetFrameColor(QColor color);
    QColor GetFrameColor() const { return m_frame; }
    void SetSelectedFrameColor(QColor color);
    QColor GetSelectedFrameColor() const { return m_selectedFrame; }
    std::int64_t GetSelectedValue() const;
    bool SelectNext();
    bool SelectPrevious();
    bool IsLastSelected() const;
    bool IsFirstSelected() const;
    int GetFirstSelectedIndex() const;
    std::int64_t GetItemValue(int index) const;
    void MoveSelectedDown();
    void MoveSelectedUp();
    CThumbnailItem* GetThumbnailItem(int index) const;
    /// How often a type's icon was looked up (once per extension that has one).
    static int IconLookups();

    /// The parent hears of a newly selected item (index and value), or of none (-1, 0).
    std::function<void(int index, std::int64_t value)> selectionChanged;
    /// Called on the user-interface thread after a thumbnail arrived.
    std::function<void(int index)> thumbnailArrived;

    void DrawListItem(QPainter& painter, const QRect& rect, int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void TurnSelected(bool right);
    void Queue(const std::shared_ptr<CThumbnailItem>& item);
    void SwapItems(int first, int second);
    void SelectOnly(int index);
    void RequestLoop();
    void RenderLoop();
    void NoteFirstVisible();
    void OnSelectionChanged();

    ThumbnailSource m_source;
    QColor m_background{Qt::white};
    QColor m_frame{0xC8, 0xC8, 0xC8};
    QColor m_selectedFrame{0xC8, 0xC8, 0xC8};
    std::vector<std::shared_ptr<CThumbnailItem>> m_items; // in list order

    // One lock over both queues: an item moves from one to the other without a moment in neither.
    std::mutex m_queueLock;
    std::condition_variable m_requestWake;
    std::deque<std::shared_ptr<CThumbnailItem>> m_requests; // null: a clear request
    std::condition_variable m_renderWake;
    std::condition_variable m_renderIdle;
    std::list<std::shared_ptr<CThumbnailItem>> m_renders;
    bool m_rendering = false;
    bool m_quit = false;
    std::atomic<int> m_firstVisible{0};
    int m_lastSelected = -1;
    std::thread m_renderThread;
    std::thread m_requestThread;
};
