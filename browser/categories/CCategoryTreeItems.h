/*
 * Gives rows of different sorts one base class with a kind tag, so code holding a base pointer can
 * read the kind and then cast to the class that carries the extra value, such as a rating, a label
 * number or a command. The kind is set at construction and has no setter, while icon and text can
 * be replaced later. The getters for both are virtual, so a derived item can supply them from
 * elsewhere.
 */
#pragma once
// What a row of a category tree stands for: its kind, its icon and its text. Plain items are
// owned by the control that shows them; category and keyword nodes of the tree models embed one.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

// The values are written out, so adding a kind does not shift the others. Metadata, saved-search,
// category and keyword rows have a kind but no item class of their own in this header.
enum CategoryTreeItemKind : std::int32_t {
    KindHead = 0,
    KindRating = 1,
    KindLabel = 2,
    KindImageWell = 3,
    KindEmbedPending = 4,
    KindUncategorized = 5,
    KindTagged = 6,
    KindMetadataGroup = 7,
    KindMetadataField = 8,
    KindMetadataValue = 9,
    KindSavedSearch = 10,
    KindClickableText = 11,
    KindCategory = 12,
    KindKeyword = 13,
    KindNoKeywords = 14,
};

class CCategoryTreeBaseItem {
public:
    CCategoryTreeBaseItem(std::int32_t kind, std::int32_t image, std::u16string text)
        : m_kind(kind), m_image(image), m_text(std::move(text))
    {
    }
    // Virtual so that a derived item can be deleted through a base pointer.
    virtual ~CCategoryTreeBaseItem() = default;
    virtual std::int32_t GetImage() const { return m_image; }
    virtual std::u16string GetText() const { return m_text; }
    virtual void SetText(const std::u16string& text) { m_text = text; }

    std::int32_t GetKind() const { return m_kind; }
    // Not virtual: it writes m_image, which an override of GetImage has to read for the change to
    // show.
    void SetImage(std::int32_t image) { m_image = image; }

protected:
    std::int32_t m_kind;
    std::int32_t m_image;
    std::u16string m_text;
};

class CCategoryTreeHeadItem : public CCategoryTreeBaseItem {
public:
    explicit CCategoryTreeHeadItem(UINT textId);
    UINT GetTextId() const { return m_textId; }

private:
    // SetText replaces the shown text but not this ID, so the two can differ afterwards.
    UINT m_textId;
};

class CCategoryTreeRatingItem : public CCategoryTreeBaseItem {
public:
    CCategoryTreeRatingItem(std::int32_t value, UINT textId, std::int32_t image);
    std::int32_t GetRating() const { return m_rating; }

private:
    std::int32_t m_rating;
};

class CCategoryTreeLabelItem : public CCategoryTreeBaseItem {
public:
    CCategoryTreeLabelItem(std::int32_t number, UINT textId, std::int32_t image);
    std::int32_t GetLabel() const { return m_label; }

private:
    std::int32_t m_label;
};

class CCategoryTreeImageWellItem : public CCategoryTreeBaseItem {
public:
    explicit CCategoryTreeImageWellItem(std::int32_t image);
};

class CCategoryTreeEmbedPendingItem : public CCategoryTreeBaseItem {
public:
    explicit CCategoryTreeEmbedPendingItem(std::int32_t image);
};

class CCategoryTreeUncategorizedItem : public CCategoryTreeBaseItem {
public:
    explicit CCategoryTreeUncategorizedItem(std::int32_t image);
};

class CCategoryTreeNoKeywordsItem : public CCategoryTreeBaseItem {
public:
    explicit CCategoryTreeNoKeywordsItem(std::int32_t image);
};

class CCategoryTreeTaggedItem : public CCategoryTreeBaseItem {
public:
    explicit CCategoryTreeTaggedItem(std::int32_t image);
};

class CCategoryTreeClickableTextItem : public CCategoryTreeBaseItem {
public:
    /// The command the empty saved-searches row sends to its target.
    static constexpr DWORD kCommand = 21476;

    CCategoryTreeClickableTextItem(HWND target, std::int32_t image);
    DWORD GetCommand() const { return m_command; }
    HWND GetTarget() const { return m_target; }

private:
    DWORD m_command = kCommand;
    HWND m_target;
};
