// Closing the private folders in the Manage frame: they leave the scope and every Back and
// Forward step, so no step leads back into them, while the other folders stay.

#include "BrowserFrameTestSupport.h"
#include "FrameTestEntries.h"

#include "browser/CViewFilter.h"
#include "filemodel/CAsset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using orquil::test::BrowserFrameFixture;
using orquil::test::MakeNamedEntry;
using orquil::test::NamesOf;

class BrowserPrivateFolders : public BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        browser = OpenFrame();
        ASSERT_NE(browser, nullptr);
        root = MakeDirEntry(
            std::make_shared<CAsset>(u"/private", DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, true, false),
            DirEntryRefCountPtr(), nullptr, kEntryPrivateRoot);
        orquil::test::FrameEntryNames()[root->GetUniqueID()] = "root";
        inner = MakeDirEntry(std::make_shared<CAsset>(u"/private/trip", DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                                      nullptr, true, false),
                             root, nullptr);
        orquil::test::FrameEntryNames()[inner->GetUniqueID()] = "inner";
    }

    static CDirRefTable Scope(std::initializer_list<DirEntryRefCountPtr> folders)
    {
        CDirRefTable scope;
        for (const DirEntryRefCountPtr& folder : folders)
            scope.Add(folder);
        return scope;
    }

    /// The folders of every Back step, oldest first, then of every Forward step.
    std::string Steps() const
    {
        const orquil::scope::CScopeHistory& history = browser->GetViewFilter()->GetHistory();
        std::string text;
        for (const auto* stack : {&history.GetBackStack(), &history.GetForwardStack()}) {
            text += "[";
            for (int i = 0; i < stack->GetCount(); ++i)
                text += (i ? " " : "") + std::string("(") + NamesOf(stack->GetAt(i)->folders) + ")";
            text += "]";
        }
        return text;
    }

    CBrowser* browser = nullptr;
    DirEntryRefCountPtr root;
    DirEntryRefCountPtr inner;
};

TEST_F(BrowserPrivateFolders, ClosingThemTakesThemOutOfTheScopeAndEveryStep)
{
    const DirEntryRefCountPtr album = MakeNamedEntry("album");
    const DirEntryRefCountPtr beach = MakeNamedEntry("beach");
    struct Case {
        const char* name;
        /// The scopes browsed in turn; the last is the current one.
        std::vector<CDirRefTable> browsed;
        int backs;
        const char* scope;
    };
    const Case cases[] = {
        {"a private folder behind the current scope",
         {Scope({album}), Scope({inner}), Scope({root}), Scope({beach})}, 0, "beach"},
        {"a step of a private and a plain folder keeps the plain one",
         {Scope({inner, album}), Scope({beach})}, 0, "beach"},
        {"a private folder ahead of the current scope", {Scope({album}), Scope({inner}), Scope({beach})}, 2, "album"},
        {"the current scope in the private folder is left", {Scope({album}), Scope({inner, beach})}, 0, "beach"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const CDirRefTable& scope : c.browsed)
            browser->BrowseEntries(scope);
        for (int i = 0; i < c.backs; ++i)
            ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MENU_BACK));
        browser->LeavePrivateFolder();
        EXPECT_EQ(NamesOf(browser->GetScope()), c.scope);
        // No step holds a private folder, also not the one that leaving the scope took.
        const std::string steps = Steps();
        EXPECT_EQ(steps.find("inner"), std::string::npos) << steps;
        EXPECT_EQ(steps.find("root"), std::string::npos) << steps;
        // Nothing of the private folders comes back through Back or Forward.
        while (browser->GetBackHistoryCount() > 0) {
            ASSERT_TRUE(browser->ExecuteCommand(CBrowser::MENU_BACK));
            EXPECT_EQ(NamesOf(browser->GetScope()).find("inner"), std::string::npos);
        }
        while (browser->GetForwardHistoryCount() > 0) {
            ASSERT_TRUE(browser->ExecuteCommand(CBrowser::ID_FORWARD));
            EXPECT_EQ(NamesOf(browser->GetScope()).find("inner"), std::string::npos);
            EXPECT_EQ(NamesOf(browser->GetScope()).find("root"), std::string::npos);
        }
        browser->BrowseEntries(Scope({}));
    }
}

} // namespace
