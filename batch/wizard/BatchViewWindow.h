#pragma once
// The operations page's larger preview: the operation's input and result as the two tabs of the
// batch view strip, with its zoom, compare and navigator, in a window of its own. Its previous
// and next buttons step through the page's files.

#include "platform/widgets/CWnd.h"

#include <QImage>
#include <QString>

#include <functional>

class CBatchViewTabManager;

class BatchViewWindow : public CWnd {
public:
    explicit BatchViewWindow(QWidget* owner);
    ~BatchViewWindow() override;

    CBatchViewTabManager* Manager() const { return m_manager; }
    /// The pictures of the two tabs and the file's name on the first; the first picture is fitted
    /// when its size changes.
    void ShowImages(const QImage& input, const QImage& result, const QString& fileName);
    /// Which way the buttons may step (the first and last files stop them).
    void EnableSteps(bool previous, bool next);
    /// The previous (-1) or next (+1) file was asked for.
    std::function<void(int step)> onStep;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CBatchViewTabManager* m_manager = nullptr;
    QSize m_shownSize;
};
