#pragma once
// The rounded, semi-transparent tip beside the pointer over a list item, a group header, a
// calendar day or the status bar's item. It paints itself with per-pixel alpha in the colour
// scheme's tip colours, with a drop shadow, fades in and out and can hide itself after six
// seconds. Modes: 1 text, 2 image and text, 3 a group of up to four images, 4 one entry.

#include "core/LockedSharedRef.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "options/ThumbnailOptions.h"
#include "platform/base/WinTypes.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <string>

class CThumbnailCache;
class QWidget;
class QTimer;

class CThumbnailInfoTips {
public:
    /// The full rectangle of the monitor nearest a screen point; tests put in their own.
    using MonitorProvider = std::function<QRect(QPoint)>;
    static void SetMonitorProvider(MonitorProvider provider);

    static constexpr int kAutoHideMs = 6000;
    static constexpr int kAnimationMs = 100;
    static constexpr int kTipAlpha = 235;

    CThumbnailInfoTips(CThumbnailCache* cache, LockedSharedRef<CThumbnailOptions> options);
    ~CThumbnailInfoTips();
    CThumbnailInfoTips(const CThumbnailInfoTips&) = delete;
    CThumbnailInfoTips& operator=(const CThumbnailInfoTips&) = delete;

    /// Mode 2 with an image, else 1. FALSE, with nothing changed, when there is neither text nor image.
    bool ShowItemTip(const std::u16string& text, const DirEntryRefCountPtr& entry, POINT anchor, bool autoHide,
                     bool withImage, bool withText, bool animate, QWidget* parent, const CDIBPtr& image);
    /// Mode 4: a title, the entry's image (or nothing in view without one) and its name.
    BOOL ShowEntryTip(const std::u16string& title, const DirEntryRefCountPtr& entry, POINT anchor, QWidget* parent);
    /// Mode 3: a title and subtitle, then up to four of the entries' images with their names.
    BOOL ShowGroupTip(const std::u16string& title, const std::u16string& subtitle, const CDirRefTable& entries,
                      POINT anchor, bool autoHide, bool animate, QWidget* parent);
    void Hide();
    bool IsVisible() const;
    /// The auto-hide delay's timer (null before the first tip), for a test to run by hand.
    QTimer* GetAutoHideTimer() const { return m_hideTimer.get(); }

    int GetMode() const { return m_mode; }
    int GetItemCount() const { return m_itemCount; }
    /// Where the tip was last placed, in screen coordinates.
    RECT GetTipRect() const { return m_tipRect; }
    const std::u16string& GetText() const { return m_text; }
    const std::u16string& GetTitle() const { return m_title; }
    const std::u16string& GetSubtitle() const { return m_subtitle; }
    const DirEntryRefCountPtr& GetEntry() const { return m_entry; }
    CThumbnailCache* GetThumbnailCache() const { return m_cache; }
    QWidget* GetWindow() const;
    /// The premultiplied image the window shows.
    const QImage& GetRenderedImage() const { return m_rendered; }

    /// The size of a text in a font, trailing spaces included.
    static QSizeF MeasureText(const QFont& font, const std::u16string& text);
    /// Keeps a tip of rect inside the monitor: above the anchor near the bottom, pushed left near the right.
    static RECT FitToMonitor(RECT rect, POINT anchor, const QRect& monitor);
    /// The image at (0, 0) in box, scaled down (never up) keeping its aspect, centred in box.
    static QRect FitImage(QSize image, const QRect& box);

private:
    void EnsureWindow(QWidget* parent);
    void LayoutAndShow();
    QImage RenderLayered(int width, int height) const;
    void DrawItem(class QPainter& painter, int width, int height) const;
    void DrawGroup(class QPainter& painter, int width, int height) const;
    void DrawEntry(class QPainter& painter, int width, int height) const;
    void DrawSlot(class QPainter& painter, int slot, const QRect& box, int height) const;
    CDIBPtr SlotImage(const DirEntryRefCountPtr& entry) const;
    SIZE BoxSize() const;

    DirEntryRefCountPtr m_entry;
    CThumbnailCache* m_cache;
    LockedSharedRef<CThumbnailOptions> m_options;
    CDIBPtr m_image;
    POINT m_anchor{0, 0};
    int m_offsetY = 16;
    bool m_autoHide = false;
    bool m_animate = true;
    QFont m_font;
    QFont m_boldFont;
    int m_mode = 2;
    int m_itemCount = 0;
    CDirRefTable m_entries;
    std::array<CDIBPtr, 4> m_itemImages;
    QSizeF m_textSize;
    bool m_textLaidOut = false;
    bool m_hasText = false;
    std::u16string m_text;
    std::u16string m_title;
    std::u16string m_subtitle;
    RECT m_tipRect{0, 0, 0, 0};
    QImage m_rendered;
    QPointer<QWidget> m_window;
    std::unique_ptr<QTimer> m_hideTimer;
};
