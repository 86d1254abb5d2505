#pragma once
// Create > Web album of the Manage frame runs the album wizard: one controller per frame, made
// on first use, over the frame's entries.

/// Wraps the tool services installed so far; call after the other tools are installed.
void InstallAlbumBrowserTools();
