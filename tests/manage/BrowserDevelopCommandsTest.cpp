// The Manage frame's develop-settings commands over pictures on disk: Copy Develop Settings takes
// the groups the user picks, Paste puts them over each picture's own settings (kept originals
// asked for first), damaged clipboard texts change nothing, and the presets under the develop
// key fill the pop-up and apply by index.
#include "FrameCommandFixture.h"

#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "browser/CFileListController.h"
#include "manage/CDevelopCopySettingsDlg.h"
#include "manage/DevelopPresetList.h"
#include "core/RegistrySettings.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/COriginalsController.h"
#include "imaging/DevelopSettingsText.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"

#include "core/ui/DialogTemplates.h"
#include "core/ui/ProgressDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

constexpr UINT kCopyDevelop = CBrowser::DEVELOP_COPYSETTINGS;
constexpr UINT kPasteDevelop = CBrowser::DEVELOP_PASTESETTINGS;

/// Settings with a turn and some sharpening, the rest at defaults.
std::u16string DevelopTurnedAndSharpened(int turns, int amount)
{
    // The Active flag is set beside each value, so the text marks both groups as in use even when
    // the value itself is 0. A negative turn is allowed: the presets test passes -1 and reads -1
    // back.
    CDevelopParams p(0);
    p.Rotation.Active = 1;
    p.Rotation.Rotate90 = turns;
    p.Sharpening.Active = 1;
    p.Sharpening.Amount = amount;
    std::u16string text;
    WriteAllDevelopSettings(p, text);
    return text;
}

// Each test starts with three pictures on disk, shown in the list and without kept originals. A
// test that stores settings for a picture calls KeepOriginal for it first.
class BrowserDevelopCommandsTest : public orquil::test::FrameCommandFixture {
protected:
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        // GTEST_SKIP returns from SetUp, so the test body does not run, but TearDown still does
        // and undoes the base set-up above.
        if (!LoadDecoders())
            GTEST_SKIP() << "the standard decoder plug-in is not built";
        RegisterXmpNamespaces();
        // Real pictures, so that their kept originals carry settings.
        WritePictures({"a.jpg", "b.jpg", "c.jpg"}, {16, 12}, QColor(40, 120, 200));
        OpenListFrame();
        // The settings are written through the metadata handler's field table.
        if (CMetadataHandler* handler = m_manager->GetMetadataHandler(); handler && !handler->IsBuilt())
            handler->Build();
        // Comes last: the files must be on disk and the field table built before the tests work on
        // the entries.
        Show({"a.jpg", "b.jpg", "c.jpg"});
    }
    void TearDown() override
    {
        // The script belongs to the dialog class and not to the test, so it would outlive it. One
        // script also holds references to locals of its test body, which are gone by now; an empty
        // script drops them.
        CDevelopCopySettingsDlg::SetScript({});
        FrameCommandFixture::TearDown();
    }

    /// Gives the picture a kept original, so that its settings live with it.
    void KeepOriginal(const std::string& name)
    {
        // Entry looks the picture up by name, so it must have been shown before. The kept original
        // is a plain copy of the picture, put where GetOriginalsPath places it, and that folder
        // may not exist yet.
        const fs::path original = orquil::text::Utf16ToUtf8(GetOriginalsPath(Entry(name)->GetPath()));
        fs::create_directories(original.parent_path());
        // Without overwrite_existing, copy_file would throw when the original is there already.
        fs::copy_file(Photos() / name, original, fs::copy_options::overwrite_existing);
    }
    void Store(const std::string& name, const std::u16string& text)
    {
        // A fatal failure here ends this helper but not the calling test, so the picture's name in
        // the message tells which store went wrong.
        ASSERT_TRUE(Entry(name)->GetAsset()->SaveDevelopSettings(text, Entry(name), nullptr, false)) << name;
    }
    /// The settings the picture carries now, read into a block.
    std::optional<CDevelopParams> Settings(const std::string& name)
    {
        // Gives nullopt in three cases: the asset has no settings to give, the text is empty, or
        // the parser answers 0. A present value therefore means settings that could be read.
        std::u16string text;
        if (!Entry(name)->GetAsset()->GetOriginalDevelopSettings(text) || text.empty())
            return std::nullopt;
        CDevelopParams p(0);
        if (ParseDevelopSettings(text, p) == 0)
            return std::nullopt;
        return p;
    }
    // The count covers all prompts since the test began, so tests take it before a command and
    // compare the difference.
    std::size_t Shown() const { return m_prompts.Questions().size(); }

};

// The mask decides the numbers: a holds turn 1 and amount 30, and just the sharpening is copied.
// So b goes from turn 2, amount 5 to turn 2, amount 30, and c ends at turn 0, amount 30.
TEST_F(BrowserDevelopCommandsTest, CopyTakesTheChosenGroupsAndPasteLaysThemOverEachPicturesOwn)
{
    // All three get an original, but c gets no settings below: it is the case of a picture without
    // settings of its own to lay the paste over.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        KeepOriginal(name);
    Store("a.jpg", DevelopTurnedAndSharpened(1, 30));
    Store("b.jpg", DevelopTurnedAndSharpened(2, 5));
    Select({"a.jpg"});
    ASSERT_TRUE(Enabled(kCopyDevelop));

    // Only the sharpening goes to the clipboard.
    DevelopGroupMask offered;
    // Plays the user in the dialog: it receives the mask by reference, changes the ticks, and its
    // return value is the button pressed. The mask is saved before SetAllTo(0), or the check of
    // the starting ticks would see the emptied one.
    CDevelopCopySettingsDlg::SetScript([&](DevelopGroupMask& mask) {
        offered = mask;
        mask.SetAllTo(0);
        mask.Sharpening = 1;
        return INT_PTR(IDOK);
    });
    Run(kCopyDevelop);
    DevelopGroupMask all;
    all.SetAll();
    EXPECT_EQ(offered.ToBits(), all.ToBits()) << "every group starts ticked";
    ASSERT_TRUE(IsDevelopSettingsOnClipboard());
    const std::optional<std::u16string> copied = PasteDevelopSettingsFromClipboard();
    ASSERT_TRUE(copied.has_value());
    // The text spells out parameter names, so a missing "Rotation." shows that the group was left
    // out altogether and not written with default values.
    EXPECT_NE(copied->find(u"Sharpening.Amount"), std::u16string::npos);
    EXPECT_EQ(copied->find(u"Rotation."), std::u16string::npos);

    Select({"b.jpg", "c.jpg"});
    ASSERT_TRUE(Enabled(kPasteDevelop));
    // Two pictures are pasted over, yet one answer is queued and one question expected: it is
    // asked for the whole run, not per picture. An error log would raise the count too.
    const std::size_t before = Shown();
    m_prompts.QueueAnswer(IDOK); // the kept originals' question
    Run(kPasteDevelop);
    ASSERT_EQ(Shown(), before + 1) << "one question, no error log";

    const std::optional<CDevelopParams> b = Settings("b.jpg");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->Sharpening.Amount, 30);
    EXPECT_EQ(b->Rotation.Rotate90, 2) << "b keeps its own turn";
    const std::optional<CDevelopParams> c = Settings("c.jpg");
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->Sharpening.Amount, 30);
    EXPECT_EQ(c->Rotation.Rotate90, 0);
}

// The stored amounts tell how far the run came: 30 means the paste reached the picture, 5 that it
// did not. With Cancel during the second of three, the result is 30, 30, 5.
TEST_F(BrowserDevelopCommandsTest, PastingOverManyPicturesShowsEachInTurnAndCancelKeepsWhatIsDone)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        KeepOriginal(name);
    Store("a.jpg", DevelopTurnedAndSharpened(0, 30));
    Select({"a.jpg"});
    CDevelopCopySettingsDlg::SetScript([](DevelopGroupMask& mask) {
        mask.SetAllTo(0);
        mask.Sharpening = 1;
        return INT_PTR(IDOK);
    });
    Run(kCopyDevelop);
    // Must follow the copy: it puts a back to 5 as well, while the clipboard keeps the 30 taken
    // from it.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        Store(name, DevelopTurnedAndSharpened(0, 5));

    // The user reads the window's line and presses Cancel while the second picture is worked on.
    std::vector<QString> lines;
    QTimer watcher;
    // With an interval of 0 the timer fires whenever events are processed, so the watcher gets its
    // turns while Run below is still busy with the paste.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // The command hands out no pointer to its progress window, so it is searched for among the
        // top-level windows by control id, visibility and title.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* line = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(window, kProgressMessageId));
            if (!line || !window->isVisible() || window->windowTitle() != QStringLiteral("Batch Develop"))
                continue;
            // The watcher sees the same line many times; adding it only when it differs from the
            // last one leaves each text once, in the order shown.
            if (!line->text().isEmpty() && (lines.empty() || lines.back() != line->text()))
                lines.push_back(line->text());
            if (line->text().contains(QStringLiteral(" 2 of 3")))
                if (auto* cancel = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(window, kProgressCancelId)))
                    cancel->click();
        }
    });
    watcher.start();
    Select({"a.jpg", "b.jpg", "c.jpg"});
    m_prompts.QueueAnswer(IDOK); // the kept originals' question
    Run(kPasteDevelop);
    // Stopped before the checks, so that the ProcessEvents call below cannot run the watcher
    // again.
    watcher.stop();

    EXPECT_EQ(lines, (std::vector<QString>{QStringLiteral("Developing image 1 of 3"), QStringLiteral("Developing image 2 of 3")}));
    EXPECT_EQ(Settings("a.jpg")->Sharpening.Amount, 30);
    EXPECT_EQ(Settings("b.jpg")->Sharpening.Amount, 30) << "the picture in hand when Cancel came is finished";
    EXPECT_EQ(Settings("c.jpg")->Sharpening.Amount, 5) << "the rest keep their own";
    // Lets pending window events run first, so that a window about to close is not counted as
    // still open.
    ProcessEvents();
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->windowTitle() == QStringLiteral("Batch Develop"))
            << "the window goes with the run";
}

TEST_F(BrowserDevelopCommandsTest, CopyNeedsOneDevelopedPictureAndCancelLeavesTheClipboard)
{
    KeepOriginal("a.jpg");
    Select({"a.jpg"});
    EXPECT_FALSE(Enabled(kCopyDevelop)) << "not developed";
    Store("a.jpg", DevelopTurnedAndSharpened(1, 30));
    // Picture a carries settings by now, so it is the number of selected pictures that disables
    // the command here.
    Select({"a.jpg", "b.jpg"});
    EXPECT_FALSE(Enabled(kCopyDevelop)) << "two selected";

    // A marker, not real settings: if the cancelled dialog still wrote to the clipboard, this text
    // would be gone.
    CopyDevelopSettingsToClipboard(u"earlier");
    Select({"a.jpg"});
    CDevelopCopySettingsDlg::SetScript([](DevelopGroupMask&) { return INT_PTR(IDCANCEL); });
    Run(kCopyDevelop);
    EXPECT_EQ(PasteDevelopSettingsFromClipboard(), std::optional<std::u16string>(u"earlier"));
}

TEST_F(BrowserDevelopCommandsTest, DamagedClipboardTextsChangeNothing)
{
    KeepOriginal("b.jpg");
    Store("b.jpg", DevelopTurnedAndSharpened(2, 5));
    const std::u16string good = DevelopTurnedAndSharpened(1, 30);
    // In order: settings cut short by 20 characters, plain words, well-formed markup naming a
    // parameter the settings do not have, and a text of 3 x 1,048,576 = 3,145,728 characters.
    const std::u16string cases[] = {
        good.substr(0, good.size() - 20),
        u"not settings at all",
        u"<command><name>Develop</name><parameters><int id=\"Hologram.Active\">1</int></parameters></command>",
        std::u16string(3u << 20, u'a'),
    };
    Select({"b.jpg"});
    for (const std::u16string& text : cases) {
        // Traces the length and not the text, since one of the texts has millions of characters.
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(CopyDevelopSettingsToClipboard(text));
        // Picture b has a kept original, so a readable paste would ask about it. An unchanged
        // count, with no answer queued, shows that the text is refused before that question.
        const std::size_t before = Shown();
        Run(kPasteDevelop);
        EXPECT_EQ(Shown(), before) << "nothing asked, nothing logged";
        const std::optional<CDevelopParams> b = Settings("b.jpg");
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->Sharpening.Amount, 5);
        EXPECT_EQ(b->Rotation.Rotate90, 2);
    }
    // A block of another shape on the clipboard: not offered.
    auto* data = new QMimeData;
    // The right format name over a single byte that is no settings block: the reader has to look
    // at the content, not just at the format.
    data->setData(kDevelopSettingsMimeType, QByteArray("\x01", 1));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_FALSE(PasteDevelopSettingsFromClipboard().has_value());
}

TEST_F(BrowserDevelopCommandsTest, PresetsFillThePopupAndApplyByIndex)
{
    {
        CRegistrySettings develop;
        develop.Open(HKEY_CURRENT_USER, kDevelopSettingsKey);
        // The two kinds are stored differently: the last used settings are a value of the develop
        // key, named by the language bundle's text, while a global preset is a child key with its
        // text in the unnamed value.
        develop.WriteString(orquil::lang::LoadString(kLastUsedSettingsString).c_str(), DevelopTurnedAndSharpened(-1, 11).c_str());
        CRegistrySettings global;
        global.Open(HKEY_CURRENT_USER, kDevelopGlobalPresetsKey);
        for (const auto& [name, text] : {std::pair<const char16_t*, std::u16string>{u"Crisp", DevelopTurnedAndSharpened(0, 90)},
                                         {u"Broken", u"<command><parameters>"}}) {
            CRegistrySettings preset;
            preset.OpenChild(global, name);
            preset.WriteString(u"", text.c_str());
        }
    }
    QMenu popup;
    // The handler recognises the place for the presets by this command id, held in the action's
    // commandId property.
    popup.addAction(QStringLiteral("placeholder"))->setProperty("commandId", int(CBrowser::DEVELOP_PRESETS_DUMMY));
    EXPECT_TRUE(m_browser->OnShowPopupMenu(&popup));
    std::vector<std::pair<UINT, QString>> items;
    // Only visible actions count, so a placeholder that is merely hidden does not disturb the
    // three expected items.
    for (const QAction* action : popup.actions())
        if (action->isVisible())
            items.emplace_back(orquil::widgets::GetActionCommandId(action), action->text());
    ASSERT_EQ(items.size(), 3u);
    // Ids run from 21080 in menu order: last used settings 21080, Broken 21081, Crisp 21082.
    // Broken was written after Crisp but is listed before it.
    EXPECT_EQ(items[0], std::make_pair(21080u, QStringLiteral("Last Used Settings")));
    EXPECT_EQ(items[1].second, QStringLiteral("Broken"));
    EXPECT_EQ(items[2], std::make_pair(21082u, QStringLiteral("Crisp")));

    KeepOriginal("c.jpg");
    Store("c.jpg", DevelopTurnedAndSharpened(2, 5));
    Select({"c.jpg"});
    struct Case {
        UINT command;
        int amount;
        int turns;
        std::size_t questions;
    };
    // The cases share one picture and build on each other: the amount stays 5 twice, then becomes
    // 90, then 11. The two that change nothing must come first to find the stored 5.
    const Case cases[] = {
        {21081, 5, 2, 0},  // a preset that cannot be read changes nothing
        {21090, 5, 2, 0},  // past the presets
        {21082, 90, 2, 1}, // the whole preset: its every group
        {21080, 11, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Even the unreadable preset and the index past the end are enabled: this follows the
        // selected picture, and the refusal comes when the command runs.
        ASSERT_TRUE(Enabled(c.command));
        const std::size_t before = Shown();
        // Queued only where a question is expected; an unused answer would be taken by the next
        // case.
        if (c.questions)
            m_prompts.QueueAnswer(IDOK);
        Run(c.command);
        EXPECT_EQ(Shown(), before + c.questions);
        const std::optional<CDevelopParams> p = Settings("c.jpg");
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->Sharpening.Amount, c.amount);
        if (c.command != 21082) {
            EXPECT_EQ(p->Rotation.Rotate90, c.turns);
        }
    }
}

TEST_F(BrowserDevelopCommandsTest, DecliningTheOriginalsQuestionChangesNothing)
{
    KeepOriginal("a.jpg");
    Store("a.jpg", DevelopTurnedAndSharpened(1, 30));
    // Puts the text on the clipboard directly, without the copy dialog. Its 70 differs from the
    // stored 30, so the check at the end can tell which one won.
    ASSERT_TRUE(CopyDevelopSettingsToClipboard(DevelopTurnedAndSharpened(0, 70)));
    Select({"a.jpg"});
    m_prompts.QueueAnswer(IDCANCEL);
    Run(kPasteDevelop);
    const std::optional<CDevelopParams> a = Settings("a.jpg");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->Sharpening.Amount, 30);
}

} // namespace
