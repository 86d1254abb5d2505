// The menu of a develop group or tab: its settings to and from the clipboard, its presets
// (saved, applied, managed), the previous picture's settings, revert and reset, for the scope's
// settings groups alone.

#include "develop/page/DevelopScopeMenu.h"
#include "develop/page/DevelopTexts.h"

#include "develop/page/CDevelopManagePresetsDlg.h"
#include "edit/develop/DevelopPresets.h"
#include "core/vocabulary/DevelopModeObjects.h"

#include <QInputDialog>
#include <QRegularExpression>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

namespace {

// Qt reads a single "&" in an action's text as a shortcut marker, so a preset called "B&W" goes in
// as "B&&W" and shows as "B&W".
QString GroupMenuText(const std::u16string& name)
{
    // "&" stands for itself, not for a mnemonic.
    return QString::fromStdU16String(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

/// A message of the language bundle with a preset's name in place of its "%s".
std::u16string WithName(UINT id, const char16_t* fallback, const std::u16string& name)
{
    return DevelopQText(id, fallback).replace(QStringLiteral("%s"), QString::fromStdU16String(name)).toStdU16String();
}

} // namespace

// Copying, pasting, presets and the previous picture's settings all take their groups from here,
// so red eye stays out of each. Revert and reset don't use this mask; they run the scope's own
// functions. A scope without a mask function gets a default-constructed mask.
DevelopGroupMask DevelopScopeMenu::Mask() const
{
    DevelopGroupMask mask = m_scope.mask ? m_scope.mask() : DevelopGroupMask{};
    mask.ClearRedEye();
    return mask;
}

std::unique_ptr<QMenu> DevelopScopeMenu::Build()
{
    auto menu = std::make_unique<QMenu>(m_parent);
    // The command number travels in the action's data; Show reads it back after the menu closes
    // and hands it to Run.
    auto add = [&](int command, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(command);
        return action;
    };
    const DevelopGroupMask mask = Mask();
    if (mask.Empty()) {
        // Red eye only: its positions belong to this picture, so nothing of it is copied, kept
        // as a preset or taken from the previous picture.
        add(kRevertCommand, DevelopQText(27713, u"Re&vert to Original Settings"));
        add(kResetCommand, DevelopQText(27714, u"&Reset to Defaults"));
        return menu;
    }
    add(kCopyCommand, DevelopQText(27709, u"&Copy Settings"));
    add(kPasteCommand, DevelopQText(27710, u"&Paste Settings"))->setEnabled(ClipboardHasAnyGroup(mask));
    add(kSavePresetCommand, DevelopQText(27711, u"&Save Preset..."));
    const std::vector<std::u16string> presets = ListDevelopPresets(m_scope.kind, m_scope.owner);
    if (!presets.empty()) {
        menu->addSeparator();
        // The settings are fetched once, before the loop, so every preset is compared with the
        // same state.
        CDevelopParams current(0);
        if (m_callback)
            m_callback->GetDevelopSettings(current);
        for (std::size_t i = 0; i < presets.size(); ++i) {
            // Presets are numbered by list position plus one, which leaves 0 for "no command". The
            // third preset has i = 2 and command 3, and Run turns that back into presets[2].
            QAction* action = add(static_cast<int>(i) + 1, GroupMenuText(presets[i]));
            action->setCheckable(true);
            action->setChecked(IsDevelopPresetApplied(m_scope.kind, m_scope.owner, presets[i], current, mask));
        }
        menu->addSeparator();
        add(kManagePresetsCommand, DevelopQText(27712, u"&Manage Presets..."));
    }
    add(kRevertCommand, DevelopQText(27713, u"Re&vert to Original Settings"));
    add(kResetCommand, DevelopQText(27714, u"&Reset to Defaults"));
    add(kPreviousCommand, DevelopQText(27715, u"Apply &Previous Settings"))
        ->setEnabled(m_callback && m_callback->HasPreviousSettings());
    // The function is tested before it is called because calling an empty std::function throws.
    // Both entries need a scope that offers them and a RAW picture.
    if (m_scope.offersCameraDefaults && m_scope.offersCameraDefaults() && m_callback && m_callback->IsRawImage()) {
        menu->addSeparator();
        add(kSaveCameraDefaultsCommand, DevelopQText(27729, u"Save as RAW &Default"));
        add(kClearCameraDefaultsCommand, DevelopQText(27730, u"C&lear RAW Default"));
    }
    return menu;
}

void DevelopScopeMenu::Run(int command)
{
    // The named commands are matched first, and any other positive number is taken as a preset's
    // position. Scope functions may be unset, in which case their command does nothing.
    switch (command) {
    case kCopyCommand: Copy(); break;
    case kPasteCommand: Paste(); break;
    case kSavePresetCommand: SavePreset(); break;
    case kManagePresetsCommand: ManagePresets(); break;
    case kRevertCommand:
        if (m_scope.revert)
            m_scope.revert();
        break;
    case kResetCommand:
        if (m_scope.reset)
            m_scope.reset();
        break;
    case kPreviousCommand:
        if (m_callback)
            m_callback->ApplyPreviousSettings(Mask());
        break;
    case kSaveCameraDefaultsCommand:
        if (m_scope.saveCameraDefaults)
            m_scope.saveCameraDefaults();
        break;
    case kClearCameraDefaultsCommand:
        if (m_scope.clearCameraDefaults)
            m_scope.clearCameraDefaults();
        break;
    default:
        if (command >= 1) {
            // The presets are listed again here, not remembered from Build, so the number is only
            // right while the list keeps its order. A number past the end of a list that has since
            // shrunk is ignored.
            const std::vector<std::u16string> presets = ListDevelopPresets(m_scope.kind, m_scope.owner);
            if (static_cast<std::size_t>(command) <= presets.size())
                ApplyPreset(presets[static_cast<std::size_t>(command - 1)]);
        }
        break;
    }
}

void DevelopScopeMenu::Show(QPoint screenPoint)
{
    std::unique_ptr<QMenu> menu = Build();
    // exec runs its own event loop, during which the parent widget can be deleted. The QPointer
    // then turns null and the chosen command is not run.
    const QPointer<QWidget> alive(m_parent);
    // The local shared_ptr keeps the flag alive while the menu is open. It reads 1 for exactly
    // that time and goes back to 0 before the command runs, so a dialog opened by the command
    // doesn't count as an open popup.
    const std::shared_ptr<int> popup = GetDevelopPopupMenuFlag();
    if (popup)
        *popup = 1;
    // exec returns null when the menu is dismissed without a choice. The action belongs to the
    // menu, so its data must be read before the menu goes.
    QAction* chosen = menu->exec(screenPoint);
    if (popup)
        *popup = 0;
    if (alive && chosen)
        Run(chosen->data().toInt());
}

bool DevelopScopeMenu::Copy()
{
    if (!m_callback)
        return false;
    m_callback->ShowScreenMessage(DevelopText(27281, u"Copy Develop Settings"), 2.0);
    CDevelopParams current(0);
    m_callback->GetDevelopSettings(current);
    return CopyDevelopSettingsToClipboard(current, Mask());
}

bool DevelopScopeMenu::Paste()
{
    if (!m_callback)
        return false;
    CDevelopParams pasted(m_callback->IsRawImage() ? 1 : 0);
    DevelopGroupMask held;
    if (!PasteDevelopSettings(pasted, held))
        return FALSE;
    m_callback->ShowScreenMessage(DevelopText(27275, u"Paste Settings"), 2.0);
    // Only the scope's settings come over.
    held.Intersect(Mask());
    // If the clipboard holds groups A and B and the scope owns B and C, only B is left. With
    // nothing left, the picture and its history stay untouched.
    if (held.Empty())
        return false;
    // The mask must be passed: without one, SetDevelopSettings would take every group.
    m_callback->SetDevelopSettings(pasted, &held);
    m_callback->AddHistoryEntry(IDevelopCallback::kPasted, {});
    return true;
}

bool DevelopScopeMenu::SavePresetAs(const std::u16string& name)
{
    if (!m_callback || !IsValidDevelopPresetName(name) || name.size() > kMaxPresetNameLength)
        return false;
    // Each stored name is checked alone so that the question can show its stored spelling: saving
    // "warm" over "Warm" asks about "Warm". The break ends the search after one confirmed match.
    for (const std::u16string& existing : ListDevelopPresets(m_scope.kind, m_scope.owner))
        if (CheckPresetName(name, {existing}) == PresetNameProblem::Duplicate) {
            const QString question = DevelopQText(27717, u"A preset named \"%s\" exists already. Replace it?")
                                         .replace(QStringLiteral("%s"), QString::fromStdU16String(existing));
            const bool replace = m_confirm ? m_confirm(question)
                                           : QMessageBox::question(m_parent, QString::fromStdU16String(m_scope.owner),
                                                                   question,
                                                                   QMessageBox::Ok | QMessageBox::Cancel) ==
                                                 QMessageBox::Ok;
            if (!replace)
                return false;
            break;
        }
    // Set after the confirmation but before the save: a refused replacement keeps the earlier
    // name, while a failed save still proposes this one next time.
    m_lastPreset = name;
    CDevelopParams current(0);
    m_callback->GetDevelopSettings(current);
    if (!SaveDevelopPreset(m_scope.kind, m_scope.owner, name, current, Mask()))
        return false;
    m_callback->ShowScreenMessage(WithName(27445, u"Preset \"%s\" saved", name), 2.0);
    return true;
}

void DevelopScopeMenu::SavePreset()
{
    bool ok = false;
    QString name;
    if (m_askName) {
        name = m_askName();
    } else {
        // The scope's presets to pick from or type over, the last one used proposed.
        QStringList names;
        for (const std::u16string& existing : ListDevelopPresets(m_scope.kind, m_scope.owner))
            names << QString::fromStdU16String(existing);
        const QString last = QString::fromStdU16String(m_lastPreset);
        // The search matches whole names in any letter case, and escaping makes characters such as
        // "." or "(" literal. With "Cool" and "Warm" listed and "warm" used last, the proposed
        // index is 1.
        int proposed = last.isEmpty() ? -1 : static_cast<int>(names.indexOf(QRegularExpression(
                                                 QRegularExpression::escape(last), QRegularExpression::CaseInsensitiveOption)));
        // The last name may no longer be in the list, for instance after its preset was deleted;
        // it is then put in front so that it can still be proposed.
        if (!last.isEmpty() && proposed < 0) {
            names.prepend(last);
            proposed = 0;
        }
        // With no last name, an empty first entry keeps the dialog from proposing an existing
        // preset, which a quick OK would offer to replace.
        if (proposed < 0) {
            names.prepend(QString());
            proposed = 0;
        }
        name = QInputDialog::getItem(m_parent, QString::fromStdU16String(m_scope.owner),
                                     DevelopQText(27716, u"Preset name:"), names, proposed, true, &ok);
        if (!ok)
            return;
    }
    // Name checks and the replace question are left to SavePresetAs, so a name from the prompt
    // function and one from the dialog follow the same rules.
    SavePresetAs(name.toStdU16String());
}

bool DevelopScopeMenu::ApplyPreset(const std::u16string& name)
{
    if (!m_callback)
        return false;
    CDevelopParams settings(m_callback->IsRawImage() ? 1 : 0);
    DevelopGroupMask held;
    // Remembered before loading, so the name is proposed for the next save even if the preset
    // can't be loaded or holds none of the scope's groups.
    m_lastPreset = name;
    if (!LoadDevelopPreset(m_scope.kind, m_scope.owner, name, settings, held))
        return false;
    // A preset may hold groups the scope doesn't own; only the shared ones are applied, and none
    // at all counts as failure.
    held.Intersect(Mask());
    if (held.Empty())
        return false;
    m_callback->SetDevelopSettings(settings, &held);
    m_callback->AddHistoryEntry(IDevelopCallback::kPresetApplied, name);
    // A group's message names the preset; a tab's says only that one was applied.
    m_callback->ShowScreenMessage(m_scope.kind == DevelopPresetKind::Tab
                                      ? DevelopText(27283, u"Tab preset applied")
                                      : WithName(27272, u"Apply Preset \"%s\"", name),
                                  2.0);
    return true;
}

void DevelopScopeMenu::ManagePresets()
{
    // The one-letter name is a dummy that completes the path. Cutting two characters removes it
    // and the separator before it, so the dummy must stay one character long.
    const std::u16string path = DevelopPresetKeyPath(m_scope.kind, m_scope.owner, u"x");
    // The scope's key: the path of a preset without its last level.
    CDevelopManagePresetsDlg dialog(path.substr(0, path.size() - 2), m_parent);
    // Nothing needs refreshing after the dialog closes, because Build lists the presets anew each
    // time.
    dialog.exec();
}
