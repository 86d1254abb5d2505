#pragma once
// The viewer's develop questions that need dialogs from above it.

/// Develop mode warns with the storage-model warning before it develops a file whose settings
/// live in an XMP sidecar.
void InstallViewerStorageWarning();
