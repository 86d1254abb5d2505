#pragma once
// The thumbnail list of an ordered set of pictures that the screensaver set-up, the builder, the
// PDF and the presentation wizards embed: its order is the order of the show or the export. Where
// its owner allows it, picture files are dropped in at a chosen place and rows are dragged to a
// new one; the owner's buttons move the selection up and down.

#include <QImage>
#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

namespace orquil::presentations {

/// The thumbnail box for the width w and the aspect r (height over width): r above 1 gives
/// (2 - r) x w by w, otherwise w by r x w, truncated to whole pixels (at least one).
QSize GallivoThumbnailSize(double aspect, int width);

class CGallivoFileList : public QListWidget {
public:
    static constexpr int kThumbnailWidth = 80;
    static constexpr int kPathRole = Qt::UserRole;

    CGallivoFileList(QWidget* parent, bool allowDrop);

    /// Which dropped paths are pictures; a drop holding any other file is refused whole.
    void SetPictureTest(std::function<bool(const std::u16string&)> test) { m_isPicture = std::move(test); }
    /// Decodes a row's thumbnail at the box; the default decodes through the picture plug-ins.
    void SetThumbnailSource(std::function<QImage(const std::u16string&, QSize)> source);
    /// The file list's thumbnail aspect ("ThumbAspect" / 1000); 1 by default.
    void SetThumbnailAspect(double aspect);
    /// The text under a row's thumbnail; the file name by default.
    void SetRowTitle(std::function<std::u16string(const std::u16string&)> title) { m_title = std::move(title); }
    /// A folder row activated (double click, Enter) is handed to the owner to browse.
    void SetFolderOpener(std::function<void(const std::u16string&)> open) { m_openFolder = std::move(open); }

    /// Without drop the table replaces the rows; with drop it is appended.
    void SetEntries(const std::vector<std::u16string>& paths);
    std::vector<std::u16string> Entries() const;
    std::u16string PathAt(int row) const;
    /// A row for the path at the position (the row count: after the last).
    void InsertEntry(int position, const std::u16string& path);
    void RemoveSelectedEntries();
    bool IsFirstRowSelected() const;
    bool IsLastRowSelected() const;
    /// The selected rows, in their order, go before the row now at the position, staying selected.
    void MoveSelectedTo(int position);
    /// The owners' move buttons: up before the row above the first selected, down after the row
    /// below the last.
    void MoveSelection(bool up);
    std::vector<int> SelectedRows() const;

    /// Where a drop at the point would insert (the row count: after the last).
    int InsertPositionAt(QPoint point) const;
    /// Dropped files at the position: false, nothing added, when drop is off or any is no picture.
    bool DropPaths(const std::vector<std::u16string>& paths, int position);
    /// The row before which the insertion bar is drawn; -1 none.
    int ShownInsertPosition() const { return m_shownPosition; }

    /// Decodes the next thumbnail still missing; false when none is.
    bool DecodeNextThumbnail();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::u16string> DraggedPaths(const QMimeData* data) const;
    bool AcceptsDrag(const QMimeData* data) const;
    void ShowInsertBar(int position);
    void OnActivated(QListWidgetItem* item);
    void ScheduleThumbnails();
    void ApplyThumbnailBox();

    bool m_allowDrop = false;
    bool m_ownDrag = false;
    int m_insertPosition = -1;
    int m_shownPosition = -1;
    double m_aspect = 1.0;
    std::function<bool(const std::u16string&)> m_isPicture;
    std::function<QImage(const std::u16string&, QSize)> m_thumbnails;
    std::function<void(const std::u16string&)> m_openFolder;
    std::function<std::u16string(const std::u16string&)> m_title;
    class QTimer* m_thumbnailTimer = nullptr;
};

} // namespace orquil::presentations
