#pragma once
// The largest single allocation through operator new since the last reset, for tests that show a
// damaged file makes a store take no more memory than the file's size justifies. A program that
// links LargestAllocation.cpp has its operator new and delete replaced by these counting ones.

#include <cstddef>

namespace blockstore_test {

void ResetLargestAllocation();
std::size_t LargestAllocation();

} // namespace blockstore_test
