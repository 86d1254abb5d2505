#pragma once
// Screen captures: one entry, StartScreenCapture, takes a request block, waits for the start it
// asks for (a hot key, a delay, or at once), grabs what it names and calls exactly one of the
// request's call-backs: the image call-back with a packed DIB for destinations 1 and 2, the
// completion call-back for destination 0. It runs on the window thread's event loop.
//
// What the sources are:
//   0 the whole desktop          4 a region the user draws on a frozen picture of the desktop
//   1 the active window          5 the screen under the pointer
//   2 the window under the pointer 6 the active window without its frame
//   3 a region of the fixed size around the pointer  7 the area of the last capture again
// Start 0 waits for the hot key (X11 only), 1 for TimerDelay seconds, 2 captures at once.

#include "platform/qxm/GlobalMemory.h"

#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>

namespace orquil::capture {

/// Takes the packed DIB over (frees it with GlobalFree); a null handle when the capture was
/// abandoned (a drawn region cancelled with Escape).
using CaptureImageCallback = int (*)(HGLOBAL image);
using CaptureDoneCallback = int (*)();

/// The request block, laid out as it is handed over.
struct ScreenCaptureRequest {
    std::int32_t source = 0;
    std::int32_t initCapture = 0;
    std::int32_t destination = 0;
    std::int32_t unused12 = 0;
    std::int32_t incMouseCursor = 0;
    std::int32_t callerFlag = 0;
    std::int32_t timerDelay = 0;
    std::int32_t fixedCaptureWidth = 0;
    std::int32_t fixedCaptureHeight = 0;
    /// MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4.
    std::uint16_t hotkeyModifiers = 0;
    std::uint16_t virtualKeyCode = 0;
    std::uint8_t unused40[8] = {};
    std::uint64_t ownerWindow = 0;
    std::uint8_t unused56[8] = {};
    CaptureImageCallback imageCallback = nullptr;
    CaptureDoneCallback doneCallback = nullptr;
};
static_assert(offsetof(ScreenCaptureRequest, source) == 0);
static_assert(offsetof(ScreenCaptureRequest, initCapture) == 4);
static_assert(offsetof(ScreenCaptureRequest, destination) == 8);
static_assert(offsetof(ScreenCaptureRequest, incMouseCursor) == 16);
static_assert(offsetof(ScreenCaptureRequest, callerFlag) == 20);
static_assert(offsetof(ScreenCaptureRequest, timerDelay) == 24);
static_assert(offsetof(ScreenCaptureRequest, fixedCaptureWidth) == 28);
static_assert(offsetof(ScreenCaptureRequest, fixedCaptureHeight) == 32);
static_assert(offsetof(ScreenCaptureRequest, hotkeyModifiers) == 36);
static_assert(offsetof(ScreenCaptureRequest, virtualKeyCode) == 38);
static_assert(offsetof(ScreenCaptureRequest, ownerWindow) == 48);
static_assert(offsetof(ScreenCaptureRequest, imageCallback) == 64);
static_assert(offsetof(ScreenCaptureRequest, doneCallback) == 72);
static_assert(sizeof(ScreenCaptureRequest) == 80);

inline constexpr std::uint16_t kModAlt = 1;
inline constexpr std::uint16_t kModControl = 2;
inline constexpr std::uint16_t kModShift = 4;

/// Copies what it needs of the request and returns; the capture follows on the event loop. A
/// new request replaces one still waiting (its hot key is released, nothing is called back).
void StartScreenCapture(const ScreenCaptureRequest* request, int reserved);

/// Whether start 0 can wait for a hot key here (an X display answers).
bool IsCaptureHotKeyAvailable();

/// The X key symbol of a virtual-key code (letters, digits, F1-F24, Print, Pause, the keypad's
/// digits, space); 0 for a key that has none.
std::uint32_t KeySymOfVirtualKey(std::uint16_t virtualKey);

/// A packed DIB of the image: 40-byte header, 24-bit rows bottom-up, blue, green, red, each row
/// aligned to 4 bytes. Null for an empty image or when memory runs out.
HGLOBAL PackedDibFromImage(const QImage& image);

/// Draws a plain arrow pointer with its tip at the point (where the pointer is shown).
void DrawPointer(QImage& image, QPoint tip);

/// The area of a fixed-size region around a point, moved inside the bounds and cut to them.
QRect FixedRegionAround(QPoint centre, int width, int height, const QRect& bounds);

} // namespace orquil::capture
