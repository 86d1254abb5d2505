#include "core/NameSortKey.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <atomic>
#include <memory>

namespace orquil {
namespace {

// Numeric keys are runs: a digit run is its marker, its length without leading zeros and those
// digits; a text run is its marker, its folded letters and an end byte below every letter. A digit
// run sorts before a text run, and both after the end of the name.
constexpr char kDigitRun = 1;
constexpr char kTextRun = 2;
constexpr char kEndOfText = 0;

/// Marks a character whose folding is not one character of the basic plane.
constexpr char16_t kNoSingleFolding = 0xD800;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

using FoldingBlock = std::array<char16_t, 256>;

std::unique_ptr<FoldingBlock> MakeFoldingBlock(unsigned block)
{
    auto made = std::make_unique<FoldingBlock>();
    for (unsigned low = 0; low < 256; ++low) {
        const UChar c = static_cast<UChar>(block << 8 | low);
        char16_t& folded = (*made)[low];
        folded = kNoSingleFolding;
        if (U16_IS_SURROGATE(c))
            continue;
        UChar out[4];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(out, 4, &c, 1, U_FOLD_CASE_DEFAULT, &status);
        if (U_SUCCESS(status) && length == 1 && !U16_IS_SURROGATE(out[0]))
            folded = out[0];
    }
    return made;
}

/// The full case folding of c as one character, or kNoSingleFolding. Blocks of 256 characters are
/// asked of ICU once, when a name first needs them, and kept for the life of the process.
char16_t FoldedCharacter(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
    static std::array<std::atomic<const FoldingBlock*>, 256> blocks{};
    std::atomic<const FoldingBlock*>& slot = blocks[c >> 8];
    const FoldingBlock* block = slot.load(std::memory_order_acquire);
    if (block == nullptr) {
        std::unique_ptr<FoldingBlock> made = MakeFoldingBlock(c >> 8);
        if (slot.compare_exchange_strong(block, made.get(), std::memory_order_acq_rel))
            block = made.release();
    }
    return (*block)[c & 0xFF];
}

/// A 16-bit value in UTF-8's byte pattern, whose byte order is the values' order.
void AppendValue(std::string& keys, unsigned value)
{
    if (value < 0x80) {
        keys.push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        keys.push_back(static_cast<char>(0xC0 | value >> 6));
        keys.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        keys.push_back(static_cast<char>(0xE0 | value >> 12));
        keys.push_back(static_cast<char>(0x80 | (value >> 6 & 0x3F)));
        keys.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

bool AppendFolded(std::string& keys, char16_t c)
{
    const char16_t folded = FoldedCharacter(c);
    if (folded == kNoSingleFolding)
        return false;
    AppendValue(keys, folded);
    return true;
}

bool AppendNumericKey(std::u16string_view name, std::string& keys)
{
    if (const std::size_t end = name.find(u'\0'); end != std::u16string_view::npos)
        name = name.substr(0, end);
    std::size_t at = 0;
    while (at < name.size()) {
        if (IsDigit(name[at])) {
            std::size_t end = at;
            while (end < name.size() && IsDigit(name[end]))
                ++end;
            while (end - at > 1 && name[at] == u'0')
                ++at;
            if (end - at > 0xFFFF)
                return false;
            keys.push_back(kDigitRun);
            AppendValue(keys, static_cast<unsigned>(end - at));
            for (; at < end; ++at)
                keys.push_back(static_cast<char>(name[at]));
            continue;
        }
        keys.push_back(kTextRun);
        for (; at < name.size() && !IsDigit(name[at]); ++at) {
            if (!AppendFolded(keys, name[at]))
                return false;
        }
        keys.push_back(kEndOfText);
    }
    return true;
}

} // namespace

bool AppendNameSortKey(std::u16string_view name, bool numeric, std::string& keys)
{
    const std::size_t start = keys.size();
    bool made = true;
    if (numeric) {
        made = AppendNumericKey(name, keys);
    } else {
        for (const char16_t c : name) {
            if (!AppendFolded(keys, c)) {
                made = false;
                break;
            }
        }
    }
    if (!made)
        keys.resize(start);
    return made;
}

} // namespace orquil
