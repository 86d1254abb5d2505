/*
 * Gives the slider tests an application, texts and a parent window to act on and inspect. A
 * RecordingParent starts the application before its window part is built, then keeps the private
 * messages that reach it, and tests pick them out by number with Of.
 */
#pragma once
// Shared by the bitmap slider, histogram and marker tests: the application object (made once,
// whoever asks first), the English bundle, and a parent window that records what its children
// send and post.

#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>

#include <vector>

namespace orquil::test::sliders_i39a {

inline QApplication* SliderApp()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "test_ui_sliders";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    auto* app = new QApplication(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    return app;
}

inline bool LoadEnglishBundle()
{
    return orquil::lang::IsBundleLoaded() || orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc");
}

inline void DrainSliderEvents()
{
    // Handling one event may post another, hence several rounds.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct SliderAppFirst {
    SliderAppFirst() { SliderApp(); }
};

// SliderAppFirst has to stay the first base: bases are built in order, and a widget can't exist
// before the application.
class RecordingParent : private SliderAppFirst, public CWnd {
public:
    RecordingParent() { Create(u"", RECT{0, 0, 400, 300}, nullptr, 0); }
    ~RecordingParent() override { DestroyHandle(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Messages outside this range are handled as usual but not kept.
        if (message >= WM_USER && message < WM_APP)
            messages.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<RecordedMessage> Of(UINT message) const
    {
        std::vector<RecordedMessage> out;
        for (const auto& m : messages)
            if (m.message == message)
                out.push_back(m);
        return out;
    }

    std::vector<RecordedMessage> messages;
};

} // namespace orquil::test::sliders_i39a
