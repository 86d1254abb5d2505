#pragma once
// The Manage frame's batch tool commands reach the batch tools through this: the tools that
// exist here run with their wizards, everything else stays with the frame's own tools.

/// Installs the tool services for every Manage frame made afterwards.
void InstallBatchBrowserTools();

/// Installs the viewer's Export: the export dialog and its job over the shown picture.
void InstallBatchViewerTools();
