/*
 * Checks the web view control in two states: without a usable engine module, and with the real one
 * showing a local page. The fixture prepares the environment once for the suite and sets the
 * module path before each test; a control made afterwards reports through HasEngine whether the
 * engine opened. The second test follows calls in both directions, from the page's window.external
 * to the program's handler and from the program into a page function. Order matters, because the
 * engine library stays out of the process until the first real view, and the first test must leave
 * it unloaded for the second to see that.
 */
#include "platform/web/CWebViewerCtrl.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace web_viewer_ctrl_test {

namespace fs = std::filesystem;
using orquil::test::EnsureApplication;
using orquil::test::ScopedTempDir;

using orquil::test::IsMapped;

// IsMapped is asked for this library name to tell whether the engine itself is in the process,
// apart from the module that wraps it.
constexpr char kEngineCore[] = "libQt6WebEngineCore.so";

// Each suite runs in a process of its own, and nothing here opens the engine before the test that
// checks it is opened by the first view.
class WebEngineModule : public ::testing::Test {
protected:
    // These settings come before the application and the engine exist. Qt wants
    // AA_ShareOpenGLContexts set before the application object is made, and the engine reads the
    // two environment variables when it starts, so setting them later would have no effect.
    static void SetUpTestSuite()
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        EnsureApplication();
    }
    // The module path is static and carries over from test to test. The missing-module test ends
    // with it set to libc.so.6, and this puts the real module back.
    void SetUp() override { CWebViewerCtrl::SetEngineModule(QStringLiteral(ORQUIL_WEB_ENGINE_MODULE)); }

    ScopedTempDir m_dir;
};

TEST_F(WebEngineModule, AMissingModuleLeavesAViewThatSaysWhyAndShowsNoPage)
{
    CWebViewerCtrl::SetEngineModule(QString::fromStdString((m_dir.path() / "missing.so").string()));
    CWebViewerCtrl control;
    EXPECT_FALSE(control.HasEngine());
    const auto* label = control.findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->text().contains(QStringLiteral("missing.so"))) << label->text().toStdString();

    // Every call is answered without a page.
    control.SetExternalNames({QStringLiteral("LoginUser")});
    control.AllowRemoteUrlsForLocalPages();
    control.SetUserAgent(QStringLiteral("agent"));
    control.SetPageAcceptsDrops(false);
    control.Navigate(QUrl(QStringLiteral("https://example.org/")));
    control.Reload();
    control.Back();
    control.Forward();
    // The event loop is run once below, so an answer that was merely queued would also be caught.
    bool answered = false;
    control.RunScript(QStringLiteral("1"), [&](const QVariant&) { answered = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(control.GetLocation().isEmpty());
    EXPECT_FALSE(control.IsLoaded());
    // The 7 is a marker: it must survive the failed call, which shows that the result is written
    // on success alone.
    VARIANT result = VARIANT::I4(7);
    EXPECT_FALSE(control.CallScriptFunction(u"add", {}, &result));
    EXPECT_EQ(result.lVal, 7) << "a failed call leaves the result untouched";
    // The address rules hold without the engine.
    EXPECT_TRUE(control.IsAllowedAddress(QUrl(QStringLiteral("https://example.org/a"))));
    // The host of the earlier Navigate call is allowed; a host that was neither visited nor added
    // as trusted is refused.
    EXPECT_FALSE(control.IsAllowedAddress(QUrl(QStringLiteral("https://elsewhere.org/"))));
    // A trusted origin counts in its own scheme only: its plain pages are not trusted with it.
    control.AddTrustedOrigin(QUrl(QStringLiteral("https://service.test:8443/")));
    EXPECT_TRUE(control.IsAllowedAddress(QUrl(QStringLiteral("https://service.test:8443/a.php"))));
    EXPECT_FALSE(control.IsAllowedAddress(QUrl(QStringLiteral("http://service.test:8443/a.php"))));
    // Without a port an https address means 443, which differs from the trusted 8443, so the same
    // host is refused here.
    EXPECT_FALSE(control.IsAllowedAddress(QUrl(QStringLiteral("https://service.test/a.php"))));

    // A module that is not the engine's is refused as well.
    CWebViewerCtrl::SetEngineModule(QStringLiteral("libc.so.6"));
    CWebViewerCtrl other;
    EXPECT_FALSE(other.HasEngine());
    EXPECT_FALSE(IsMapped(kEngineCore));
}

TEST_F(WebEngineModule, TheFirstViewOpensTheEngineAndItsPageReachesTheProgram)
{
    ASSERT_FALSE(IsMapped(kEngineCore)) << "the engine is loaded before any web view was made";
    const fs::path page = m_dir.path() / "page.html";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Navigate reads it. The page calls out from its load event and passes a string and a
    // number, to show that both kinds of argument arrive.
    std::ofstream(page) << "<html><head><script>\n"
                           "function add(a, b) { return a + b; }\n"
                           "window.addEventListener('load', function () { window.external.GTCB_Loaded('yes', 2); });\n"
                           "</script></head><body>page</body></html>\n";

    CWebViewerCtrl control;
    ASSERT_TRUE(control.HasEngine());
    EXPECT_TRUE(IsMapped(kEngineCore));
    EXPECT_TRUE(IsMapped(orquil::web::kEngineModuleName));
    // A right click on the page shows no menu of the engine's.
    const auto views = control.findChildren<QWidget*>();
    // The engine's widget is found by class name, so the test needs no engine header and does not
    // link to the engine.
    const auto surface = std::find_if(views.begin(), views.end(), [](QWidget* w) { return w->inherits("QWebEngineView"); });
    ASSERT_NE(surface, views.end());
    EXPECT_EQ((*surface)->contextMenuPolicy(), Qt::NoContextMenu);
    QString called;
    QVariantList calledWith;
    control.SetExternal([&](const QString& name, const QVariantList& args) {
        called = name;
        calledWith = args;
        return QVariant(true);
    });
    std::vector<bool> finished;
    // Each finished load adds one entry, so comparing with a one-element vector below also catches
    // a second load.
    control.SetLoadObserver([&](const QUrl&, bool ok) { finished.push_back(ok); }, nullptr);
    const QUrl address = QUrl::fromLocalFile(QString::fromStdString(page.string()));
    control.Navigate(address);
    control.resize(400, 300);
    control.show();
    // Both conditions are awaited, because the end of the load and the page's call are separate
    // events and the checks below need the two of them.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return control.IsLoaded() && !called.isEmpty(); }));
    EXPECT_EQ(control.GetLocation(), address);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(called, QStringLiteral("GTCB_Loaded"));
    EXPECT_EQ(calledWith, (QVariantList{QStringLiteral("yes"), 2}));

    // The program calls the page's function and waits for its answer.
    VARIANT sum;
    // An integer 2 and a double 3.5 go in together; script numbers are doubles, so the sum 5.5
    // comes back as VT_R8.
    ASSERT_TRUE(control.CallScriptFunction(u"add", {VARIANT::I4(2), VARIANT::R8(3.5)}, &sum));
    EXPECT_EQ(sum.vt, VT_R8);
    EXPECT_DOUBLE_EQ(sum.dblVal, 5.5);
    VARIANT missing = VARIANT::I4(7);
    EXPECT_FALSE(control.CallScriptFunction(u"absent", {}, &missing));
    EXPECT_EQ(missing.lVal, 7);
    QVariant text;
    bool answered = false;
    // Unlike CallScriptFunction, which has its result on return, RunScript answers later through
    // the callback, so the events must be pumped before text is read.
    control.RunScript(QStringLiteral("document.body.textContent.trim()"), [&](const QVariant& value) {
        text = value;
        answered = true;
    });
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return answered; }));
    EXPECT_EQ(text.toString(), QStringLiteral("page"));
}

} // namespace web_viewer_ctrl_test
