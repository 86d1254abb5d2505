#pragma once
// The painter of thumbnail cells: the geometry of a cell for a box size and a display mode,
// and the drawing of one cell (background, picture, info lines, overlays, focus frame, label).
// It owns no items; everything item-specific is asked of its host.

#include "browser/IThumbnailInterface.h"

#include "imaging/CDIBPtr.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QString>

#include <list>
#include <optional>
#include <string>
#include <unordered_map>

class QPainter;

/// Draw flags the lists pass with every cell.
enum ThumbnailDrawFlags : unsigned {
    kThumbSelected = 0x01,
    kThumbFocused = 0x02,
    kThumbListFocused = 0x04,
    kThumbCut = 0x08,
    kThumbFolder = 0x10,
    kThumbDropTarget = 0x20,
    kThumbAlternativeFolder = 0x40,
    kThumbHot = 0x80,
    kThumbForwardOverlay = 0x100,
};

/// Hit-test results.
inline constexpr int kThumbHitLabel = 1;
inline constexpr int kThumbHitInfo = 16;
inline constexpr int kThumbHitPicture = 256;

/// A black shadow below and right of a rectangle, 128 opaque at the object's edge and falling
/// linearly to nothing over the depth.
class CDropShadow {
public:
    static constexpr int kEdgeAlpha = 128;
    /// Paints the bands and corners; depth 0 paints nothing. Answers whether anything was drawn.
    bool Paint(QPainter& painter, const RECT& rect, int depth);
    /// The premultiplied corner square of the last depth (its top-left corner darkest).
    const QImage& GetCorner() const { return m_corner; }

private:
    QImage m_corner;
    int m_depth = 0;
};

/// The pictures of the cells as painted, each converted once: a cell repaints far more often than
/// its thumbnail changes. A picture is known by its buffer, which is held so that its address
/// cannot come back for another; a new thumbnail is a new buffer. A buffer nobody else holds any
/// more was replaced and goes at the next keep; the least recently painted go first once their
/// images pass the byte limit. An image may be a view on the pixels of a buffer kept with it (the
/// picture's own, or its corrected copy) instead of a converted copy; a view on a bottom-up buffer
/// has its rows bottom up. A view of 24-bit rows also keeps the upright 32-bit copy it is drawn
/// from (Upright), since Qt converts such rows pixel by pixel on every paint.
class CPaintedPictures {
public:
    struct Painted {
        QImage image;
        bool bottomUp = false;
    };
    explicit CPaintedPictures(qint64 byteLimit = kDefaultByteLimit) : m_byteLimit(byteLimit) {}
    /// Every thumbnail a full 1920 x 1080 screen can show at once: its 24-bit rows, and the upright
    /// 32-bit copy drawn with the rows it was made from.
    static constexpr qint64 kDefaultByteLimit = 1920LL * 1080 * (3 + 4 + 3);

    /// The image kept for the picture in this form (gamma and draw flags that change its pixels);
    /// null when there is none.
    QImage Find(const CDIBPtr& picture, double gamma, unsigned form) { return FindPainted(picture, gamma, form).image; }
    Painted FindPainted(const CDIBPtr& picture, double gamma, unsigned form);
    /// pixels: the buffer a view reads when it is not the picture's own (held while kept).
    void Keep(const CDIBPtr& picture, double gamma, unsigned form, const QImage& image, bool bottomUp = false,
              const CDIBPtr& pixels = CDIBPtr());
    /// The kept view of the picture's 24-bit rows as an upright 32-bit image, which draws as a plain copy of its
    /// rows where the view's 24-bit rows are converted on every paint. Made again when the view's
    /// pixels are no longer those it was made from. Null when no view is kept for the picture in
    /// this form, or the copy would pass the byte limit.
    QImage Upright(const CDIBPtr& picture, double gamma, unsigned form);
    void Clear();
    int GetCount() const { return static_cast<int>(m_kept.size()); }
    qint64 GetBytes() const { return m_bytes; }

private:
    struct Kept {
        CDIBPtr picture;
        double gamma = 1.0;
        unsigned form = 0;
        QImage image;
        bool bottomUp = false;
        CDIBPtr pixels;
        bool registered = false; // with the factory, when kept
        QImage upright;
        QByteArray uprightFrom; // the view's bytes when the upright copy was made
    };
    void Drop(std::list<Kept>::iterator kept);
    static qint64 BytesOf(const Kept& kept);
    void LimitBytes(std::list<Kept>::iterator keep);

    qint64 m_byteLimit;
    qint64 m_bytes = 0;
    /// Most recently painted first.
    std::list<Kept> m_kept;
    std::unordered_map<const CDIB*, std::list<Kept>::iterator> m_byPicture;
};

/// The cells' labels as laid out, each elided to its width and shaped once: a cell repaints far
/// more often than its name changes, and shaping a line of text costs more than drawing it. Kept
/// for one font; another font starts afresh, as does passing the most kept.
class CLabelLayouts {
public:
    static constexpr std::size_t kMostKept = 4096;

    /// Draws the text elided to the rectangle's width, aligned in it as drawText aligns a line
    /// (horizontal: Qt::AlignLeft or Qt::AlignHCenter; always centred vertically).
    void Draw(QPainter& painter, const QRect& rect, Qt::Alignment horizontal, const QString& text, const QFont& font);
    int GetCount() const { return static_cast<int>(m_laidOut.size()); }

private:
    struct Key {
        QString text;
        int width = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const { return qHash(key.text) ^ (std::size_t(key.width) * 0x9E3779B97F4A7C15ull); }
    };
    std::optional<QFont> m_font;
    qreal m_lineHeight = 0;
    std::unordered_map<Key, QStaticText, KeyHash> m_laidOut;
};

class CThumbnail {
public:
    enum Mode { kThumbnailMode = 0, kTileMode = 1, kPictureOnly = 2 };

    CThumbnail() = default;
    virtual ~CThumbnail() = default;

    BOOL Init(IThumbnailInterface* host, const QFont& infoFont, const QFont& labelFont, double gamma);
    void SetGamma(double gamma) { m_gamma = gamma; }
    double GetGamma() const { return m_gamma; }
    void SetExtraWidth(int width) { m_extraWidth = width; }
    /// The 16 x 16 arrow drawn over the pictures of shortcuts (shortcut index 0).
    void SetShortcutOverlay(const QImage& arrow) { m_shortcutArrow = arrow; }
    /// The box size and mode the Current geometry answers for until the next paint.
    void SetCurrentForm(SIZE box, int mode)
    {
        m_box = box;
        m_mode = mode;
    }

    // Geometry in cell coordinates for a box size and mode.
    static int GetMargin(SIZE box);
    int GetFrameWidth(SIZE box) const;
    int GetShadowDepth() const;
    RECT GetPictureBoxRect(SIZE box, int mode) const;
    RECT GetPictureRect(SIZE box, int mode) const;
    virtual RECT GetCellRect(SIZE box, int mode) const;
    virtual RECT GetLabelRect(SIZE box, int mode) const;
    RECT GetInfoRect(SIZE box, int mode) const;
    RECT GetPictureAreaRect(SIZE box, int mode) const;
    SIZE GetItemExtent(SIZE box, int mode) const;
    int GetMinTileHeight(SIZE box) const;
    int GetInfoLineHeight() const { return m_infoLineHeight; }
    static bool IsThumbnailMode(int mode) { return mode == kThumbnailMode; }
    static bool IsTileMode(int mode) { return mode == kTileMode; }

    // The same for the stored box size and mode, moved by the stored origin (list coordinates).
    virtual RECT GetCurrentCellRect() const;
    RECT GetCurrentLabelRect() const;
    RECT GetCurrentInfoRect() const;
    RECT GetCurrentPictureBoxRect() const;
    RECT GetCurrentPictureRect() const;
    /// Where the overlays of the cell at origin go: the picture area, whose bottom is raised
    /// above the info lines in thumbnail mode only.
    RECT GetOverlayRect(POINT origin);
    /// The label of the cell at origin, for the lists' label editor.
    RECT GetLabelRectAt(POINT origin, const std::u16string& label);
    POINT GetOrigin() const { return m_origin; }
    int GetLabelLineHeight() const { return m_labelLineHeight; }

    /// 1 label, 16 info lines, 256 picture box, 0 elsewhere; cell moves to what was hit.
    int HitTest(POINT point, RECT& cell, SIZE box, int mode) const;
    /// Where the picture of w x h lands in the picture rectangle: never enlarged beyond the
    /// image file's own size, centred with the +1 offset.
    static RECT PlacePicture(const RECT& area, SIZE picture, SIZE fileSize);
    /// Whether PlacePicture needs the file's size for this picture: only to keep one smaller
    /// than its area from being enlarged.
    static bool PictureNeedsFileSize(const RECT& area, SIZE picture);

    /// One cell of a thumbnail or tile view at cell's top-left. A picture-only cell drawn in a
    /// row may be given the row's background, which then stands for the thumbnail background.
    BOOL DrawItem(QPainter& painter, int mode, int item, SIZE box, const RECT& cell, unsigned flags, int shortcutIndex,
                  const std::u16string& label, std::optional<COLORREF> rowBackground = std::nullopt);
    /// The small picture in the first column of the details view.
    BOOL DrawReportPicture(QPainter& painter, int item, SIZE box, const RECT& cell, unsigned flags, int shortcutIndex,
                           COLORREF background);
    /// One text cell of the details view; alignment 0 left, 1 centred, 2 right.
    BOOL DrawReportSubItem(QPainter& painter, const RECT& rect, unsigned flags, const std::u16string& text,
                           int alignment, COLORREF background) const;
    /// The folder shape; flag 0x40 takes the alternative colours.
    static void DrawFolderShape(QPainter& painter, const RECT& rect, unsigned flags);
    /// The perspective folder's back (tab and body) and its front flap over the lower part.
    static void DrawFolderBack(QPainter& painter, const RECT& rect, unsigned flags);
    static void DrawFolderFront(QPainter& painter, const RECT& rect, unsigned flags);
    /// Where the perspective folder's picture goes inside its rectangle.
    static RECT PerspectiveInnerRect(const RECT& rect);

protected:
    int OverlayTop() const;
    int OverlayBottom() const;
    int LabelOverlay() const;
    int InfoLinesHeight() const;
    COLORREF CellBackground(unsigned flags, int mode, std::optional<COLORREF> rowBackground = std::nullopt) const;
    /// The picture as shown: through the display gamma, and ghosted for a cut item.
    CDIBPtr PreparePicture(const CDIBPtr& picture, unsigned flags, bool ghost) const;
    void DrawPicture(QPainter& painter, const RECT& area, int frame, int item, unsigned flags, int shortcutIndex) const;
    void DrawInfoLines(QPainter& painter, const RECT& info, int item, int mode, unsigned flags) const;
    void DrawMissingPicture(QPainter& painter, const RECT& area, int item, unsigned flags, int shortcutIndex) const;
    /// The shortcut arrow with its top-left at (x, y), for shortcut index 0.
    void DrawShortcutOverlay(QPainter& painter, int x, int y, int shortcutIndex) const;
    /// The grouped list may show folders in perspective.
    virtual bool UsesPerspectiveFolder() const { return false; }
    void DrawPerspectiveFolder(QPainter& painter, const RECT& area, const QImage& image, unsigned flags,
                               int shortcutIndex) const;

    IThumbnailInterface* m_host = nullptr;
    QFont m_infoFont;
    QFont m_labelFont;
    int m_infoLineHeight = 0;
    int m_labelLineHeight = 0;
    double m_gamma = 1.0;
    int m_extraWidth = 0;
    int m_initialised = 0;
    /// The plain lists paint the hot item; the grouped list marks it otherwise.
    bool m_paintsHot = true;
    /// The grouped list outlines selected cells and labels folders whatever the label switch.
    bool m_grouped = false;
    SIZE m_box{0, 0}; // of the cell being painted
    int m_mode = kThumbnailMode;
    POINT m_origin{0, 0};
    QImage m_shortcutArrow;
    mutable CDropShadow m_shadow;
    mutable CPaintedPictures m_painted;
    CLabelLayouts m_labels;
};

/// The grouped list's painter: cells carry an extra width, and thumbnail cells keep a label band.
class COptions;

class CAFLThumbnail : public CThumbnail {
public:
    CAFLThumbnail()
    {
        m_paintsHot = false;
        m_grouped = true;
    }
    RECT GetCellRect(SIZE box, int mode) const override;
    /// "ShowThumbOnFolder" and "ShowThumbStyle" of its thumbnail group choose the perspective folder.
    void SetOptions(COptions* options) { m_options = options; }

protected:
    bool UsesPerspectiveFolder() const override;

private:
    COptions* m_options = nullptr;
};
