/*
 * Gives the dialogs their icons and bitmaps, beep, shell opening, stored integers and control
 * texts. Icons and bitmaps outside the system range come from files of the loaded language bundle.
 * The profile functions build their registry path from the application profile name, and the
 * command buttons end a dialog with the ids that RunModal passes on. The two replaceable functions
 * and the profile name are shared state behind one mutex.
 */
#include "ui/dialogs/DialogServices.h"

#include "core/MessageBoxes.h"
#include "core/ui/DialogTemplates.h"
#include "platform/base/WinError.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>

#include <mutex>

namespace orquil::dialogs {

namespace {

// Guards the three variables below. It is not recursive, so code that holds it must not call a
// function here that locks it too.
std::mutex g_lock;
std::function<void()> g_beepHook;
std::function<BOOL(HWND, std::u16string_view)> g_opener;
std::u16string g_profileName;

QString ExistingBundleFile(const QString& folder, int id, std::initializer_list<const char*> extensions)
{
    if (!orquil::lang::IsBundleLoaded())
        return {};
    for (const char* extension : extensions) {
        const QString path = orquil::lang::BundleFilePath(QStringLiteral("%1/%2.%3").arg(folder).arg(id).arg(extension));
        if (QFile::exists(path))
            return path;
    }
    return {};
}

// Takes g_lock through GetApplicationProfileName, so it must not be called with the lock held.
std::u16string ProfileKey(std::u16string_view section)
{
    std::u16string key = u"Software\\ZEL Systems\\";
    key += GetApplicationProfileName();
    key += u'\\';
    key += section;
    return key;
}

} // namespace

QIcon LoadDialogIcon(int id)
{
    if (id >= kFirstSystemIcon && id <= kLastSystemIcon) {
        QStyle* style = QApplication::style();
        if (!style)
            return {};
        switch (id) {
        case 32512: return QApplication::windowIcon().isNull() ? style->standardIcon(QStyle::SP_DesktopIcon)
                                                               : QApplication::windowIcon();
        case 32513: return style->standardIcon(QStyle::SP_MessageBoxCritical);
        case 32514: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
        case 32515: return style->standardIcon(QStyle::SP_MessageBoxWarning);
        // The range test above leaves just 32516 for this branch.
        default: return style->standardIcon(QStyle::SP_MessageBoxInformation);
        }
    }
    const QString path = ExistingBundleFile(QStringLiteral("icons"), id, {"ico", "png"});
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QPixmap LoadBundleBitmap(int id)
{
    const QString path = ExistingBundleFile(QStringLiteral("bitmaps"), id, {"bmp", "png"});
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

void Beep()
{
    std::function<void()> hook;
    {
        // The hook is copied under the lock and called after its release, so a hook may itself
        // call SetBeepHookForTest without a deadlock. OpenWithShell works the same way.
        std::lock_guard lock(g_lock);
        hook = g_beepHook;
    }
    if (hook)
        hook();
    else
        QApplication::beep();
}

void SetBeepHookForTest(std::function<void()> hook)
{
    std::lock_guard lock(g_lock);
    g_beepHook = std::move(hook);
}

BOOL OpenWithShell(HWND owner, std::u16string_view target)
{
    std::function<BOOL(HWND, std::u16string_view)> opener;
    {
        std::lock_guard lock(g_lock);
        opener = g_opener;
    }
    return opener ? opener(owner, target) : ShellOpenFile(owner, target);
}

void SetShellOpenerForTest(std::function<BOOL(HWND, std::u16string_view)> opener)
{
    std::lock_guard lock(g_lock);
    g_opener = std::move(opener);
}

void SetApplicationProfileName(std::u16string_view name)
{
    std::lock_guard lock(g_lock);
    g_profileName = name;
}

std::u16string GetApplicationProfileName()
{
    {
        std::lock_guard lock(g_lock);
        if (!g_profileName.empty())
            return g_profileName;
    }
    return FromQString(QCoreApplication::applicationName());
}

UINT GetProfileInt(std::u16string_view section, std::u16string_view entry, int defaultValue)
{
    HKEY key = nullptr;
    const std::u16string path = ProfileKey(section);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return static_cast<UINT>(defaultValue);
    // A string_view need not end in a null character, which the registry call expects, hence the
    // copy.
    const std::u16string name(entry);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // On return size holds the stored length, so a value of another type or length gives the
    // default. The default is cast to UINT: -1 comes back as 4294967295.
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return static_cast<UINT>(defaultValue);
    return value;
}

BOOL WriteProfileInt(std::u16string_view section, std::u16string_view entry, int value)
{
    HKEY key = nullptr;
    const std::u16string path = ProfileKey(section);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return FALSE;
    const std::u16string name(entry);
    // A negative value keeps its bit pattern, so casting the result of GetProfileInt back to int
    // restores it.
    const DWORD data = static_cast<DWORD>(value);
    const LONG result =
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? TRUE : FALSE;
}

void ConnectCommandButtons(QDialog* dialog)
{
    for (int id : {IDOK, IDCANCEL}) {
        // A template without one of the two buttons is fine: the cast gives null and that id is
        // skipped.
        if (auto* button = qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog, id)))
            QObject::connect(button, &QAbstractButton::clicked, dialog, [dialog, id] { dialog->done(id); });
    }
}

int RunModal(QDialog* dialog)
{
    const int result = dialog->exec();
    // Qt reports a dialog closed without a button as Rejected, which is 0. The buttons end it with
    // 1 or 2, so 0 cannot be mistaken for one of them.
    return result == QDialog::Rejected ? IDCANCEL : result;
}

QString ControlText(const QWidget* control)
{
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    // A null control fails the casts above without harm and gives an empty string here; other
    // widgets answer with their window title.
    return control ? control->windowTitle() : QString();
}

void SetControlText(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (control)
        control->setWindowTitle(text);
}

} // namespace orquil::dialogs
