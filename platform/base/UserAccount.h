#pragma once
// The user's name as the account gives it, for texts the program fills in on the user's behalf
// (an album's author). Never guessed: an account without a full name gives none.

#include <string>
#include <string_view>

namespace orquil {

/// The full name of an account's comment field: its first comma-separated part, trimmed; empty
/// when there is none.
std::u16string FullNameOfAccountComment(std::string_view comment);
/// The full name of the user running the program; empty when the account has none.
std::u16string UserFullName();

} // namespace orquil
