#pragma once
// The quick search box's copies of the flat combo classes. They differ from the path box's in a
// few points: the quick search box installs the flat look itself, the edit's text takes scheme
// entry 176, no icon is drawn, and losing the focus tells the quick search box (WM_USER+390).

#include "browser/CMyComboBoxEx.h"

inline constexpr UINT WM_QUICKSEARCH_FOCUS_LEFT = 0x0400 + 390;

class CQSCustomColors : public CCustomColors {};

class CQSComboBoxSubClass : public CMyComboBoxSubClass {
public:
    using CMyComboBoxSubClass::CMyComboBoxSubClass;

protected:
    void OnKillFocus() override;
    bool DrawsIcon() const override { return false; }
};

class CQSComboBoxEx : public CMyComboBoxEx {
public:
    static constexpr int kTextEntry = 176;

    explicit CQSComboBoxEx(QWidget* parent = nullptr);
    /// Makes the box a child of parent with its control id; the owner subclasses it afterwards.
    BOOL Create(QWidget* parent, int id);

protected:
    COLORREF GetEditTextColor() override;
    std::unique_ptr<CMyComboBoxSubClass> MakeSubclass(CCustomColors* colors) override;
};
