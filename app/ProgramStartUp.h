#pragma once
// The main program's start-up and exit around its event loop: the prompts, the application object
// with the hooks of the layers above the shell (visual style, about box, start-up panel, help), the
// decoders' late readers and the display providers. main() runs it between QApplication and exec;
// the scenario tests run the same object in-process.

#include "platform/widgets/CQtPromptService.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/AboutBox.h"

#include <memory>
#include <string>
#include <string_view>

class COrquilApp;
class QWidget;

class CProgramStartUp {
public:
    /// The application object with the program's hooks; set anything else on App() before Start.
    CProgramStartUp();
    /// Exits the application object unless Exit ran.
    ~CProgramStartUp();
    CProgramStartUp(const CProgramStartUp&) = delete;
    CProgramStartUp& operator=(const CProgramStartUp&) = delete;

    /// The text after the program name, as the program's own command line: arguments that hold a
    /// space (or none at all) are quoted again so they stay one token.
    static std::u16string CommandLineOf(int argc, char** argv);

    /// Starts the program on its command line; false ends it (Exit runs all the same). Needs the
    /// language bundle and a QApplication.
    bool Start(std::u16string_view commandLine);
    /// Takes the program down (once; the application object goes with it); its result is the
    /// application object's exit code.
    int Exit();

    COrquilApp& App() { return *m_app; }

    /// What the program's about box shows over the owner: name, version, help and the code that
    /// opens its credits.
    static AboutBoxParams AboutBoxParamsFor(QWidget* owner);

private:
    orquil::widgets::CQtPromptService m_prompts;
    orquil::window::CScopedPromptService m_installed;
    std::unique_ptr<COrquilApp> m_app;
};
