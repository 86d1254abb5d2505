#pragma once
// How the online list's rows look: the thumbnail mode paints cells with a picture and a label,
// the details mode a table with one header column per configured field. The list window owns
// both and delegates layout, painting, hit-testing and the rename rectangle to the current one.

#include "core/LockedSharedRef.h"
#include "imaging/GammaCurve.h"
#include "platform/base/WinTypes.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class COnlineFileListCtrl;
class COnlineFileListOptions;
class COnlineOptions;
class COnlineThumbnailOptions;
class CDisplayOptions;
class COptions;
class IOnlineFileListItem;
class QPainter;

// Row state bits the list hands to the modes.
inline constexpr unsigned kRowSelected = 0x01;
inline constexpr unsigned kRowFocused = 0x02;
inline constexpr unsigned kRowListFocused = 0x04;
inline constexpr unsigned kRowFolder = 0x10;
inline constexpr unsigned kRowDropTarget = 0x20;

// Hit parts.
inline constexpr int kPartNothing = 0;
inline constexpr int kPartPicture = 2;
inline constexpr int kPartLabel = 3;

namespace ofl {

class ViewMode {
public:
    ViewMode(COptions& options, COnlineFileListCtrl& list);
    virtual ~ViewMode() = default;

    virtual bool Initialize() = 0;
    virtual void DrawItem(QPainter& painter, const RECT& rect, unsigned state, const std::u16string& name,
                          int row) = 0;
    virtual void DrawBackground(QPainter&) {}
    /// The part of an item row's rectangle that DrawItem paints whole and opaque.
    virtual bool GetOpaqueRect(const RECT&, RECT&) { return false; }
    /// An owner-drawn header item (logical index), or the empty area right of the last one.
    virtual void DrawHeaderItem(QPainter&, const RECT&, int, bool) {}
    virtual void Relayout() {}
    /// The area the rows use, in client coordinates; answers the header height above it.
    virtual int GetContentRect(RECT& rect) = 0;
    /// The label of the row in client coordinates (scrolled) or content coordinates.
    virtual bool GetLabelRect(int row, RECT& rect, bool scrolled) = 0;
    /// False when the grouped list's own hit test should answer.
    virtual bool HitTest(POINT, int& row, int& type, int& part) { return (void)row, (void)type, (void)part, false; }
    /// The part of an item row under a content point.
    virtual int HitTestPart(POINT point, int row) = 0;
    virtual void ShowSortColumn(int, bool) {}
    virtual bool UsesMultilineLabel() = 0;
    virtual int GetRenameDelay() = 0;
    virtual COLORREF GetBackgroundColor() = 0;
    virtual void ApplyOptions() = 0;
    virtual bool OnHeaderClick(int) { return false; }
    virtual bool SetThumbnailSize(int) { return false; }

protected:
    /// A folder the sync list covers (synced itself or inside a synced folder); asked under the
    /// online options' lock.
    bool IsSyncedFolder(IOnlineFileListItem& item);

    COptions& m_options;
    LockedSharedRef<COnlineThumbnailOptions> m_thumbnailOptions;
    LockedSharedRef<CDisplayOptions> m_displayOptions;
    LockedSharedRef<COnlineFileListOptions> m_listOptions;
    LockedSharedRef<COnlineOptions> m_onlineOptions;
    COnlineFileListCtrl& m_list;
};

/// Rows copied into an image from others that never overlap it: per row, `left` bytes of the
/// back, then `shown` bytes of `in`, then `right` bytes of the back again (from the same columns).
/// With nothing shown, `left` bytes of the back alone.
struct CellRows {
    uchar* out;
    qsizetype outStride;
    const uchar* back;
    qsizetype backStride;
    const uchar* in;
    qsizetype inStride;
    int rows;
    std::size_t left, shown, right;
};
/// Through vector registers where the processor has them, unless `vectors` is off (tests).
void CopyCellRows(const CellRows& rows, bool vectors = true);

/// The geometry of one thumbnail cell, relative to the cell's top-left corner.
struct ThumbnailCellGeometry {
    SIZE Cell{};
    RECT Box{};
    RECT Label{};
    RECT Picture{};
    /// The width of a quarter ellipse of the rounded corners, as a fraction of the cell's side.
    double CornerFactor = 0.0;
};
/// For a thumbnail of w x h, the label font's height, the largest display size and the switches
/// that reserve the icon rows and the shadow.
ThumbnailCellGeometry ComputeThumbnailCell(SIZE thumbnail, int labelHeight, int maxDisplaySize, bool iconRow,
                                           bool secondIconRow, bool dropShadow);
/// The thumbnail size: the base width shaped by the aspect (in thousandths).
SIZE ShapeThumbnailSize(int width, int aspectThousandths);

class ThumbnailViewMode : public ViewMode {
public:
    ThumbnailViewMode(COptions& options, COnlineFileListCtrl& list, const QFont& listFont);

    bool Initialize() override { return true; }
    void DrawItem(QPainter& painter, const RECT& rect, unsigned state, const std::u16string& name,
                  int row) override;
    void Relayout() override;
    /// The cell within the margin: its frame is an opaque image the cell's own size.
    bool GetOpaqueRect(const RECT& rect, RECT& covered) override;
    int GetContentRect(RECT& rect) override;
    bool GetLabelRect(int row, RECT& rect, bool scrolled) override;
    int HitTestPart(POINT point, int row) override;
    bool UsesMultilineLabel() override { return true; }
    int GetRenameDelay() override { return 50; }
    COLORREF GetBackgroundColor() override;
    void ApplyOptions() override;
    bool SetThumbnailSize(int size) override;

    const ThumbnailCellGeometry& GetGeometry() const { return m_geometry; }
    SIZE GetThumbnailSize() const { return m_thumbnailSize; }
    double GetGamma() const { return m_gamma; }
    /// Paints one cell at the origin of rect (already shrunk by the margin).
    void DrawCell(QPainter& painter, IOnlineFileListItem* item, const RECT& cell, unsigned state,
                  const std::u16string& name);

private:
    void DrawFilePicture(QPainter& painter, const QImage& picture, const RECT& area);
    void DrawFolderPicture(QPainter& painter, const QImage& preview, const RECT& area, unsigned state);
    /// The badges and icon of the item; `shift` moves the painter there for them when it is not
    /// already at the cell.
    void DrawOverlays(QPainter& painter, IOnlineFileListItem* item, const RECT& cell, bool selected,
                      QPoint shift = QPoint());
    int Margin() const;
    /// The picture through the display gamma; itself when the gamma is 1.
    QImage GammaCorrected(const QImage& picture) const;
    /// A 16 by 16 overlay icon of the bundle; null when it has none.
    /// A bundle icon at its size (16 by 16 for the overlays), loaded once.
    const QImage& OverlayIcon(UINT id, int size = 16);

    /// The cell's background, selection frame and focus ring for a state, made once per layout.
    const QImage& CellFrame(unsigned state);
    /// The label below the box for a name and state: the frame's pixels there with the label
    /// drawn over them with the painter's render hints, kept only within the label's own
    /// rectangle (band coordinates: rows from the box's bottom); around it the band is the frame's.
    struct LabelBandImage {
        QImage image;
        QRect box;
        QPainter::RenderHints hints;
        bool made = false;
    };
    /// A name's laid-out label, where it goes in the cell, and its bands as they are made.
    struct KeptLabel {
        QStaticText text;
        QPointF at;
        std::array<LabelBandImage, 8> bands;
    };
    const LabelBandImage& LabelBand(QPainter& painter, unsigned state, KeptLabel& label, QColor colour);
    KeptLabel& LaidOutLabel(const std::u16string& name);
    /// Where an unscaled file picture of a size goes in the cell.
    QRect FilePictureTarget(QSize picture) const;
    /// Whether a picture has no pixel that lets the background through (kept per picture).
    bool IsOpaquePicture(const QImage& picture);
    /// Writes the frame, a file's picture and the label band straight into the painter's image at
    /// the cell's place, each pixel once, where that gives the very pixels drawing them would;
    /// else false.
    bool CopyFileCell(QPainter& painter, QPoint cellAt, unsigned state, const QImage& picture, KeptLabel& label,
                      QColor colour);

    QFont m_labelFont;
    QFontMetrics m_labelMetrics;
    int m_labelHeight = 0;
    bool m_showBackground = true;
    bool m_smoothScaling = false;
    bool m_dropShadow = false;
    bool m_iconOverlay = false;
    bool m_anyOverlay = true;
    bool m_developedOverlay = false;
    bool m_editedOverlay = false;
    std::map<UINT, QImage> m_overlayIcons;
    std::array<QImage, 8> m_frames;
    // The colour scheme the kept frames and bands were painted in.
    int m_keptScheme = -1;
    // Nothing but the label reaches the band below the box: once made, a band is one plain copy in
    // place of the label's glyphs over the frame's rows. Per name, the laid-out text and one band
    // per frame state, found with one look-up.
    std::unordered_map<std::u16string, KeptLabel> m_labelCache;
    // Per picture (its cache key, which changes with its pixels): whether it is wholly opaque.
    std::unordered_map<qint64, bool> m_opaquePictures;
    SIZE m_thumbnailSize{100, 75};
    ThumbnailCellGeometry m_geometry;
    double m_gamma = 1.0;
    GammaCurve m_curve;
};

struct DetailsColumn {
    int Tag = -1;
    std::u16string Title;
    bool Numeric = false;
};

class DetailsViewMode : public ViewMode {
public:
    DetailsViewMode(COptions& options, COnlineFileListCtrl& list);

    bool Initialize() override;
    void DrawItem(QPainter& painter, const RECT& rect, unsigned state, const std::u16string& name,
                  int row) override;
    void DrawBackground(QPainter& painter) override;
    void DrawHeaderItem(QPainter& painter, const RECT& rect, int column, bool pressed) override;
    int GetContentRect(RECT& rect) override;
    bool GetLabelRect(int row, RECT& rect, bool scrolled) override;
    bool HitTest(POINT point, int& row, int& type, int& part) override;
    int HitTestPart(POINT point, int row) override;
    void ShowSortColumn(int tag, bool descending) override;
    bool UsesMultilineLabel() override { return false; }
    int GetRenameDelay() override { return 700; }
    COLORREF GetBackgroundColor() override;
    void ApplyOptions() override;
    bool OnHeaderClick(int column) override;

    const std::vector<DetailsColumn>& GetColumns() const { return m_columns; }
    /// The logical header column of the field, -1 without one.
    int FindColumnOfTag(int tag) const;
    /// The header cell of a logical column in content coordinates (x only).
    bool GetColumnSpan(int column, int& left, int& right) const;
    /// The widest of the column's header text and its items' texts, in pixels.
    int MeasureColumn(int column) const;

private:
    void DrawCellText(QPainter& painter, const RECT& cell, const std::u16string& text, bool numeric,
                      COLORREF color) const;
    bool RowUsesSelectionColors(unsigned state, int column) const;

    std::vector<DetailsColumn> m_columns;
    int m_iconWidth = 16;
};

} // namespace ofl
