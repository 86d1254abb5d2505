#pragma once
// The external photo editors the user configured: their program paths in the user's order and
// the default one.

#include <functional>
#include <string>
#include <vector>

struct PhotoEditor {
    std::u16string programPath;
};

struct CPhotoEditorList {
    /// The registry key the list is read from.
    std::u16string keyPath;
    std::vector<PhotoEditor> editors;
    /// -1 when no editor is the default.
    int defaultIndex = -1;
};

/// Fills the list from its key: "<key>\Order" holds the program paths as "0", "1", ... and
/// "Default" the default's index. Stand-in reader until the file operation dialogs land; tests
/// install their own with SetPhotoEditorLoader.
void LoadPhotoEditors(CPhotoEditorList& list);
/// Replaces the reader; an empty function restores the registry reader.
void SetPhotoEditorLoader(std::function<void(CPhotoEditorList&)> loader);
