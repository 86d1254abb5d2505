/*
 * Shows a modal dialog with three radio buttons for a duplicate name and returns the number of the
 * chosen one. All texts are loaded from the language bundle by id. The replace choice is confirmed
 * in a second box before the dialog may close, and leaving without OK gives kDuplicateAsk.
 */
#include "import/acquire/AcquireNaming.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orquil::acquire {
namespace {

constexpr UINT kDuplicateReplaceWarning = 680;
constexpr UINT kDuplicateCaption = 22979;
constexpr UINT kDuplicateQuestion = 22980;
constexpr UINT kDuplicateChoices[] = {22981, 22982, 22983};

QString DuplicateText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace

int AskDuplicateName(QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("AcquireDuplicateNameDlg"));
    dialog.setWindowTitle(DuplicateText(kDuplicateCaption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* question = new QLabel(DuplicateText(kDuplicateQuestion), &dialog);
    question->setWordWrap(true);
    layout->addWidget(question);
    auto* group = new QButtonGroup(&dialog);
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(DuplicateText(kDuplicateChoices[i]), &dialog);
        radio->setObjectName(QStringLiteral("c3410_%1").arg(i));
        // The loop index becomes the id that checkedId() returns, so the order of
        // kDuplicateChoices decides the answer: ticking the radio with text 22982 returns 1.
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    // With one radio ticked from the start, checkedId() cannot be -1 when OK is pressed.
    group->button(0)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // OK does not accept directly: unless the replace warning is answered with Yes, the lambda
    // returns early and the dialog stays open with its tick unchanged.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, group] {
        if (group->checkedId() == kDuplicateReplace) {
            const std::u16string text = orquil::lang::LoadString(kDuplicateReplaceWarning);
            const std::u16string caption = orquil::lang::LoadString(kDuplicateCaption);
            if (MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.c_str()),
                                            reinterpret_cast<LPCWSTR>(caption.c_str()),
                                            MB_YESNO | MB_ICONWARNING) != IDYES)
                return;
        }
        dialog.accept();
    });
    // Cancel and Escape end here too, and the ticked radio is then ignored.
    if (dialog.exec() != QDialog::Accepted)
        return kDuplicateAsk;
    return group->checkedId();
}

} // namespace orquil::acquire
