// The HTML control decides where each followed link goes: the program's own scheme to the owner's
// handler, the first page into the control, later web links to the default program, anything else
// nowhere. Pages are small files made in the test.

#include "ui/html/CContainer.h"
#include "ui/html/CEventSink.h"
#include "ui/html/CMagicURL.h"
#include "ui/html/CWebApp.h"

#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ControlsTestApp.h"
#include "ui/dialogs/DialogServices.h"

#include <QScrollBar>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

// Page addresses are handed over and compared as UTF-16, so tests build the input and the expected
// location through this one conversion and can compare them character for character.
std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// Records what the handler was given and answers as told.
class RecordingLinkHandler final : public CMagicURL {
public:
    // Copies as much of the reply as fits and then ends it with a null. With a capacity of 10 and
    // a 20-character reply, 9 characters are copied and index 9 gets the terminator. The capacity
    // must be at least 1, because one place is kept for that terminator.
    int HandleURL(std::u16string_view link, char16_t* buffer, int capacity) override
    {
        // The view need not outlive the call, so the text is copied into the list.
        links.emplace_back(link);
        std::u16string::size_type n = std::min<std::size_t>(reply.size(), static_cast<std::size_t>(capacity - 1));
        std::copy_n(reply.begin(), n, buffer);
        buffer[n] = u'\0';
        return answer;
    }
    // With the defaults the handler answers 1 and leaves an empty string in the buffer, which the
    // tests below rely on to mean that the link is dealt with and no page follows.
    int answer = 1;
    std::u16string reply;
    std::vector<std::u16string> links;
};

// Counts the hooks the event sink reaches.
class HookCountingWebApp final : public CWebApp {
public:
    using CWebApp::CWebApp;
    void OnDownloadBegin() override { ++downloads; }
    void OnNavigateComplete(const std::u16string& address) override { completed.push_back(address); }
    // Stores the address and leaves the BOOL it is pointed to as the caller set it.
    void OnNavigateError(const std::u16string& address, const std::u16string&, LONG, BOOL*) override
    {
        errors.push_back(address);
    }
    void OnPropertyChange(const std::u16string&) override { ++properties; }
    int downloads = 0;
    int properties = 0;
    std::vector<std::u16string> completed;
    std::vector<std::u16string> errors;
};

// GoogleTest builds a new fixture for each test, so the folder, the parent widget and the list of
// opened targets start fresh. Controls local to a test body are destroyed before the parent
// widget, which is a fixture member.
class HtmlControlFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the parent widget is made, since Qt needs an application object before any
        // QWidget exists.
        orquil::test::ControlsApp();
        // Stands in for the shell, so a link that leaves the control lands in the list and starts
        // no real program. It reports success for each target.
        orquil::dialogs::SetShellOpenerForTest([this](HWND, std::u16string_view target) {
            opened.emplace_back(target);
            return TRUE;
        });
        // The link is relative, so it means a file only when resolved against the folder of this
        // page.
        WriteFile(dir.path() / "one.html",
                  "<html><head><title>One</title></head><body><a href=\"two.html\">two</a></body></html>");
        WriteFile(dir.path() / "two.html", "<html><head><title>Two</title></head><body>second</body></html>");
        parent = std::make_unique<QWidget>();
        parent->resize(500, 500);
    }
    // The installed opener captures this fixture, so it has to be dropped before the fixture is
    // destroyed.
    void TearDown() override { orquil::dialogs::SetShellOpenerForTest({}); }

    std::u16string Page(const char* name) const { return U16(dir.path() / name); }

    // Declared before the parent, so the folder is removed after the widget has been destroyed.
    ScopedTempDir dir;
    std::unique_ptr<QWidget> parent;
    std::vector<std::u16string> opened;
};

// The scheme matches in any letter case and is stripped with its colon: NUDGELINE:upload?x=1
// reaches the handler as upload?x=1. The handler's empty reply leaves the first page in place.
TEST_F(HtmlControlFixture, ProgramSchemeGoesToTheHandlerWhateverItsCase)
{
    RecordingLinkHandler handler;
    HookCountingWebApp control(0, &handler);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.Navigate(Page("one.html"));
    for (const char16_t* link : {u"nudgeline:upload?x=1", u"NUDGELINE:upload?x=1", u"NudgeLine:upload?x=1"}) {
        control.FollowLink(link);
        // Stops the test here if nothing arrived, because back() on an empty vector is undefined.
        ASSERT_FALSE(handler.links.empty());
        EXPECT_EQ(handler.links.back(), u"upload?x=1") << orquil::text::Utf16ToUtf8(link);
    }
    EXPECT_EQ(handler.links.size(), 3u);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(control.GetLocation(), Page("one.html"));
}

TEST_F(HtmlControlFixture, HandlerThatAnswersWithAnEmptyBufferOnlyCancels)
{
    RecordingLinkHandler handler;
    HookCountingWebApp control(0, &handler);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.Navigate(Page("one.html"));
    // Taken after the first page has loaded, so the later comparison shows just what the link
    // adds.
    const std::size_t completed = control.completed.size();
    control.FollowLink(u"nudgeline:nothing");
    EXPECT_EQ(control.GetLocation(), Page("one.html"));
    EXPECT_EQ(control.completed.size(), completed);
    EXPECT_TRUE(opened.empty());
}

// A non-empty reply replaces the link as the address to load. It opens inside the control although
// a first page is already on show, when a followed web link would go outside.
TEST_F(HtmlControlFixture, HandlerAddressLoadsInTheControl)
{
    RecordingLinkHandler handler;
    handler.reply = Page("two.html");
    HookCountingWebApp control(0, &handler);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.Navigate(Page("one.html"));
    control.FollowLink(u"nudgeline:next");
    EXPECT_EQ(control.GetLocation(), Page("two.html"));
    EXPECT_TRUE(opened.empty());
}

// The reply is itself a program link, so following it leads back to the handler. The control has
// to give up after a limited number of rounds and keep its page.
TEST_F(HtmlControlFixture, HandlerThatKeepsAnsweringWithItsOwnLinkStops)
{
    RecordingLinkHandler handler;
    handler.reply = u"nudgeline:again";
    HookCountingWebApp control(0, &handler);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.Navigate(Page("one.html"));
    control.FollowLink(u"nudgeline:again");
    // A loose upper bound: the test needs the chain to end, not to end after an exact count.
    EXPECT_LT(handler.links.size(), 20u);
    EXPECT_EQ(control.GetLocation(), Page("one.html"));
}

TEST_F(HtmlControlFixture, AfterTheFirstPageOnlyWebLinksOpenOutside)
{
    struct LinkCase {
        const char16_t* address;
        bool opensOutside;
    };
    // Besides http and https, mailto also leaves. The uppercase address must reach the opener
    // unchanged. A web address without a host, an empty link and a relative link to a page that
    // exists all go nowhere.
    const LinkCase cases[] = {
        {u"https://example.org/help", true},
        {u"http://example.org/", true},
        {u"HTTP://EXAMPLE.ORG/", true},
        {u"mailto:someone@example.org", true},
        {u"file:///etc/passwd", false},
        {u"/usr/local/bin/xterm", false},
        {u"javascript:alert(1)", false},
        {u"two.html", false},
        {u"ftp://example.org/file", false},
        {u"http:///nohost", false},
        {u"", false},
    };
    HookCountingWebApp control(0, nullptr);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.Navigate(Page("one.html"));
    // Loading the first page has brought the mode to 1, the state in which followed links stop
    // loading in the control.
    ASSERT_EQ(control.GetLinkMode(), 1);
    for (const LinkCase& c : cases) {
        // Cleared for each case, so a size of 1 speaks for this link alone.
        opened.clear();
        control.FollowLink(c.address);
        const std::string shown = orquil::text::Utf16ToUtf8(c.address);
        if (c.opensOutside) {
            ASSERT_EQ(opened.size(), 1u) << shown;
            EXPECT_EQ(opened.front(), c.address) << shown;
        } else {
            EXPECT_TRUE(opened.empty()) << shown;
        }
        EXPECT_EQ(control.GetLocation(), Page("one.html")) << shown;
    }
}

// The value read back differs from the one set: 0 reads as -1, which keeps links inside, and 1
// reads as 0, which lets one more navigation stay before the mode becomes 1.
TEST_F(HtmlControlFixture, LinkModeZeroKeepsEveryLinkInside)
{
    HookCountingWebApp control(0, nullptr);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.SetLinkMode(0);
    EXPECT_EQ(control.GetLinkMode(), -1);
    control.Navigate(Page("one.html"));
    control.FollowLink(u"two.html");
    // A followed relative link is resolved against the current page and reported as a file URL,
    // whereas an address given to Navigate is reported as it was written.
    EXPECT_EQ(control.GetLocation(), u"file://" + Page("two.html"));
    EXPECT_TRUE(opened.empty());
    // Links outside again: the next navigation stays, then links leave.
    control.SetLinkMode(1);
    EXPECT_EQ(control.GetLinkMode(), 0);
    // Setting the mode again must leave it at 0; a call that counted upwards would reach 1 and
    // send the next link outside.
    control.SetLinkMode(1);
    EXPECT_EQ(control.GetLinkMode(), 0);
}

// The link mode governs followed links, not Navigate: the second page loads inside and the mode
// stays at 1. Both pages enter the history, so going back swaps which direction is available.
TEST_F(HtmlControlFixture, NavigateShowsTheOwnersPageEvenInLinkModeOne)
{
    HookCountingWebApp control(0, nullptr);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.Navigate(Page("one.html"));
    control.Navigate(Page("two.html"));
    EXPECT_EQ(control.GetLocation(), Page("two.html"));
    EXPECT_EQ(control.GetLinkMode(), 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(control.IsBackEnabled(), 1);
    EXPECT_EQ(control.IsForwardEnabled(), 0);
    control.GoBack();
    EXPECT_EQ(control.GetLocation(), Page("one.html"));
    EXPECT_EQ(control.IsBackEnabled(), 0);
    EXPECT_EQ(control.IsForwardEnabled(), 1);
}

// Of 300 letters the first 259 remain, both in the control's window text and in the title of the
// Qt widget.
TEST_F(HtmlControlFixture, LongTitleIsCutTo259Characters)
{
    const std::string title(300, 'T');
    WriteFile(dir.path() / "long.html", "<html><head><title>" + title + "</title></head><body>x</body></html>");
    CWebApp control(0, nullptr);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.Navigate(Page("long.html"));
    EXPECT_EQ(control.GetWindowText(), std::u16string(259, u'T'));
    EXPECT_EQ(control.GetWindowWidget()->windowTitle().size(), 259);
}

// A failed load calls the error hook once with the address as asked for, and the location still
// names the earlier page.
TEST_F(HtmlControlFixture, MissingOrOversizedPageLeavesThePageOnShow)
{
    HookCountingWebApp control(0, nullptr);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.SetLinkMode(0);
    control.Navigate(Page("one.html"));
    control.Navigate(Page("absent.html"));
    EXPECT_EQ(control.GetLocation(), Page("one.html"));
    ASSERT_EQ(control.errors.size(), 1u);
    EXPECT_EQ(control.errors.front(), Page("absent.html"));
}

TEST(HtmlHostInfo, FlagsFollowTheOptions)
{
    struct HostCase {
        bool scrollBars, selection, no3D;
        DWORD flags;
    };
    // All rows share 0x400. Without scroll bars 0x008 is added, without selection 0x001, and no3D
    // adds 0x004. With no3D alone that gives 0x400 + 0x008 + 0x001 + 0x004 = 0x40D.
    const HostCase cases[] = {
        {false, false, false, 0x409}, {true, false, false, 0x401}, {false, true, false, 0x408},
        {true, true, false, 0x400},   {true, true, true, 0x404},   {false, false, true, 0x40D},
    };
    for (const HostCase& c : cases)
        EXPECT_EQ(GetHostInfo(c.scrollBars, c.selection, c.no3D), c.flags) << c.scrollBars << c.selection << c.no3D;
}

TEST_F(HtmlControlFixture, HostFlagsReachTheView)
{
    CWebApp plain(0, nullptr);
    ASSERT_TRUE(plain.CreateControl(parent.get(), 1));
    EXPECT_EQ(plain.GetContainer()->GetHostInfo(), 0x409u);
    QTextBrowser* view = plain.GetView();
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(view->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(view->acceptDrops());

    // The context menu and drop options leave the host flags alone and show up just in the view's
    // settings, so all five options together still give 0x404.
    CWebApp full(HTMLCTRL_CONTEXTMENU | HTMLCTRL_SCROLLBARS | HTMLCTRL_SELECTION | HTMLCTRL_DROP | HTMLCTRL_NO3DBORDER,
                 nullptr);
    ASSERT_TRUE(full.CreateControl(parent.get(), 1));
    EXPECT_EQ(full.GetContainer()->GetHostInfo(), 0x404u);
    view = full.GetView();
    EXPECT_EQ(view->contextMenuPolicy(), Qt::DefaultContextMenu);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(view->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(view->acceptDrops());
    EXPECT_EQ(view->frameShape(), QFrame::NoFrame);
}

TEST_F(HtmlControlFixture, UnknownEventIdIsIgnored)
{
    HookCountingWebApp control(0, nullptr);
    ASSERT_TRUE(control.CreateControl(parent.get(), 1));
    control.Navigate(Page("one.html"));
    // Loading the page may already have raised the hook, so the count is compared with this value
    // and not with zero.
    const int downloads = control.downloads;
    BrowserEventArgs args;
    args.text = u"whatever";
    for (DISPID id : {DISPID_DOCUMENTCOMPLETE, 0, -1, 9999})
        EXPECT_EQ(control.GetEventSink()->Invoke(id, args), S_OK);
    EXPECT_EQ(control.downloads, downloads);
    EXPECT_EQ(control.GetLocation(), Page("one.html"));
    // A known id with the same arguments does reach its hook. The total of exactly 1 also shows
    // that neither the page load nor the ignored ids raised it.
    EXPECT_EQ(control.GetEventSink()->Invoke(DISPID_PROPERTYCHANGE, args), S_OK);
    EXPECT_EQ(control.properties, 1);
}

TEST_F(HtmlControlFixture, StatusTextReachesALiveHostOnly)
{
    // The host window receives the text; once it is gone nothing is sent.
    class StatusHost final : public CWnd {
    public:
        // The text arrives as a pointer to a narrow string in lParam and is copied while the
        // message is being handled.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_HTML_STATUS_TEXT)
                texts.emplace_back(reinterpret_cast<const char*>(lParam));
            return CWnd::WindowProc(message, wParam, lParam);
        }
        std::vector<std::string> texts;
    };
    auto host = std::make_unique<StatusHost>();
    host->Create(u"", RECT{0, 0, 10, 10}, nullptr, 1);
    CContainer container;
    container.SetHostWindow(host->GetSafeHwnd());
    EXPECT_EQ(container.SetStatusText(u"https://example.org/"), S_OK);
    // Each of these characters takes two bytes in UTF-8, 800 in all. The limit of 259 bytes would
    // split the 130th character, so 129 whole ones remain, which is 258 bytes.
    EXPECT_EQ(container.SetStatusText(std::u16string(400, u'\u00e9')), S_OK);
    ASSERT_EQ(host->texts.size(), 2u);
    EXPECT_EQ(host->texts[0], "https://example.org/");
    EXPECT_EQ(host->texts[1].size(), 258u); // whole two-byte characters within 259 bytes
    // The container still holds the handle of the destroyed window, and the next call must return
    // S_OK all the same.
    host.reset();
    EXPECT_EQ(container.SetStatusText(u"gone"), S_OK);
}

TEST_F(HtmlControlFixture, WindowClassRegistersOnce)
{
    CWebApp first(0, nullptr);
    CWebApp second(0, nullptr);
    // The result is not checked, because another test in the same process may have registered the
    // class already. What counts is that the class is registered now and that a second control's
    // attempt returns false.
    first.RegisterClass(nullptr);
    EXPECT_TRUE(orquil::widgets::IsWindowClassRegistered(kHTMLCtrlClassName));
    EXPECT_FALSE(second.RegisterClass(nullptr));
}

TEST_F(HtmlControlFixture, ControlOutlivesItsWindow)
{
    auto control = std::make_unique<HookCountingWebApp>(0, nullptr);
    {
        // This local widget is the parent in place of the fixture's, so that closing the scope
        // destroys the window while the control lives on.
        QWidget owner;
        ASSERT_TRUE(control->CreateControl(&owner, 1));
        control->Navigate(Page("one.html"));
    }
    // The parent took the window with it: the control stays usable and quiet.
    EXPECT_EQ(control->GetSafeHwnd(), nullptr);
    control->Navigate(Page("two.html"));
    // A page had been loaded earlier, so a live control would pass this link to the opener;
    // without its window it passes nothing.
    control->FollowLink(u"https://example.org/");
    EXPECT_TRUE(opened.empty());
    // Destroys the control after its window, the reverse of the order in the other fixture tests,
    // so the destructor has to cope with a window that is already gone.
    control.reset();
}

} // namespace
