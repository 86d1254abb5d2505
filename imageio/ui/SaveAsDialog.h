#pragma once
// The Save As dialog: a file dialog with the program's panel below it (the encoder's Options
// button, the colour-profile line and the boxes for keeping metadata, catalogue information and
// develop settings). Install it once at start-up with InstallSaveAsDialog.

#include "imageio/SaveAsRequest.h"

#include <functional>

class QFileDialog;

/// Makes RunSaveAsDialog show this dialog, and the progress dialog while it saves.
void InstallSaveAsDialog();

/// Tests drive the dialog with a script that runs once it shows (null removes it).
void SetSaveAsDialogScript(std::function<void(QFileDialog& dialog)> script);
