#pragma once
// The metadata document ("meta.xml") every upload package carries and every download applies: the
// picture's catalogue values and its other metadata fields by their MDSF_ keys. The writer's output
// does not depend on the locale; the reader takes outside input and skips what it cannot use.

#include <cstdint>
#include <string>
#include <vector>

/// One field value as the document carries it.
struct OnlineMetadataValue {
    /// 0, 3 integers; 2 real; 4 date and time; 5, 6 texts; 8 lookup; 10 rational; 11 text list.
    int Kind = -1;
    std::int32_t Int = 0;
    double Real = 0;
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    std::u16string Display;
    /// Kind 8: the key text of its single item; LookupItems the number of items.
    std::u16string LookupKey;
    int LookupItems = 0;
    std::int32_t Numerator = 0, Denominator = 0;
    std::vector<std::u16string> Items;
};

/// The entry as the document sees it.
class IOnlineMetadataEntry {
public:
    virtual ~IOnlineMetadataEntry() = default;
    virtual std::u16string GetName() = 0;
    virtual int GetRating() = 0;
    virtual std::u16string GetCatalogCaption() = 0;
    /// The display text of a field; empty when the entry has no value.
    virtual std::u16string GetDisplayText(int field) = 0;
    /// The items of a list field (keywords, references...).
    virtual std::vector<std::u16string> GetItems(int field) = 0;
    virtual bool GetValue(int field, OnlineMetadataValue& value) = 0;

    virtual void SetRating(int rating) = 0;
    /// Walks the tree from its top, making missing levels, and gives the entry the deepest one.
    virtual void AssignCategoryPath(const std::vector<std::u16string>& levels) = 0;
    virtual void AssignKeywordPath(const std::vector<std::u16string>& levels) = 0;
    /// The value kind of a field.
    virtual int GetFieldKind(int field) = 0;
    virtual bool IsInLookupList(int field, const std::u16string& item) = 0;
    virtual void SetValue(int field, const OnlineMetadataValue& value) = 0;
    /// The values were applied: the entry writes its metadata back.
    virtual void Commit() = 0;
};

struct OnlineMetadataField {
    std::u16string Name;
    std::int32_t Id = 0;
    bool Settable = false;
};

class COnlineMetadataXml {
public:
    /// ratingConversion 0: ratings travel inverted (6 - rating).
    explicit COnlineMetadataXml(int ratingConversion);

    /// 1, or -1 when the keyword list was cut at its length limit; the text is complete either way.
    int Write(IOnlineMetadataEntry& entry, std::u16string& text) const;
    /// False (nothing applied) unless the text is an "online-metadata" document of version "2.0".
    bool Read(const std::u16string& text, IOnlineMetadataEntry& entry) const;
    /// The field of that exact name; none for a name longer than 54 characters.
    const OnlineMetadataField* FindField(const std::u16string& name) const;

    static std::u16string Escape(const std::u16string& text);
    static std::u16string Unescape(const std::u16string& text);
    /// Degrees, minutes and seconds from the first three runs of digits and points.
    static double ParseCoordinate(const std::u16string& text);

    /// A document longer than this is refused.
    static constexpr std::size_t kMaxDocumentLength = 16u << 20;

private:
    int m_ratingConversion;
    // A private sorted copy: the shared table is never reordered under its other readers.
    std::vector<OnlineMetadataField> m_fields;
};
