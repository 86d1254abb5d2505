#pragma once
// The application's side of the file list's command services: file changes made from one list
// reach every frame, names are checked and asked for with the program's own boxes, the clipboard
// picture is saved through the Save As dialog, and the background engine rests while a list
// renames a file. Drops put keywords, positions and category marks into the catalogue, and a
// list finds the viewer paired with its frame.

class COrquilAppFrames;

/// Installs the services over the frames; the frame management does it when it is made.
void InstallFileListAppServices(COrquilAppFrames& frames);
/// Empties the services again when they are still those of the frames.
void RemoveFileListAppServices(COrquilAppFrames& frames);
