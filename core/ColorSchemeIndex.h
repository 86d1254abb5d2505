#pragma once
// The program's current colour scheme (0 light, 1 medium, 2 dark), process-wide. It lives here, below
// the user interface, so that the option groups can write it back without the window layer; the
// colour-scheme tables of the user interface read and set it.

/// 0, 1 or 2.
int GetCurrentColorSchemeIndex();
/// Any number but 0, 1 and 2 (negative ones too) selects the dark scheme, 2.
void SetCurrentColorSchemeIndex(int scheme);
