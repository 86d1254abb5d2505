#pragma once
// Changes to dialog items made with redrawing switched off and one full repaint afterwards, so
// filter pages do not flicker.

#include <string_view>

class QWidget;

void EnableWindowNoFlicker(QWidget* window, bool enable);
/// Sets the text of an edit, label or button (the window title of anything else).
void SetWindowTextNoFlicker(QWidget* window, std::u16string_view text);
