#pragma once
// What the program's small dialogs share: texts between Qt and UTF-16, the system and program
// icons, the default beep, opening documents and addresses with their default program, the
// application profile in the registry and running a dialog template modally. The beep and the
// opener can be replaced (tests record them instead).

#include "platform/base/WinTypes.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

class QDialog;
class QWidget;

namespace orquil::dialogs {

inline QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

/// The first system icon id (application); 32513 error, 32514 question, 32515 warning, 32516
/// information follow.
inline constexpr int kFirstSystemIcon = 32512;
inline constexpr int kLastSystemIcon = 32516;

/// The system icon for 32512..32516; any other id is an icon of the language bundle
/// (icons/<id>.ico or .png). Null when there is none.
QIcon LoadDialogIcon(int id);
/// A bitmap of the language bundle (bitmaps/<id>.bmp or .png); null when there is none.
QPixmap LoadBundleBitmap(int id);

/// The default beep (QApplication::beep), or what a test put in its place.
void Beep();
void SetBeepHookForTest(std::function<void()> hook);

/// Opens a document or address with its default program (ShellOpenFile), or hands it to what a
/// test put in its place. TRUE when it was started.
BOOL OpenWithShell(HWND owner, std::u16string_view target);
void SetShellOpenerForTest(std::function<BOOL(HWND, std::u16string_view)> opener);

/// The application profile: HKEY_CURRENT_USER\Software\ZEL Systems\<profile name>\<section>.
/// The profile name is the application shell's; until it sets one, the application's name.
void SetApplicationProfileName(std::u16string_view name);
std::u16string GetApplicationProfileName();
/// A REG_DWORD value of the profile; the default when it is missing or of another type.
UINT GetProfileInt(std::u16string_view section, std::u16string_view entry, int defaultValue);
BOOL WriteProfileInt(std::u16string_view section, std::u16string_view entry, int value);

/// Wires the template's buttons with ids 1 (OK) and 2 (Cancel) to end the dialog with that id.
void ConnectCommandButtons(QDialog* dialog);
/// Runs the dialog modally; IDCANCEL when it was closed without a button (Escape, the frame).
int RunModal(QDialog* dialog);

/// The text of a control (label, button, edit); empty for none.
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);

} // namespace orquil::dialogs
