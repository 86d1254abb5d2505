#pragma once
// The pop-up that shows the image files of one borders folder as 73 x 73 thumbnails: each choice
// is reported at once so the preview follows it; Cancel reports the file that was current when it
// opened, OK keeps the last choice. A worker makes the thumbnails while white placeholders show;
// closing stops it and waits for the file in hand.

#include <QWidget>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class QImage;
class QListWidget;
class QPushButton;

class CThumbnailPopupWnd : public QWidget {
public:
    static constexpr int kTile = 73;
    enum Kind : int { Textures = 0, Edges = 1 };
    /// The full path of a choice, with the kind it belongs to.
    using Owner = std::function<void(int kind, const std::u16string& path)>;

    explicit CThumbnailPopupWnd(QWidget* parent = nullptr);
    ~CThumbnailPopupWnd() override;

    void SetStartingPath(const std::u16string& path) { m_startingPath = path; }
    /// Lists the folder's files (sorted by name) and starts the worker.
    void Show(int kind, const std::u16string& folder);
    /// Set last, so the selection made while loading is not reported.
    void SetOwner(Owner owner) { m_owner = std::move(owner); }
    void Cancel();
    void Accept();
    /// Reports the item as the user's click would.
    void ChooseItem(int index);

    bool IsClosed() const { return m_closed; }
    bool IsLoading() const { return m_running.load() != 0; }
    int GetItemCount() const;
    int GetSelectedItem() const;
    /// Whether item i still shows its placeholder.
    bool IsPlaceholder(int index) const;
    const std::vector<std::u16string>& GetFiles() const { return m_files; }
    QListWidget* GetList() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Escape is Cancel and Enter is OK, wherever the focus is in the pop-up.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();
    void Stop();
    void Report(int index);
    void Receive(int index, const QImage& thumbnail);

    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::vector<std::u16string> m_files; // full paths
    std::vector<bool> m_placeholder;
    std::u16string m_startingPath;
    int m_kind = 0;
    Owner m_owner;
    bool m_closed = false;
    std::thread m_worker;
    std::atomic<int> m_keepRunning{0};
    std::atomic<int> m_running{0};
};
