// File-name checks, number texts, writing streams, menu pruning and posting with retries.
#include "FramesTestSupport.h"

#include "shell/services/OptionGroupAccess.h"
#include "shell/services/ShellHelpers.h"
#include "core/ui/WindowState.h"
#include "imageio/SaveAsRequest.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

namespace {

QAction* AddCommand(QMenu& menu, const char* text, int command)
{
    QAction* action = menu.addAction(text);
    action->setProperty("commandId", command);
    return action;
}

QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
}

} // namespace

TEST(HelpersShell, FileNamesAreChecked)
{
    struct Case {
        std::u16string name;
        bool valid;
    };
    const Case cases[] = {
        {u"..", false},
        {u".", false},
        {u" ", false},
        {u".txt", false},
        {u"", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"a:b", false},
        {u"a*", false},
        {u"a?", false},
        {u"\"a\"", false},
        {u"<a>", false},
        {u"a|b", false},
        {std::u16string(u"a\0b", 3), false},
        {u"a.b.c", true},
        {u"x", true},
        {u".a.b", true},
        {u"caf\u00e9.jpg", true},
        {std::u16string(255, u'n'), true},
        {std::u16string(256, u'n'), false},
        {std::u16string(128, u'\u00e9'), false}, // 256 bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateFileName(nullptr, nullptr, c.name, 1109) != 0, c.valid)
            << std::string(c.name.begin(), c.name.end());

    // The reason is shown only with an owner window.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    EXPECT_FALSE(ValidateFileName(nullptr, nullptr, u"..", 1109));
    EXPECT_TRUE(prompts.Questions().empty());
    const HWND owner = reinterpret_cast<HWND>(std::uintptr_t{42});
    EXPECT_FALSE(ValidateFileNameWithMessage(nullptr, owner, u"a:b"));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].owner, owner);
    EXPECT_EQ(prompts.Questions()[0].type & MB_ICONMASK, MB_ICONWARNING);
}

TEST(HelpersShell, NumberTexts)
{
    const std::u16string numbers[] = {u"-12.5", u"+", u"", u"12", u"0.", u".5", u"-"};
    const std::u16string others[] = {u"1.2.3", u"1e5", u"a", u"--1", u"1-", u" 1", u"+-1"};
    for (const auto& text : numbers)
        EXPECT_TRUE(IsNumberText(text)) << std::string(text.begin(), text.end());
    for (const auto& text : others)
        EXPECT_FALSE(IsNumberText(text)) << std::string(text.begin(), text.end());
}

TEST(HelpersShell, StreamsAreWrittenWholeOrNotAtAll)
{
    orquil::test::ScopedTempDir dir;
    const std::filesystem::path target = dir.path() / "new" / "folder" / "out.bin";
    const std::u16string path = orquil::text::Utf8ToUtf16(target.string());

    std::string content(200 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 31);
    std::istringstream stream(content);
    ASSERT_TRUE(SaveStreamToFile(stream, path));
    std::ifstream written(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), content);

    // An empty stream writes nothing and leaves the old file.
    std::istringstream empty;
    EXPECT_FALSE(SaveStreamToFile(empty, path));
    EXPECT_EQ(std::filesystem::file_size(target), content.size());
    std::istringstream some("x");
    EXPECT_FALSE(SaveStreamToFile(some, orquil::text::Utf8ToUtf16((target / "under-a-file").string())));
}

TEST(HelpersShell, PrunedMenusKeepNoEmptyGroups)
{
    orquil::test::EnsureQtApplication();
    QMenu menu;
    menu.addSeparator();
    AddCommand(menu, "Open", 1);
    menu.addSeparator();
    AddCommand(menu, "Gone", 2);
    AddCommand(menu, "Unhandled", 3);
    menu.addSeparator();
    menu.addSeparator();
    AddCommand(menu, "Copy", 4);
    menu.addSeparator();
    AddCommand(menu, "Grayed", 5);
    UpdateAndPruneMenu(&menu, [](int command, bool& enabled) {
        if (command == 3)
            return false;
        enabled = command == 1 || command == 4;
        return true;
    });
    EXPECT_EQ(Texts(menu), (QStringList{"Open", "-", "Copy"}));
}

TEST(HelpersShell, PostingToAGoneWindowDoesNotWait)
{
    const HWND gone = reinterpret_cast<HWND>(std::uintptr_t{0x7FFFFFF0});
    EXPECT_FALSE(PostMessageRetry(gone, 0x8001, 0, 0));
}

TEST(HelpersShell, ModeWindowsComeBackAsStored)
{
    orquil::test::EnsureQtApplication();
    constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Viewer";
    {
        QWidget stored;
        stored.setGeometry(40, 50, 300, 200);
        stored.showMaximized();
        SaveWindowPlacement(kKey, u"ModeWndPos", &stored);
    }
    QWidget window;
    RestoreModeWindowPlacement(kKey, &window, true);
    EXPECT_TRUE(window.isMaximized());

    // Nothing stored: shown as asked, never maximised.
    QWidget fresh;
    fresh.showMaximized();
    RestoreModeWindowPlacement(u"Software\\ZEL Systems\\Nothing", &fresh, true);
    EXPECT_FALSE(fresh.isMaximized());
    EXPECT_TRUE(fresh.isVisible());
}

#ifdef ZELSTD_PLUGIN_PATH
TEST(HelpersShell, StillImagesAreOpenedByAnImageDecoder)
{
    orquil::test::EnsureQtApplication();
    orquil::test::ScopedTempDir photos;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((photos.path() / "red.png").string())));
    std::ofstream(photos.path() / "notes.png") << "not a picture";

    orquil::test::DecoderPlugIns plugIns;
    auto path = [&](const char* name) { return orquil::text::Utf8ToUtf16((photos.path() / name).string()); };
    EXPECT_TRUE(IsStillImageFile(path("red.png")));
    EXPECT_FALSE(IsStillImageFile(path("notes.png")));
    EXPECT_FALSE(IsStillImageFile(path("missing.png")));
}
#endif

TEST(HelpersShell, HelpOpensTheHelpFileAsTheOpenersOwnArgument)
{
    // An opener on the search path that records its arguments, one per line.
    orquil::test::ScopedTempDir bin;
    const std::filesystem::path record = bin.path() / "opened.txt";
    const std::filesystem::path opener = bin.path() / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" << record.string()
                          << "\"; done\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.path().string()) + ":" + oldPath);

    auto opened = [&] {
        std::ifstream in(record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    // The opener runs in a process of its own: wait for its record (the limit only ends a hung test).
    auto waitForRecord = [&] { orquil::test::WaitUntil([&] { return !opened().empty(); }); };

    // Kind 0 returns before it starts anything.
    EXPECT_EQ(HelpCallback(nullptr, 0, 0), nullptr);
    EXPECT_TRUE(opened().empty()) << "kind 0 asks for nothing";

    struct Case {
        UINT kind;
    };
    for (const Case& c : {Case{1}, Case{11}, Case{12}, Case{5}}) {
        std::filesystem::remove(record);
        EXPECT_EQ(HelpCallback(nullptr, c.kind, 7), nullptr) << c.kind;
        waitForRecord();
        EXPECT_EQ(opened(), std::vector<std::string>{orquil::text::Utf16ToUtf8(HelpFilePath())}) << c.kind;
    }
    EXPECT_EQ(std::filesystem::path(HelpFilePath()).filename(), "OrquilVantor7.chm");

    // The program's own help opener takes over; the help file is no longer started.
    std::vector<HWND> helpOver;
    SetHelpOpener([&](HWND window) { helpOver.push_back(window); });
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t{0x42});
    std::filesystem::remove(record);
    EXPECT_EQ(HelpCallback(window, 0, 0), nullptr);
    EXPECT_EQ(HelpCallback(window, 1, 7), nullptr);
    SetHelpOpener({});
    EXPECT_EQ(helpOver, std::vector<HWND>{window}) << "kind 0 still asks for nothing";
    EXPECT_TRUE(opened().empty()) << "the program's own opener is called in place of the help file";
    qputenv("PATH", oldPath);
}

TEST(HelpersShell, AFileNamedLikeAnOptionIsOpenedAsAFileOfItsFolder)
{
    // An opener on the search path that records where it runs, each argument and whether it is a file there.
    orquil::test::ScopedTempDir bin;
    orquil::test::ScopedTempDir photos;
    std::ofstream(photos.path() / "-x.jpg") << "picture";
    const std::filesystem::path record = bin.path() / "opened.txt";
    const std::filesystem::path opener = bin.path() / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s ' \"$a\"; test -f \"$a\" && echo file || echo no; "
                             "done; } > \""
                          << record.string() << ".part\"\nmv \"" << record.string() << ".part\" \"" << record.string()
                          << "\"\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.path().string()) + ":" + oldPath);

    struct Case {
        const char* name;
        std::u16string file;
        std::string argument;
    };
    const std::filesystem::path absolute = photos.path() / "-x.jpg";
    const Case cases[] = {
        {"a leading dash", u"-x.jpg", "./-x.jpg"},
        {"a whole path as it stands", absolute.u16string(), absolute.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(record);
        ASSERT_TRUE(ShellOpen(c.file, photos.path().u16string(), u"open"));
        // The opener runs in a process of its own: wait for its record.
        orquil::test::WaitUntil([&] { return std::filesystem::exists(record); });
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), std::filesystem::canonical(photos.path()).string() + "\n" + c.argument + " file\n");
    }
    qputenv("PATH", oldPath);
}

#ifdef ZELSTD_PLUGIN_PATH
namespace {

/// Picks a target in a folder and the format of its extension, recording the format it was offered.
class ChoosingSaveAsDialog final : public ISaveAsDialog {
public:
    ChoosingSaveAsDialog(std::u16string chosen, std::vector<std::uint32_t>& offered)
        : m_chosen(std::move(chosen)), m_offered(offered)
    {
    }
    bool Run(SaveAsRequest& request, const std::u16string&, int, const std::u16string&, std::u16string& path) override
    {
        m_offered.push_back(request.formatCode);
        if (m_chosen.empty())
            return false;
        SaveAsSelectExtension(request, std::filesystem::path(m_chosen).extension().u16string().substr(1));
        path = m_chosen;
        return true;
    }

private:
    std::u16string m_chosen;
    std::vector<std::uint32_t>& m_offered;
};

} // namespace

using orquil::test::FramesFixture;

TEST_F(FramesFixture, TheClipboardPictureIsSavedInTheFormatChosenLastTime)
{
    orquil::test::DecoderPlugIns plugIns;
    ASSERT_NE(app->NewBrowserFrame({}, false), nullptr);
    COptions* options = app->GetActiveOptions();
    ASSERT_NE(options, nullptr);

    orquil::test::ScopedTempDir out;
    auto target = [&](const char* name) { return orquil::text::Utf8ToUtf16((out.path() / name).string()); };
    std::vector<std::uint32_t> offered;
    std::u16string chosen;
    SetSaveAsDialogFactory([&] { return std::make_unique<ChoosingSaveAsDialog>(chosen, offered); });
    std::u16string saved = u"untouched";

    QGuiApplication::clipboard()->setText("no picture");
    EXPECT_FALSE(SaveClipboardImageAs(nullptr, u"Software\\ZEL Systems\\Clip", u"", u"Clip.jpg", saved));
    EXPECT_TRUE(offered.empty()) << "no dialog without a picture";

    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(picture);
    // Cancelled: nothing saved, the stored format stays.
    EXPECT_FALSE(SaveClipboardImageAs(nullptr, u"Software\\ZEL Systems\\Clip", u"", u"Clip.jpg", saved));
    EXPECT_EQ(saved, u"untouched");
    const auto clipFormat = [](COptions& set) {
        DWORD format = 0;
        WithOptionGroup(set.GetFileOperationOptions(),
                        [&](CFileOperationOptions& group) { format = group.SaveClipFormatID; });
        return format;
    };
    EXPECT_EQ(clipFormat(*options), 0u);

    chosen = target("clip.png");
    ASSERT_TRUE(SaveClipboardImageAs(nullptr, u"Software\\ZEL Systems\\Clip", u"", u"Clip.jpg", saved));
    EXPECT_EQ(saved, chosen);
    EXPECT_TRUE(std::filesystem::exists(out.path() / "clip.png"));
    const std::uint32_t png = clipFormat(*options);
    EXPECT_NE(png, 0u);
    EXPECT_NE(png, kJpegFormatCode);
    {
        COptions nextRun(kProgramRegistryKey);
        EXPECT_EQ(clipFormat(nextRun), png) << "kept for the next run";
    }

    // The next save starts with the format chosen last time.
    chosen = target("again.png");
    ASSERT_TRUE(SaveClipboardImageAs(nullptr, u"Software\\ZEL Systems\\Clip", u"", u"Clip", saved));
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[2], png);
    SetSaveAsDialogFactory(nullptr);
}
#endif
