#pragma once
// The histories of the search form's two boxes: a REG_BINARY value under the per-user program key
// holding the entries, newest first, each as UTF-16 with its NUL, and one more NUL at the end.

#include <string>
#include <vector>

inline constexpr int kSearchHistoryMax = 100;
inline constexpr char16_t kQuickTextHistoryValue[] = u"HistSearchQuickText";
inline constexpr char16_t kFileNameHistoryValue[] = u"HistSearchFileName";

/// The bytes of a history: at most 100 entries, empty ones left out.
std::vector<unsigned char> EncodeSearchHistory(const std::vector<std::u16string>& entries);
/// Entries up to the first empty one or the end of the bytes.
std::vector<std::u16string> DecodeSearchHistory(const unsigned char* data, std::size_t size);
/// An unreadable value is an empty history.
std::vector<std::u16string> LoadSearchHistory(const char16_t* valueName);
/// Failures are not reported: a history is no data worth a message.
void SaveSearchHistory(const char16_t* valueName, const std::vector<std::u16string>& entries);
/// Puts the text at the top (moving an equal entry there) and keeps at most 100 entries.
void PushSearchHistory(std::vector<std::u16string>& entries, const std::u16string& text);
