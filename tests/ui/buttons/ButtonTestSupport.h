#pragma once
// Shared pieces of the button tests: the offscreen application with a pinned font, a parent window
// that answers the colour question and records what its children post, and small icon files.

#include "platform/widgets/CWnd.h"

#include <QApplication>
#include <QImage>

#include <array>
#include <functional>
#include <vector>

namespace orquil::test {

/// The application, offscreen, with one font on every machine.
QApplication& ButtonsApp();
/// Delivers the posted messages and events waiting in the queue.
void Drain();

/// A parent window: answers WM_CTLCOLORDLG with its colours and records every other message.
class CRecordingParent : public CWnd {
public:
    CRecordingParent(COLORREF text, COLORREF back);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> messages;
    /// Called for each recorded message as it arrives.
    std::function<void(const Message&)> onMessage;
    COLORREF textColor;
    COLORREF backColor;

protected:
    void OnPaint(CDC* dc) override;
};

/// One 32-bit image of an icon file: size, BGRA of each pixel (x, y from the top), mask bit.
struct TestIconImage {
    int width = 16;
    int height = 16;
    int bitCount = 32;
    std::function<std::array<BYTE, 4>(int x, int y)> pixel;
    std::function<bool(int x, int y)> masked;
    std::size_t cutBytes = 0; // bytes left off the end of the image (a damaged entry)
};
std::vector<BYTE> MakeIconFile(const std::vector<TestIconImage>& images);

/// The pixel of an image as a COLORREF.
COLORREF PixelAt(const QImage& image, int x, int y);

} // namespace orquil::test
