#pragma once
// How the program's OpenMP threads wait between parallel loops: asleep, unless the user's
// environment already says otherwise. Spinning waits burn cores other programs need, and the
// loops are milliseconds long, so a wake-up costs nothing seen. Each program links the source,
// whose start-up hooks give the OpenMP runtime the wait asked for while the environment, and so
// every program started from this one, stays as the user gave it.

namespace orquil {

// Whether the environment (a null-ended list of NAME=value) leaves OMP_WAIT_POLICY unset or empty.
bool OmpWaitPolicyUnchosen(char* const* environment);

} // namespace orquil
