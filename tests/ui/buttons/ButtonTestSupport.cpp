/*
 * Gives the button tests one QApplication, a way to run the event queue, a parent window that logs
 * its messages, and icon files built in memory. A test calls ButtonsApp first, because Qt needs
 * the application before a widget exists, then makes a CRecordingParent, whose constructor already
 * creates its window. Messages reaching that parent are kept in arrival order and passed to an
 * optional callback, except the colour question, which is answered on the spot.
 */
#include "ButtonTestSupport.h"

#include "ui/buttons/ButtonDrawing.h"

#include "platform/gdi/GdiPaint.h"

#include <QCoreApplication>

#include <cstring>

namespace orquil::test {

QApplication& ButtonsApp()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static.
    static int argc = 1;
    static char name[] = "test_ui_buttons";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the test library's pointing devices are freed at exit and need it alive.
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        QApplication::setFont(font);
        return a;
    }();
    return *app;
}

void Drain()
{
    // Handling one message can post another, so the queue is run several times.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

CRecordingParent::CRecordingParent(COLORREF text, COLORREF back) : textColor(text), backColor(back)
{
    Create(u"", RECT{0, 0, 400, 300}, nullptr, 0);
}

LRESULT CRecordingParent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CTLCOLORDLG) {
        auto* answer = reinterpret_cast<orquil::ui::CtlColorAnswer*>(wParam);
        answer->textColor = textColor;
        answer->backColor = backColor;
        return orquil::ui::MakeCtlColorBrush(backColor);
    }
    messages.push_back(Message{message, wParam, lParam});
    // The reference points into the vector, so a handler may use it only until the next message is
    // recorded.
    if (onMessage)
        onMessage(messages.back());
    return CWnd::WindowProc(message, wParam, lParam);
}

void CRecordingParent::OnPaint(CDC* dc)
{
    FillSolidRect(dc, GetClientRect(), backColor);
}

std::vector<BYTE> MakeIconFile(const std::vector<TestIconImage>& images)
{
    std::vector<BYTE> file(6 + 16 * images.size());
    auto put16 = [&](std::size_t at, unsigned v) {
        file[at] = static_cast<BYTE>(v);
        file[at + 1] = static_cast<BYTE>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    put16(2, 1);
    put16(4, static_cast<unsigned>(images.size()));
    for (std::size_t n = 0; n < images.size(); ++n) {
        const TestIconImage& layout = images[n];
        const std::size_t colorRow = DibStride(layout.width, layout.bitCount);
        const std::size_t maskRow = DibStride(layout.width, 1);
        const std::size_t palette = layout.bitCount <= 8 ? (4u << layout.bitCount) : 0;
        std::vector<BYTE> image(40 + palette + (colorRow + maskRow) * layout.height);
        BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = layout.width;
        // The height field of an icon image counts the colour rows and the mask rows together.
        header.biHeight = layout.height * 2;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(layout.bitCount);
        std::memcpy(image.data(), &header, sizeof header);
        BYTE* color = image.data() + 40 + palette;
        BYTE* mask = color + colorRow * layout.height;
        for (int y = 0; y < layout.height; ++y) {
            // Rows are stored bottom up: with height 16, y 0 goes to row 15.
            const int memoryRow = layout.height - 1 - y;
            for (int x = 0; x < layout.width && layout.bitCount == 32; ++x) {
                const auto bgra = layout.pixel ? layout.pixel(x, y) : std::array<BYTE, 4>{0, 0, 0, 255};
                std::memcpy(color + memoryRow * colorRow + 4 * x, bgra.data(), 4);
            }
            for (int x = 0; x < layout.width; ++x) {
                if (layout.masked && layout.masked(x, y))
                    mask[memoryRow * maskRow + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
        // Cut before the entry is written, so the entry records the shortened size and the next
        // image's offset still matches.
        image.resize(image.size() - std::min(layout.cutBytes, image.size()));
        const std::size_t entry = 6 + 16 * n;
        file[entry] = static_cast<BYTE>(layout.width);
        file[entry + 1] = static_cast<BYTE>(layout.height);
        put16(entry + 4, 1);
        put16(entry + 6, static_cast<unsigned>(layout.bitCount));
        put32(entry + 8, static_cast<std::uint32_t>(image.size()));
        // The image is appended at the current end, so that end is its offset: 38 for the first of
        // two images (6 + 2 * 16).
        put32(entry + 12, static_cast<std::uint32_t>(file.size()));
        file.insert(file.end(), image.begin(), image.end());
    }
    return file;
}

COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

} // namespace orquil::test
