// The address book's card reader over arbitrary files: every card it gives stays within its
// limits, and the address test takes any of its texts.
#include "ui/address/VCardReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace orquil::address;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<VCardContact> cards = ParseVCards(text);
    if (cards.size() > kVCardMaxContacts)
        __builtin_trap();
    for (const VCardContact& card : cards) {
        if (card.emails.size() > kVCardMaxValues || card.memberUids.size() > kVCardMaxValues ||
            card.memberEmails.size() > kVCardMaxValues)
            __builtin_trap();
        for (const std::u16string& address : card.emails)
            IsEmailAddress(address);
        IsEmailAddress(card.displayName);
    }
    return 0;
}
