// The maintenance wizards' page templates: a label that marks an access key names the field it
// stands for, so the key moves to that field and the label shows no literal "&".
#include "MaintenanceTestSupport.h"

#include "core/ui/DialogTemplates.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>

namespace orquil::test {
namespace {

class MaintenancePageTemplates : public MaintenanceFixture {};

/// True when the text marks an access key: one "&" that is not a doubled "&&".
bool MarksAccessKey(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return true;
        ++i;
    }
    return false;
}

TEST_F(MaintenancePageTemplates, EveryAccessKeyLabelNamesItsField)
{
    struct Case {
        int templateId;
        const char* page;
    };
    const Case cases[] = {
        {11450, "conversion: older catalogue"},
        {6007, "import: source"},
        {6179, "backup: location and name"},
        {6185, "export: folder and file name"},
        {6303, "backup: the backup to update"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::unique_ptr<QDialog> page = ui::LoadDialogTemplate(nullptr, c.templateId, nullptr);
        ASSERT_NE(page, nullptr);
        bool anyMarked = false;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            if (!MarksAccessKey(label->text()))
                continue;
            anyMarked = true;
            SCOPED_TRACE(label->text().toStdString());
            const QWidget* buddy = label->buddy();
            ASSERT_NE(buddy, nullptr);
            EXPECT_NE(qobject_cast<const QLabel*>(buddy), buddy) << "a label stands for another label";
            EXPECT_TRUE(buddy->focusPolicy() & Qt::TabFocus);
        }
        EXPECT_TRUE(anyMarked) << "the page has no access-key label to check";
    }
}

} // namespace
} // namespace orquil::test
