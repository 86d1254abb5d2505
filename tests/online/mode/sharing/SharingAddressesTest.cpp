/*
 * Checks how typed or picked e-mail recipients are validated, parsed, matched against vCard
 * contacts and written into the share page address, and how the user's default mail program
 * decides which address book opens. The early tests call free functions on plain values, while the
 * later ones drive a real recipients box. Dialogs, the source menu and the desktop query are
 * answered by runners installed through static or global setters, so no user or desktop is needed.
 * That state outlives a single box: a test sets the contacts folder and the mail program's answer
 * before it builds the box, and puts the hooks back at its end.
 */
#include "online/mode/sharing/CEmailEditCtrl.h"
#include "online/mode/sharing/COnlineSharingDlg.h"

#include "platform/kernel/CommandRunner.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace sharing_addresses_test {

TEST(SharingAddresses, ValidityTable)
{
    struct Case {
        const char* address;
        bool valid;
    };
    const Case cases[] = {
        {"anna@example.com", true},
        {"anna.maria.berg@example.com", true},    // dots inside the local part
        {"anna+photos@example.com", true},
        {"o'neill@example.com", true},
        {"anna@mail.example.co", true},           // three labels
        {"x-y_z~1@sub-1.example.org", true},
        {"anna@localhost", false},                // one label
        {"anna@example.co1", false},              // last label ends with a digit
        {"anna@-example.com", false},             // first label starts with a hyphen
        {".anna@example.com", false},
        {"anna..berg@example.com", false},
        {"anna.@example.com", false},
        {"anna@exa@mple.com", false},             // a second at sign
        {"anna berg@example.com", false},
        {"anna@b..com", false},                   // an empty middle label names no host
        {"anna@.example.com", false},
        {"anna@example.com.", false},
        {"@example.com", false},
        {"anna@", false},
        {"annaexample.com", false},
        {"", false},
        {"anna@exämple.com", true},               // letters of any script
    };
    // The table is decoded as UTF-8 because one row holds a non-ASCII letter, which would turn
    // into two wrong characters if its bytes were read one by one. EXPECT lets the remaining rows
    // run after a mismatch, and the streamed address tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST(SharingAddresses, RecipientsFromTypedAndResolvedEntries)
{
    // One entry for each shape: two addresses give two recipients under one name, a missing name
    // is replaced by the address, a name without addresses serves as its own address, an entry
    // with neither gives nothing, and an empty address is skipped. That makes 2 + 1 + 1 + 0 + 1 =
    // 5 recipients.
    const std::vector<AddrInfo> entries = {
        {QStringLiteral("Anna"), {QStringLiteral("anna@example.com"), QStringLiteral("anna@work.example.com")}},
        {QString(), {QStringLiteral("bob@example.com")}},
        {QStringLiteral("carl@example.com"), {}},
        {QString(), {}},
        {QStringLiteral("Dora"), {QString(), QStringLiteral("dora@example.com")}},
    };
    // Order counts in this comparison: recipients follow the entries, and within an entry its
    // addresses.
    const std::vector<Recipient> expected = {
        {QStringLiteral("Anna"), QStringLiteral("anna@example.com")},
        {QStringLiteral("Anna"), QStringLiteral("anna@work.example.com")},
        {QStringLiteral("bob@example.com"), QStringLiteral("bob@example.com")},
        {QStringLiteral("carl@example.com"), QStringLiteral("carl@example.com")},
        {QStringLiteral("Dora"), QStringLiteral("dora@example.com")},
    };
    EXPECT_EQ(RecipientsOf(entries), expected);

    const std::vector<AddrInfo> typed = ParseRecipientText(QStringLiteral(" a@b.com; Eve <eve@c.org> ,, bad@x "));
    // ASSERT rather than EXPECT, since the next lines index into the vector.
    ASSERT_EQ(typed.size(), 3u);
    EXPECT_EQ(typed[1].display, QStringLiteral("Eve"));
    EXPECT_EQ(typed[1].addresses, QStringList{QStringLiteral("eve@c.org")});
    // The text carries bare addresses without names, joined by a comma and a blank. bad@x is gone
    // here because its host has a single label, like anna@localhost in the validity table.
    EXPECT_EQ(RecipientsText(RecipientsOf(typed)), QStringLiteral("a@b.com, eve@c.org")) << "invalid ones are left out";

    // The port stays part of the host, while the recipients are percent-encoded as one query
    // value: the at sign becomes %40, the comma %2C and the blank %20.
    EXPECT_EQ(MakeSharePageAddress(u"share.test:8080", 15, QStringLiteral("a@b.com, eve@c.org")),
              QStringLiteral("https://share.test:8080/share_folder.php?folderid=15&email=a%40b.com%2C%20eve%40c.org"));
    // Without recipients the email field is still present, with an empty value.
    EXPECT_EQ(MakeSharePageAddress(u"share.test", 15, QString()),
              QStringLiteral("https://share.test/share_folder.php?folderid=15&email="));
    // Left unencoded, the ampersand would start a new field and the hash sign would cut off the
    // rest as a fragment.
    EXPECT_EQ(MakeSharePageAddress(u"share.test", 3, QStringLiteral("x&y=z#@q.com")),
              QStringLiteral("https://share.test/share_folder.php?folderid=3&email=x%26y%3Dz%23%40q.com"))
        << "recipients cannot add query fields";
}

// The box is the shared recipients box over the user's vCards: names picked or typed that match a
// contact become its address; everything else stays typed, in the forms the box always took.
TEST(SharingAddresses, TheBoxResolvesContactsAndKeepsTypedRecipients)
{
    // Qt needs an application object before the first widget is created, and the box is a widget.
    orquil::test::EnsureApplication();
    orquil::test::ScopedTempDir contacts;
    orquil::test::WriteFile(contacts.path() / "people.vcf",
                            "BEGIN:VCARD\nVERSION:3.0\nFN:Alice Martin\nEMAIL:alice@example.org\nUID:alice-1\nEND:VCARD\n"
                            "BEGIN:VCARD\nVERSION:3.0\nFN:Bob Stone\nEMAIL:bob@example.org\nUID:bob-2\nEND:VCARD\n");
    struct Case {
        bool withBook;
        const char* typed;
        std::vector<Recipient> expected;
    };
    // Matching works both ways: a typed contact name gets its address, and a typed address that
    // belongs to a contact gets its name.
    const Case cases[] = {
        {true, "Alice Martin; Eve <eve@c.org>, d@e.org",
         {{QStringLiteral("Alice Martin"), QStringLiteral("alice@example.org")},
          {QStringLiteral("Eve"), QStringLiteral("eve@c.org")},
          {QStringLiteral("d@e.org"), QStringLiteral("d@e.org")}}},
        {true, "alice@example.org", {{QStringLiteral("Alice Martin"), QStringLiteral("alice@example.org")}}},
        // Without contacts nothing typed is lost.
        {false, "Alice Martin; x@y.org",
         {{QStringLiteral("Alice Martin"), QStringLiteral("Alice Martin")}, {QStringLiteral("x@y.org"), QStringLiteral("x@y.org")}}},
    };
    for (const Case& c : cases) {
        // The "absent" folder is never created, so it stands for a user without contacts. The
        // folder is set before the box is built, so that each row's box starts with the right one.
        orquil::address::CAddressBook::SetContactsFolder(c.withBook ? contacts.path().u16string()
                                                                    : (contacts.path() / "absent").u16string());
        CEmailEditCtrl box;
        box.setPlainText(QString::fromUtf8(c.typed));
        std::vector<Recipient> recipients;
        box.GetRecipients(recipients);
        EXPECT_EQ(recipients, c.expected) << c.typed;
    }

    // The address book button's dialog adds a contact after what was typed.
    orquil::address::CAddressBook::SetContactsFolder(contacts.path().u16string());
    CEmailEditCtrl box;
    box.setPlainText(QStringLiteral("friend@home.org"));
    // Takes the place of showing the dialog: it works the dialog's own widgets as a user would and
    // returns the result code.
    orquil::address::CAddressBook::SetDialogRunner([](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("Contacts"));
        // The ASSERT macros return void and cannot be used in a lambda that returns int, hence an
        // EXPECT followed by an explicit return before the pointer is used.
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return int(QDialog::Rejected);
        const auto rows = list->findItems(QStringLiteral("Bob"), Qt::MatchStartsWith);
        EXPECT_EQ(rows.size(), 1);
        if (rows.size() == 1)
            rows[0]->setSelected(true);
        // Clicking moves the selected contact into the recipients, so the row has to be selected
        // before this and the dialog accepted after it.
        dialog.findChild<QPushButton*>(QStringLiteral("AddFirst"))->click();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(box.PickRecipientsFrom(orquil::address::CAddressBook::kAddressBook));
    orquil::address::CAddressBook::SetDialogRunner({});
    // A picked contact appears by name, set off from the typed text by a semicolon. The address is
    // not visible in the box, and GetRecipients below still has to deliver it.
    EXPECT_EQ(box.toPlainText(), QStringLiteral("friend@home.org; Bob Stone"));
    std::vector<Recipient> recipients;
    box.GetRecipients(recipients);
    const std::vector<Recipient> expected = {{QStringLiteral("friend@home.org"), QStringLiteral("friend@home.org")},
                                             {QStringLiteral("Bob Stone"), QStringLiteral("bob@example.org")}};
    EXPECT_EQ(recipients, expected);
    orquil::address::CAddressBook::SetContactsFolder({});
}

/// Answers the mailto handler query as told and keeps what it was asked.
class FakeMailtoRunner final : public orquil::CommandRunner {
public:
    orquil::CommandResult Run(const std::string& program, const std::vector<std::string>& arguments,
                              std::string_view) override
    {
        // Each call adds one string, the program and its arguments joined by blanks, so a test can
        // compare the whole command line at once.
        asked.push_back(program);
        for (const std::string& argument : arguments)
            asked.back() += " " + argument;
        return answer;
    }
    orquil::CommandResult answer{true, 0, 0, ""};
    std::vector<std::string> asked;
};

// Installs the fake runner for the lifetime of the object and restores the one before it. The
// destructor body runs before the members are destroyed, so the fake is no longer installed when
// it goes away.
struct ScopedMailtoRunner {
    ScopedMailtoRunner() { previous = orquil::SetCommandRunner(&runner); }
    ~ScopedMailtoRunner() { orquil::SetCommandRunner(previous); }
    // Replaces the whole answer for the calls that follow; the list of commands asked so far is
    // kept.
    void Answer(bool started, int status, std::string output)
    {
        runner.answer = {started, status, 0, std::move(output)};
    }
    FakeMailtoRunner runner;
    orquil::CommandRunner* previous = nullptr;
};

// The default mail program is the desktop's mailto handler, known by its entry's name.
TEST(SharingAddresses, TheDefaultMailProgramIsToldByItsDesktopEntryName)
{
    orquil::test::ScopedTempDir data;
    std::filesystem::create_directories(data.path() / "applications");
    orquil::test::WriteFile(data.path() / "applications" / "corp-mail.desktop",
                            "[Desktop Entry]\nType=Application\nName=Microsoft Outlook\nExec=corp-mail %u\n");
    // The action group comes first on purpose: a reader that took the first Name it met would get
    // kind 3 instead of 5. The blanks around the equals sign must be accepted as well.
    orquil::test::WriteFile(data.path() / "applications" / "old-mail.desktop",
                            "[Desktop Action compose]\nName=Windows Mail\n[Desktop Entry]\nName = EUDORA\n");
    orquil::test::WriteFile(data.path() / "applications" / "nameless.desktop", "[Desktop Entry]\nName=\n");
    // Both variables point into the temporary folder, the second to a path that does not exist, so
    // that desktop entries installed on the machine cannot affect the result.
    orquil::test::ScopedEnv home("XDG_DATA_HOME", data.path().string());
    orquil::test::ScopedEnv dirs("XDG_DATA_DIRS", (data.path() / "none").string());
    ScopedMailtoRunner mailto;
    struct Case {
        bool started;
        int status;
        const char* output;
        bool known;
        int kind;
    };
    // An empty answer is a success meaning that no program is set, kind 0, whereas a failed query
    // is unknown. A name that matches no listed program still counts as known, with kind 6. For
    // example, corp-mail.desktop leads to the file written above, whose Name gives kind 1.
    const Case cases[] = {
        {true, 0, "", true, 0},
        {true, 0, "\n", true, 0},
        {true, 0, "corp-mail.desktop\n", true, 1},
        {true, 0, "old-mail.desktop\n", true, 5}, // the main group's name, any letter case
        {true, 0, "Netscape.desktop\n", true, 4}, // no entry found: its id
        {true, 0, "nameless.desktop\n", true, 6}, // an empty name: its id
        {true, 0, "org.example.Mailer.desktop\n", true, 6},
        {false, -1, "", false, -1}, // the desktop cannot be asked
        {true, 1, "corp-mail.desktop\n", false, -1},
        {true, 0, "../corp-mail.desktop\n", false, -1}, // not an entry id
        {true, 0, "a.desktop\nb.desktop\n", false, -1},
    };
    for (const Case& c : cases) {
        mailto.Answer(c.started, c.status, c.output);
        // Starts at a value no successful row expects, so a success that forgets to set the kind
        // is noticed; after a failure it has to read -1.
        int kind = -1;
        EXPECT_EQ(GetDefaultMailClient(kind), c.known) << c.output;
        EXPECT_EQ(kind, c.kind) << c.output;
    }
    EXPECT_EQ(mailto.runner.asked.back(), "xdg-mime query default x-scheme-handler/mailto");
    // These two kinds do not occur in the table above, so the name lookup is called directly; the
    // lower-case name shows that letter case is ignored.
    EXPECT_EQ(MailClientKindOfName(QStringLiteral("outlook express")), 2);
    EXPECT_EQ(MailClientKindOfName(QStringLiteral("Windows Mail")), 3);
}

// The address book button: the default program's own book straight away when it has one, else the
// user picks one of the two from the source menu; nothing is shown where no book opens.
TEST(SharingAddresses, RecipientsArePickedFromTheDefaultProgramsBookOrTheChosenOne)
{
    orquil::test::EnsureApplication();
    orquil::test::ScopedTempDir contacts;
    orquil::test::WriteFile(contacts.path() / "people.vcf",
                            "BEGIN:VCARD\nVERSION:3.0\nFN:Bob Stone\nEMAIL:bob@example.org\nUID:bob-2\nEND:VCARD\n");
    orquil::address::CAddressBook::SetContactsFolder(contacts.path().u16string());
    ScopedMailtoRunner mailto;
    int dialogs = 0;
    bool addBob = true;
    // The counter and the switch are captured by reference, so the test can change them between
    // calls, and the runner must be removed before they go out of scope.
    orquil::address::CAddressBook::SetDialogRunner([&dialogs, &addBob](QDialog& dialog) {
        ++dialogs;
        // Accepts without touching the lists, which shows what the dialog hands back when the user
        // changes nothing.
        if (!addBob)
            return int(QDialog::Accepted);
        const auto rows = dialog.findChild<QListWidget*>(QStringLiteral("Contacts"))
                              ->findItems(QStringLiteral("Bob"), Qt::MatchStartsWith);
        if (rows.size() == 1)
            rows[0]->setSelected(true);
        dialog.findChild<QPushButton*>(QStringLiteral("AddFirst"))->click();
        return int(QDialog::Accepted);
    });
    struct Case {
        bool started;
        const char* handler;
        bool picked;
        int bookKind;
    };
    // The last three rows have no book of their own: the box still starts with kAddressBook, but
    // picking with the default program reports false and leaves the choice to the source menu.
    const Case cases[] = {
        {true, "Microsoft Outlook.desktop", true, orquil::address::CAddressBook::kMessaging},
        {true, "Windows Mail.desktop", true, orquil::address::CAddressBook::kAddressBook},
        {true, "Eudora.desktop", true, orquil::address::CAddressBook::kAddressBook},
        {true, "", false, orquil::address::CAddressBook::kAddressBook},
        {true, "org.example.Mailer.desktop", false, orquil::address::CAddressBook::kAddressBook},
        {false, "", false, orquil::address::CAddressBook::kAddressBook},
    };
    for (const Case& c : cases) {
        // Must come before the box is built, because the box already selects its book from the
        // default program during construction.
        mailto.Answer(c.started, c.started ? 0 : -1, c.handler);
        CEmailEditCtrl box;
        EXPECT_EQ(box.AddressBook().GetKind(), c.bookKind) << c.handler << ": opened at set-up";
        box.setPlainText(QStringLiteral("friend@home.org"));
        dialogs = 0;
        EXPECT_EQ(box.PickRecipientsWithDefaultClient(), c.picked) << c.handler;
        EXPECT_EQ(dialogs, c.picked ? 1 : 0) << c.handler;
        EXPECT_EQ(box.AddressBook().GetKind(), c.bookKind) << c.handler;
        EXPECT_EQ(box.toPlainText(),
                  c.picked ? QStringLiteral("friend@home.org; Bob Stone") : QStringLiteral("friend@home.org"))
            << c.handler;
    }

    // The source menu: its two books in order; the one chosen is opened and picked from.
    mailto.Answer(true, 0, "");
    CEmailEditCtrl box;
    QStringList texts;
    std::vector<uint> commands;
    QPoint shownAt;
    // Index of the menu action to choose; a negative value stands for closing the menu without a
    // choice.
    int choose = 1;
    CEmailEditCtrl::SetMenuRunner([&](QMenu& menu, QPoint at) -> QAction* {
        shownAt = at;
        texts.clear();
        commands.clear();
        for (QAction* action : menu.actions()) {
            texts << action->text();
            commands.push_back(action->data().toUInt());
        }
        // QList::value returns a null action for an index out of range, where operator[] would not
        // be allowed.
        return choose < 0 ? nullptr : menu.actions().value(choose);
    });
    dialogs = 0;
    EXPECT_TRUE(box.ShowSourceMenu(QPoint(40, 60)));
    EXPECT_EQ(shownAt, QPoint(40, 60));
    // The commands are read from the actions' data, and their order ties the index to the book: 0
    // is 22246 and opens kMessaging, 1 is 22247 and opens kAddressBook.
    EXPECT_EQ(commands, (std::vector<uint>{22246, 22247}));
    ASSERT_EQ(texts.size(), 2);
    EXPECT_FALSE(texts[0].isEmpty());
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(box.AddressBook().GetKind(), orquil::address::CAddressBook::kAddressBook);
    // Switches to the other book and accepts its dialog unchanged, so the text checked below can
    // only come from the first pick.
    choose = 0;
    addBob = false;
    EXPECT_TRUE(box.ShowSourceMenu(QPoint(40, 60)));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(box.AddressBook().GetKind(), orquil::address::CAddressBook::kMessaging);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("Bob Stone")) << "the other book keeps the recipients";
    choose = -1;
    // A menu closed without a choice reports false and opens no dialog, so the count stays at 2.
    EXPECT_FALSE(box.ShowSourceMenu(QPoint(40, 60)));
    EXPECT_EQ(dialogs, 2);

    // No book opens: nothing is shown and what was typed stays.
    orquil::address::CAddressBook::SetContactsFolder((contacts.path() / "absent").u16string());
    box.setPlainText(QStringLiteral("friend@home.org"));
    EXPECT_FALSE(box.PickRecipientsFrom(orquil::address::CAddressBook::kMessaging));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("friend@home.org"));
    std::vector<Recipient> recipients;
    box.GetRecipients(recipients);
    EXPECT_EQ(recipients.size(), 1u);

    // The menu runner refers to local variables of this test and is held statically, so it has to
    // be cleared before the test returns; the same goes for the dialog runner.
    CEmailEditCtrl::SetMenuRunner({});
    orquil::address::CAddressBook::SetDialogRunner({});
    orquil::address::CAddressBook::SetContactsFolder({});
}

} // namespace sharing_addresses_test
