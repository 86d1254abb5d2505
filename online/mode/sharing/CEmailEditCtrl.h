#pragma once
// The recipients box of the sharing dialog: addresses typed one after the other, separated by
// commas or semicolons, each either a bare address or "Name <address>". Until an address book is
// there every recipient is typed; the strict syntax test decides whether the dialog accepts them.

#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

/// One entry of the box: its text and, once resolved by an address book, its addresses.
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

class CEmailEditCtrl : public QLineEdit {
public:
    explicit CEmailEditCtrl(QWidget* parent = nullptr);
    /// Appends the box's recipients.
    void GetRecipients(std::vector<Recipient>& out) const;
};
