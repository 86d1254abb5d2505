// The comparison's categories pop-up over a real catalogue: its commands toggle a category on the
// context item and "Remove All Categories" takes them all away.

#include "core/ThreadLib.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "platform/widgets/CWnd.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "tools/compare/CImageComparator.h"
#include "tools/compare/CategoryMenu.h"
#include "FakeEntryServices.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "browser/categories/CategoryDialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <functional>

namespace orquil::test {
namespace {

// Walks the menu depth first and returns the first checkable action, or null when there is none.
// Being checkable is what tells a category from the new and remove commands, so the tests find a
// category without knowing its command number or how deeply it is nested.
QAction* FirstCategory(QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        if (action->menu())
            if (QAction* inner = FirstCategory(*action->menu()))
                return inner;
        if (action->isCheckable())
            return action;
    }
    return nullptr;
}

TEST(CompareCategories, CommandsToggleTheContextItemsCategories)
{
    EnsureApplication();
    // The window's thumbnail worker is a thread of the thread library.
    static const DWORD mainThread = ThreadLib::Initialize();
    (void)mainThread;
    // The order of these locals matters: they are destroyed in reverse, so the window goes before
    // the catalogue it points to, and the catalogue before the directory that holds it.
    ScopedTempDir dir;
    TestCatalogVolume catalog(dir.path());
    CDataManager& data = catalog.Manager();
    const auto pictures = dir.path() / "volume" / "pics";
    std::filesystem::create_directories(pictures);
    CDirRefTable entries;
    // AddAsset needs the folder's catalogue id, so the folder is resolved first. The entry is
    // looked up by path once its file and its asset both exist.
    for (const char* name : {"a.jpg", "b.jpg"}) {
        WriteFile(pictures / name, "x");
        std::int64_t folderId = 0;
        DirEntryRefCountPtr folder = data.GetDirEntryFromPath(pictures.u16string(), {});
        ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
        std::int64_t id = 0;
        ASSERT_TRUE(data.GetCatalogGateway()->AddAsset(orquil::text::Utf8ToUtf16(name), folderId, id, 2));
        entries.Add(data.GetDirEntryFromPath((pictures / name).u16string(), {}));
    }
    std::int64_t top = 0;
    // This one root is the catalogue's single category, so FirstCategory has just one candidate
    // below.
    ASSERT_TRUE(data.GetCategoryManager()->AddCategoryRoot(u"Places", kDefaultRootIcon, top, 0));
    CImageComparator window(entries, &data, nullptr, nullptr, nullptr);
    // Index 1 is b.jpg; a.jpg at index 0 stays untouched as the control for the last check.
    window.GetSession().SetContextItem(1);
    QMenu* menu = window.BuildCategoryPopup();
    ASSERT_NE(menu, nullptr);
    QAction* category = FirstCategory(*menu);
    ASSERT_NE(category, nullptr);
    const int command = category->data().toInt();
    EXPECT_GE(command, orquil::compare::kCategoryCommandFirst);
    EXPECT_FALSE(category->isChecked());
    struct Step {
        int command;
        bool checked;
    };
    // The second toggle must undo the first. The third puts the category back so that the remove
    // command has something to take away.
    const Step steps[] = {{command, true}, {command, false}, {command, true},
                          {orquil::compare::kUncategorizeCommand, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_TRUE(window.ApplyCategoryCommand(step.command));
        // The pop-up is built anew after each command, so the check mark reflects the state the
        // command left and not that of an earlier menu.
        QAction* again = FirstCategory(*window.BuildCategoryPopup());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->isChecked(), step.checked);
    }
    // The window's own Image menu offers the same categories for the active pane's picture.
    EXPECT_TRUE(window.ApplyCategoryCommand(orquil::compare::kUncategorizeCommand));
    auto* own = window.findChild<QMenu*>(QStringLiteral("CompareCategoriesMenu"));
    ASSERT_NE(own, nullptr);
    window.GetSession().SetPaneCount(2);
    window.GetSession().SetPaneEntry(1, 1);
    window.GetSession().SetActivePane(1);
    // Pane 1 shows entry 1 while the context item is deliberately set to 0. Opening the menu must
    // therefore move the context to the active pane's entry, or the check for 1 below fails.
    window.GetSession().SetContextItem(0);
    // Emits the signal by name, which runs the menu's fill step without showing it on screen.
    QMetaObject::invokeMethod(own, "aboutToShow");
    QAction* item = FirstCategory(*own);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(window.GetSession().GetContextItem(), 1);
    EXPECT_FALSE(item->isChecked());
    // Goes through the action's own connection instead of calling ApplyCategoryCommand, so the
    // wiring of the menu is covered too.
    item->trigger();
    EXPECT_TRUE(FirstCategory(*window.BuildCategoryPopup())->isChecked());
    EXPECT_TRUE(window.ApplyCategoryCommand(orquil::compare::kUncategorizeCommand));
    // The other entry never got the category.
    window.GetSession().SetContextItem(0);
    // The removal just above ran with context item 1, so it was not aimed at this entry and a
    // category wrongly put here would still show.
    EXPECT_FALSE(FirstCategory(*window.BuildCategoryPopup())->isChecked());
    // A command the menu does not hold changes nothing.
    EXPECT_FALSE(window.ApplyCategoryCommand(9400));
}

/// The menu's item of a command; null when it has none.
QAction* CommandItem(QMenu& menu, int command)
{
    // Looks at the top level only, not into submenus. An action without data reads as 0, so the
    // command searched for must not be 0.
    for (QAction* action : menu.actions())
        if (action->data().toInt() == command)
            return action;
    return nullptr;
}

TEST(CompareCategories, NewCategoryCreatesOneThatTheMenuThenOffers)
{
    EnsureApplication();
    static const DWORD mainThread = ThreadLib::Initialize();
    (void)mainThread;
    ScopedTempDir dir;
    TestCatalogVolume catalog(dir.path());
    CDataManager& data = catalog.Manager();
    const auto pictures = dir.path() / "volume" / "pics";
    std::filesystem::create_directories(pictures);
    WriteFile(pictures / "a.jpg", "x");
    std::int64_t folderId = 0;
    ASSERT_TRUE(data.GetDirEntryFromPath(pictures.u16string(), {})->EnsureFolderCatalogID(folderId, true));
    std::int64_t id = 0;
    ASSERT_TRUE(data.GetCatalogGateway()->AddAsset(u"a.jpg", folderId, id, 2));
    CDirRefTable entries;
    entries.Add(data.GetDirEntryFromPath((pictures / "a.jpg").u16string(), {}));
    CImageComparator window(entries, &data, nullptr, nullptr, nullptr);
    window.GetSession().SetContextItem(0);

    QMenu* menu = window.BuildCategoryPopup();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(CommandItem(*menu, orquil::compare::kNewCategoryCommand), nullptr);
    ASSERT_NE(CommandItem(*menu, orquil::compare::kUncategorizeCommand), nullptr);
    // The catalogue starts without categories, so whatever FirstCategory finds later was made by
    // the command. It also shows that the two fixed commands are not checkable.
    EXPECT_EQ(FirstCategory(*menu), nullptr);

    // Cancelled: nothing is made; named and accepted: the category is in the catalogue and the menu.
    std::u16string typed;
    // Stands in for running the dialog modally. It captures typed by reference, so changing that
    // string between the calls switches the runner from cancelling to accepting.
    SetCategoryDialogRunner([&](QDialog& dialog) {
        // The reference cast throws if the command opens any other kind of dialog.
        auto& create = dynamic_cast<CCategoryCreateDlg&>(dialog);
        if (typed.empty())
            return static_cast<int>(QDialog::Rejected);
        create.NameEdit()->setText(QString::fromStdU16String(typed));
        create.accept();
        // Returns the result the dialog holds after accept, not a fixed Accepted, so the command
        // sees what the dialog itself decided.
        return create.result();
    });
    EXPECT_FALSE(window.ApplyCategoryCommand(orquil::compare::kNewCategoryCommand));
    EXPECT_EQ(FirstCategory(*window.BuildCategoryPopup()), nullptr);
    typed = u"Harbours";
    EXPECT_TRUE(window.ApplyCategoryCommand(orquil::compare::kNewCategoryCommand));
    // The runner refers to locals of this test and must be cleared before they go. The checks
    // since it was set are EXPECTs, which do not return early and so cannot skip this line.
    SetCategoryDialogRunner({});
    QAction* made = FirstCategory(*window.BuildCategoryPopup());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->text(), QStringLiteral("Harbours"));
    // Creating a category does not assign it to the context item.
    EXPECT_FALSE(made->isChecked());
}

// Asks UseEmbeddedPreview about several entries with the display option on or off; the answer is
// true only when the option is on, the picture is RAW and no sidecar lies beside it.
TEST(CompareEmbeddedPreview, OnlyARawPictureWithoutASidecarMayShowItsEmbeddedPreview)
{
    EnsureApplication();
    static const DWORD mainThread = ThreadLib::Initialize();
    (void)mainThread;
    ScopedTempDir dir;
    // developed.xmp shares its base name with developed.cr2, which makes it that picture's
    // sidecar; shot.cr2 has none. Each file holds a single byte, so the answers cannot depend on
    // real image data.
    for (const char* name : {"shot.cr2", "developed.cr2", "developed.xmp", "photo.jpg"})
        WriteFile(dir.path() / name, "x");
    FakeDataManager data;
    const DirEntryRefCountPtr folder = data.Folder(dir.path().u16string());
    const DirEntryRefCountPtr raw = data.Child(folder, u"shot.cr2");
    const DirEntryRefCountPtr developed = data.Child(folder, u"developed.cr2");
    const DirEntryRefCountPtr jpeg = data.Child(folder, u"photo.jpg");
    CDirRefTable entries;
    for (const DirEntryRefCountPtr& entry : {raw, developed, jpeg})
        entries.Add(entry);
    COptions options{u"Software\\Test\\CompareEmbeddedPreview"};
    CImageComparator window(entries, nullptr, nullptr, &options, nullptr);
    struct Case {
        const char* what;
        DirEntryRefCountPtr entry;
        bool option;
        bool embedded;
    };
    // The option is off in just one row, so in the other rows that expect false it is the entry
    // that decides. The last row covers a null entry, which must give false.
    const Case cases[] = {
        {"a RAW picture", raw, true, true},
        {"a RAW picture with the option off", raw, false, false},
        {"a RAW picture developed in its sidecar", developed, true, false},
        {"a JPEG", jpeg, true, false},
        {"no entry", DirEntryRefCountPtr(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner scope drops the guard before the window is asked, so the options are not
            // held locked across that call.
            auto group = options.GetDisplayOptions();
            auto guard = group.GetGuard();
            CDisplayOptions* display = guard.Lock();
            ASSERT_NE(display, nullptr);
            // Set afresh for each case, so no row inherits the option from the one before.
            display->UseRAWEmbeddedPreview = c.option ? 1 : 0;
        }
        EXPECT_EQ(window.UseEmbeddedPreview(c.entry), c.embedded);
    }
}

} // namespace
} // namespace orquil::test
