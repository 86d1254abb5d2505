#pragma once
// Combo-box histories of the batch tools: REG_BINARY lists of zero-terminated UTF-16 texts ended
// by an empty text, newest first, bounded by an entry count and by 1024 bytes.

#include <string>
#include <vector>

inline constexpr std::size_t kFolderHistoryCount = 12;
inline constexpr std::size_t kTemplateHistoryCount = 20;
inline constexpr std::size_t kHistoryBytes = 1024;

/// The texts of the value; empty when it is absent, of odd size or not ended by an empty text.
std::vector<std::u16string> ParseHistory(const unsigned char* bytes, std::size_t size);
/// The first texts that fit into maxCount entries and maxBytes bytes, with the final empty text.
std::vector<unsigned char> FormatHistory(const std::vector<std::u16string>& texts, std::size_t maxCount,
                                         std::size_t maxBytes = kHistoryBytes);
/// Puts text first (dropping an equal entry) and cuts the list to maxCount.
void PushHistory(std::vector<std::u16string>& texts, const std::u16string& text, std::size_t maxCount);

std::vector<std::u16string> ReadHistory(const std::u16string& keyPath, const char16_t* valueName);
bool WriteHistory(const std::u16string& keyPath, const char16_t* valueName, const std::vector<std::u16string>& texts,
                  std::size_t maxCount);
