#pragma once
// The three controls of a pane's header row: a tagging check box, a star rating and a colour
// label. Each tells its notify window of a change with a registered message ("TAGGING_CHANGED",
// "RATING_CHANGED", "LABEL_CHANGED"; wParam the new state, rating or label index).

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QWidget>

/// The registered message numbers of the three controls.
UINT GetTaggingChangedMessage();
UINT GetRatingChangedMessage();
UINT GetLabelChangedMessage();

class CHeaderRowControl : public QWidget {
public:
    CHeaderRowControl(QWidget* parent, HWND notifyWindow);
    void SetBackgroundColor(const QColor& color);
    /// Embedded mode: no hover tracking.
    void SetEmbedded(bool embedded);
    bool IsEmbedded() const { return m_embedded; }

protected:
    void Notify(UINT message, WPARAM wParam);
    QColor m_background;
    HWND m_notify;
    bool m_embedded = false;
};

/// A 16 by 16 check box titled "Tagging".
class CTaggingWnd : public CHeaderRowControl {
public:
    CTaggingWnd(QWidget* parent, HWND notifyWindow);
    bool IsTagged() const { return m_tagged; }
    /// Shows the state; a mixed state draws a dash.
    void SetTagged(bool tagged, bool mixed = false);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_tagged = false;
    bool m_mixed = false;
};

/// Five stars; clicking the star of the current rating clears it.
class CRatingPopup : public CHeaderRowControl {
public:
    static constexpr int kStars = 5;
    static constexpr int kStarSize = 16;
    CRatingPopup(QWidget* parent, HWND notifyWindow);
    int GetRating() const { return m_rating; }
    void SetRating(int rating);
    QSize sizeHint() const override { return QSize(kStars * (kStarSize + 2), kStarSize); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_rating = 0;
};

/// A row of colour chips, the first for no label.
class CLabelPopup : public CHeaderRowControl {
public:
    static constexpr int kChips = 6;
    static constexpr int kChipSize = 14;
    CLabelPopup(QWidget* parent, HWND notifyWindow);
    int GetLabel() const { return m_label; }
    void SetLabel(int label);
    QSize sizeHint() const override { return QSize(kChips * (kChipSize + 3), kChipSize); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_label = 0;
};
