/*
 * Gathers what the wallpaper operation needs from the running desktop and hands it to SetWallpaper
 * in one WallpaperServices block. The block carries the screen's sizes and depth, plus call-backs
 * bound to a local progress dialog. SetWallpaper works the dialog through those call-backs, and
 * its result is returned unchanged.
 */
#include "imageio/ui/SetAsWallpaper.h"

#include "core/ui/BitmapFunctions.h"
#include "core/ui/CWaitCursor.h"
#include "core/ui/ProgressDialog.h"
#include "imageio/Wallpaper.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <chrono>
#include <cstdlib>

namespace {

// The decoder and the encoder go on while the call-back answers nonzero.
std::int32_t DialogProgress(void* context, std::int32_t done, std::int32_t total)
{
    auto* dialog = static_cast<ProgressDialog*>(context);
    // A total of zero or less is passed on as 1, so the dialog is not given an empty range.
    return dialog->UpdateAndPump(done, total > 0 ? total : 1) ? 1 : 0;
}

} // namespace

int SetAsWallpaper(HINSTANCE resourceModule, QWidget* owner, void*, const char16_t* imagePath,
                   const char16_t* developSettings, int optionBits, double gamma, const RECT* cropRect)
{
    CWaitCursor wait;
    const std::u16string caption = orquil::lang::LoadString(kWallpaperCaption);

    WallpaperServices services;
    services.desktop = DetectWallpaperDesktop(std::getenv("XDG_CURRENT_DESKTOP"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Qt gives sizes in device-independent pixels, and the ratio turns them into real ones:
        // 1280 by 720 at 1.5 becomes 1920 by 1080. Without a primary screen both sizes keep their
        // defaults.
        const QSize size = screen->size() * screen->devicePixelRatio();
        const QSize work = screen->availableSize() * screen->devicePixelRatio();
        services.screen = SIZE{size.width(), size.height()};
        services.workArea = SIZE{work.width(), work.height()};
    }
    services.colorDepth = GetScreenColorDepth();

    ProgressDialog progress;
    // If the dialog cannot be created the operation still runs, but with no progress or cancel
    // call-backs; messages are still reported.
    const bool haveDialog = progress.Create(resourceModule, owner, 0, 0, FALSE, FALSE, FALSE) != FALSE;
    if (haveDialog) {
        progress.SetTitle(CString(caption.c_str()));
        services.progress = &DialogProgress;
        services.progressContext = &progress;
        // The call-backs hold references to locals of this function, so they must not be called
        // once it has returned.
        services.cancelled = [&progress] { return progress.cancelled != 0; };
        services.progressText = [&progress](UINT id, const std::u16string& suffix) {
            if (id == kWallpaperSettingText)
                progress.ShowCancelButton(FALSE);
            progress.SetMessageText(CString((orquil::lang::LoadString(id) + suffix).c_str()));
            progress.PumpMessages();
        };
    }
    services.report = [&](const std::u16string& text) {
        if (haveDialog)
            progress.Hide();
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    };

    const int result = SetWallpaper(imagePath, developSettings, optionBits, gamma, cropRect, services);
    if (haveDialog) {
        if (result == 1) {
            progress.SetProgress(100, 100);
            progress.PumpMessages();
            QThread::msleep(100);
        }
        progress.Destroy();
    }
    return result;
}
