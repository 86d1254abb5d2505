// The folder chooser and the favourite's name dialog offscreen: OK waits for a click and returns
// the caret folder, the name proposed for an item, the names refused and what a valid one becomes.

#include "FolderPanesTestSupport.h"
#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/CFolderTreeDialogs.h"
#include "browser/CPrivateFolderDialogs.h"

#include <QLabel>

#include <fstream>

namespace orquil::test {
namespace {

using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

TEST(FavouriteNames, ProposedNamesLeaveOutExtensionsAndForbiddenCharacters)
{
    struct Case {
        const char* path;
        bool folder;
        const char* proposed;
    };
    // Only the last extension goes, so "archive.tar.gz" gives "archive.tar". A folder keeps its
    // dot ("My.Trip"), a trailing slash is ignored, and a name whose sole dot is in front,
    // ".hidden", stays whole. In "a:b*c?.jpg" the three forbidden characters drop out and "abc"
    // remains.
    for (const Case& c :
         {Case{"/pictures/Photo.jpg", false, "Photo"}, Case{"/pictures/My.Trip", true, "My.Trip"},
          Case{"/pictures/Trips/", true, "Trips"}, Case{"/pictures/a:b*c?.jpg", false, "abc"},
          Case{"/pictures/.hidden", false, ".hidden"}, Case{"/pictures/archive.tar.gz", false, "archive.tar"}})
        EXPECT_EQ(Utf8(ProposedFavouriteName(U16(c.path), c.folder)), c.proposed) << c.path;
}

TEST(FavouriteNames, RefusedNamesAndWhatAValidNameBecomes)
{
    struct Case {
        std::string typed;
        bool folder;
        FavouriteNameCheck check;
        std::string result; // the name kept when valid
    };
    // For a file the text after the last dot is replaced, so "My.trip" becomes "My.lnk" and not
    // "My.trip.lnk"; a folder's name comes back unchanged. A single leading dot with nothing
    // further is refused (".trip"), while a second dot makes it valid (".trip.x"). The longest
    // folder name that passes has 251 bytes, since 251 + 4 for ".lnk" is 255.
    std::vector<Case> cases{
        {"", false, FavouriteNameCheck::Invalid, ""},
        {"   ", true, FavouriteNameCheck::Invalid, ""},
        {".", true, FavouriteNameCheck::Invalid, ""},
        {"..", false, FavouriteNameCheck::Invalid, ""},
        {".trip", true, FavouriteNameCheck::Invalid, ""},
        {".trip.x", true, FavouriteNameCheck::Valid, ".trip.x"},
        {".trip.x", false, FavouriteNameCheck::Valid, ".trip.lnk"},
        {"Holiday", false, FavouriteNameCheck::Valid, "Holiday.lnk"},
        {"Holiday", true, FavouriteNameCheck::Valid, "Holiday"},
        {"My.trip", false, FavouriteNameCheck::Valid, "My.lnk"},
        {std::string(251, 'a'), true, FavouriteNameCheck::Valid, std::string(251, 'a')},
        // The folder's shortcut adds ".lnk": 256 bytes do not fit a file name.
        {std::string(252, 'a'), true, FavouriteNameCheck::TooLong, ""},
    };
    // The forbidden character sits in the middle of a name that would be valid without it, so the
    // refusal can come from that character alone.
    for (const char* bad : {"\\", "/", ":", "*", "?", "<", ">", "|", "\""})
        cases.push_back({std::string("Trip") + bad + "2020", true, FavouriteNameCheck::Invalid, ""});
    // Bytes count, not characters: 84 three-byte characters and ".lnk" are 256 bytes.
    std::string wide;
    // 84 * 3 = 252 bytes, the same length as the refused row of 252 letters above, though it is
    // just 84 characters on screen.
    for (int i = 0; i < 84; ++i)
        wide += "\xE6\x97\xA5";
    cases.push_back({wide, true, FavouriteNameCheck::TooLong, ""});
    for (const Case& c : cases) {
        // CheckFavouriteName rewrites the name it is given when it is valid, so it works on a
        // fresh copy and c.typed stays available for the comparison of refused names.
        std::u16string name = U16(c.typed);
        EXPECT_EQ(CheckFavouriteName(name, c.folder), c.check) << c.typed;
        if (c.check == FavouriteNameCheck::Valid)
            EXPECT_EQ(Utf8(name), c.result) << c.typed;
        else
            EXPECT_EQ(name, U16(c.typed)) << "a refused name stays as typed: " << c.typed;
    }
}

class FolderDialogs : public FolderTreeFixture {
protected:
    void SetUp() override
    {
        FolderTreeFixture::SetUp();
        // This follows the base set-up because the manager belongs to the base fixture; the frame
        // is handed a plain pointer to it.
        m_frame.SetDataManager(m_data.get());
    }
    BrowseRecordingFrame m_frame;
};

TEST_F(FolderDialogs, AddToFavouritesProposesTheTitleAndRefusesBadNamesUntilFixed)
{
    fs::create_directories(Root());
    {
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before its entry is looked up.
        std::ofstream(Root() / "Photo.jpg") << "x";
    }
    DirEntryRefCountPtr photo = Entry(Root() / "Photo.jpg");
    ASSERT_FALSE(photo.IsNull());
    CScriptedPromptService prompts;
    CScopedPromptService scoped(&prompts);
    // One answer for the warning about each of the two refused names typed below.
    prompts.QueueAnswer(IDOK);
    prompts.QueueAnswer(IDOK);
    ModalScript script;
    std::string proposed, shownPath;
    bool okWhileEmpty = true, okWhileBlank = true;
    int warningsAfterBadNames = 0;
    // DoModal does not return until the dialog closes, so the steps are registered beforehand and
    // run while it is open. What they see is kept in the locals above and checked afterwards.
    script.Then([&](QDialog* dialog) {
        proposed = Edit(dialog, CAddToFavoritesDlg::kNameId)->text().toStdString();
        shownPath = qobject_cast<QLabel*>(Control(dialog, CAddToFavoritesDlg::kPathId))->toolTip().toStdString();
        Type(dialog, CAddToFavoritesDlg::kNameId, QString());
        okWhileEmpty = Control(dialog, IDOK)->isEnabled();
        // Blanks count as empty for the OK button, so this name cannot even reach the check that
        // raises the warning.
        Type(dialog, CAddToFavoritesDlg::kNameId, QStringLiteral("   "));
        okWhileBlank = Control(dialog, IDOK)->isEnabled();
        // Refused names keep the dialog open with the warning.
        for (const QString& bad : {QStringLiteral(".trip"), QStringLiteral("a|b")}) {
            Type(dialog, CAddToFavoritesDlg::kNameId, bad);
            Press(dialog, IDOK);
            EXPECT_TRUE(dialog->isVisible()) << bad.toStdString();
        }
        // Counted before the valid name is typed, so a warning wrongly raised for "Holiday" would
        // not be mixed into this number.
        warningsAfterBadNames = static_cast<int>(prompts.Questions().size());
        Type(dialog, CAddToFavoritesDlg::kNameId, QStringLiteral("Holiday"));
        Press(dialog, IDOK);
    });
    CAddToFavoritesDlg dialog(&m_frame, nullptr, photo);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(proposed, "Photo");
    EXPECT_EQ(shownPath, Utf8(photo->GetDisplayPath()));
    EXPECT_FALSE(okWhileEmpty);
    EXPECT_FALSE(okWhileBlank);
    EXPECT_EQ(warningsAfterBadNames, 2);
    for (const auto& question : prompts.Questions())
        EXPECT_EQ(question.text, orquil::lang::LoadString(1119));
    // The entry is a file, so the typed "Holiday" gains the shortcut's extension; the folder case
    // further down gets none.
    EXPECT_EQ(Utf8(dialog.GetName()), "Holiday.lnk");

    // A folder keeps the typed name; Cancel leaves the name empty.
    Dirs({"Trips"});
    script.Then([](QDialog* d) {
        Type(d, CAddToFavoritesDlg::kNameId, QStringLiteral("Holiday"));
        Press(d, IDOK);
    });
    CAddToFavoritesDlg folder(&m_frame, nullptr, Entry(Root() / "Trips"));
    ASSERT_EQ(folder.DoModal(), IDOK);
    EXPECT_EQ(Utf8(folder.GetName()), "Holiday");
    script.Then([](QDialog* d) { Press(d, IDCANCEL); });
    CAddToFavoritesDlg cancelled(&m_frame, nullptr, Entry(Root() / "Trips"));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // A caller can tell a cancelled dialog by the empty name as well as by DoModal's result.
    EXPECT_TRUE(cancelled.GetName().empty());
}

TEST_F(FolderDialogs, ChooserEnablesOkOnlyAfterAClickAndReturnsTheCaretFolder)
{
    ModalScript script;
    bool okAtStart = true, okAfterClick = false;
    std::string clicked;
    script.Then([&](QDialog* dialog) {
        // The cast is unchecked: it holds because the chooser is the dialog shown while this step
        // runs.
        auto* chooser = static_cast<CFolderTreeChooserDlg*>(dialog);
        CBaseFolderTreeCtrl* tree = chooser->GetTreeCtrl();
        ASSERT_NE(tree, nullptr);
        okAtStart = Control(dialog, IDOK)->isEnabled();
        // The tree fills while events are pumped, so there is nothing to click until its first
        // item has arrived.
        ASSERT_TRUE(PumpTree([&] { return tree->GetRootItem() != nullptr; }));
        HTREEITEM item = tree->GetRootItem();
        clicked = Utf8(tree->GetItemEntry(item)->GetPath());
        RECT label{};
        // TRUE asks for the rectangle of the label instead of the whole row, so the click lands on
        // the text and not on the expand button.
        tree->GetItemRect(item, &label, TRUE);
        QTest::mouseClick(tree->GetViewport(), Qt::LeftButton, {},
                          QPoint(label.left + 4, (label.top + label.bottom) / 2));
        okAfterClick = Control(dialog, IDOK)->isEnabled();
        Press(dialog, IDOK);
    });
    CFolderTreeChooserDlg dialog(&m_frame);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(okAtStart);
    EXPECT_TRUE(okAfterClick);
    ASSERT_FALSE(dialog.GetChosenFolder().IsNull());
    // Compared by path, because the click and the dialog may hold different entry objects for the
    // same folder.
    EXPECT_EQ(Utf8(dialog.GetChosenFolder()->GetPath()), clicked);

    script.Then([](QDialog* d) { Press(d, IDCANCEL); });
    CFolderTreeChooserDlg cancelled(&m_frame);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancelled.GetChosenFolder().IsNull());
}

TEST_F(FolderDialogs, RestoreFolderRefusesTheComputerAndNetworkRootsAndKeepsTheEdit)
{
    Dirs({"Restored"});
    CScriptedPromptService prompts;
    CScopedPromptService scoped(&prompts);
    ModalScript script;
    std::vector<std::string> shown;
    script.Then([&](QDialog* dialog) {
        auto* restore = static_cast<CRestorePrivateFolderFilesDlg*>(dialog);
        // The first text recorded is the proposed folder; one more follows for each root offered,
        // so that an edit changed by a refused root would show up.
        shown.push_back(Edit(dialog, CRestorePrivateFolderFilesDlg::kFolderId)->text().toStdString());
        // Either root may be null, and such a root is skipped. The checks below therefore depend
        // on how many texts were recorded, not on a fixed number.
        for (const DirEntryRefCountPtr& root : {m_data->Roots().GetComputerRoot(), m_data->Roots().GetNetworkRoot()})
            if (!root.IsNull()) {
                restore->TakeChosenFolder(root, root->GetPath());
                shown.push_back(Edit(dialog, CRestorePrivateFolderFilesDlg::kFolderId)->text().toStdString());
            }
        restore->TakeChosenFolder(Entry(Root() / "Restored"), (Root() / "Restored").u16string());
        Press(dialog, IDOK);
    });
    CRestorePrivateFolderFilesDlg dialog((Root() / "proposed").u16string(), m_data.get());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // One text at the start plus at least one refused root; with fewer the test would have proved
    // nothing about refusal.
    ASSERT_GE(shown.size(), 2u);
    for (const std::string& text : shown)
        EXPECT_EQ(text, (Root() / "proposed").string());
    // One message per refused root: with both roots present there are 3 texts and 2 questions. The
    // accepted folder raises none, or the count would be one higher.
    EXPECT_EQ(prompts.Questions().size(), shown.size() - 1);
    EXPECT_EQ(Utf8(dialog.GetFolder()), (Root() / "Restored").string());
}

} // namespace
} // namespace orquil::test
