#include "output/print/CCaptionFieldPicker.h"
#include "output/print/CHeaderFooterPane.h"
#include "output/print/CPrintDlg.h"

#include "filemodel/MetadataTemplate.h"
#include "metadata/CMetadataHandler.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "ui/pickers/CMultiplePropertyPickerDialogTree.h"

#include "FakeMetadataCatalog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace caption_field_picker_test {

using namespace orquil::print;
using orquil::ui::CMultiplePropertyPickerDialogTree;

class CaptionFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        // The static makes the bundle load once per run, while the assertion still stops each test
        // if that load failed.
        static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        ASSERT_TRUE(loaded);
        m_handler.Build();
    }

    /// The tag of the first field the picker lists, and of one in another group.
    std::pair<int, int> TwoTags(CCaptionFieldPicker& picker) const
    {
        int first = -1, second = -1, firstGroup = -1;
        for (QTreeWidgetItem* item = picker.Tree()->FirstItem(); item; item = picker.Tree()->NextTreeItem(item)) {
            // Item data is a pair of group and tag; items without data are passed over. Entries
            // (1,10), (1,11), (2,20) give 10 and 20.
            auto* entry = static_cast<std::pair<int, int>*>(CMultiplePropertyPickerDialogTree::GetItemData(item));
            if (!entry)
                continue;
            // -1 means not found yet, so tags must not be negative. If there is no second group,
            // the caller sees -1 and stops.
            if (first < 0) {
                first = entry->second;
                firstGroup = entry->first;
            } else if (entry->first != firstGroup) {
                second = entry->second;
                break;
            }
        }
        return {first, second};
    }

    // Must stay above the handler, which is given its address and so has to be built after it and
    // destroyed before it.
    FakeMetadataCatalog m_catalog;
    CMetadataHandler m_handler{&m_catalog};
};

TEST_F(CaptionFields, OkGivesTheCheckedFieldsAsTokensInTreeOrder)
{
    CCaptionFieldPicker picker(m_handler);
    const auto [first, second] = TwoTags(picker);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // Its buttons speak the bundle's words.
    auto* buttons = picker.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QString::fromStdU16String(orquil::lang::LoadString(13638)));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(),
              QString::fromStdU16String(orquil::lang::LoadString(13634)));
    EXPECT_FALSE(picker.CheckField(-5));
    // Checked in the other order, they still come out as the tree lists them.
    ASSERT_TRUE(picker.CheckField(second));
    ASSERT_TRUE(picker.CheckField(first));
    // Called directly, without a modal loop; this is the step after which the chosen tags, groups
    // and text are read.
    picker.accept();
    ASSERT_EQ(picker.ChosenTags().size(), 2u);
    EXPECT_EQ(picker.ChosenTags()[0], first);
    EXPECT_EQ(picker.ChosenTags()[1], second);
    const std::u16string expected = FormatMetadataToken(m_handler, picker.ChosenGroups()[0], first) +
                                    FormatMetadataToken(m_handler, picker.ChosenGroups()[1], second);
    EXPECT_EQ(picker.ChosenText(), expected);
    EXPECT_EQ(expected.front(), u'<');
    EXPECT_NE(expected.find(u':'), std::u16string::npos);
}

TEST_F(CaptionFields, TheCaptionPageInsertsTheChosenFieldsAndACancelNothing)
{
    CPrintDlg dialog;
    dialog.SetMode(2);
    dialog.SetSettingsKey(u"Software\\CaptionFieldsTest\\PrintOptions");
    dialog.SetMetadataHandler(&m_handler);
    dialog.Initialise();
    CHeaderFooterPane* caption = dialog.TextPane(2);
    ASSERT_NE(caption, nullptr);
    caption->TextEdit()->setPlainText(QStringLiteral("Shot "));
    // setPlainText leaves the cursor at the start, so it is moved behind the existing text, where
    // the token is expected.
    caption->TextEdit()->moveCursor(QTextCursor::End);
    std::u16string answer = u"<File:Name>";
    // The answer is captured by reference, so clearing it later turns the same function into a
    // cancelled picker.
    caption->SetFieldPicker([&answer](CMetadataHandler&, QWidget*) { return answer; });
    caption->InsertCaptionFields();
    EXPECT_EQ(dialog.ContactSheet().strCaptionText, u"Shot <File:Name>");
    answer.clear();
    caption->InsertCaptionFields();
    EXPECT_EQ(dialog.ContactSheet().strCaptionText, u"Shot <File:Name>");

    // The real picker, cancelled, changes nothing either.
    caption->SetFieldPicker({});
    // Looks for the picker until its modal loop shows it.
    QTimer closer;
    // An interval of 0 fires on each pass of the event loop. InsertCaptionFields blocks while the
    // picker is open, so the cancel has to come from inside that loop.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&closer] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* picker = dynamic_cast<CCaptionFieldPicker*>(widget); picker && picker->isVisible()) {
                // Stopped before the reject, so the dialog is not rejected a second time.
                closer.stop();
                picker->reject();
            }
    });
    closer.start();
    caption->InsertCaptionFields();
    // Covers the case where no picker appeared and the timer is still running.
    closer.stop();
    EXPECT_EQ(dialog.ContactSheet().strCaptionText, u"Shot <File:Name>");
    dialog.reject();
}

} // namespace caption_field_picker_test
