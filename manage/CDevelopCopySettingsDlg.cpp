// The groups to copy, as check boxes in three columns; OK needs at least one.

#include "manage/CDevelopCopySettingsDlg.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr unsigned kDevelopCopySettingsTitle = 22004;

// The script is shared by all instances and stays in force until another, or an empty one, is set.
CDevelopCopySettingsDlg::Script& DevelopCopyScriptSlot()
{
    static CDevelopCopySettingsDlg::Script script;
    return script;
}

QString DevelopGroupText(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void CDevelopCopySettingsDlg::SetScript(Script script)
{
    DevelopCopyScriptSlot() = std::move(script);
}

INT_PTR CDevelopCopySettingsDlg::DoModal()
{
    if (DevelopCopyScriptSlot()) {
        // The script works on a copy, so changes it made before answering anything but IDOK do not
        // reach the caller's mask.
        DevelopGroupMask chosen = m_mask;
        const INT_PTR answer = DevelopCopyScriptSlot()(chosen);
        if (answer == IDOK)
            m_mask = chosen;
        return answer;
    }
    QDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("CDevelopCopySettingsDlg"));
    dialog.setWindowTitle(DevelopGroupText(orquil::lang::LoadString(kDevelopCopySettingsTitle)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    std::vector<QCheckBox*> boxes;
    constexpr int kColumns = 3;
    // Rounds up so that three columns hold every group: 10 groups give (10 + 2) / 3 = 4 rows.
    const int rows = static_cast<int>((kDevelopGroupFlags.size() + kColumns - 1) / kColumns);
    for (std::size_t i = 0; i < kDevelopGroupFlags.size(); ++i) {
        auto* box = new QCheckBox(DevelopGroupText(kDevelopGroupFlags[i].name), &dialog);
        box->setChecked(m_mask.*kDevelopGroupFlags[i].flag != 0);
        // Fills column by column: with 4 rows, box 5 goes to row 1 of column 1.
        grid->addWidget(box, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
        // Boxes are kept in the order of the flag table, so that one index serves both when the
        // answer is read back.
        boxes.push_back(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Captures locals by reference, which works because exec returns before they go out of scope.
    const auto updateOk = [&] {
        bool any = false;
        for (QCheckBox* box : boxes)
            any = any || box->isChecked();
        buttons->button(QDialogButtonBox::Ok)->setEnabled(any);
    };
    for (QCheckBox* box : boxes)
        QObject::connect(box, &QCheckBox::toggled, &dialog, updateOk);
    // The boxes were ticked before their signals were connected, so the first state of OK has to
    // be set by hand.
    updateOk();
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    // The mask is written only after OK; a cancelled dialog has returned above.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        m_mask.*kDevelopGroupFlags[i].flag = boxes[i]->isChecked() ? 1 : 0;
    return IDOK;
}
