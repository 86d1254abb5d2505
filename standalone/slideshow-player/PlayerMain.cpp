// The stand-alone slideshow player: plays the show appended to its own file. A package built as a
// screensaver ends at the first key or mouse move. Options: --package FILE plays another package,
// --exit-at-end quits when a show without repeat has run through.

#include "standalone/slideshow-player/PackageShow.h"
#include "standalone/slideshow-player/PackageSlides.h"

#include "output/slideshow/COldSlideShow.h"
#include "platform/registry/HiveJournals.h"
#include "platform/sound/qt/QtSoundSystem.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace orquil::player;
using orquil::slideshow::COldSlideShow;

int main(int argc, char** argv)
{
    // Copied alone into every built show: the player carries Qt Multimedia itself.
    orquil::media::SetLinkedMediaLibrary(OrquilMediaLibrary());
    std::u16string package;
    bool exitAtEnd = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--package") == 0 && i + 1 < argc)
            package = std::filesystem::path(argv[++i]).u16string();
        else if (std::strcmp(argv[i], "--exit-at-end") == 0)
            exitAtEnd = true;
    }
    if (package.empty()) {
        std::error_code error;
        package = std::filesystem::read_symlink("/proc/self/exe", error).u16string();
    }
    PackageShow show;
    std::string error;
    if (!ReadPackage(package, show, error)) {
        std::fprintf(stderr, "OrquilSlideshowPlayer: %s\n", error.c_str());
        return 2;
    }

    QApplication app(argc, argv);
    // The pages' sounds play from private copies, deleted with their slides and the folder.
    QTemporaryDir soundFolder;
    auto* engine = new COldSlideShow();
    AddPackageSlides(*engine, package, show,
                     soundFolder.isValid() ? soundFolder.path().toStdU16String() : std::u16string());
    // The music plays through the show, so it follows the balance, pause and mute as the sounds do.
    if (soundFolder.isValid())
        AttachPackageMusic(*engine, package, show, soundFolder.path().toStdU16String());
    const PackageSettings& s = show.settings;
    if (engine->GetItemCount() == 0) {
        std::fprintf(stderr, "OrquilSlideshowPlayer: no picture of the package can be shown\n");
        delete engine;
        return 2;
    }
    engine->SetCacheSize(static_cast<int>(std::clamp<std::uint32_t>(s.cacheSize, 1, 100)));
    engine->SetStretchImages(s.stretchImages ? 1 : 0);
    engine->SetAutoHide(s.autoHide ? 1 : 0);
    engine->SetDirection(static_cast<int>(std::min<std::uint32_t>(s.direction, 2)));
    engine->SetRepeat(s.repeat ? 1 : 0);
    engine->SetManualAdvance(s.manualAdvance ? 1 : 0);
    engine->SetShowControls(s.screensaver ? 0 : 1);
    engine->SetExitOnInput(s.screensaver ? 1 : 0);
    if (!engine->CreateFullScreen(nullptr)) {
        delete engine;
        return 2;
    }
    engine->show();


    // The show ends by hiding its window or, full screen, on its end screen.
    QTimer watch;
    bool seen = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        seen = seen || engine->isVisible();
        if ((seen && !engine->isVisible()) || (exitAtEnd && engine->EndScreenShown()))
            app.quit();
    });
    watch.start(50);
    const int result = app.exec();
    delete engine;
    orquil::registry::FoldHiveJournals();
    return result;
}
