#pragma once
// Stand-in for the develop processing's preparation hook and the edit tools' routine installed
// in it, until those land: a process-wide function the develop processing calls before it runs.

class CDevelopParams;

using DevelopPreparationHook = int (*)(CDevelopParams* settings, int value);

/// The hook, null until start-up installs it.
DevelopPreparationHook GetDevelopPreparationHook();
/// Installs the edit tools' preparation routine (which prepares nothing yet).
void InstallDevelopPreparationHook();
