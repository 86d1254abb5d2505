#pragma once
// The one call through which the file operations tell the background work that a file or a
// folder got a new path (renamed or moved), without depending on the engine that listens.

#include <string>

class IFileChangeHook {
public:
    /// oldPath now lives at newPath; for a folder, everything below it moved along.
    virtual void OnPathChanged(const std::u16string& oldPath, const std::u16string& newPath) = 0;

protected:
    ~IFileChangeHook() = default;
};

/// Installs the listener (null removes it). Removal waits until no call to it is running.
void SetFileChangeHook(IFileChangeHook* hook);
/// Passes the change to the listener, if any.
void NotifyPathChanged(const std::u16string& oldPath, const std::u16string& newPath);
