#include "online/mode/sharing/CEmailEditCtrl.h"
#include "online/mode/sharing/COnlineSharingDlg.h"

#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QListWidget>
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
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST(SharingAddresses, RecipientsFromTypedAndResolvedEntries)
{
    const std::vector<AddrInfo> entries = {
        {QStringLiteral("Anna"), {QStringLiteral("anna@example.com"), QStringLiteral("anna@work.example.com")}},
        {QString(), {QStringLiteral("bob@example.com")}},
        {QStringLiteral("carl@example.com"), {}},
        {QString(), {}},
        {QStringLiteral("Dora"), {QString(), QStringLiteral("dora@example.com")}},
    };
    const std::vector<Recipient> expected = {
        {QStringLiteral("Anna"), QStringLiteral("anna@example.com")},
        {QStringLiteral("Anna"), QStringLiteral("anna@work.example.com")},
        {QStringLiteral("bob@example.com"), QStringLiteral("bob@example.com")},
        {QStringLiteral("carl@example.com"), QStringLiteral("carl@example.com")},
        {QStringLiteral("Dora"), QStringLiteral("dora@example.com")},
    };
    EXPECT_EQ(RecipientsOf(entries), expected);

    const std::vector<AddrInfo> typed = ParseRecipientText(QStringLiteral(" a@b.com; Eve <eve@c.org> ,, bad@x "));
    ASSERT_EQ(typed.size(), 3u);
    EXPECT_EQ(typed[1].display, QStringLiteral("Eve"));
    EXPECT_EQ(typed[1].addresses, QStringList{QStringLiteral("eve@c.org")});
    EXPECT_EQ(RecipientsText(RecipientsOf(typed)), QStringLiteral("a@b.com, eve@c.org")) << "invalid ones are left out";

    EXPECT_EQ(MakeSharePageAddress(u"share.test:8080", 15, QStringLiteral("a@b.com, eve@c.org")),
              QStringLiteral("http://share.test:8080/share_folder.php?folderid=15&email=a%40b.com%2C%20eve%40c.org"));
    EXPECT_EQ(MakeSharePageAddress(u"share.test", 15, QString()),
              QStringLiteral("http://share.test/share_folder.php?folderid=15&email="));
    EXPECT_EQ(MakeSharePageAddress(u"share.test", 3, QStringLiteral("x&y=z#@q.com")),
              QStringLiteral("http://share.test/share_folder.php?folderid=3&email=x%26y%3Dz%23%40q.com"))
        << "recipients cannot add query fields";
}

// The box is the shared recipients box over the user's vCards: names picked or typed that match a
// contact become its address; everything else stays typed, in the forms the box always took.
TEST(SharingAddresses, TheBoxResolvesContactsAndKeepsTypedRecipients)
{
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
    orquil::address::CAddressBook::SetDialogRunner([](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("Contacts"));
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return int(QDialog::Rejected);
        const auto rows = list->findItems(QStringLiteral("Bob"), Qt::MatchStartsWith);
        EXPECT_EQ(rows.size(), 1);
        if (rows.size() == 1)
            rows[0]->setSelected(true);
        dialog.findChild<QPushButton*>(QStringLiteral("AddFirst"))->click();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(box.PickRecipients());
    orquil::address::CAddressBook::SetDialogRunner({});
    EXPECT_EQ(box.toPlainText(), QStringLiteral("friend@home.org; Bob Stone"));
    std::vector<Recipient> recipients;
    box.GetRecipients(recipients);
    const std::vector<Recipient> expected = {{QStringLiteral("friend@home.org"), QStringLiteral("friend@home.org")},
                                             {QStringLiteral("Bob Stone"), QStringLiteral("bob@example.org")}};
    EXPECT_EQ(recipients, expected);
    orquil::address::CAddressBook::SetContactsFolder({});
}

} // namespace sharing_addresses_test
