/*
 * Checks with tables of cases how page events and script calls are passed on, and how the online
 * browser view reads page addresses and folder actions. The events are fired by hand, and fake
 * receivers turn calls into lines of a log, so a row compares who was called, in what order and
 * with which arguments. The hook and script tables build a new dispatcher and log for each row.
 * The folder table at the end shares one model and one view, so there a row starts at the folder
 * the row before it left.
 */
#include "online/mode/COnlineWebBrowserView.h"
#include "online/mode/OnlineLoadingPage.h"
#include "online/mode/OnlineWebHooks.h"
#include "platform/base/Text.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <filesystem>

namespace online_web_hooks_test {

std::string Narrow(const std::u16string& text)
{
    return orquil::text::Utf16ToUtf8(text);
}

// Answers as told and writes down every call.
class Hook : public IWebHookCallback {
public:
    // The log is kept by reference and shared by the hooks of a row, which is how their calls end
    // up in one sequence. It has to live as long as a dispatcher can still call the hook.
    explicit Hook(std::string name, std::vector<std::string>& log, bool allow = true)
        : m_name(std::move(name)), m_log(log), m_allow(allow)
    {
    }
    bool OnBeforeNavigate(int, const std::u16string& address, int) override
    {
        m_log.push_back(m_name + " before " + Narrow(address));
        return m_allow;
    }
    void OnDocumentComplete(int, const std::u16string& current, const std::u16string& url) override
    {
        m_log.push_back(m_name + " complete " + Narrow(current) + " " + Narrow(url));
    }
    void OnProgressChange(int, long progress, long maximum) override
    {
        m_log.push_back(m_name + " progress " + std::to_string(progress) + "/" + std::to_string(maximum));
    }
    bool OnNavigateError(int, const std::u16string& address, int status) override
    {
        m_log.push_back(m_name + " error " + Narrow(address) + " " + std::to_string(status));
        return m_allow;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    bool m_allow;
};

TEST(OnlineWebHooks, HookTables)
{
    struct HookCase {
        const char* name;
        std::function<bool(WebNavigationHooks&, std::vector<std::string>&)> run;
        bool expected;
        std::vector<std::string> log;
    };
    // Owns the hooks, since the dispatcher is handed bare pointers. A pointer from hook() stays
    // valid while the vector grows, because growth moves the unique_ptr and not the object behind
    // it. Hooks of finished rows stay here, but the dispatcher that knew them went with its row.
    std::vector<std::unique_ptr<Hook>> hooks;
    auto hook = [&](const char* name, std::vector<std::string>& log, bool allow = true) {
        hooks.push_back(std::make_unique<Hook>(name, log, allow));
        return hooks.back().get();
    };
    const HookCase cases[] = {
        {"case-blind pattern, address as given",
         [&](WebNavigationHooks& h, std::vector<std::string>& log) {
             h.AddBeforeNavigateHook(u"upload.php", hook("a", log));
             return h.OnBeforeNavigate(u"http://s.test/UPLOAD.PHP?x=1");
         },
         true, {"a before http://s.test/UPLOAD.PHP?x=1"}},
        {"both allow: both asked",
         [&](WebNavigationHooks& h, std::vector<std::string>& log) {
             h.AddBeforeNavigateHook(u"PAGE", hook("a", log));
             h.AddBeforeNavigateHook(u"page", hook("b", log));
             return h.OnBeforeNavigate(u"x/page");
         },
         true, {"a before x/page", "b before x/page"}},
        {"first refusal stops",
         [&](WebNavigationHooks& h, std::vector<std::string>& log) {
             h.AddBeforeNavigateHook(u"page", hook("a", log, false));
             h.AddBeforeNavigateHook(u"page", hook("b", log));
             return h.OnBeforeNavigate(u"x/page");
         },
         false, {"a before x/page"}},
        {"first document-complete only, current address alone matches, both lower case",
         [&](WebNavigationHooks& h, std::vector<std::string>& log) {
             // Three hooks, one call: z has a pattern that is in neither address, a is the first
             // that matches, and b would match too but comes later. Both addresses arrive in lower
             // case, so a document-complete hook must not look for capitals in them, unlike a
             // before-navigate hook, which sees the address as given.
             h.AddDocumentCompleteHook(u"nowhere", hook("z", log));
             h.AddDocumentCompleteHook(u"GOTO_AUTOLOGIN", hook("a", log));
             h.AddDocumentCompleteHook(u"goto_autologin", hook("b", log));
             h.OnDocumentComplete(u"file:///L.htm?GOTO_URL=X?GOTO_AUTOLOGIN=1", u"http://S/Done");
             return true;
         },
         true, {"a complete file:///l.htm?goto_url=x?goto_autologin=1 http://s/done"}},
        {"null call-back gives 0 and uses no identifier",
         [&](WebNavigationHooks& h, std::vector<std::string>& log) {
             // Identifiers start at 1, so 0 can mean that nothing was registered. The refused null
             // must not use up a number, or the progress hook after it would get 2.
             const int none = h.AddBeforeNavigateHook(u"x", nullptr);
             const int first = h.AddProgressHook(hook("p", log));
             h.OnProgressChange(3, 10);
             return none == 0 && first == 1;
         },
         true, {"p progress 3/10"}},
        {"removed hook is not called; unknown id changes nothing",
         [&](WebNavigationHooks& h, std::vector<std::string>& log) {
             // The removed hook is the one that refuses, so a removal that failed would show in
             // the log. Removing 99, which nobody holds, must not take b away.
             const int a = h.AddNavigateErrorHook(hook("a", log, false));
             h.AddNavigateErrorHook(hook("b", log));
             h.RemoveHook(99);
             h.RemoveHook(a);
             return h.OnNavigateError(u"http://s/e", 404);
         },
         true, {"b error http://s/e 404"}},
    };
    for (const HookCase& c : cases) {
        WebNavigationHooks navigation;
        std::vector<std::string> log;
        EXPECT_EQ(c.run(navigation, log), c.expected) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
    }
}

class Calls : public IOnlineDomExtensionCalls {
public:
    bool LoginUser(const std::u16string& name, const std::u16string& password, bool keep) override
    {
        log.push_back("login " + Narrow(name) + " " + Narrow(password) + (keep ? " keep" : ""));
        return true;
    }
    std::u16string GetUserEmail() override { return u"a@b.test"; }
    void SetCurrentFolder(const std::u16string& path) override { log.push_back("folder " + Narrow(path)); }
    void FolderAction(const std::u16string& a, const std::u16string& b, const std::u16string& c) override
    {
        log.push_back("action " + Narrow(a) + "," + Narrow(b) + "," + Narrow(c));
    }
    void SetCurrentLoggedInUserMD5(const std::u16string& d) override { log.push_back("md5 " + Narrow(d)); }
    void RefreshOnlineClientProfile() override { log.push_back("refresh"); }
    void ModalDialogSetWindowSize(int w, int h) override { log.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); }
    void ModalDialogClose() override { log.push_back("close"); }
    std::vector<std::string> log;
};

TEST(OnlineWebHooks, CallBackShapes)
{
    struct CallCase {
        const char* name;
        QVariantList args;
        // An invalid QVariant stands for a call without a result as well as for a refused one; the
        // log separates them, since a refused call leaves it empty.
        QVariant result;
        std::vector<std::string> log;
    };
    const QString a = QStringLiteral("a");
    // Names are matched with their case, and the number and types of the arguments have to fit: a
    // password of 5, a flag of 1 or a size of "480" is refused instead of converted. The second
    // argument of FolderAction is the exception. It takes a text or a whole number, so 15 and 15.0
    // both arrive as the text 15, while 1.5 is refused.
    const CallCase cases[] = {
        {"LoginUser", {a, QStringLiteral("pw")}, QVariant(true), {"login a pw"}},
        {"LoginUser", {a}, QVariant(), {}},
        {"LoginUser", {a, 5}, QVariant(), {}},
        {"loginuser", {a, a}, QVariant(), {}},
        {"LoginUserExt", {a, QStringLiteral("pw"), true}, QVariant(true), {"login a pw keep"}},
        {"LoginUserExt", {a, QStringLiteral("pw"), 1}, QVariant(), {}},
        {"GetUserEmail", {}, QVariant(QStringLiteral("a@b.test")), {}},
        {"GetUserEmail", {a}, QVariant(), {}},
        {"SetCurrentFolder", {QStringLiteral("/Albums")}, QVariant(), {"folder /Albums"}},
        {"FolderAction", {a, 15, QStringLiteral("c")}, QVariant(), {"action a,15,c"}},
        {"FolderAction", {a, 15.0, QStringLiteral("c")}, QVariant(), {"action a,15,c"}},
        {"FolderAction", {a, QStringLiteral("b"), QStringLiteral("c")}, QVariant(), {"action a,b,c"}},
        {"FolderAction", {a, 1.5, QStringLiteral("c")}, QVariant(), {}},
        {"FolderAction", {a, 15}, QVariant(), {}},
        {"SetCurrentLoggedInUserMD5", {QStringLiteral("ff")}, QVariant(), {"md5 ff"}},
        {"RefreshOnlineClientProfile", {}, QVariant(), {"refresh"}},
        {"ModalDialogSetWindowSize", {640, 480}, QVariant(), {"size 640x480"}},
        {"ModalDialogSetWindowSize", {640, QStringLiteral("480")}, QVariant(), {}},
        {"ModalDialogClose", {}, QVariant(), {"close"}},
        {"Unknown", {}, QVariant(), {}},
    };
    for (const CallCase& c : cases) {
        Calls calls;
        OnlineDomExtension extension(&calls);
        EXPECT_EQ(extension.Invoke(QString::fromLatin1(c.name), c.args), c.result) << c.name;
        EXPECT_EQ(calls.log, c.log) << c.name;
    }
    EXPECT_EQ(OnlineDomExtension::GetIdOfName(QStringLiteral("ModalDialogClose")), 13);
    EXPECT_EQ(OnlineDomExtension::GetIdOfName(QStringLiteral("modaldialogclose")), -1);
    // The names the owners' controls offer are the table's, in its order, each with its identifier.
    const QStringList names = OnlineDomExtension::Names();
    ASSERT_EQ(names.size(), 9);
    EXPECT_EQ(names.front(), QStringLiteral("LoginUser"));
    std::vector<int> ids;
    for (const QString& name : names)
        ids.push_back(OnlineDomExtension::GetIdOfName(name));
    // The identifiers skip 3, 4, 6 and 10, so a position in the list cannot replace them:
    // ModalDialogClose is ninth and has 13.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 5, 7, 8, 9, 11, 12, 13}));
}

TEST(OnlineWebHooks, PageAddressesAndDigests)
{
    struct PathCase {
        std::u16string address;
        bool found;
        std::u16string path;
    };
    // The value ends at the next & and is percent-decoded as UTF-8, so %C3%BC becomes one letter.
    // An empty value means the root folder and gives /. A missing parameter, or the bare text
    // path=/a with no page address before it, is not found.
    const PathCase paths[] = {
        {u"http://s/upload.php?path=/Albums/2012&x=1", true, u"/Albums/2012"},
        {u"http://s/upload.php?path=%2FReisen%2FM%C3%BCnchen", true, u"/Reisen/M\u00fcnchen"},
        {u"http://s/upload.php?path=", true, u"/"},
        {u"http://s/upload.php?x=1", false, u""},
        {u"path=/a", false, u""},
    };
    for (const PathCase& c : paths) {
        std::u16string path;
        EXPECT_EQ(COnlineWebBrowserView::UploadPathOf(c.address, path), c.found) << Narrow(c.address);
        if (c.found) {
            EXPECT_EQ(path, c.path) << Narrow(c.address);
        }
    }
    // Both spellings give the same 32 hex digits in lower case: the case of the user name must not
    // change the digest.
    EXPECT_EQ(COnlineWebBrowserView::UserNameDigest(u"alice"), u"6384e2b2184bcbf58eccf10ca7a6563c");
    EXPECT_EQ(COnlineWebBrowserView::UserNameDigest(u"Alice"), u"6384e2b2184bcbf58eccf10ca7a6563c");

    orquil::test::ScopedTempDir folder;
    const std::u16string temp = orquil::text::Utf8ToUtf16(folder.path().string());
    std::u16string page;
    EXPECT_TRUE(WriteLoadingPage(temp, page));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Content" / "online-page-loading.htm"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Content" / "dark-fade.gif"));
    // A page left from an earlier run is used without the picture.
    std::filesystem::remove(folder.path() / "Content" / "dark-fade.gif");
    EXPECT_TRUE(WriteLoadingPage(temp, page));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Content" / "dark-fade.gif"));
    // The target is appended as it stands, without escaping, so the address holds a second
    // question mark.
    const std::u16string address = LoadingPageAddress(page, u"http://s.test/clientcheckauth.php?GOTO_AUTOLOGIN=1");
    EXPECT_EQ(address.substr(0, 8), u"file:///");
    const std::u16string tail = u"/Content/online-page-loading.htm?GOTO_URL=http://s.test/clientcheckauth.php?GOTO_AUTOLOGIN=1";
    EXPECT_EQ(address.substr(address.size() - tail.size()), tail);
}

TEST(OnlineWebHooks, AFolderActionShowsTheFoldersThePageChanged)
{
    // The web frame tests after this one need the shared contexts of an application made so.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    orquil::test::EnsureApplication();
    online_test::FakeOnlineModel model;
    const OnlineNodePtr root = model.GetDataTree().GetRoot();
    const OnlineNodePtr trips = model.AddFolder(root, u"Trips");
    const OnlineNodePtr year = model.AddFolder(trips, u"2012");
    trips->SetFolderId(15);
    year->SetFolderId(16);
    const std::u16string top = std::u16string(kOnlineStorageRoot);
    // The rows run in order and depend on it. The first leaves Trips current and the second 2012,
    // so the two refreshes after it browse 2012. The fifth refreshes 2012 for the unknown 99 and
    // then moves to 15, so the last two refresh Trips. Only the first part of the text falls back
    // to a refresh; a second part that names no folder, as in 0,0, is dropped.
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<std::u16string> browsed;
    } const cases[] = {
        {"root, then folder 15", u"root,15", {top, top + u"/Trips"}},
        {"one folder", u"16", {top + u"/Trips/2012"}},
        {"only a comma refreshes the current folder", u",", {top + u"/Trips/2012"}},
        {"an empty text refreshes", u"", {top + u"/Trips/2012"}},
        {"an unknown folder refreshes, the second still shows", u"99,15", {top + u"/Trips/2012", top + u"/Trips"}},
        {"folder 0 refreshes, a second 0 is nothing", u"0,0", {top + u"/Trips"}},
        {"not a number refreshes", u"x", {top + u"/Trips"}},
    };
    COnlineWebBrowserView view(nullptr, model, nullptr, nullptr);
    for (const Case& c : cases) {
        // Clears the record of browsed folders but not the current folder, which carries over to
        // the next row.
        model.browsed.clear();
        view.FolderAction(u"a", u"b", c.text);
        EXPECT_EQ(model.browsed, c.browsed) << c.what;
    }
    EXPECT_TRUE(model.GetCurrentFolder() == trips);
}

} // namespace online_web_hooks_test
