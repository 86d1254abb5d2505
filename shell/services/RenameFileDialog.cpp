/*
 * Runs the rename box with the caller's record as both input and output. RunRenameFileDialog
 * passes the record's address as the dialog parameter; the dialog procedure fills the field and
 * connects the buttons, and the rest happens in those connections, so the record must live until
 * the box ends. The name is written back only after its check passed, so cancelling leaves it
 * unchanged.
 */
#include "shell/services/RenameFileDialog.h"

#include "shell/services/ShellHelpers.h"
#include "core/ui/DialogTemplates.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/PromptService.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

constexpr int kRenameTemplate = 114;
constexpr int kNameEdit = 3100;
// The file system's limit for one name.
constexpr int kMaxNameLength = 255;

QString NameAsQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string NameAsU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

/// Gives the box a handle, as owner of the messages shown over it.
class RenameBoxHandle : public CWindowBase {
public:
    explicit RenameBoxHandle(QObject* dialog) { CreateHandle({}, {}, dialog); }
    ~RenameBoxHandle() override { DestroyHandle(); }
};

} // namespace

void RenameFileDialogProc(QDialog* dialog, LPARAM parameter)
{
    auto* record = reinterpret_cast<RenameFileRecord*>(parameter);
    auto* edit = qobject_cast<QLineEdit*>(orquil::ui::FindDialogControl(dialog, kNameEdit));
    auto* ok = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDOK));
    auto* cancel = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDCANCEL));
    if (!record || !record->name || !edit || !ok || !cancel)
        return;
    const QString original = NameAsQString(*record->name);
    edit->setMaxLength(kMaxNameLength);
    edit->setText(original);
    ok->setEnabled(false);
    const int dot = original.lastIndexOf('.');
    // A dot at position 0 starts the name and not an extension, so ".profile" is selected whole.
    // In "photo.old.jpg" the last dot is at 9, and "photo.old" is selected.
    const bool selectBase = record->selectBaseName && dot > 0;
    // Selected once the box is shown, as the edit field selects all when it gets the focus.
    QTimer::singleShot(0, edit, [edit, selectBase, dot] {
        edit->setFocus();
        if (selectBase)
            edit->setSelection(0, dot);
        else
            edit->selectAll();
    });
    // The comparison is exact: changing only the case enables OK, and typing the old name back
    // disables it again.
    QObject::connect(edit, &QLineEdit::textChanged, ok,
                     [ok, original](const QString& text) { ok->setEnabled(text != original); });
    // Shared by the OK and finished connections, which keep the object alive after this function
    // returns.
    auto handle = std::make_shared<RenameBoxHandle>(dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, edit, record, handle] {
        const std::u16string name = NameAsU16(edit->text());
        // A refused name returns without closing, so the user can correct the text in the same
        // box.
        if (!ValidateFileNameWithMessage(nullptr, handle->GetSafeHwnd(), name))
            return;
        *record->name = name;
        dialog->done(IDOK);
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
    QObject::connect(dialog, &QDialog::finished, dialog, [handle] { handle->DestroyHandle(); });
}

INT_PTR RunRenameFileDialog(QWidget* owner, RenameFileRecord& record)
{
    return orquil::ui::DialogBoxWithShellFont(nullptr, kRenameTemplate, owner, &RenameFileDialogProc,
                                              reinterpret_cast<LPARAM>(&record));
}
