#pragma once
// The recipients box of the sharing dialog: the shared recipients box over the user's address
// book. Recipients are picked from it or typed one after the other, separated by semicolons (a
// typed recipient may also hold several addresses separated by commas), each either a bare
// address or "Name <address>"; the strict syntax test decides whether the dialog accepts them.

#include "ui/address/CAddressBook.h"
#include "ui/address/CAddressBox.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMenu;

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

/// Kinds of default mail program: 0 none, 1 to 5 the programs with address books of their own
/// ("Microsoft Outlook", "Outlook Express", "Windows Mail", "Netscape", "Eudora"), 6 any other.
int MailClientKindOfName(const QString& name);
/// The kind of the desktop's mailto handler, by its desktop entry's Name (else its id without
/// ".desktop"); 0 when no program is set. False when the desktop cannot be asked or answers
/// something that is not one entry id.
bool GetDefaultMailClient(int& kind);

// The commands of the recipients box's source menu.
inline constexpr DWORD kPickFromMessagingCommand = 22246;
inline constexpr DWORD kPickFromAddressBookCommand = 22247;

class CEmailEditCtrl : public orquil::address::CAddressBox {
public:
    explicit CEmailEditCtrl(QWidget* parent = nullptr);
    /// Appends the box's recipients; the text typed since the box was last left is resolved first.
    void GetRecipients(std::vector<Recipient>& out);
    /// Opens the address book of that kind in place of the open one and shows its dialog over
    /// both tables; the text is rebuilt from the first. False, the dialog not shown, when another
    /// kind (or none) opened; true once the dialog was shown, also when it was cancelled.
    bool PickRecipientsFrom(int kind);
    /// Picks from the address book of the default mail program: false, nothing shown, when there
    /// is none, it cannot be told or it is one without an address book of its own.
    bool PickRecipientsWithDefaultClient();
    /// The two-item menu of address books with its top-left corner at the screen point; false
    /// when nothing was chosen.
    bool ShowSourceMenu(QPoint screenPoint);
    /// Replaces the modal run of the source menu (tests): answers the chosen item or null.
    using MenuRunner = std::function<QAction*(QMenu& menu, QPoint screenPoint)>;
    static void SetMenuRunner(MenuRunner runner);

    orquil::address::AddrTable& RecipientsTable() { return m_recipients; }
    const orquil::address::CAddressBook& AddressBook() const { return m_book; }

private:
    orquil::address::CAddressBook m_book;
    QMenu* m_sourceMenu = nullptr;
    orquil::address::AddrTable m_recipients;
    /// The dialog's second field (Cc); an invitation has only its To recipients.
    orquil::address::AddrTable m_second;
};
