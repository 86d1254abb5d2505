#pragma once
// How the program's OpenMP threads wait between parallel loops: asleep, unless the user's
// environment already says otherwise. Spinning waits burn cores other programs need, and the
// loops are milliseconds long, so a wake-up costs nothing seen. Each program links the source,
// whose load-time entry starts the program afresh with the wait asked for.

namespace orquil {

// Whether the environment (a null-ended list of NAME=value) leaves OMP_WAIT_POLICY unset or empty.
bool OmpWaitPolicyUnchosen(char* const* environment);

// A copy of the environment with OMP_WAIT_POLICY=passive in place of an empty one or added; the
// other entries are the same strings. Null when out of memory; free() it.
char** WithPassiveOmpWaitPolicy(char* const* environment);

} // namespace orquil
