#include "online/mode/sharing/CEmailEditCtrl.h"
#include "online/mode/sharing/COnlineSharingDlg.h"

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

} // namespace sharing_addresses_test
