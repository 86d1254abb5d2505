#pragma once
// The end of a program's use of its hives.

namespace orquil::registry {

/// For the end of the program: the journals of the hives this process opened are folded back
/// into their files and emptied, without waiting on other processes that use them. The process
/// state is never torn down, so its connections never close, and without this the next start
/// would first read through all that the journal holds.
void FoldHiveJournals();

} // namespace orquil::registry
