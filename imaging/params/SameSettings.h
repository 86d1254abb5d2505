#pragma once
// The settings of two blocks of one class compared member by member, never as bytes (padding and
// the pointers inside strings and vectors would make a byte comparison meaningless). What the
// filters' result caches key on; IsEqual compares the base part only.

#include <tuple>

/// Every block class of this folder names its settings, in declaration order, in a static
/// Members(self) that ties them; the base part is not among them.
template <class Params> bool SameSettings(const Params& a, const Params& b)
{
    return Params::Members(a) == Params::Members(b);
}
