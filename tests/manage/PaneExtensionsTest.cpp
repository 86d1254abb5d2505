// The pane-extension host in a Manage frame over two test plug-ins: a pair of panes (flags 4 and
// 5, with key handling) and a single pane (flags 0, without): numbering, docking, the start record
// as the plug-in receives it, the host services' codes, the close protocol, the library's uses,
// the selection notices and the keys.

#include "BrowserFrameTestSupport.h"
#include "ui/bars/COrquilMenuBar.h"

#include "app/frames/BrowserPlugInSource.h"
#include "app/frames/StandInFrames.h"
#include "browser/CFileListController.h"
#include "browser/UpdateTypes.h"
#include "manage/CPaneExtensions.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIBFactory.h"
#include "options/COptions.h"
#include "platform/gdi/WinGdi.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowMessages.h"
#include "plugins/PX_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/ExtensionRecords.h"
#include "platform/qxm/GlobalMemory.h"
#include "tests/plugins/PlugInTestSupport.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"
#include "ui/frame/COrquilDockingControlBar.h"

#include <QMenu>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

namespace {

constexpr char kPair[] = "PX_FakePairOfPanes.qxm";
constexpr char kSingle[] = "PX_FakeSinglePane.qxm";

// Looks a symbol up in a library that is already in memory and returns null if it is not.
// RTLD_NOLOAD keeps the lookup from loading the library, which would falsify the tests on loading
// and unloading. dlclose gives back just the reference taken here, so the pointer is good for as
// long as someone else holds the library.
template <class T> T* LoadedSymbol(const fs::path& library, const char* name)
{
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return nullptr;
    auto* symbol = static_cast<T*>(dlsym(module, name));
    dlclose(module);
    return symbol;
}

// Copies the bytes out, so the offset need not be aligned for T and no aliasing rule is broken. T
// has to be trivially copyable.
template <class T> T ReadAt(const std::uint8_t* bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

TEST(PaneDockKind, FollowsTheDeclaredFlags)
{
    struct Case {
        std::uint32_t flags;
        int kind;
    };
    // Bit 4 alone does not settle the kind: 4, 5 and 6 give 2, but 12, which is 4 with 8 added,
    // falls back to 1. Unlisted combinations are not covered by this table.
    const Case cases[] = {{0, 1}, {4, 2}, {5, 2}, {6, 2}, {64, 0}, {1, 1}, {2, 1}, {8, 1}, {12, 1}, {16, 1}, {32, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PaneDockKind(c.flags), c.kind) << c.flags;
}

TEST(PaneDeclaration, AShortRecordReadsOnlyItsOwnBytes)
{
    // Little-endian: a size of 12, flags of 4, then four name bytes that fill the record without a
    // terminator. The reader has to supply the terminator itself and give zero for the icon index,
    // which lies past the end.
    std::uint8_t bytes[12] = {12, 0, 0, 0, 4, 0, 0, 0, 'A', 'b', 'c', 'd'};
    const PXP_PaneDeclaration pane = ReadPaneDeclaration(bytes, sizeof bytes);
    EXPECT_EQ(pane.flags, 4u);
    EXPECT_STREQ(pane.name, "Abcd");
    EXPECT_EQ(pane.iconIndex, 0u);
}

TEST(PaneNumbering, StopsAtTheLastPaneCommand)
{
    // Twelve plug-ins of two panes each declare 24 panes; 2621 on are the sort columns'.
    orquil::test::PlugInSandbox sandbox{kPair};
    // Eleven copies join the original. Adding 10 keeps the numbers two digits wide, from 11 to 21,
    // so sorting by name agrees with counting.
    for (int i = 1; i < 12; ++i)
        fs::copy_file(sandbox.PlugInPath(kPair),
                      sandbox.PlugInsFolder() / ("PX_FakeCopy" + std::to_string(10 + i) + ".qxm"));
    PlugInManager manager;
    orquil::test::StartManager(manager, sandbox);
    manager.ScanPlugIns(PLUGIN_KIND_PANE);
    ASSERT_EQ(manager.GetPaneExtensions().size(), 12u);
    CPaneExtensions host;
    // Numbering needs no frame, so the host is given none.
    host.Init(nullptr, manager);
    // Commands 2601 to 2620 make room for 20 of the 24 panes, which is ten whole plug-ins. The
    // last two plug-ins get no pane, and the even and odd positions still match pane indexes 0 and
    // 1.
    ASSERT_EQ(host.GetPanes().size(), 20u);
    for (std::size_t i = 0; i < host.GetPanes().size(); ++i) {
        EXPECT_EQ(host.GetPanes()[i]->GetCommandId(), static_cast<int>(2601 + i));
        EXPECT_EQ(host.GetPanes()[i]->GetPaneIndex(), static_cast<int>(i % 2));
    }
    EXPECT_EQ(host.Find(2621), nullptr);
    manager.Shutdown();
}

class PaneExtensionsTest : public orquil::test::BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        orquil::test::StartManager(m_plugIns, m_sandbox);
        m_plugIns.ScanPlugIns(PLUGIN_KIND_ALL);
        // These settings are static and so shared by every frame. They go in before OpenFrame, so
        // the frame can find its plug-ins as it is built, and TearDown clears both manager
        // pointers because m_plugIns dies with the fixture.
        CBrowser::SetCommandPlugInManager(&m_plugIns);
        orquil::paneext::SetServicePlugInManager(&m_plugIns);
        CBrowser::SetPlugInSource([this] { return orquil::app::CollectBrowserPlugIns(m_plugIns); });
        // The files written below hold plain text despite their .jpg names. Tests count on that:
        // decoding them fails, so any picture returned for them must have come from the thumbnail
        // cache.
        fs::create_directories(Photos());
        for (const std::string& name : Names())
            orquil::test::WriteFile(Photos() / name, "picture " + name);
        m_manager = orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        // The cast relies on the base fixture giving frames this fake data manager. It keeps a
        // plain pointer to m_manager, so the manager has to stay alive while the frame uses it.
        static_cast<orquil::test::FakeShellDataManager*>(m_browser->GetFrameDataManager())->dataSide = m_manager.get();
        ASSERT_FALSE(
            orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos(), {Names()[0].c_str(), Names()[1].c_str()})
                .IsNull());
        ASSERT_NE(Host(), nullptr);
    }
    void TearDown() override
    {
        // The base goes first, while the manager and the plug-in settings still exist. Resetting
        // m_manager before it would leave the frame's dataSide pointer dangling during the
        // teardown.
        BrowserFrameFixture::TearDown();
        CBrowser::SetCommandPlugInManager(nullptr);
        orquil::paneext::SetServicePlugInManager(nullptr);
        m_manager.reset();
        orquil::lang::UnloadBundle();
    }

    /// Deep enough that a whole path runs past 260 characters.
    fs::path Photos() const { return m_dir.path() / "photos" / std::string(120, 'f') / std::string(120, 'g'); }
    // The two folders of 120 characters and the second name's 44 come to 284 before separators, so
    // that photo's path passes 260 wherever the temporary folder lies. Each single component stays
    // below the usual limit of 255.
    static const std::vector<std::string>& Names()
    {
        static const std::vector<std::string> names{"a.jpg", std::string(40, 'n') + ".jpg"};
        return names;
    }
    CPaneExtensions* Host() { return m_browser->GetPaneExtensions(); }
    PX_PlugIn* PlugIn(const char* name) { return m_plugIns.FindPaneExtension(orquil::test::U16(name)); }
    // Null once the library has left memory, so take symbols while a pane is open or something
    // else holds the library.
    template <class T> T* Symbol(const char* library, const char* name)
    {
        return LoadedSymbol<T>(m_sandbox.PlugInPath(library), name);
    }
    // Null both when no pane has that ID and when the pane is not an extension bar.
    COrquilPaneExtBar* Bar(UINT id) { return dynamic_cast<COrquilPaneExtBar*>(m_browser->GetPane(id)); }
    /// The first photo's entry with the given picture as its cached thumbnail.
    DirEntryRefCountPtr CacheThumbnailOfFirstPhoto(const CDIBPtr& thumbnail)
    {
        // Any failed step returns a null entry, so callers assert on the result; otherwise a
        // thumbnail test could run against an empty cache.
        const std::string path = (Photos() / Names()[0]).string();
        const DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath(orquil::test::U16(path), {});
        CThumbnailCache* cache = m_browser->GetThumbnailCache();
        if (entry.IsNull() || !cache || !cache->Put(entry, thumbnail, true, true))
            return {};
        return entry;
    }
    // Runs the pane's command as a menu choice would, lets pending events finish and returns the
    // plug-in's window. Null means the pane did not start.
    QWidget* Start(UINT id)
    {
        m_browser->ExecuteCommand(id);
        ProcessEvents();
        return Host()->GetPaneWindow(static_cast<int>(id));
    }
    std::string Notices(const char* library)
    {
        // "(not loaded)" keeps an absent library apart from a loaded one that heard nothing, which
        // gives an empty string.
        const char* notices = Symbol<char>(library, "Test_Notices");
        return notices ? notices : "(not loaded)";
    }
    // Cuts the text to nothing by ending it at its first byte. The library must be loaded, since
    // the pointer is not checked.
    void ClearNotices(const char* library) { Symbol<char>(library, "Test_Notices")[0] = 0; }
    /// The start record the plug-in was last given.
    const std::uint8_t* Record(const char* library) { return Symbol<std::uint8_t>(library, "Test_StartRecord"); }
    // Services are numbered from 1 and lie as 8-byte pointers from offset 40, so number 14 is read
    // at 40 + 8 * 13 = 144. The caller has to name the right function type, because nothing here
    // checks it.
    template <class Fn> Fn Service(const std::uint8_t* record, int number)
    {
        return reinterpret_cast<Fn>(ReadAt<void*>(record, 40 + 8 * (number - 1)));
    }
    // Goes through unique IDs, then runs the pending events, so the selection has settled before a
    // service is asked for it.
    void SelectAll()
    {
        CDirRefTable all;
        m_browser->GetFileListController()->GetEntries(all, true, false);
        std::vector<std::int32_t> ids;
        for (int i = 0; i < all.GetCount(); ++i)
            ids.push_back(all.GetAt(i)->GetUniqueID());
        m_browser->GetFileListController()->SelectItemsByID(ids);
        ProcessEvents();
    }

    // Declared first and so destroyed last: the files are still there while the data manager and
    // the plug-ins go.
    orquil::test::ScopedTempDir m_dir;
    orquil::test::PlugInSandbox m_sandbox{kPair, kSingle};
    PlugInManager m_plugIns;
    std::unique_ptr<CDataManager> m_manager;
    // Not owned. A test that closes the frame itself has to set this to null so that nothing
    // reaches for the closed frame.
    CBrowser* m_browser = nullptr;
#ifdef ZELSTD_PLUGIN_PATH
    // The standard decoders for the tests that need them. Held by the fixture, they go after the
    // frame, whose thumbnail fetcher may still be decoding when a test's body ends.
    std::optional<orquil::test::DecoderPlugIns> m_decoders;
#endif
};

TEST_F(PaneExtensionsTest, PanesAreNumberedInPlugInAndPaneOrderAndDockByTheirKind)
{
    struct Expected {
        int command;
        const char* library;
        int paneIndex;
        const char16_t* name;
        int dockKind;
        Qt::DockWidgetArea side;
    };
    // The pair's file name sorts before the single one's, which gives it 2601 and 2602. Kind 2
    // docks on the right and kind 1 at the bottom.
    const Expected expected[] = {
        {2601, kPair, 0, u"First pane", 2, Qt::RightDockWidgetArea},
        {2602, kPair, 1, u"Second pane", 2, Qt::RightDockWidgetArea},
        {2603, kSingle, 0, u"Only pane", 1, Qt::BottomDockWidgetArea},
    };
    const auto& panes = Host()->GetPanes();
    // Fatal on purpose, since the loop indexes expected by the host's count.
    ASSERT_EQ(panes.size(), std::size(expected));
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.command);
        EXPECT_EQ(panes[i]->GetCommandId(), e.command);
        EXPECT_EQ(panes[i]->GetPlugIn(), PlugIn(e.library));
        EXPECT_EQ(panes[i]->GetPaneIndex(), e.paneIndex);
        EXPECT_EQ(panes[i]->GetName(), e.name);
        EXPECT_EQ(panes[i]->GetDockKind(), e.dockKind);
        // Opening the frame creates the bars but starts no plug-in pane; a window appears only
        // when the pane's command runs.
        EXPECT_EQ(panes[i]->GetWindow(), nullptr);
        COrquilPaneExtBar* bar = Bar(static_cast<UINT>(e.command));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->windowTitle().toStdU16String(), e.name);
        EXPECT_EQ(m_browser->dockWidgetArea(bar), e.side);
    }
    // Each pane has its item on the extension menu.
    QMenu* menu = nullptr;
    // Searches the menus recursively for the one that holds the placeholder action for plug-in
    // commands. It is a std::function because a lambda held in an auto variable cannot name itself
    // in its own initializer.
    std::function<void(QWidget*)> find = [&](QWidget* widget) {
        for (QAction* action : widget->actions()) {
            if (QMenu* sub = action->menu())
                find(sub);
            else if (action->property("commandId").toUInt() == CBrowser::CREATE_PLUGIN_LOCATION)
                menu = qobject_cast<QMenu*>(widget);
        }
    };
    find(m_browser->GetMenuAndModeBar());
    ASSERT_NE(menu, nullptr);
    // The pane items are filled in as the menu is about to show, so the test has to make that call
    // before reading the actions.
    m_browser->OnShowPopupMenu(menu);
    QStringList items;
    for (QAction* action : menu->actions()) {
        const int command = action->property("commandId").toInt();
        if (command >= 2601 && command <= 2620)
            items << QStringLiteral("%1 %2").arg(command).arg(action->text());
    }
    EXPECT_EQ(items, (QStringList{"2601 First pane", "2602 Second pane", "2603 Only pane"}));
}

TEST_F(PaneExtensionsTest, ThePlugInReceivesTheStartRecordByteForByte)
{
    // The second pane is started because its index is 1. For the first pane the index field would
    // read 0, the same as a field nobody filled in.
    QWidget* window = Start(2602);
    ASSERT_NE(window, nullptr);
    const std::uint8_t* record = Record(kPair);
    ASSERT_NE(record, nullptr);
    COrquilPaneExtBar* bar = Bar(2602);
    EXPECT_EQ(ReadAt<std::uint32_t>(record, 0), 0u);
    EXPECT_EQ(ReadAt<std::uint32_t>(record, 4), 0x1FFFu);
    EXPECT_EQ(ReadAt<std::int32_t>(record, 8), 1);
    EXPECT_EQ(ReadAt<std::uint32_t>(record, 12), 0u);
    // The plug-in's parent is the bar's inner widget, not the bar, which is also why the window's
    // size is compared with that widget below.
    EXPECT_EQ(ReadAt<void*>(record, 16), static_cast<void*>(bar->widget()));
    // The message number is a Qt event type: the host and the free function must agree on it, and
    // it has to lie in the range Qt leaves to applications.
    EXPECT_EQ(ReadAt<std::uint32_t>(record, 24), Host()->GetMessage());
    EXPECT_EQ(ReadAt<std::uint32_t>(record, 24), PaneNotificationType());
    EXPECT_GE(ReadAt<std::uint32_t>(record, 24), static_cast<std::uint32_t>(QEvent::User));
    EXPECT_EQ(ReadAt<std::uint32_t>(record, 28), 0u);
    EXPECT_EQ(ReadAt<void*>(record, 32), nullptr); // what the plug-in fills in
    const std::vector<void*>& services = orquil::paneext::HostServices();
    ASSERT_EQ(services.size(), 14u);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(ReadAt<void*>(record, 40 + 8 * i), services[i]) << "service " << i + 1;
        EXPECT_NE(services[i], nullptr);
    }
    // The 14 services end at 40 + 8 * 14 = 152, and the host pointer sits at 200. The 48 bytes
    // between must reach the plug-in as zeros.
    for (std::size_t offset = 152; offset < 200; ++offset)
        EXPECT_EQ(record[offset], 0) << offset;
    // Converted to IBrowser before void, because the plug-in hands this address back and it is
    // read as that type. With several base classes the frame's own address could differ from it.
    EXPECT_EQ(ReadAt<void*>(record, 200), static_cast<void*>(static_cast<IBrowser*>(m_browser)));
    // The window fills the pane.
    EXPECT_EQ(bar->GetHostedWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), bar->widget()->size());
}

TEST_F(PaneExtensionsTest, ServicesAnswerTheirCodesAndNullPointersNeverCrash)
{
    ASSERT_NE(Start(2601), nullptr);
    const std::uint8_t* record = Record(kPair);
    void* host = ReadAt<void*>(record, 200);
    const std::string missing = (m_dir.path() / "missing.jpg").string();
    // This file exists but holds text, so it tests the failure to decode and not the failure to
    // open.
    const std::string notAnImage = (Photos() / Names()[0]).string();
    PaneImageInfo info{};
    PanePageInfo page{};
    PaneDecodeRequest decode{};
    char* text = nullptr;
    // Starts at -1 so that the zero expected at the end has to be written by service 9.
    std::int32_t count = -1;
    PaneFieldRequest unknownField{};
    unknownField.fieldName = "Title";
    PaneFieldRequest noName{};
    // A header that gives its own size of 40 and is otherwise zero. It makes the picture arguments
    // non-null, so the encoder call fails for want of an encoder and not for a null picture.
    const std::uint8_t header[40] = {40};
    const std::uint8_t bits[4] = {};
    // The literal's own terminator follows the written one, so this is a well-formed list with no
    // paths in it.
    const char list[] = "\0";
    constexpr std::uint32_t kNoSuchFormat = 0x5A5A5A;

    struct Case {
        const char* what;
        std::function<std::int32_t()> call;
        std::int32_t code;
    };
    // Null arguments are ruled on before the work starts: a null record gives -3 even with a
    // missing file, which alone would give -10 or -11, and a null picture gives -3 even with an
    // unknown format. Service 14 is the exception for its list: null gives -1 there, and an empty
    // list succeeds.
    const Case cases[] = {
        {"1 null path", [&] { return Service<PaneImageInfoService>(record, 1)(nullptr, &info); }, -10},
        {"1 missing file", [&] { return Service<PaneImageInfoService>(record, 1)(missing.c_str(), &info); }, -10},
        {"1 not an image", [&] { return Service<PaneImageInfoService>(record, 1)(notAnImage.c_str(), &info); }, -10},
        {"1 null record", [&] { return Service<PaneImageInfoService>(record, 1)(missing.c_str(), nullptr); }, -3},
        {"2 missing file", [&] { return Service<PanePageInfoService>(record, 2)(missing.c_str(), 0, &page); }, -11},
        {"2 null record", [&] { return Service<PanePageInfoService>(record, 2)(missing.c_str(), 0, nullptr); }, -3},
        {"3", [&] { return Service<PaneNoService>(record, 3)(); }, -4},
        {"4 missing file", [&] { return Service<PaneDecodeService>(record, 4)(missing.c_str(), &decode); }, -11},
        {"4 null request", [&] { return Service<PaneDecodeService>(record, 4)(missing.c_str(), nullptr); }, -3},
        {"5 null path", [&] { return Service<PaneDecodeService>(record, 5)(nullptr, &decode); }, -11},
        {"6 no encoder",
         [&] {
             return Service<PaneEncodeService>(record, 6)(header, bits, kNoSuchFormat, nullptr, missing.c_str(),
                                                          nullptr, nullptr);
         },
         -10},
        {"6 null picture",
         [&] {
             return Service<PaneEncodeService>(record, 6)(nullptr, nullptr, kNoSuchFormat, nullptr, missing.c_str(),
                                                          nullptr, nullptr);
         },
         -3},
        {"7 no encoder", [&] { return Service<PaneDefaultParamsService>(record, 7)(kNoSuchFormat, nullptr, nullptr); },
         -10},
        {"8 no encoder", [&] { return Service<PaneParamsDialogService>(record, 8)(nullptr, kNoSuchFormat, nullptr); },
         -10},
        {"9 null count", [&] { return Service<PaneEncoderFormatsService>(record, 9)(nullptr, nullptr); }, -3},
        {"9 count", [&] { return Service<PaneEncoderFormatsService>(record, 9)(&count, nullptr); }, 0},
        {"10 null host", [&] { return Service<PaneTextService>(record, 10)(nullptr, &text); }, -3},
        {"10 null out", [&] { return Service<PaneTextService>(record, 10)(host, nullptr); }, -3},
        {"11 null host", [&] { return Service<PaneTextService>(record, 11)(nullptr, &text); }, -3},
        {"12 null host",
         [&] { return Service<PaneFieldService>(record, 12)(nullptr, notAnImage.c_str(), 0, &unknownField); }, -3},
        {"12 null request", [&] { return Service<PaneFieldService>(record, 12)(host, notAnImage.c_str(), 0, nullptr); },
         -3},
        {"12 unknown field",
         [&] { return Service<PaneFieldService>(record, 12)(host, notAnImage.c_str(), 0, &unknownField); }, -14},
        {"12 no field name",
         [&] { return Service<PaneFieldService>(record, 12)(host, notAnImage.c_str(), 0, &noName); }, -14},
        {"12 null path", [&] { return Service<PaneFieldService>(record, 12)(host, nullptr, 0, &unknownField); }, -14},
        {"13 null host", [&] { return Service<PaneThumbnailService>(record, 13)(nullptr, missing.c_str(), &decode); },
         -3},
        {"13 missing file", [&] { return Service<PaneThumbnailService>(record, 13)(host, missing.c_str(), &decode); },
         -11},
        {"14 null list", [&] { return Service<PaneOpenService>(record, 14)(host, nullptr); }, -1},
        {"14 null host", [&] { return Service<PaneOpenService>(record, 14)(nullptr, list); }, -3},
        {"14 empty list", [&] { return Service<PaneOpenService>(record, 14)(host, list); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.code) << c.what;
    EXPECT_EQ(count, 0); // no encoder in this set
    // The failed calls must leave their outputs null, so a plug-in that frees whatever it finds
    // there has nothing wrong to free.
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(decode.picture, nullptr);
}

TEST_F(PaneExtensionsTest, ImageServicesWriteAPictureAndReadItBack)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
    m_decoders.emplace();
    // The fixture's set has pane plug-ins but no encoder. With its manager taken away the services
    // work from the standard plug-ins loaded just above, as the format count below confirms.
    orquil::paneext::SetServicePlugInManager(nullptr);
    ASSERT_NE(Start(2601), nullptr);
    const std::uint8_t* record = Record(kPair);
    void* host = ReadAt<void*>(record, 200);
    constexpr std::uint32_t png = MakeFormatId("PNG");

    // 9: the count first, then the formats themselves.
    std::int32_t count = 0;
    // A null array asks for the count alone. The second call passes the same count with an array
    // of that size, so the array must not be smaller than the count says.
    ASSERT_EQ(Service<PaneEncoderFormatsService>(record, 9)(&count, nullptr), 0);
    ASSERT_GT(count, 0);
    std::vector<const void*> formats(static_cast<std::size_t>(count));
    ASSERT_EQ(Service<PaneEncoderFormatsService>(record, 9)(&count, formats.data()), 0);
    EXPECT_TRUE(std::any_of(formats.begin(), formats.end(), [&](const void* format) {
        return static_cast<const IEP_FormatInfo*>(format)->formatId == png;
    }));

    // 7 and 6: the encoder's defaults, then an 8 x 6 picture written with them.
    std::int32_t size = 0;
    // The same two steps as for the formats: first the size in bytes, then the block itself, which
    // service 6 takes as the encoder's parameters.
    ASSERT_EQ(Service<PaneDefaultParamsService>(record, 7)(png, &size, nullptr), 0);
    std::vector<std::uint8_t> params(static_cast<std::size_t>(size));
    ASSERT_EQ(Service<PaneDefaultParamsService>(record, 7)(png, &size, params.data()), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 8;
    header.biHeight = 6;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // Eight pixels of three bytes make rows of 24 bytes, already a multiple of four, so six rows
    // need 144 bytes without padding.
    std::vector<std::uint8_t> bits(24 * 6);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<std::uint8_t>(i * 5);
    const std::string path = (m_dir.path() / "made.png").string();
    ASSERT_EQ(
        Service<PaneEncodeService>(record, 6)(&header, bits.data(), png, params.data(), path.c_str(), nullptr, nullptr),
        0);

    PaneImageInfo info{};
    ASSERT_EQ(Service<PaneImageInfoService>(record, 1)(path.c_str(), &info), 0);
    EXPECT_EQ(info.zero, 0u);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 6);
    EXPECT_EQ(info.formatCode, png);
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(info.bitsPerChannel, 8);
    EXPECT_EQ(info.pageCount, 1);
    PanePageInfo page{};
    EXPECT_EQ(Service<PanePageInfoService>(record, 2)(path.c_str(), 0, &page), 0);
    EXPECT_EQ(page.width, 8);
    EXPECT_EQ(page.height, 6);
    // Pages count from 0, so page 1 of a one-page picture is past the end.
    EXPECT_EQ(Service<PanePageInfoService>(record, 2)(path.c_str(), 1, &page), -11);

    struct Decode {
        const char* what;
        int service;
        std::uint32_t flags;
        std::int32_t page;
        std::int32_t code;
        int width;
        int height;
    };
    // The request asks for 4 x 3 from an 8 x 6 picture. Service 4 scales without being told to,
    // while service 5 needs the flag and otherwise returns 8 x 6. Service 13 finds no cached
    // thumbnail for this new file and falls back to decoding it.
    const Decode decodes[] = {
        {"4 at its size", 4, 0, 0, 0, 4, 3},
        {"5 without scaling: its own size", 5, 0, 0, 0, 8, 6},
        {"5 scaled", 5, PANE_DECODE_SCALE, 0, 0, 4, 3},
        {"13 decodes as 4", 13, PANE_DECODE_SCALE, 0, 0, 4, 3},
        {"4 past the pages", 4, 0, 1, -11, 0, 0},
    };
    for (const Decode& d : decodes) {
        SCOPED_TRACE(d.what);
        PaneDecodeRequest request{};
        request.flags = d.flags;
        request.page = d.page;
        request.width = 4;
        request.height = 3;
        const std::int32_t code = d.service == 13
                                      ? Service<PaneThumbnailService>(record, 13)(host, path.c_str(), &request)
                                      : Service<PaneDecodeService>(record, d.service)(path.c_str(), &request);
        ASSERT_EQ(code, d.code);
        if (d.code != 0) {
            EXPECT_EQ(request.picture, nullptr);
            continue;
        }
        // The picture is a global memory block that now belongs to the caller. It is locked to be
        // read, then unlocked and freed; the failed case above has no block to release.
        auto* picture = static_cast<HGLOBAL>(request.picture);
        ASSERT_NE(picture, nullptr);
        const auto* made = static_cast<const BITMAPINFOHEADER*>(GlobalLock(picture));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->biWidth, d.width);
        // A negative height marks rows stored from the top down, so the sign says nothing about
        // the size.
        EXPECT_EQ(std::abs(made->biHeight), d.height);
        EXPECT_EQ(made->biBitCount, 24);
        GlobalUnlock(picture);
        GlobalFree(picture);
    }
#endif
}

TEST_F(PaneExtensionsTest, ThumbnailsComeFromTheCacheReducedToFit)
{
    ASSERT_NE(Start(2601), nullptr);
    const std::uint8_t* record = Record(kPair);
    void* host = ReadAt<void*>(record, 200);
    const std::string path = (Photos() / Names()[0]).string();
    CDIBFactory::CreateInstance();
    // The entry's file holds text, so the page 0 successes below can be explained by this cached
    // picture alone.
    ASSERT_FALSE(CacheThumbnailOfFirstPhoto(CDIBFactory::Acquire()->GetDIB(130, 97, 24)).IsNull());

    struct Case {
        const char* what;
        std::uint32_t flags;
        std::int32_t page;
        std::int32_t width;
        std::int32_t height;
        std::int32_t code;
        int madeWidth;
        int madeHeight;
    };
    // To fit 130 x 97 into 65 x 65 the factor is the smaller of 65/130 and 65/97, so 0.5. The
    // height becomes 48.5 and is rounded to 49. A 500 x 500 box would need a factor above 1, so
    // the size stays. Without the scale flag the requested size is ignored.
    const Case cases[] = {
        {"as cached", 0, 0, 65, 65, 0, 130, 97},
        {"reduced to fit, sides rounded", PANE_DECODE_SCALE, 0, 65, 65, 0, 65, 49},
        {"never enlarged", PANE_DECODE_SCALE, 0, 500, 500, 0, 130, 97},
        {"at least a pixel", PANE_DECODE_SCALE, 0, 1, 1, 0, 1, 1},
        // Another page is decoded from the file, which holds no picture.
        {"another page", PANE_DECODE_SCALE, 1, 65, 65, -11, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaneDecodeRequest request{};
        request.flags = c.flags;
        request.page = c.page;
        request.width = c.width;
        request.height = c.height;
        ASSERT_EQ(Service<PaneThumbnailService>(record, 13)(host, path.c_str(), &request), c.code);
        // Nothing was handed out on failure, so there is no block to lock or free.
        if (c.code != 0)
            continue;
        auto* picture = static_cast<HGLOBAL>(request.picture);
        const auto* made = static_cast<const BITMAPINFOHEADER*>(GlobalLock(picture));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->biWidth, c.madeWidth);
        EXPECT_EQ(std::abs(made->biHeight), c.madeHeight);
        GlobalUnlock(picture);
        GlobalFree(picture);
    }
}

TEST_F(PaneExtensionsTest, ThumbnailsForDisplayTakeTheDisplayGamma)
{
    ASSERT_NE(Start(2601), nullptr);
    const std::uint8_t* record = Record(kPair);
    void* host = ReadAt<void*>(record, 200);
    const std::string path = (Photos() / Names()[0]).string();
    CDIBFactory::CreateInstance();
    CDIBPtr grey = CDIBFactory::Acquire()->GetDIB(130, 97, 24);
    // A middle grey is needed because a gamma curve leaves black and white where they are, and a
    // correction would go unseen there.
    std::memset(grey->GetBits(), 128, grey->GetImageSize());
    ASSERT_FALSE(CacheThumbnailOfFirstPhoto(grey).IsNull());

    const struct {
        const char* what;
        DWORD useGamma;
        std::uint32_t flags;
        bool corrected;
    } cases[] = {
        {"for display with the gamma on", 1, PANE_DECODE_DISPLAY, true},
        {"not for display", 1, 0, false},
        {"for display with the gamma off", 0, PANE_DECODE_DISPLAY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The braces end the guard before the service is called, so the options are not held
            // while it runs. The gamma value is set in every row, which leaves the switch and the
            // request's flag as the things that vary.
            auto guard = m_browser->GetOptions()->GetDisplayOptions().GetGuard();
            ASSERT_NE(guard.Lock(), nullptr);
            guard.Lock()->UseGamma = c.useGamma;
            guard.Lock()->GammaVal = 2.2;
        }
        PaneDecodeRequest request{};
        request.flags = c.flags;
        ASSERT_EQ(Service<PaneThumbnailService>(record, 13)(host, path.c_str(), &request), 0);
        auto* picture = static_cast<HGLOBAL>(request.picture);
        const auto* made = static_cast<const BITMAPINFOHEADER*>(GlobalLock(picture));
        ASSERT_NE(made, nullptr);
        // A 24-bit picture has no colour table, so the first pixel byte follows the header
        // directly, at biSize.
        const std::uint8_t first = reinterpret_cast<const std::uint8_t*>(made)[made->biSize];
        EXPECT_EQ(first != 128, c.corrected) << int(first);
        GlobalUnlock(picture);
        GlobalFree(picture);
    }
}

TEST_F(PaneExtensionsTest, ListedPicturesOpenInTheViewer)
{
#ifndef ZELSTD_PLUGIN_PATH
    GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
    m_decoders.emplace();
    orquil::paneext::SetServicePlugInManager(nullptr);
    ASSERT_NE(Start(2601), nullptr);
    const std::uint8_t* record = Record(kPair);
    constexpr std::uint32_t png = MakeFormatId("PNG");
    std::int32_t size = 0;
    ASSERT_EQ(Service<PaneDefaultParamsService>(record, 7)(png, &size, nullptr), 0);
    std::vector<std::uint8_t> params(static_cast<std::size_t>(size));
    ASSERT_EQ(Service<PaneDefaultParamsService>(record, 7)(png, &size, params.data()), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 4;
    header.biHeight = 4;
    header.biPlanes = 1;
    header.biBitCount = 24;
    const std::vector<std::uint8_t> bits(12 * 4, 0x80);
    std::string list;
    std::vector<std::u16string> expected;
    for (const char* name : {"one.png", "two.png"}) {
        const fs::path path = m_dir.path() / name;
        ASSERT_EQ(Service<PaneEncodeService>(record, 6)(&header, bits.data(), png, params.data(), path.c_str(), nullptr,
                                                        nullptr),
                  0);
        // The service expects "one.png\0two.png\0\0", with whole paths. Appending a string does
        // not copy its terminator, so each zero is added by hand, and one more after the loop ends
        // the list.
        list += path.string();
        list.push_back('\0');
        expected.push_back(orquil::test::U16(path));
    }
    list.push_back('\0');
    ASSERT_EQ(Service<PaneOpenService>(record, 14)(ReadAt<void*>(record, 200), list.c_str()), 0);
    // Lets the opening finish before the viewer is looked up. The comparison then covers the order
    // of the paths as well as the paths themselves.
    ProcessEvents();
    Viewer* viewer = app->GetViewerOfBrowser(m_browser);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->GetOpenedPaths(), expected);
#endif
}

TEST_F(PaneExtensionsTest, SelectedFilesComeAsWholePathsEndedByAnEmptyOne)
{
    ASSERT_NE(Start(2601), nullptr);
    const std::uint8_t* record = Record(kPair);
    void* host = ReadAt<void*>(record, 200);
    auto selected = [&] {
        char* text = nullptr;
        // EXPECT and not ASSERT, because a fatal check cannot be used in a lambda that returns a
        // value.
        EXPECT_EQ(Service<PaneTextService>(record, 10)(host, &text), 0);
        std::vector<std::string> paths;
        // With nothing selected the text may stay null, which counts as an empty list.
        if (!text)
            return paths;
        // Steps over each path and its terminator, and stops at the empty string that ends the
        // list. A missing end marker would send this loop past the buffer.
        for (const char* path = text; *path; path += std::strlen(path) + 1)
            paths.emplace_back(path);
        // The service hands the buffer over, and the caller releases it with free, not delete.
        std::free(text);
        return paths;
    };
    m_browser->GetFileListController()->ClearSelection();
    ProcessEvents();
    EXPECT_TRUE(selected().empty());

    SelectAll();
    std::vector<std::string> paths = selected();
    // The order of the selected files is not promised here, so both sides are sorted before they
    // are compared.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> expected;
    for (const std::string& name : Names())
        expected.push_back((Photos() / name).string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    // Makes sure the test really covers a path longer than 260 characters, which would otherwise
    // be lost quietly if the names or folders were shortened.
    EXPECT_GT(expected.back().size(), 260u);
}

TEST_F(PaneExtensionsTest, CatalogueFieldsComeByNameWithoutRegardToCase)
{
    ASSERT_NE(Start(2601), nullptr);
    const std::uint8_t* record = Record(kPair);
    void* host = ReadAt<void*>(record, 200);
    const std::string path = (Photos() / Names()[0]).string();
    const DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath(orquil::test::U16(path), {});
    ASSERT_FALSE(entry.IsNull());
    entry->GetAsset()->SetAuthor(u"Ann \u00C9crivain", 0, true);
    entry->GetAsset()->SetNotes(u"two\nlines", 0, true);

    struct Case {
        const char* field;
        std::int32_t code;
        std::int32_t type;
        std::string value;
    };
    // Values are UTF-8 and their size counts the terminator, so "two\nlines" has 10 bytes and an
    // empty field still succeeds with one. "Author " fails because names are not trimmed. The
    // literal is split after \x89 because the "c" that follows would be read as another hex digit.
    const Case cases[] = {
        {"Author", 0, PANE_FIELD_TEXT,
         std::string("Ann \xC3\x89"
                     "crivain") +
             '\0'},
        {"AUTHOR", 0, PANE_FIELD_TEXT,
         std::string("Ann \xC3\x89"
                     "crivain") +
             '\0'},
        {"notes", 0, PANE_FIELD_TEXT, std::string("two\nlines") + '\0'},
        {"Description", 0, PANE_FIELD_TEXT, std::string(1, '\0')},
        {"Title", -14, 0, ""},
        {"Author ", -14, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        PaneFieldRequest request{};
        request.fieldName = c.field;
        ASSERT_EQ(Service<PaneFieldService>(record, 12)(host, path.c_str(), 0, &request), c.code);
        if (c.code != 0) {
            EXPECT_EQ(request.value, nullptr);
            continue;
        }
        EXPECT_EQ(request.valueType, c.type);
        ASSERT_NE(request.value, nullptr);
        // Built from pointer and size, so the terminator takes part in the comparison; a plain C
        // string would stop in front of it.
        EXPECT_EQ(std::string(static_cast<const char*>(request.value), request.valueSize), c.value);
        std::free(request.value);
    }
    // The date is the catalogue's 8 bytes.
    PaneFieldRequest date{};
    date.fieldName = "date";
    ASSERT_EQ(Service<PaneFieldService>(record, 12)(host, path.c_str(), 0, &date), 0);
    EXPECT_EQ(date.valueType, PANE_FIELD_DATE);
    // The date is raw bytes and not text, so its size has no terminator in it. It is released with
    // free like the text values.
    EXPECT_EQ(date.valueSize, 8u);
    std::free(date.value);
}

TEST_F(PaneExtensionsTest, TheCurrentFolderIsTheShownOne)
{
    ASSERT_NE(Start(2601), nullptr);
    const std::uint8_t* record = Record(kPair);
    // Starts as a non-null dummy, so the result shows that the service really stored its own
    // pointer and did not leave the argument alone.
    char* text = reinterpret_cast<char*>(1);
    ASSERT_EQ(Service<PaneTextService>(record, 11)(ReadAt<void*>(record, 200), &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), Photos().string());
    std::free(text);
}

TEST_F(PaneExtensionsTest, ClosingAsksCodeOneThenCodeTwo)
{
    struct Case {
        int answer1;
        int answer2;
        bool closes;
        const char* heard;
    };
    // Answering 0 to code 1 closes at once: code 2 is not asked, so its answer makes no difference
    // in the first two rows. A non-zero answer leads to code 2, where 1 closes the pane and 0
    // keeps it open.
    const Case cases[] = {{0, 0, true, "1"}, {0, 1, true, "1"}, {1, 1, true, "12"}, {1, 0, false, "12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard + std::string(c.closes ? " closes" : " stays"));
        // Every round needs an open pane, since the answers set next live in the plug-in's
        // library.
        ASSERT_NE(Start(2603), nullptr);
        Symbol<std::atomic<int>>(kSingle, "Test_AnswerCode1")->store(c.answer1);
        Symbol<std::atomic<int>>(kSingle, "Test_AnswerCode2")->store(c.answer2);
        // Comes after the start, so that only what the plug-in hears during the close is compared.
        ClearNotices(kSingle);
        CPaneInfo* pane = Host()->Find(2603);
        EXPECT_EQ(pane->ClosePane(), c.closes);
        EXPECT_EQ(Notices(kSingle), c.heard);
        EXPECT_EQ(pane->GetWindow() == nullptr, c.closes);
        EXPECT_EQ(Bar(2603)->GetHostedWindow() == nullptr, c.closes);
        // The library goes with its last pane, and stays while one is open.
        EXPECT_EQ(PlugIn(kSingle)->IsLoaded(), !c.closes);
        // Sets the first answer to 0 so that the pane left open closes now. The checks after the
        // loop need it without a window.
        if (!c.closes) {
            Symbol<std::atomic<int>>(kSingle, "Test_AnswerCode1")->store(0);
            EXPECT_TRUE(pane->ClosePane());
        }
    }
    // A pane without a window may close, and closing it does nothing.
    EXPECT_TRUE(Host()->Find(2603)->CanClose());
    EXPECT_FALSE(Host()->Find(2603)->ClosePane());
}

TEST_F(PaneExtensionsTest, TheLibraryIsUnloadedWhenItsLastPaneCloses)
{
    ASSERT_NE(Start(2601), nullptr);
    ASSERT_NE(Start(2602), nullptr);
    PX_PlugIn* pair = PlugIn(kPair);
    // Each open pane counts one use of the shared library, so closing the first pane brings the
    // count to 1 and leaves the library loaded for the other.
    EXPECT_EQ(pair->GetUseCount(), 2);
    EXPECT_TRUE(Host()->Find(2601)->ClosePane());
    EXPECT_TRUE(pair->IsLoaded());
    EXPECT_EQ(pair->GetUseCount(), 1);
    EXPECT_TRUE(Host()->Find(2602)->ClosePane());
    EXPECT_FALSE(pair->IsLoaded());
    EXPECT_EQ(pair->GetUseCount(), 0);
    // Opened again, the pane gets a new window from a freshly loaded library.
    EXPECT_NE(Start(2601), nullptr);
    EXPECT_TRUE(pair->IsLoaded());
}

TEST_F(PaneExtensionsTest, APaneWhoseStartFailsIsHiddenAndHoldsNoUse)
{
    PX_PlugIn* single = PlugIn(kSingle);
    // The failure switch is a variable inside the library, so the library must be loaded before it
    // can be set. This load is not counted as a use, which is why the count of 0 below still tells
    // whether the failed pane gave its use back.
    ASSERT_EQ(single->Load(), PLUGIN_LOAD_OK);
    Symbol<std::atomic<int>>(kSingle, "Test_FailStart")->store(1);
    EXPECT_EQ(Start(2603), nullptr);
    EXPECT_FALSE(Bar(2603)->isVisible());
    EXPECT_EQ(Bar(2603)->GetHostedWindow(), nullptr);
    EXPECT_EQ(single->GetUseCount(), 0);
    // The failed start also unloads the library, although the test and not the pane had loaded it.
    EXPECT_FALSE(single->IsLoaded());
    // A later try starts it.
    QWidget* window = Start(2603);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Bar(2603)->isVisible());
    EXPECT_EQ(window->objectName(), QStringLiteral("FakePane0"));
}

TEST_F(PaneExtensionsTest, SelectionChangesReachTheVisiblePanesOnly)
{
    ASSERT_NE(Start(2601), nullptr);
    ASSERT_NE(Start(2602), nullptr);
    // Both panes belong to one plug-in and write to the same notice text. With one hidden, a
    // single "3" below shows that just the visible one was told.
    Bar(2602)->hide();
    ProcessEvents();
    ClearNotices(kPair);
    UpdateType selection(UpdateCode::SelectionChanged);
    UpdateType other(UpdateCode::CurrentFolderChanged);
    // Sent first to show that an update of another kind reaches no pane, even a visible one.
    Host()->Update(nullptr, &other);
    EXPECT_EQ(Notices(kPair), "");
    Host()->Update(nullptr, &selection);
    EXPECT_EQ(Notices(kPair), "3");
    // The frame's own selection notices reach them, as the list reports a change the user made.
    ClearNotices(kPair);
    SelectAll();
    m_browser->GetFileListController()->OnSelectionChanged();
    ProcessEvents();
    // The frame may report one change several times, so the number of notices is left open. The
    // next check makes sure that nothing else was among them.
    EXPECT_NE(Notices(kPair).find('3'), std::string::npos);
    EXPECT_EQ(Notices(kPair).find_first_not_of('3'), std::string::npos);
}

TEST_F(PaneExtensionsTest, KeysGoToTheFirstVisiblePaneThatTakesThem)
{
    QWidget* pairWindow = Start(2601);
    ASSERT_NE(pairWindow, nullptr);
    ASSERT_NE(Start(2603), nullptr); // its plug-in has no key entry: skipped
    MSG key{};
    key.message = WM_KEYDOWN;
    key.wParam = 'K';
    auto* offered = Symbol<std::atomic<int>>(kPair, "Test_KeysOffered");
    // With 0 the plug-in refuses the key. The call then returns false, but the offer is still
    // counted, which tells a refusal from not being asked.
    Symbol<std::atomic<int>>(kPair, "Test_TakeKey")->store(0);
    EXPECT_FALSE(Host()->PreTranslateMessage(&key));
    EXPECT_EQ(offered->load(), 1);
    Symbol<std::atomic<int>>(kPair, "Test_TakeKey")->store('K');
    EXPECT_TRUE(Host()->PreTranslateMessage(&key));
    // The plug-in is given the window of the pane the key was offered to, so it can tell its own
    // panes apart.
    EXPECT_EQ(*Symbol<void*>(kPair, "Test_LastKeyWindow"), static_cast<void*>(pairWindow));
    // The frame offers its keys to the panes before its shortcuts.
    EXPECT_TRUE(m_browser->PreTranslateMessage(&key));
    // A hidden pane is not asked.
    Bar(2601)->hide();
    ProcessEvents();
    // The count is compared with itself and not with a fixed number, because the calls above, the
    // frame's included, have already raised it.
    const int before = offered->load();
    EXPECT_FALSE(Host()->PreTranslateMessage(&key));
    EXPECT_EQ(offered->load(), before);
}

TEST_F(PaneExtensionsTest, ClosingTheFrameClosesItsPanes)
{
    ASSERT_NE(Start(2603), nullptr);
    ASSERT_TRUE(PlugIn(kSingle)->IsLoaded());
    ClearNotices(kSingle);
    // Held open here, the library's record of what it heard outlives the host's unload.
    void* pinned = dlopen(m_sandbox.PlugInPath(kSingle).c_str(), RTLD_NOW);
    // Without this extra reference the notices could not be read after the close, as the symbol
    // lookup finds only libraries that are still in memory.
    ASSERT_NE(pinned, nullptr);
    CloseFrame(m_browser);
    // The frame is gone, so the fixture must not keep a pointer to it.
    m_browser = nullptr;
    EXPECT_EQ(Notices(kSingle), "1");
    // IsLoaded speaks for the plug-in object's own hold on the library, so it is false although
    // the test's reference still keeps the library in memory.
    EXPECT_FALSE(PlugIn(kSingle)->IsLoaded());
    dlclose(pinned);
}

} // namespace
