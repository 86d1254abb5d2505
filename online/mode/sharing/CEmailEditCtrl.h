#pragma once
// The recipients box of the sharing dialog: the shared recipients box over the user's address
// book. Recipients are picked from it or typed one after the other, separated by semicolons (a
// typed recipient may also hold several addresses separated by commas), each either a bare
// address or "Name <address>"; the strict syntax test decides whether the dialog accepts them.

#include "ui/address/CAddressBook.h"
#include "ui/address/CAddressBox.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

/// One typed entry: its text and the addresses written in it.
struct AddrInfo {
    QString display;
    QStringList addresses;
};

/// A recipient as display name and address.
using Recipient = std::pair<QString, QString>;

/// The strict syntax test of an address: local atoms of letters, digits and "!#$%&'*+-/=?^_`{|}~",
/// at least two domain labels of letters, digits and "-_~", none empty, the first starting with a
/// letter or digit and the last ending with a letter.
bool IsValidEmailAddress(const QString& address);
inline bool IsValidEmailAddress(const Recipient& recipient)
{
    return IsValidEmailAddress(recipient.second);
}

/// The entries of a typed text, in order; empty pieces are dropped.
std::vector<AddrInfo> ParseRecipientText(const QString& text);
/// The pairs of the entries: an unresolved entry gives (text, text); a resolved one a pair per
/// non-empty address, named by its text or, without one, by the address.
std::vector<Recipient> RecipientsOf(const std::vector<AddrInfo>& entries);

class CEmailEditCtrl : public orquil::address::CAddressBox {
public:
    explicit CEmailEditCtrl(QWidget* parent = nullptr);
    /// Appends the box's recipients; the text typed since the box was last left is resolved first.
    void GetRecipients(std::vector<Recipient>& out);
    /// The address dialog over both tables; the text is rebuilt from the first. False when no
    /// address book could be opened or the dialog was cancelled (the recipients stay).
    bool PickRecipients();

    orquil::address::AddrTable& RecipientsTable() { return m_recipients; }

private:
    orquil::address::CAddressBook m_book;
    orquil::address::AddrTable m_recipients;
    /// The dialog's second field (Cc); an invitation has only its To recipients.
    orquil::address::AddrTable m_second;
};
