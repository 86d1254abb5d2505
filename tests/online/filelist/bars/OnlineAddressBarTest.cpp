// The online address bar: the stored history value, byte for byte, and the box's keys.

#include "core/RegistrySettings.h"
#include "online/filelist/bars/COnlineAddressBar.h"
#include "online/filelist/bars/OnlineHistPaths.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestApplication.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace online_address_bar_test {

// Checks the address bar's history in two layers. The first tests work on the encoder and decoder
// alone, with values spelled out byte by byte through Bytes. The fixture then runs a real bar
// inside a parent widget: keys go to its line edit, its calls to the owner are recorded as text,
// and its history passes through the registry. Closing the bar and making it again stands for a
// restart of the program, and the stored value is read or replaced between the two.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

std::u16string PathNumber(int i)
{
    return u"\\\\orquil-online-root\\Folder " + QString::number(i).toStdU16String();
}

TEST(OnlineHistPaths, GoldenBytesAndReadBack)
{
    const std::vector<std::u16string> paths{u"ab", u"\u00e9"};
    // Numbers are 32 bits, lowest byte first. An entry's length counts UTF-16 units without the
    // closing zero: "ab" has length 2 but takes six bytes after it.
    const std::string golden = Bytes({1, 0, 0, 0, 2,    0, 0,   0,       // version 1, two entries
                                      2, 0, 0, 0, 'a',  0, 'b', 0, 0, 0, // "ab" and its zero
                                      1, 0, 0, 0, 0xe9, 0, 0,   0});     // "é" and its zero
    EXPECT_EQ(EncodeOnlineHistPaths(paths), golden);
    std::vector<std::u16string> back;
    ASSERT_TRUE(DecodeOnlineHistPaths(golden, back));
    EXPECT_EQ(back, paths);
    // An empty history is a valid value of its own.
    ASSERT_TRUE(DecodeOnlineHistPaths(EncodeOnlineHistPaths({}), back));
    EXPECT_TRUE(back.empty());
}

TEST(OnlineHistPaths, OnlyTheFirstTwentyAndNeverAnEmptyOne)
{
    std::vector<std::u16string> paths;
    for (int i = 1; i <= 21; ++i)
        paths.push_back(PathNumber(i));
    std::vector<std::u16string> back;
    ASSERT_TRUE(DecodeOnlineHistPaths(EncodeOnlineHistPaths(paths), back));
    EXPECT_EQ(back, std::vector<std::u16string>(paths.begin(), paths.begin() + 20));
    // One empty path makes the whole result empty; it is not skipped. That differs from an empty
    // history, which still encodes to the eight bytes of the header.
    EXPECT_EQ(EncodeOnlineHistPaths({u"a", u"", u"b"}), std::string());
}

TEST(OnlineHistPaths, DamagedValuesGiveAnEmptyHistory)
{
    const std::string good = EncodeOnlineHistPaths({u"ab"});
    std::string tooMany = EncodeOnlineHistPaths({});
    // Byte 4 is the lowest byte of the count, so the header now announces 21 entries, one more
    // than the twenty allowed.
    tooMany[4] = 21;
    // The two large lengths test the arithmetic. With the closing zero, 0x7fffffff units are
    // 0x80000000, or 2^32 bytes, which is 0 in 32 bits; 0xffffffff + 1 is 0 at once. A check done
    // in 32 bits would let both through. In "no closing zero" the unit after "a" is "b", where the
    // zero belongs.
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"empty", ""},
        {"header cut", good.substr(0, 6)},
        {"version 2", Bytes({2, 0, 0, 0, 0, 0, 0, 0})},
        {"21 entries", tooMany},
        {"length past the end", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 'a', 0, 0, 0})},
        {"huge length", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'a', 0, 0, 0})},
        {"odd size", good.substr(0, good.size() - 1)},
        {"a trailing byte", good + "x"},
        {"no closing zero", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 'b', 0})},
        {"an empty entry", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"fewer entries than counted", Bytes({1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The output starts with an entry, so a failing decode has to clear it and not merely
        // leave it alone.
        std::vector<std::u16string> paths{u"left over"};
        EXPECT_FALSE(DecodeOnlineHistPaths(c.value, paths));
        EXPECT_TRUE(paths.empty());
    }
}

// The calls share one vector, so a test can check their order as well, such as focus being given
// back before the navigation.
class RecordingOwner : public IAddressBarCallbacks {
public:
    void ReturnFocus() override { calls.push_back(u"focus"); }
    void NavigateTo(const std::u16string& path) override { calls.push_back(u"go " + path); }
    void SetUploadResolution(int type) override { calls.push_back(u"size " + QString::number(type).toStdU16String()); }
    std::vector<std::u16string> calls;
};

class OnlineAddressBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded()) {
            ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        }
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(600, 40);
        MakeBar();
    }
    void MakeBar()
    {
        // The parent widget owns the bar unless CloseBar deletes it first. The parent is declared
        // after the owner and so is destroyed before it, and the bar never outlives the owner it
        // calls.
        bar = new COnlineAddressBar(&owner, m_parent.get());
        ASSERT_TRUE(bar->Create(u"", RECT{0, 0, 600, 33}, m_parent.get(), kOnlineAddressBarId));
    }
    void CloseBar()
    {
        delete bar;
        bar = nullptr;
    }
    static std::string StoredValue()
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, COnlineAddressBar::kHistoryKey);
        // The first read passes no buffer and learns type and size; the second fills a string of
        // that size. A missing value or one of another type gives an empty string.
        DWORD type = 0;
        DWORD size = 0;
        if (settings.ReadTyped(kOnlineHistPathsValue, &type, nullptr, &size) != 0 || type != REG_BINARY)
            return {};
        std::string value(size, '\0');
        settings.ReadTyped(kOnlineHistPathsValue, &type, value.data(), &size);
        return value;
    }
    void Key(int key)
    {
        // sendEvent delivers at once, so the effects of the key can be checked as soon as this
        // returns.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(bar->GetAddressBox()->lineEdit(), &press);
    }

    RecordingOwner owner;
    COnlineAddressBar* bar = nullptr;

private:
    std::unique_ptr<QWidget> m_parent;
};

TEST_F(OnlineAddressBar, NewPathsGoOnTopAndAKnownOneOnlyBecomesCurrent)
{
    bar->SetAddress(u"\\\\orquil-online-root\\A");
    bar->SetAddress(u"\\\\orquil-online-root\\B");
    EXPECT_EQ(bar->GetHistory(),
              (std::vector<std::u16string>{u"\\\\orquil-online-root\\B", u"\\\\orquil-online-root\\A"}));
    // Going back to A leaves the order B, A as it is. Only the current index moves, to 1.
    bar->SetAddress(u"\\\\orquil-online-root\\A");
    EXPECT_EQ(bar->GetHistory().size(), 2u);
    EXPECT_EQ(bar->GetCurrentIndex(), 1);
    EXPECT_EQ(bar->GetAddressBox()->lineEdit()->text(), QStringLiteral("\\\\orquil-online-root\\A"));
    // Case counts: another spelling is another path.
    bar->SetAddress(u"\\\\orquil-online-root\\a");
    EXPECT_EQ(bar->GetHistory().size(), 3u);
}

TEST_F(OnlineAddressBar, TheHistoryIsStoredAndReadBack)
{
    // The newest path goes on top and the list stops at twenty, so after 21 paths number 1 is gone
    // and 21 down to 2 remain.
    for (int i = 1; i <= 21; ++i)
        bar->SetAddress(PathNumber(i));
    CloseBar();
    std::vector<std::u16string> newest;
    for (int i = 21; i >= 2; --i)
        newest.push_back(PathNumber(i));
    EXPECT_EQ(StoredValue(), EncodeOnlineHistPaths(newest));
    MakeBar();
    EXPECT_EQ(bar->GetHistory(), newest);
    // Paths read back are offered in the list, but none is current until SetAddress is called.
    EXPECT_EQ(bar->GetCurrentIndex(), -1);
    // Paths read back and paths shown later both carry the online place's icon.
    bar->SetAddress(u"\\\\orquil-online-root\\New");
    CMyComboBoxEx* box = bar->GetAddressBox();
    for (int row : {0, 1, box->count() - 1}) {
        EXPECT_FALSE(box->itemIcon(row).isNull()) << row;
        EXPECT_EQ(box->itemIcon(row).pixmap(16, 16).size(), QSize(16, 16)) << row;
    }
}

TEST_F(OnlineAddressBar, ADamagedStoredHistoryIsIgnored)
{
    // The bar is closed before the value is written, so that closing it cannot write over the
    // damaged one.
    CloseBar();
    {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, COnlineAddressBar::kHistoryKey);
        const std::string damaged = Bytes({1, 0, 0, 0, 25, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0});
        settings.WriteBinary(kOnlineHistPathsValue, damaged.data(), static_cast<DWORD>(damaged.size()));
    }
    MakeBar();
    EXPECT_TRUE(bar->GetHistory().empty());
}

TEST_F(OnlineAddressBar, EnterNavigatesToTheTypedTextAndKeepsTheOldPathUntilConfirmed)
{
    // Before any address, Enter does nothing.
    bar->GetAddressBox()->lineEdit()->setText(QStringLiteral("\\\\orquil-online-root\\X"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(owner.calls.empty());

    bar->SetAddress(u"\\\\orquil-online-root\\A");
    bar->GetAddressBox()->lineEdit()->setText(QStringLiteral("\\\\orquil-online-root\\B"));
    Key(Qt::Key_Return);
    // Focus goes back first, then comes the request. The box shows the old path again until the
    // owner confirms with SetAddress, so a navigation that fails leaves the right path in place.
    EXPECT_EQ(owner.calls, (std::vector<std::u16string>{u"focus", u"go \\\\orquil-online-root\\B"}));
    EXPECT_EQ(bar->GetAddressBox()->lineEdit()->text(), QStringLiteral("\\\\orquil-online-root\\A"));
    bar->SetAddress(u"\\\\orquil-online-root\\B");
    EXPECT_EQ(bar->GetAddressBox()->lineEdit()->text(), QStringLiteral("\\\\orquil-online-root\\B"));

    // Enter on the path shown goes there again.
    owner.calls.clear();
    Key(Qt::Key_Enter);
    EXPECT_EQ(owner.calls, (std::vector<std::u16string>{u"focus", u"go \\\\orquil-online-root\\B"}));
}

TEST_F(OnlineAddressBar, TabAndEscape)
{
    bar->SetAddress(u"\\\\orquil-online-root\\A");
    bar->GetAddressBox()->lineEdit()->setText(QStringLiteral("typing"));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // The result tells that the line edit's side handled Tab, and the owner gets the focus back.
    // The typed text stays until Escape restores the current path.
    EXPECT_TRUE(QApplication::sendEvent(bar->GetAddressBox()->lineEdit(), &tab));
    EXPECT_EQ(owner.calls, std::vector<std::u16string>{u"focus"});
    Key(Qt::Key_Escape);
    EXPECT_EQ(bar->GetAddressBox()->lineEdit()->text(), QStringLiteral("\\\\orquil-online-root\\A"));
}

TEST_F(OnlineAddressBar, UploadSizes)
{
    CNoEditComboBoxEx* box = bar->GetUploadBox();
    ASSERT_EQ(box->count(), 4);
    // Typing into the size box changes nothing; releasing the button over its text opens the list.
    const QString shown = box->lineEdit()->text();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(box->lineEdit(), &typed);
    EXPECT_EQ(box->lineEdit()->text(), shown);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(box->lineEdit(), &release);
    EXPECT_TRUE(box->view()->isVisible());
    box->hidePopup();
    EXPECT_EQ(box->currentData().toInt(), 5);
    EXPECT_EQ(box->itemText(0).toStdU16String(), orquil::lang::LoadString(21843));
    bar->SelectResolution(3);
    EXPECT_EQ(box->currentData().toInt(), 3);
    // No row carries 9, so the selection remains at 3.
    bar->SelectResolution(9);
    EXPECT_EQ(box->currentData().toInt(), 3);
    // The signal gives a row, and the owner must get that row's data: row 2 stands for size 4.
    Q_EMIT box->activated(2);
    EXPECT_EQ(owner.calls, (std::vector<std::u16string>{u"focus", u"size 4"}));
}

} // namespace online_address_bar_test
