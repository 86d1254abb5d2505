/*
 * Sets up the shared set group for categories: the constructor passes the base a settings key,
 * text ids, the combo box id and the tree style, and adds no behaviour.
 */
#include "properties/CPropsCategoriesDlg.h"

namespace {

constexpr UINT IDS_EDIT_CATEGORY_SETS = 22234;
constexpr UINT IDS_CATEGORY_SET_CUE = 22565;
constexpr UINT IDS_RECREATE_CATEGORY = 393;
constexpr UINT IDS_CATEGORIES_TITLE = 1389;

} // namespace

CPropsCategoriesDlg::CPropsCategoriesDlg(QWidget* owner, CPropertyBar2* bar, IBrowser* frame)
    : CPropsSetGroup(owner, bar, frame,
                     Traits{kPropsCategorySetsKey, IDS_EDIT_CATEGORY_SETS, IDS_CATEGORY_SET_CUE, IDS_RECREATE_CATEGORY,
                            IDS_CATEGORIES_TITLE, kSetComboId, kTreeStyle, false})
{
}
