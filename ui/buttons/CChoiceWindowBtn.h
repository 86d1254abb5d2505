#pragma once
// An icon button that keeps a list of choices with check states and opens a small pop-up list of
// check boxes to tick them; the states are written back whenever the pop-up closes.

#include "ui/buttons/CIconButton.h"

#include <QFrame>

#include <memory>
#include <string>
#include <vector>

class QListWidget;
class CChoiceWindowBtn;

/// The pop-up: a check-box list (child id 1001) under a dialog frame; hidden, not destroyed, when
/// it closes.
class CChoiceWindow : public QFrame {
public:
    explicit CChoiceWindow(CChoiceWindowBtn* owner);
    ~CChoiceWindow() override;

    QListWidget* GetList() const { return m_list; }
    /// Fills the list from the owner's choices and places the pop-up by the owner.
    void FillAndPlace();
    /// Writes the check states back to the owner's choices and hides.
    void Close();

    int m_openBeside = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void WriteBack();

    CChoiceWindowBtn* m_owner;
    QListWidget* m_list;
};

class CChoiceWindowBtn : public CIconButton {
public:
    struct CChoice {
        int value = 0;
        std::u16string text;
    };

    explicit CChoiceWindowBtn(QWidget* parent = nullptr);
    ~CChoiceWindowBtn() override;

    void AddChoice(const std::u16string& text, int value);
    /// Throws std::invalid_argument for an index outside the choices.
    void RemoveChoice(int index);
    void RemoveAllChoices();
    int GetChoiceCount() const { return static_cast<int>(m_choices.size()); }
    void SetChoiceValue(int index, int value);
    int GetChoiceValue(int index) const;
    const std::u16string& GetChoiceText(int index) const;
    /// The pop-up's list (the pop-up is made when needed).
    QListWidget* GetChoiceList();
    /// With auto enable on and a handle: enabled exactly when there is a choice.
    void UpdateEnable();
    /// Opens the pop-up (as a click does).
    void OpenChoiceWindow();
    CChoiceWindow* GetChoiceWindow() const { return m_popup.get(); }

    int m_openBeside = 0;
    int m_autoEnable = 1;

protected:
    void OnClicked() override;
    int OnCreate() override;
    void OnDestroy() override;

private:
    std::vector<std::unique_ptr<CChoice>> m_choices;
    std::unique_ptr<CChoiceWindow> m_popup;
};
