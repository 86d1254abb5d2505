#pragma once
// The program's prompt service: message boxes as QMessageBox, on the user-interface thread
// whatever thread asks.

#include "platform/window/PromptService.h"

class QMessageBox;

namespace orquil::widgets {

class CQtPromptService : public orquil::window::IPromptService {
public:
    int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) override;

    /// Builds the box a type asks for, unshown (for the service and its tests). Each button
    /// carries its answer ID as the property "answer".
    static QMessageBox* CreateBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type);
    /// The ID a finished box answers.
    static int AnswerOf(const QMessageBox& box, UINT type);
};

} // namespace orquil::widgets
