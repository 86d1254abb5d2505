#pragma once
// The category tree's fixed entry for items that carry no keyword (type 14, its name from the
// string table), over a stand-in of the tree's item base until the category trees land.

#include "platform/base/WinTypes.h"

#include <string>

/// Stand-in of the category tree's item base: type, image index and name, in that order.
class CCategoryTreeBaseItem {
public:
    CCategoryTreeBaseItem(int type, int imageIndex, std::u16string name)
        : m_type(type), m_imageIndex(imageIndex), m_name(std::move(name))
    {
    }
    virtual ~CCategoryTreeBaseItem() = default;
    virtual int GetImageIndex() const { return m_imageIndex; }
    virtual std::u16string GetName() const { return m_name; }
    virtual void SetName(const std::u16string& name) { m_name = name; }
    int GetType() const { return m_type; }

protected:
    int m_type;
    int m_imageIndex;
    std::u16string m_name;
};

class CCategoryTreeNoKeywordsItem : public CCategoryTreeBaseItem {
public:
    static constexpr int kItemType = 14;
    static constexpr UINT kNameText = 22809;

    explicit CCategoryTreeNoKeywordsItem(int imageIndex);
};
