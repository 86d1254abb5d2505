#pragma once
// The program's new-shortcut wizard (a chooser of the item to link) for the time of one
// command, unless another wizard is installed already.

class NewShortcutWizardScope {
public:
    NewShortcutWizardScope();
    ~NewShortcutWizardScope();
    NewShortcutWizardScope(const NewShortcutWizardScope&) = delete;
    NewShortcutWizardScope& operator=(const NewShortcutWizardScope&) = delete;

private:
    bool m_installed = false;
};
