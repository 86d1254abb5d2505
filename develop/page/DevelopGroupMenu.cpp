// The menu of a develop group: its settings to and from the clipboard, its presets (saved,
// applied, managed), the previous picture's settings, revert and reset, for the group's settings
// groups alone.

#include "develop/page/CDevelopGroup.h"

#include "develop/page/CDevelopManagePresetsDlg.h"
#include "edit/develop/DevelopPresets.h"
#include "app/vocabulary/DevelopModeObjects.h"

#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

namespace {

QString GroupMenuText(const std::u16string& name)
{
    // "&" stands for itself, not for a mnemonic.
    return QString::fromStdU16String(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Copy, paste, save preset, apply preset and previous settings all limit themselves with this
// mask, which is what keeps them off the settings of other groups.
DevelopGroupMask CDevelopGroup::GetOwnMask() const
{
    DevelopGroupMask mask;
    GetParameterMask(mask);
    return mask;
}

// The menu is built anew for each showing. Each action carries its command number as data, which
// ShowGroupMenu hands to RunGroupCommand. Presets take the numbers from 1 up, so a kGroup command
// must stay out of that range: the switch would run it in place of the preset with the same
// number.
std::unique_ptr<QMenu> CDevelopGroup::BuildGroupMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    auto add = [&](int command, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(command);
        return action;
    };
    const DevelopGroupMask mask = GetOwnMask();
    add(kGroupCopyCommand, QStringLiteral("&Copy Settings"));
    // The clipboard is looked at once, as the menu is built; PasteSettings checks again what it
    // really holds for this group.
    add(kGroupPasteCommand, QStringLiteral("&Paste Settings"))->setEnabled(ClipboardHasAnyGroup(mask));
    add(kGroupSavePresetCommand, QStringLiteral("&Save Preset..."));
    const std::vector<std::u16string> presets = ListDevelopPresets(DevelopPresetKind::Group, m_name);
    if (!presets.empty()) {
        menu->addSeparator();
        // Needed for the check marks alone. Without a callback the presets are compared with a
        // freshly constructed set.
        CDevelopParams current(0);
        if (m_callback)
            m_callback->GetDevelopSettings(current);
        for (std::size_t i = 0; i < presets.size(); ++i) {
            // Position 0 becomes command 1, leaving 0 free: an action without data yields 0 and so
            // matches no preset.
            QAction* action = add(static_cast<int>(i) + 1, GroupMenuText(presets[i]));
            action->setCheckable(true);
            action->setChecked(IsDevelopPresetApplied(DevelopPresetKind::Group, m_name, presets[i], current, mask));
        }
        menu->addSeparator();
        add(kGroupManagePresetsCommand, QStringLiteral("&Manage Presets..."));
    }
    add(kGroupRevertCommand, QStringLiteral("Re&vert to Original Settings"));
    add(kGroupResetCommand, QStringLiteral("&Reset to Defaults"));
    add(kGroupPreviousCommand, QStringLiteral("Apply &Previous Settings"))
        ->setEnabled(m_callback && m_callback->HasPreviousSettings());
    return menu;
}

void CDevelopGroup::RunGroupCommand(int command)
{
    switch (command) {
    case kGroupCopyCommand: CopySettings(); break;
    case kGroupPasteCommand: PasteSettings(); break;
    case kGroupSavePresetCommand: SavePreset(); break;
    case kGroupManagePresetsCommand: ManagePresets(); break;
    case kGroupRevertCommand: RevertToInitialSettings(); break;
    case kGroupResetCommand: ResetToDefaults(); break;
    case kGroupPreviousCommand:
        if (m_callback)
            m_callback->ApplyPreviousSettings(GetOwnMask());
        break;
    default:
        // The list is read again and the number taken as a position in it. With three presets, 3
        // applies presets[2] and 4 does nothing.
        if (command >= 1) {
            const std::vector<std::u16string> presets = ListDevelopPresets(DevelopPresetKind::Group, m_name);
            if (static_cast<std::size_t>(command) <= presets.size())
                ApplyPreset(presets[static_cast<std::size_t>(command - 1)]);
        }
        break;
    }
}

void CDevelopGroup::ShowGroupMenu(QPoint screenPoint)
{
    std::unique_ptr<QMenu> menu = BuildGroupMenu();
    const QPointer<CDevelopGroup> alive(this);
    // Held as a shared pointer across the nested event loop of exec. The flag is 1 just while the
    // menu is open and drops back before the command runs, so a dialog opened by the command does
    // not count as a popup menu.
    const std::shared_ptr<int> popup = GetDevelopPopupMenuFlag();
    if (popup)
        *popup = 1;
    QAction* chosen = menu->exec(screenPoint);
    if (popup)
        *popup = 0;
    if (alive && chosen)
        RunGroupCommand(chosen->data().toInt());
}

BOOL CDevelopGroup::CopySettings()
{
    if (!m_callback)
        return FALSE;
    CDevelopParams current(0);
    m_callback->GetDevelopSettings(current);
    return CopyDevelopSettingsToClipboard(current, GetOwnMask()) ? TRUE : FALSE;
}

BOOL CDevelopGroup::PasteSettings()
{
    if (!m_callback)
        return FALSE;
    // The set is constructed for the kind of picture shown, 1 for RAW and 0 otherwise, before the
    // clipboard fills it.
    CDevelopParams pasted(IsRawImage() ? 1 : 0);
    DevelopGroupMask held;
    if (!PasteDevelopSettings(pasted, held))
        return FALSE;
    // Only this group's settings come over.
    held.Intersect(GetOwnMask());
    // Red-eye settings are never pasted, even when the clipboard and the group both have them. If
    // nothing else is left, the paste fails without touching the settings or the history.
    held.ClearRedEye();
    if (held.Empty())
        return FALSE;
    m_callback->SetDevelopSettings(pasted, &held);
    m_callback->AddHistoryEntry(IDevelopCallback::kPasted, {});
    return TRUE;
}

BOOL CDevelopGroup::SavePresetAs(const std::u16string& name)
{
    if (!m_callback || !IsValidDevelopPresetName(name) || name.size() > kMaxPresetNameLength)
        return FALSE;
    // Each existing name is checked in a list of its own, which tells which one collides, so the
    // question can quote the name as stored.
    for (const std::u16string& existing : ListDevelopPresets(DevelopPresetKind::Group, m_name))
        if (CheckPresetName(name, {existing}) == PresetNameProblem::Duplicate) {
            const QString question = QStringLiteral("A preset named \"%1\" exists already. Replace it?")
                                         .arg(QString::fromStdU16String(existing));
            const bool replace = m_confirm ? m_confirm(question)
                                           : QMessageBox::question(this, QString::fromStdU16String(m_name), question,
                                                                   QMessageBox::Ok | QMessageBox::Cancel) ==
                                                 QMessageBox::Ok;
            if (!replace)
                return FALSE;
            // One agreed replacement is enough; the question is asked at most once.
            break;
        }
    // Read after the question, so the preset gets the settings as they stand once the user has
    // answered.
    CDevelopParams current(0);
    m_callback->GetDevelopSettings(current);
    return SaveDevelopPreset(DevelopPresetKind::Group, m_name, name, current, GetOwnMask()) ? TRUE : FALSE;
}

void CDevelopGroup::SavePreset()
{
    bool ok = false;
    const QString name = m_askName ? m_askName()
                                   : QInputDialog::getText(this, QString::fromStdU16String(m_name),
                                                           QStringLiteral("Preset name:"), QLineEdit::Normal, {}, &ok);
    // Only the input dialog writes ok. A name from m_askName leaves it false, so there the checks
    // of SavePresetAs decide alone.
    if (!m_askName && !ok)
        return;
    SavePresetAs(name.toStdU16String());
}

BOOL CDevelopGroup::ApplyPreset(const std::u16string& name)
{
    if (!m_callback)
        return FALSE;
    CDevelopParams settings(IsRawImage() ? 1 : 0);
    DevelopGroupMask held;
    if (!LoadGroupDevelopPreset(name, m_name, settings, held))
        return FALSE;
    // As in PasteSettings, a preset with nothing for this group changes nothing and adds no
    // history entry; here the entry carries the preset's name.
    held.Intersect(GetOwnMask());
    if (held.Empty())
        return FALSE;
    m_callback->SetDevelopSettings(settings, &held);
    m_callback->AddHistoryEntry(IDevelopCallback::kPresetApplied, name);
    return TRUE;
}

void CDevelopGroup::ManagePresets()
{
    // The dialog works on this group's own branch: the common key, then Group, then m_name.
    CDevelopManagePresetsDlg dialog(std::u16string(kDevelopPresetsKey) + u"\\Group\\" + m_name, this);
    dialog.exec();
}
