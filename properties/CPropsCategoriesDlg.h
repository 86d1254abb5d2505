#pragma once
// The Organize tab's upper group: the category tree with check boxes for the selection and nine
// quick-assign buttons for the current category set.

#include "properties/CPropsSetGroup.h"

class CPropsCategoriesDlg : public CPropsSetGroup {
public:
    static constexpr int kSetComboId = 22537;
    static constexpr DWORD kTreeStyle = 228;

    CPropsCategoriesDlg(QWidget* owner, CPropertyBar2* bar, IBrowser* frame);
};
