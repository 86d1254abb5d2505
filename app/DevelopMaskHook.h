#pragma once
// The develop call's mask renderer: whenever a picture is developed outside Develop mode (Save As,
// the viewer, batch develop), the selective adjustments' masks are painted from their recorded
// strokes at the picture's size first. The application installs it at start-up.

class CDevelopParams;

/// Renders every local adjustment entry's mask at width x height (called by the develop call).
using DevelopPreparationHook = int (*)(CDevelopParams* settings, int width, int height);

/// The hook, null until start-up installs it.
DevelopPreparationHook GetDevelopPreparationHook();
/// Installs the stroke painter of the selective-adjustment masks.
void InstallDevelopPreparationHook();
