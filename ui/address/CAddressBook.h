#pragma once
// The recipients of an invitation and the address book they are picked from. The address book
// reads the user's vCards (the per-user "contacts" data folder); nothing is sent from here.

#include "platform/base/WinTypes.h"
#include "ui/address/VCardReader.h"

class QDialog;

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orquil::address {

/// One recipient of an address field.
struct AddrInfo {
    /// Where the recipient's text starts in the box; -1 for a typed recipient.
    std::int32_t start = 0;
    /// Just after its text; 0 when start is -1.
    std::int32_t end = 0;
    std::u16string displayName;
    /// The first is the recipient's address.
    std::vector<std::u16string> addresses;
    /// An expanded group: its members' display texts.
    std::vector<std::u16string> memberNames;
    /// The address book's identifier of the entry; empty for a typed recipient.
    std::vector<std::uint8_t> entryId;

    bool IsResolved() const { return !entryId.empty(); }
    /// The display name, else the first address.
    std::u16string DisplayText() const;
};
using AddrTable = std::vector<std::unique_ptr<AddrInfo>>;

class CAddressBook {
public:
    /// Kinds of address book: both read the same vCards here.
    static constexpr int kNone = 0;
    static constexpr int kMessaging = 1;
    static constexpr int kAddressBook = 2;

    CAddressBook() = default;
    ~CAddressBook();
    CAddressBook(const CAddressBook&) = delete;
    CAddressBook& operator=(const CAddressBook&) = delete;

    /// Opens the address book (the preferred kind when it opens, else the other); 0 when there is
    /// no contacts folder. An open address book stays as it is. It shows no windows of its own.
    int Open(HWND owner, int preferredKind);
    bool Close();
    int GetKind() const { return m_kind; }

    /// Turns the box's text into the table's recipients: the text split at ";", blanks taken off
    /// each name, a resolved recipient of that display text kept, else the contact whose name or
    /// address it is, else a typed recipient whose address is the text (also when the address
    /// book is closed, so typed names are never lost).
    void ResolveNames(AddrTable& table, const std::u16string& text);

    /// The address dialog over the contacts with the current recipients: the first field alone
    /// when focusedField is -1, else both with that one focused. OK replaces both tables (a
    /// recipient not picked from the contacts stays as it was); Cancel changes nothing. False
    /// when the address book is closed or the dialog was cancelled.
    bool ShowAddressDialog(int focusedField, AddrTable& first, AddrTable* second);
    /// Replaces the modal run of the address dialog (tests): its answer as the dialog's result.
    using DialogRunner = std::function<int(QDialog& dialog)>;
    static void SetDialogRunner(DialogRunner runner);

    /// The contacts folder (tests); empty restores the per-user one.
    static void SetContactsFolder(std::u16string folder);
    static std::u16string ContactsFolder();

private:
    std::unique_ptr<AddrInfo> Resolve(const std::u16string& name) const;
    std::unique_ptr<AddrInfo> FromContact(const VCardContact& contact, std::set<std::string>& expanded) const;

    int m_kind = kNone;
    std::vector<VCardContact> m_contacts;
};

} // namespace orquil::address
