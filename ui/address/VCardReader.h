#pragma once
// The address book's cards: vCard files (versions 2.1 to 4.0) read for the names, e-mail
// addresses and group members the address box needs. Cards are outside input: folded lines,
// encodings and counts are checked against the bytes present.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::address {

struct VCardContact {
    /// "UID", else the card's place in the folder: what keeps a picked contact apart.
    std::string uid;
    std::u16string displayName;
    std::vector<std::u16string> emails;
    /// "KIND:group": the members' uids ("urn:uuid:" taken off) or e-mail addresses ("mailto:").
    bool isGroup = false;
    std::vector<std::string> memberUids;
    std::vector<std::u16string> memberEmails;
};

/// Limits that keep a hostile file small in memory.
inline constexpr std::size_t kVCardMaxBytes = 4u << 20;
inline constexpr std::size_t kVCardMaxContacts = 10000;
inline constexpr std::size_t kVCardMaxValues = 64;

/// Every complete card of the text (BEGIN:VCARD ... END:VCARD); a card without an end, or past
/// the limits, is left out. Invalid UTF-8 becomes U+FFFD.
std::vector<VCardContact> ParseVCards(std::string_view text);

/// The e-mail address test of the address book: a local part and a dotted domain of the allowed
/// characters, no trailing full stop.
bool IsEmailAddress(std::u16string_view text);

} // namespace orquil::address
