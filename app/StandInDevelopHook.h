#pragma once
// Stand-in for the edit tools' brush-mask renderer until they land: the routine the application
// installs at start-up into the develop call's process-wide renderer hook.

class CDevelopParams;

/// Renders every local adjustment entry's mask at width x height (called by the develop call).
using DevelopPreparationHook = int (*)(CDevelopParams* settings, int width, int height);

/// The hook, null until start-up installs it.
DevelopPreparationHook GetDevelopPreparationHook();
/// Installs the edit tools' renderer (which renders nothing yet).
void InstallDevelopPreparationHook();
