// Excluding folders: every entry is checked before any changes, the confirmation comes once
// before an exclusion, and linked entries follow.

#include "tools/fileops/CExclusionController.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

/// A folder (or file) whose exclusion state lives in the entry.
class StateEntry final : public CDirEntry {
public:
    // The base class gets an asset that carries just the path, with null for the other links, so
    // an entry can be made without a catalogue. Folder and excluded state are plain fields that
    // the overrides below answer from.
    StateEntry(const std::u16string& path, bool folder, bool excluded)
        : CDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                    nullptr, DirEntryRefCountPtr(), nullptr, nullptr),
          folder(folder), excluded(excluded)
    {
    }
    bool IsFolder(int, bool, bool) override { return folder; }
    bool IsShellLibrary() override { return false; }
    bool IsOutsideCatalog(int, bool) override { return excluded; }
    // Each entry reports the same id, 1, and success, so a missing catalogue id cannot be the
    // reason for a refusal in these tests.
    bool EnsureFolderCatalogID(std::int64_t& id, bool) override
    {
        id = 1;
        return true;
    }
    bool SetOutsideCatalog(bool flag) override
    {
        // The write is counted even when the flag does not change. This lets a test tell an entry
        // that was left alone from one that was changed and then set back.
        excluded = flag;
        ++writes;
        return true;
    }
    DirEntryRefCountPtr GetFolderLinkTarget(bool) override { return linked; }

    bool folder;
    bool excluded;
    int writes = 0;
    DirEntryRefCountPtr linked;
};

// The raw pointer reaches the fields of StateEntry, while the handle is what the tables take. The
// pointer is to be used only while the handle lives.
struct Folder {
    StateEntry* entry;
    DirEntryRefCountPtr handle;
};

Folder Make(const std::u16string& path, bool folder = true, bool excluded = false)
{
    auto* entry = new StateEntry(path, folder, excluded);
    return {entry, DirEntryRefCountPtr(entry)};
}

class ExclusionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // The runner stands in for the question and captures the fixture, so TearDown has to clear
        // it before the fixture is destroyed. The tick comes back through the reference and the
        // answer as the return value.
        CExclusionController::SetConfirmRunner([this](HWND, bool& dontAskAgain) {
            ++m_confirmations;
            dontAskAgain = m_tickDontAsk;
            return m_confirm;
        });
    }
    void TearDown() override { CExclusionController::SetConfirmRunner({}); }

    int m_confirmations = 0;
    bool m_confirm = true;
    bool m_tickDontAsk = false;
};

TEST_F(ExclusionTest, AFailedCheckOnAnyEntryChangesNothing)
{
    struct Case {
        const char* name;
        int state;
        bool secondIsFolder;
        bool secondExcluded;
        bool secondNull;
        bool skipChecks;
        bool done;
        UINT shown; // 0: no message
    } cases[] = {
        {"two folders", 1, true, false, false, false, true, 0},
        {"the second is a file", 1, false, false, false, false, false, IDS_EXCLUSION_NOT_A_FOLDER},
        {"the second is missing", 1, true, false, true, false, false, IDS_EXCLUSION_NOT_A_FOLDER},
        {"the second is already excluded", 1, true, true, false, false, false, IDS_EXCLUSION_ALREADY_EXCLUDED},
        {"already excluded, checks skipped", 1, true, true, false, true, true, 0},
        {"including one that is not excluded", 0, true, false, false, false, false, IDS_EXCLUSION_NOT_EXCLUDED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        // The first entry starts in the state opposite to the requested one, so it passes its own
        // check in each case. A refusal therefore comes from the second entry, after the first was
        // already found fit.
        Folder first = Make(u"/photos/a", true, c.state == 0);
        Folder second = Make(u"/photos/b", c.secondIsFolder, c.secondExcluded);
        CDirRefTable entries;
        entries.Add(first.handle);
        entries.Append(c.secondNull ? DirEntryRefCountPtr() : second.handle);
        CExclusionController::Request request;
        request.state = c.state;
        request.skipChecks = c.skipChecks;
        EXPECT_EQ(CExclusionController::SetFoldersExcluded(request, entries), c.done);
        // On success the flag equals the requested state; on refusal it keeps its starting value.
        // In the last case the request is 0 and is refused, so the first entry, which began
        // excluded, must still be excluded.
        EXPECT_EQ(first.entry->excluded, c.done ? c.state == 1 : c.state == 0);
        if (!c.done) {
            EXPECT_EQ(first.entry->writes, 0);
        }
        const auto questions = prompts.Questions();
        ASSERT_EQ(questions.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(questions[0].text, orquil::lang::LoadString(c.shown));
            EXPECT_EQ(questions[0].caption, orquil::lang::LoadString(IDS_EXCLUSION_CAPTION));
        }
        // Without messages the same failure is silent.
        if (c.shown) {
            CScriptedPromptService quiet;
            CScopedPromptService quietScope(&quiet);
            // The same request can be repeated because the refused call changed nothing. The inner
            // prompt service takes over for this block, so its empty list shows that no message
            // came up.
            request.showMessages = false;
            EXPECT_FALSE(CExclusionController::SetFoldersExcluded(request, entries));
            EXPECT_TRUE(quiet.Questions().empty());
        }
    }
}

TEST_F(ExclusionTest, TheConfirmationComesOnceBeforeAnExclusion)
{
    Folder a = Make(u"/photos/a");
    Folder b = Make(u"/photos/b");
    Folder linked = Make(u"/mnt/alias-of-a");
    // The linked entry is not added to the table. Its flag can change only if the controller
    // follows GetFolderLinkTarget from the first folder.
    a.entry->linked = linked.handle;
    CDirRefTable entries;
    entries.Add(a.handle);
    entries.Add(b.handle);
    // Nonzero asks for the confirmation. The controller writes through the pointer, and a ticked
    // box turns it to 0, as checked after the second call.
    DWORD inform = 1;
    CExclusionController::Request request;
    request.informAboutExclusion = &inform;

    m_confirm = false;
    EXPECT_FALSE(CExclusionController::SetFoldersExcluded(request, entries));
    EXPECT_EQ(m_confirmations, 1);
    EXPECT_FALSE(a.entry->excluded);

    m_confirm = true;
    m_tickDontAsk = true;
    ASSERT_TRUE(CExclusionController::SetFoldersExcluded(request, entries));
    EXPECT_EQ(m_confirmations, 2);
    EXPECT_EQ(inform, 0u);
    EXPECT_TRUE(a.entry->excluded);
    EXPECT_TRUE(b.entry->excluded);
    EXPECT_TRUE(linked.entry->excluded);

    // Turned off: no question; including never asks.
    request.state = 0;
    // Set back to 1 so that the unchanged count of two is due to the direction of the request and
    // not to the choice stored a moment ago.
    inform = 1;
    ASSERT_TRUE(CExclusionController::SetFoldersExcluded(request, entries));
    EXPECT_EQ(m_confirmations, 2);
    EXPECT_FALSE(a.entry->excluded);
    EXPECT_FALSE(linked.entry->excluded);
}

TEST_F(ExclusionTest, AFolderPathLosesItsTrailingSeparator)
{
    struct Case {
        std::u16string path;
        std::u16string expected;
    } cases[] = {{u"/var/cache/", u"/var/cache"}, {u"/var/cache", u"/var/cache"}, {u"/", u"/"}};
    for (Case& c : cases) {
        // The path is changed in place, which is why the cases are not const. The root has to stay
        // "/", as removing its separator would leave an empty path.
        CExclusionController::ExcludeFolderPath(c.path, nullptr);
        EXPECT_EQ(c.path, c.expected);
    }
}

} // namespace
