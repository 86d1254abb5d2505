#pragma once
// The menu a develop group or tab offers for its own settings groups: copy and paste, presets of
// its scope (saved, applied, ticked, managed), revert, reset and the previous picture's settings;
// some groups also save and clear their settings as the RAW defaults.

#include "develop/page/IDevelopCallback.h"
#include "edit/develop/DevelopPresets.h"

#include <QMenu>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QWidget;

class DevelopScopeMenu {
public:
    static constexpr int kCopyCommand = 27223;
    static constexpr int kPasteCommand = 27224;
    static constexpr int kSavePresetCommand = 27225;
    static constexpr int kManagePresetsCommand = 27227;
    static constexpr int kRevertCommand = 27231;
    static constexpr int kResetCommand = 27232;
    static constexpr int kPreviousCommand = 27234;
    static constexpr int kSaveCameraDefaultsCommand = 27556;
    static constexpr int kClearCameraDefaultsCommand = 27557;

    /// What the scope does for revert and reset, and which settings groups are its own.
    struct Scope {
        DevelopPresetKind kind = DevelopPresetKind::Group;
        std::u16string owner;
        std::function<DevelopGroupMask()> mask;
        std::function<void()> revert;
        std::function<void()> reset;
        /// A group whose settings can be the RAW defaults: shown for RAW pictures only.
        std::function<bool()> offersCameraDefaults;
        std::function<void()> saveCameraDefaults;
        std::function<void()> clearCameraDefaults;
    };

    DevelopScopeMenu(QWidget* parent, Scope scope) : m_parent(parent), m_scope(std::move(scope)) {}
    void SetCallback(IDevelopCallback* callback) { m_callback = callback; }

    /// The menu as it would show now (the caller owns it); its actions carry the commands.
    std::unique_ptr<QMenu> Build();
    void Run(int command);
    void Show(QPoint screenPoint);
    bool Copy();
    /// Takes only the scope's settings from the clipboard; false when it holds none of them.
    bool Paste();
    /// An existing name (in any letter case) is replaced only when the confirmation says so.
    bool SavePresetAs(const std::u16string& name);
    void SavePreset();
    bool ApplyPreset(const std::u16string& name);
    void ManagePresets();
    void SetConfirm(std::function<bool(const QString&)> confirm) { m_confirm = std::move(confirm); }
    void SetNamePrompt(std::function<QString()> ask) { m_askName = std::move(ask); }
    /// The preset last applied or saved: the name the save dialog proposes.
    const std::u16string& GetLastPresetName() const { return m_lastPreset; }

private:
    /// The scope's groups without red eye, whose positions belong to one picture.
    DevelopGroupMask Mask() const;

    QWidget* m_parent;
    Scope m_scope;
    IDevelopCallback* m_callback = nullptr;
    std::function<bool(const QString&)> m_confirm;
    std::function<QString()> m_askName;
    std::u16string m_lastPreset;
};
