#pragma once
// The program's progress bar: a track with rounded ends and a bar that glides toward the position it
// is given, a fifth of the range per 100 ms tick, instead of jumping; moving back is immediate. It also
// has a marquee mode in which a segment runs through the track.

#include "platform/widgets/CWnd.h"

#include <QColor>
#include <QImage>

class CZELProgress : public CWnd {
public:
    static constexpr UINT_PTR kMarqueeTimer = 0;
    static constexpr UINT_PTR kGlideTimer = 1;

    CZELProgress();
    ~CZELProgress() override;

    /// A child window of the parent with the id; starts the glide timer.
    virtual BOOL Create(const RECT& rect, QWidget* parent, int id);
    void SetRange(int minimum, int maximum);
    void SetPos(int position, BOOL immediate);
    void SetBarColor(COLORREF color);
    void SetTrackColor(COLORREF color);
    void StartMarquee();
    void StopMarquee();
    /// A buffer of the window's size.
    virtual void RecreateBuffer();

    int GetShownPos() const { return m_shown; }
    int GetTargetPos() const { return m_target; }
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    int IsMarquee() const { return m_marquee; }
    COLORREF GetBarColor() const { return m_barColor; }
    COLORREF GetTrackColor() const { return m_trackColor; }
    /// The bar's end (and, in marquee mode, start) in pixels for a client width.
    void GetBarSpan(int width, int* start, int* end) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// Draws the bar of length n over the three boxes in the colour.
    virtual void DrawBar(const RECT& client, const RECT& leftCap, const RECT& middle, const RECT& rightCap, CDC* dc,
                         int length, COLORREF color);
    void OnPaint(CDC* dc) override;

private:
    /// What the area outside the rounded ends is filled with: the parent's answer to the static
    /// colour question, black when it gives none.
    QColor FaceColor() const;

    COLORREF m_barColor = 0x0066FF;
    COLORREF m_trackColor = 0xFFFFFF;
    int m_max = 100;
    int m_min = 0;
    int m_shown = 0;
    int m_marquee = 0;
    QImage m_buffer;
    int m_target = 0;
};
