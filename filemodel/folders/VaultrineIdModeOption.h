#pragma once
// The offline-disc identification mode as a setting: the burn basket options keep it in the
// registry, and loading or changing it makes it the mode every disc lookup uses.

#include "core/StandInOptionGroups.h"

/// Reads "VaultrineIdMode" (1 when absent or out of range) and makes it the identification mode.
void LoadBurnBasketOptions(StandInBurnBasketOptions& options);
/// Writes "VaultrineIdMode"; 0 or the registry error.
LONG SaveBurnBasketOptions(const StandInBurnBasketOptions& options);
/// A changed value from the options page: stored in the group, written and applied at once.
LONG ChangeVaultrineIdMode(StandInBurnBasketOptions& options, DWORD mode);
