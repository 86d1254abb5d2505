#pragma once
// The slide list of the builder's slide settings page: one row per slide with its thumbnail, the
// picture's title and one line per setting. Each setting's name is a link; a click on it tells the
// owner which setting of which row to edit. The list never changes a slide itself.

#include "output/presentations/SlidoraWizard.h"

#include <QImage>
#include <QListWidget>
#include <QRect>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <string>

class QTimer;

namespace orquil::builder {

using orquil::presentations::CSlidoraFile;
using orquil::presentations::SlidoraFileList;

/// Link kinds, as the owner is told them.
enum SlideLink { kLinkAudio = 0, kLinkCaption = 1, kLinkTransition = 2, kLinkSlideTime = 3, kLinkTransitionTime = 4 };
inline constexpr int kSlideLinkCount = 5;

class CSlidoraListBox;

/// The thumbnails of the slides: decoded one at a time from an idle timer (the list's background
/// scan), each one reported to the list as its picture's row changed.
class CSlidoraThumbnail {
public:
    explicit CSlidoraThumbnail(CSlidoraListBox& list);
    ~CSlidoraThumbnail();

    /// Stops the scan that runs and starts one over the paths.
    void RestartScan(const std::vector<std::u16string>& paths);
    void CancelScan();
    bool IsBusy() const { return !m_pending.empty(); }
    /// Decodes the next picture of the scan; false when none was left (tests step it by hand).
    bool ScanNext();
    /// The thumbnail of the picture; a null image while it is not there.
    QImage Thumbnail(const std::u16string& path) const;
    QTimer* Timer() const { return m_timer; }

private:
    CSlidoraListBox& m_list;
    std::deque<std::u16string> m_pending;
    std::map<std::u16string, QImage> m_thumbnails;
    QTimer* m_timer = nullptr;
};

class CSlidoraListBox : public QListWidget {
public:
    static constexpr int kControlId = 3909;

    CSlidoraListBox(SlidoraFileList& slides, QWidget* parent, const QRect& rect, bool compact);
    ~CSlidoraListBox() override;

    /// Rows: one per slide, in table order.
    void ResetContent();
    void AddSlide(CSlidoraFile* slide, const std::u16string& title);
    CSlidoraFile* SlideAt(int row) const;

    void SetShowAudio(bool show) { m_showAudio = show; }
    void SetShowCaption(bool show) { m_showCaption = show; }
    bool ShowsAudio() const { return m_showAudio; }
    bool ShowsCaption() const { return m_showCaption; }
    bool IsCompact() const { return m_compact; }
    int RowHeight() const { return m_compact ? 84 : 120; }

    /// Where the owner hears a link click: the row and the link kind.
    void SetLinkHandler(std::function<void(int row, int kind)> handler) { m_onLink = std::move(handler); }

    struct Hit {
        int row = -1;
        int kind = -1;
    };
    /// The row and link under a point of the viewport (-1 each when none).
    Hit HitTest(const QPoint& point) const;
    /// The link rectangles of the rows drawn last, relative to a row's top-left corner.
    const std::array<QRect, kSlideLinkCount>& LinkRects() const { return m_links; }
    /// Centres of the title line and the shown setting lines below it, from the row's top.
    std::vector<int> LineCentres() const;
    /// Lays the labels out as drawing does (the list draws the same rectangles).
    void LayoutLinks();
    Hit PressedLink() const { return m_pressed; }
    /// Whether the label of the row's link shows as pressed (red).
    bool IsLinkRed(int row, int kind) const;

    /// A picture's data changed (its thumbnail came): repaints its row when it is the top visible
    /// row or one of the three below it; rows further down are drawn when they come into view.
    void OnEntryUpdated(const std::u16string& path);
    /// Rows repainted by OnEntryUpdated since the last call (tests).
    std::vector<int> TakeRepaintedRows();

    CSlidoraThumbnail& Thumbnails() { return m_thumbnails; }
    /// The value shown beside a link's label for the slide.
    std::u16string LineValue(const CSlidoraFile& slide, int kind) const;
    /// Draws one row (the item delegate calls it).
    void DrawRow(QPainter& painter, const QRect& rect, int row, bool selected, bool focused);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int RowWidth() const;
    int LabelWidth() const;
    QFont LinkFont() const;
    /// The kinds of the shown lines below the title, in drawing order.
    std::vector<int> ShownKinds() const;

    SlidoraFileList& m_slides;
    CSlidoraThumbnail m_thumbnails;
    bool m_compact;
    bool m_showAudio = true;
    bool m_showCaption = true;
    bool m_showTransition = true;
    std::array<QRect, kSlideLinkCount> m_links{};
    Hit m_pressed;
    Hit m_hover;
    std::function<void(int, int)> m_onLink;
    std::vector<int> m_repainted;
};

} // namespace orquil::builder
