/*
 * Constructs the rows of a category tree: each constructor hands the base class a fixed kind, an
 * icon index and a text loaded from the language bundle, so the text is fetched once, when the
 * item is made, and not again on later reads.
 */
#include "browser/categories/CCategoryTreeItems.h"

#include "platform/lang/LanguageBundle.h"

using orquil::lang::LoadString;

// The caller gives no icon, so the image index is 0 until SetImage changes it.
CCategoryTreeHeadItem::CCategoryTreeHeadItem(UINT textId)
    : CCategoryTreeBaseItem(KindHead, 0, LoadString(textId)), m_textId(textId)
{
}

CCategoryTreeRatingItem::CCategoryTreeRatingItem(std::int32_t value, UINT textId, std::int32_t image)
    : CCategoryTreeBaseItem(KindRating, image, LoadString(textId)), m_rating(value)
{
}

CCategoryTreeLabelItem::CCategoryTreeLabelItem(std::int32_t number, UINT textId, std::int32_t image)
    : CCategoryTreeBaseItem(KindLabel, image, LoadString(textId)), m_label(number)
{
}

CCategoryTreeImageWellItem::CCategoryTreeImageWellItem(std::int32_t image)
    : CCategoryTreeBaseItem(KindImageWell, image, LoadString(1398))
{
}

CCategoryTreeEmbedPendingItem::CCategoryTreeEmbedPendingItem(std::int32_t image)
    : CCategoryTreeBaseItem(KindEmbedPending, image, LoadString(21702))
{
}

CCategoryTreeUncategorizedItem::CCategoryTreeUncategorizedItem(std::int32_t image)
    : CCategoryTreeBaseItem(KindUncategorized, image, LoadString(1399))
{
}

CCategoryTreeNoKeywordsItem::CCategoryTreeNoKeywordsItem(std::int32_t image)
    : CCategoryTreeBaseItem(KindNoKeywords, image, LoadString(22809))
{
}

CCategoryTreeTaggedItem::CCategoryTreeTaggedItem(std::int32_t image)
    : CCategoryTreeBaseItem(KindTagged, image, LoadString(155))
{
}

// Only the target and the icon vary; the command comes from the member's own initializer,
// kCommand.
CCategoryTreeClickableTextItem::CCategoryTreeClickableTextItem(HWND target, std::int32_t image)
    : CCategoryTreeBaseItem(KindClickableText, image, LoadString(21511)), m_target(target)
{
}
