#pragma once
// The external photo editors the user configured: their program paths in the user's order and
// the default one.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PhotoEditor {
    std::u16string programPath;
    /// The display name: menu text and the name of the editor's registry values.
    std::u16string name;
    /// Started with all selected files at once.
    bool multipleFiles = false;
    /// The stored position; the list is sorted by it.
    std::uint32_t order = 0;
    /// Found through its App Paths registration: never written to the list's key, cannot be
    /// edited or removed.
    bool builtIn = false;
};

struct CPhotoEditorList {
    /// The registry key the list is read from.
    std::u16string keyPath;
    std::vector<PhotoEditor> editors;
    /// -1 when no editor is the default.
    int defaultIndex = -1;
};

/// Fills the list from its key as the editor list saves it, after the maker's editors that are
/// registered under "App Paths" in the machine hive (each once, by program path): one string value per editor (its
/// display name, its program path; programs that do not exist are left out), a DWORD position per
/// name in "<key>\Order" (the list is sorted by it), a value per name in "<key>\MultipleSupport"
/// for editors that take several files, and the default editor's name as the key's unnamed value.
/// Tests install their own reader with SetPhotoEditorLoader.
void LoadPhotoEditors(CPhotoEditorList& list);
/// Replaces the reader; an empty function restores the registry reader.
void SetPhotoEditorLoader(std::function<void(CPhotoEditorList&)> loader);
