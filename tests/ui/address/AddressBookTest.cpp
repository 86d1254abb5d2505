// The recipients of an invitation: vCards read as outside input, names resolved against them,
// and the box that keeps picked recipients whole and turns typed names into recipients.

#include "ui/address/CAddressBook.h"
#include "ui/address/CAddressBox.h"
#include "ui/address/VCardReader.h"

#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace address_book_test {
namespace {

using namespace orquil::address;

// One set of vCards feeds these tests, first as text given to the parser and then as a file in a
// contacts folder. CAddressBook reads that folder, turns typed names into recipients in an
// AddrTable, and CAddressBox keeps the table in step with its text. A resolved recipient has a
// range in the text and is treated as one unit; a typed one is kept without a range. The folder
// and the dialog runner are static settings, so they are set before use and cleared afterwards.
constexpr char kCards[] = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Alice Martin\r\nEMAIL;TYPE=work:alice@example.org\r\n"
                          "UID:alice-1\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\nVERSION:4.0\nN:Stone;Bob;;;\nEMAIL:bob@exam\n ple.org\nEMAIL:b2@example.org\n"
                          "UID:urn:uuid:bob-2\nEND:VCARD\n"
                          "BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Team\nUID:team-3\nMEMBER:urn:uuid:alice-1\n"
                          "MEMBER:mailto:carol@example.net\nMEMBER:urn:uuid:team-3\nEND:VCARD\n"
                          "BEGIN:VCARD\nFN:Never ended\nEMAIL:lost@example.org\n";

std::vector<std::u16string> Addresses(const AddrInfo& info) { return info.addresses; }

TEST(VCardReader, CardsGiveNamesAddressesAndMembers)
{
    // Four cards begin in the text but only three end. The first uses CRLF and the others LF, so
    // both line ends are covered.
    const std::vector<VCardContact> cards = ParseVCards(kCards);
    ASSERT_EQ(cards.size(), 3u) << "a card without its end is left out";
    EXPECT_EQ(cards[0].displayName, u"Alice Martin");
    EXPECT_EQ(cards[0].emails, std::vector<std::u16string>{u"alice@example.org"});
    // The structured name gives the family name first, so "Stone;Bob" has to be turned round.
    EXPECT_EQ(cards[1].displayName, u"Bob Stone") << "the structured name stands in for a missing FN";
    // The address is split as "bob@exam" and " ple.org"; joining drops the line break and the one
    // blank after it.
    EXPECT_EQ(cards[1].emails, (std::vector<std::u16string>{u"bob@example.org", u"b2@example.org"}))
        << "a folded line is one value";
    EXPECT_TRUE(cards[2].isGroup);
    // The prefix "urn:uuid:" is taken off, so the member matches the first card, whose UID is
    // plain "alice-1". The card also names itself, which is kept here and dealt with when the
    // group is resolved.
    EXPECT_EQ(cards[2].memberUids, (std::vector<std::string>{"alice-1", "team-3"}));
    EXPECT_EQ(cards[2].memberEmails, std::vector<std::u16string>{u"carol@example.net"});
}

TEST(VCardReader, HostileCardsStayWithinBounds)
{
    // One card with 1000 addresses, meant to run into kVCardMaxValues.
    std::string many = "BEGIN:VCARD\nFN:x\n";
    for (int i = 0; i < 1000; ++i)
        many += "EMAIL:a" + std::to_string(i) + "@b.cc\n";
    many += "END:VCARD\n";
    const struct {
        const char* name;
        std::string text;
        std::size_t cards;
    } cases[] = {
        {"empty", "", 0},
        {"no colon anywhere", "BEGIN\nEND\n", 0},
        {"a broken escape", "BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:A=4\nEND:VCARD\n", 1},
        {"a trailing backslash", "BEGIN:VCARD\nFN:A\\\nEND:VCARD\n", 1},
        {"a continuation first", " BEGIN:VCARD\n", 0},
        {"bytes that are not UTF-8", "BEGIN:VCARD\nFN:\xff\xfe\nEND:VCARD\n", 1},
        {"too many addresses", many, 1},
    };
    // Bad content inside a complete card doesn't lose the card: the broken escape "A=4" still
    // counts as one. Only the limit on addresses is checked, not how the damaged text comes out.
    for (const auto& c : cases) {
        const std::vector<VCardContact> cards = ParseVCards(c.text);
        EXPECT_EQ(cards.size(), c.cards) << c.name;
        for (const VCardContact& card : cards)
            EXPECT_LE(card.emails.size(), kVCardMaxValues) << c.name;
    }
    // The escapes C3 and A9 are the two UTF-8 bytes of one letter, so they must be joined before
    // the text is decoded.
    EXPECT_EQ(ParseVCards("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:Ren=C3=A9\nEND:VCARD\n")[0].displayName, u"René");
}

TEST(VCardReader, TheEmailTestFollowsItsCharacterRules)
{
    // The domain needs a dot inside it, so "alice@example" fails, and a dot at either end of the
    // domain or two in a row fail too.
    const struct {
        const char16_t* text;
        bool valid;
    } cases[] = {
        {u"alice@example.org", true},   {u"a.b-c_d@mail.example.org", true}, {u"o'neil@x.ie", true},
        {u"alice", false},              {u"@example.org", false},            {u"alice@", false},
        {u"alice@example", false},      {u"alice@example.org.", false},      {u"alice@exa..mple", false},
        {u".alice@example.org", false}, {u"al ice@example.org", false},      {u"alice@.example.org", false},
    };
    // A char16_t text can't be printed to the test output directly, so a failure shows its length,
    // such as 5 for "alice".
    for (const auto& c : cases)
        EXPECT_EQ(IsEmailAddress(c.text), c.valid) << std::u16string(c.text).size();
}

class AddressBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        orquil::test::WriteFile(m_dir.path() / "people.vcf", kCards);
        // The content is a complete card, so only the file's extension can keep it out of the
        // contacts.
        orquil::test::WriteFile(m_dir.path() / "notes.txt", "BEGIN:VCARD\nFN:Not a card file\nEND:VCARD\n");
        CAddressBook::SetContactsFolder(m_dir.path().u16string());
    }
    // The folder setting outlives the fixture, while m_dir is destroyed with it, so the setting is
    // cleared first.
    void TearDown() override { CAddressBook::SetContactsFolder({}); }

    orquil::test::ScopedTempDir m_dir;
};

TEST_F(AddressBoxTest, NamesResolveAgainstTheCardsAndTypedOnesStay)
{
    CAddressBook book;
    ASSERT_EQ(book.Open(nullptr, CAddressBook::kMessaging), CAddressBook::kMessaging);
    AddrTable table;
    // Six pieces give five recipients, because the empty one between the two semicolons is
    // dropped. Blanks around names are trimmed, and the address of Bob is found in spite of its
    // capitals.
    book.ResolveNames(table, u" Alice Martin ;;bob@EXAMPLE.org; Team ;someone@else.org ; Not a card file");
    ASSERT_EQ(table.size(), 5u);
    EXPECT_TRUE(table[0]->IsResolved());
    EXPECT_EQ(Addresses(*table[0]), std::vector<std::u16string>{u"alice@example.org"});
    EXPECT_EQ(table[1]->DisplayText(), u"Bob Stone") << "an address finds its contact";
    // The address written in the group comes first, then those found through member UIDs. The
    // group's own UID among them adds nothing and must not start an endless search.
    EXPECT_EQ(Addresses(*table[2]), (std::vector<std::u16string>{u"carol@example.net", u"alice@example.org"}))
        << "a group gives its members' addresses; it does not loop on itself";
    EXPECT_FALSE(table[3]->IsResolved());
    EXPECT_EQ(Addresses(*table[3]), std::vector<std::u16string>{u"someone@else.org"});
    EXPECT_FALSE(table[4]->IsResolved()) << "only .vcf and .vcard files are cards";

    // Kept only to compare identity after the next call, which rebuilds the table around it.
    AddrInfo* alice = table[0].get();
    book.ResolveNames(table, u"Alice Martin");
    // The table ends up holding just what the new text names; the other four recipients are gone.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].get(), alice) << "a resolved recipient of that name is kept";
}

TEST_F(AddressBoxTest, TypedNamesBecomeUnitsWhenTheBoxIsLeft)
{
    CAddressBook book;
    ASSERT_NE(book.Open(nullptr, CAddressBook::kAddressBook), CAddressBook::kNone);
    AddrTable table;
    // Declared after the book and the table, so the window and its box are destroyed before the
    // objects the box points to.
    QWidget window;
    auto* box = new CAddressBox(&window);
    // A second field that can take the focus away from the box.
    auto* other = new QTextEdit(&window);
    box->Attach(&book, &table);
    window.show();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Alice Martin, friend@home.org"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Alice Martin; friend@home.org")) << "a comma types a semicolon";
    other->setFocus();
    QApplication::processEvents();
    box->clearFocus();
    // Without an active window the focus change may never reach the box, so the event is also sent
    // by hand.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(box, &leave);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_TRUE(table[0]->IsResolved());
    EXPECT_EQ(table[0]->start, 0);
    // The end lies just past the last letter: "Alice Martin" has 12 characters and covers
    // positions 0 to 12.
    EXPECT_EQ(table[0]->end, 12);
    EXPECT_FALSE(table[1]->IsResolved());
    // A typed recipient has no unit in the text, which a start of -1 marks.
    EXPECT_EQ(table[1]->start, -1);
    QTextCursor probe(box->document());
    // A cursor reports the format of the character before it. Position 3 is inside the first name,
    // and position 20 is inside the typed address, which starts at 14.
    probe.setPosition(3);
    EXPECT_TRUE(probe.charFormat().fontUnderline()) << "the picked recipient is underlined";
    probe.setPosition(20);
    EXPECT_FALSE(probe.charFormat().fontUnderline());

    // A click inside the unit selects it whole.
    QTextCursor inside = box->textCursor();
    // The selection from 2 to 5 covers part of the unit, and setting it on the box widens it to 0
    // to 12.
    inside.setPosition(2);
    inside.setPosition(5, QTextCursor::KeepAnchor);
    box->setTextCursor(inside);
    EXPECT_EQ(box->textCursor().selectionStart(), 0);
    EXPECT_EQ(box->textCursor().selectionEnd(), 12);

    // Typing before it moves it; Backspace right after it takes it whole.
    QTextCursor caret = box->textCursor();
    caret.setPosition(0);
    box->setTextCursor(caret);
    QTest::keyClicks(box, QStringLiteral("x"));
    // The new letter shifts the unit from 0 to 12 to 1 to 13, which is why the caret goes to 13
    // next.
    EXPECT_EQ(table[0]->start, 1);
    caret.setPosition(13);
    box->setTextCursor(caret);
    // One key press removes all twelve characters and also the recipient's entry, leaving only the
    // typed address in the table.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("x; friend@home.org"));
    EXPECT_EQ(table.size(), 1u);
}

TEST_F(AddressBoxTest, WithoutAnAddressBookTypedRecipientsAreKept)
{
    // Replaces the folder set in SetUp by one that doesn't exist, so the book can't open.
    CAddressBook::SetContactsFolder((m_dir.path() / "absent").u16string());
    CAddressBook book;
    EXPECT_EQ(book.Open(nullptr, CAddressBook::kMessaging), CAddressBook::kNone);
    AddrTable table;
    CAddressBox box;
    // The box still gets the book, although it failed to open, and must cope with one that
    // resolves nothing.
    box.Attach(&book, &table);
    box.setPlainText(QStringLiteral("friend@home.org; Alice Martin"));
    // The box is never shown here; the event alone makes it turn its text into recipients.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(&box, &leave);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_FALSE(table[0]->IsResolved());
    EXPECT_EQ(box.toPlainText(), QStringLiteral("friend@home.org; Alice Martin"));
}

TEST_F(AddressBoxTest, TheAddressDialogFillsBothFieldsFromTheContacts)
{
    CAddressBook book;
    ASSERT_NE(book.Open(nullptr, CAddressBook::kAddressBook), CAddressBook::kNone);
    AddrTable first;
    AddrTable second;
    book.ResolveNames(first, u"friend@home.org");
    // Selects exactly one contact and presses the given button. A failed ASSERT leaves only this
    // function, so the dialog runner carries on after it.
    const auto pick = [](QDialog& dialog, const QString& contact, const char* button) {
        auto* contacts = dialog.findChild<QListWidget*>(QStringLiteral("Contacts"));
        ASSERT_NE(contacts, nullptr);
        contacts->clearSelection();
        const auto rows = contacts->findItems(contact, Qt::MatchStartsWith);
        ASSERT_EQ(rows.size(), 1);
        rows[0]->setSelected(true);
        dialog.findChild<QPushButton*>(QLatin1String(button))->click();
    };
    // The runner takes the place of the user: it works the dialog and returns the result that
    // closing it would give.
    CAddressBook::SetDialogRunner([&](QDialog& dialog) {
        pick(dialog, QStringLiteral("Alice"), "AddFirst");
        pick(dialog, QStringLiteral("Team"), "AddSecond");
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(book.ShowAddressDialog(0, first, &second));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->DisplayText(), u"friend@home.org") << "a typed recipient stays";
    EXPECT_TRUE(first[1]->IsResolved());
    ASSERT_EQ(second.size(), 1u);
    // The group stays one recipient with two addresses, its direct one and the one found through
    // the member card.
    EXPECT_EQ(second[0]->addresses.size(), 2u) << "the group's members";

    CAddressBook::SetDialogRunner([&](QDialog& dialog) {
        // With -1 the dialog offers one field, even though a second table is passed.
        EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("Second")), nullptr) << "one field only";
        pick(dialog, QStringLiteral("Bob"), "AddFirst");
        return int(QDialog::Rejected);
    });
    // Bob was added inside the dialog before it was rejected, so the table may only be changed
    // once the dialog is accepted.
    EXPECT_FALSE(book.ShowAddressDialog(-1, first, &second));
    EXPECT_EQ(first.size(), 2u) << "a cancelled dialog changes nothing";
    // The runner refers to local variables of this test, so it must not stay set after they are
    // gone.
    CAddressBook::SetDialogRunner({});
}

} // namespace
} // namespace address_book_test
