#pragma once
// The group frame of the filter and develop pages: a flat one-pixel frame in a colour blended
// mostly from the page's background, with the caption in the page's colours, both taken from the
// parent's answer to WM_CTLCOLORDLG.

#include "platform/widgets/CWnd.h"

#include <QGroupBox>

#include <string>

class CZELGroupBox : public QGroupBox, public CWindowBase {
public:
    /// The id of a frame that no code looks up, as the unnumbered statics of dialog templates have.
    static constexpr int kUnnumbered = -1;

    explicit CZELGroupBox(QWidget* parent = nullptr);
    ~CZELGroupBox() override;

    BOOL Create(const std::u16string& caption, const RECT& rect, QWidget* parent, int id);

    /// Replaces the caption with one repaint.
    virtual void SetCaption(const std::u16string& caption);
    /// Draws the frame and caption on a device context.
    void Draw(CDC* dc);

    /// WM_PRINTCLIENT (wParam: the CDC*) draws on the given context.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
