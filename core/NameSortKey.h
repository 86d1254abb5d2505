#pragma once
// Sort keys for names. A key is a byte string whose plain order (bytes compared as unsigned, a key
// that is the start of another first) is the order CompareNamesLogical gives the names, or
// orquil::text::CompareNoCase without the numeric runs; a list sorts by keys built once per name
// instead of folding case in every comparison.

#include <string>
#include <string_view>

namespace orquil {

/// Appends the name's key to keys and answers true. A name with a character whose full case folding
/// is not one character of the basic plane (a surrogate, "ß", ...) has no key: false, keys as they
/// were, and such a name is compared by the comparison functions themselves. numeric: the key of
/// CompareNamesLogical, which reads the name up to its first null character; else the key of
/// CompareNoCase over the whole name.
bool AppendNameSortKey(std::u16string_view name, bool numeric, std::string& keys);

} // namespace orquil
