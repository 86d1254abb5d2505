/*
 * Loads the name once at construction; GetName then returns that stored copy.
 */
#include "ui/workspaces/CCategoryTreeNoKeywordsItem.h"

#include "platform/lang/LanguageBundle.h"

CCategoryTreeNoKeywordsItem::CCategoryTreeNoKeywordsItem(int imageIndex)
    : CCategoryTreeBaseItem(kItemType, imageIndex, orquil::lang::LoadString(kNameText))
{
}
