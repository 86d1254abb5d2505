#pragma once
// The pages' texts from the language bundle.

#include <string>

namespace orquil::pages {
std::u16string PageString(int id);
/// "%s" in the format replaced by the argument (the bundle's message formats).
std::u16string FormatPageString(int id, const std::u16string& argument);
} // namespace orquil::pages
