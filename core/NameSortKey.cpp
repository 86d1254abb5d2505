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

// Keys are written through a pointer into room made for the longest key the name can have, so
// that a key costs no call and no capacity check per byte.

/// A 16-bit value in UTF-8's byte pattern, whose byte order is the values' order.
char* PutValue(char* out, unsigned value)
{
    if (value < 0x80) {
        *out++ = static_cast<char>(value);
    } else if (value < 0x800) {
        *out++ = static_cast<char>(0xC0 | value >> 6);
        *out++ = static_cast<char>(0x80 | (value & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | value >> 12);
        *out++ = static_cast<char>(0x80 | (value >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (value & 0x3F));
    }
    return out;
}

/// Null when the character has no single folding.
char* PutFolded(char* out, char16_t c)
{
    const char16_t folded = FoldedCharacter(c);
    return folded == kNoSingleFolding ? nullptr : PutValue(out, folded);
}

char* PutPlainKey(std::u16string_view name, char* out)
{
    for (const char16_t c : name) {
        out = PutFolded(out, c);
        if (!out)
            return nullptr;
    }
    return out;
}

char* PutNumericKey(std::u16string_view name, char* out)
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
                return nullptr;
            *out++ = kDigitRun;
            out = PutValue(out, static_cast<unsigned>(end - at));
            for (; at < end; ++at)
                *out++ = static_cast<char>(name[at]);
            continue;
        }
        *out++ = kTextRun;
        for (; at < name.size() && !IsDigit(name[at]); ++at) {
            out = PutFolded(out, name[at]);
            if (!out)
                return nullptr;
        }
        *out++ = kEndOfText;
    }
    return out;
}

} // namespace

bool AppendNameSortKey(std::u16string_view name, bool numeric, std::string& keys)
{
    const std::size_t start = keys.size();
    // A letter takes at most three bytes; a run adds at most four (a marker and the digits' count,
    // or a marker and an end), and holds at least one character.
    keys.resize(start + (numeric ? 7 : 3) * name.size());
    char* const begin = keys.data() + start;
    const char* const end = numeric ? PutNumericKey(name, begin) : PutPlainKey(name, begin);
    keys.resize(end ? start + static_cast<std::size_t>(end - begin) : start);
    return end != nullptr;
}

} // namespace orquil
