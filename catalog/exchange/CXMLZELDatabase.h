#pragma once
// The catalogue exchange document: the catalogue's version text with lists of keywords and
// categories (each a tree), assets (each with its keyword and category paths) and the folder roots
// the assets live on. The file is UTF-16 little-endian, one element per leaf value, lines ended by
// a line feed; the reader is a recursive descent that takes the children in their fixed order and
// stops at the first error, handing out no partly read tree.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class xmlBBuffer;

/// An element with named leaf values (absent until set), kept in the order they were first set.
/// The values share one buffer and the names are the document's own, so a read catalogue costs
/// few allocations an element.
class CXMLElement {
public:
    virtual ~CXMLElement() = default;
    void SetAttribute(std::u16string_view name, std::u16string_view value);
    void SetAttribute(std::u16string_view name, std::int64_t value);
    /// Sets the value fill appends to the text it is handed; when fill fails or appends nothing,
    /// nothing changes and false comes back.
    template <class Fill> bool SetAttributeBy(std::u16string_view name, Fill fill)
    {
        const std::size_t at = m_values.size();
        if (!fill(m_values) || m_values.size() == at) {
            m_values.resize(at);
            return false;
        }
        Keep(name, at, m_values.size() - at);
        return true;
    }
    /// Nothing when absent; the view lasts until the element changes.
    std::optional<std::u16string_view> FindAttribute(std::u16string_view name) const;
    /// Empty when absent.
    std::u16string GetAttribute(std::u16string_view name) const;
    bool HasAttribute(std::u16string_view name) const;

private:
    struct Entry {
        std::u16string_view name;
        std::uint32_t at;
        std::uint32_t length;
    };
    /// Points the name at the value held in m_values from at.
    void Keep(std::u16string_view name, std::size_t at, std::size_t length);
    const Entry* Find(std::u16string_view name) const;

    std::vector<Entry> m_entries;
    std::u16string m_values;
};

class CXMLAssetKeyword {
public:
    explicit CXMLAssetKeyword(std::u16string text) : m_text(std::move(text)) {}
    const std::u16string& GetText() const { return m_text; }

private:
    std::u16string m_text;
};

class CXMLAssetCategory {
public:
    explicit CXMLAssetCategory(std::u16string text) : m_text(std::move(text)) {}
    const std::u16string& GetText() const { return m_text; }

private:
    std::u16string m_text;
};

class CXMLAsset : public CXMLElement {
public:
    void SetName(const std::u16string& v) { SetAttribute(u"Name", v); }
    void SetFolder(const std::u16string& v) { SetAttribute(u"Folder", v); }
    void SetFileType(const std::u16string& v) { SetAttribute(u"FileType", v); }
    void SetImageType(const std::u16string& v) { SetAttribute(u"ImageType", v); }
    void SetDBDate(const std::u16string& v) { SetAttribute(u"DBDate", v); }
    void SetCaption(const std::u16string& v) { SetAttribute(u"Caption", v); }
    void SetLabel(const std::u16string& v) { SetAttribute(u"Label", v); }
    void SetAuthor(const std::u16string& v) { SetAttribute(u"Author", v); }
    void SetNotes(const std::u16string& v) { SetAttribute(u"Notes", v); }
    void SetSortOrder(std::int64_t v) { SetAttribute(u"SortOrder", v); }
    void SetCRC(std::int64_t v) { SetAttribute(u"CRC", v); }
    void SetRating(std::int64_t v) { SetAttribute(u"Rating", v); }
    /// The asset takes ownership.
    void AddKeyword(std::unique_ptr<CXMLAssetKeyword> keyword) { AddPath(m_keywords, std::move(keyword)); }
    void AddCategory(std::unique_ptr<CXMLAssetCategory> category) { AddPath(m_categories, std::move(category)); }
    const std::vector<std::unique_ptr<CXMLAssetKeyword>>& Keywords() const { return m_keywords; }
    const std::vector<std::unique_ptr<CXMLAssetCategory>>& Categories() const { return m_categories; }

private:
    template <class T> static void AddPath(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> item)
    {
        // An asset seldom has more than a few: grown once rather than at every one.
        if (list.empty())
            list.reserve(4);
        list.push_back(std::move(item));
    }

    std::vector<std::unique_ptr<CXMLAssetKeyword>> m_keywords;
    std::vector<std::unique_ptr<CXMLAssetCategory>> m_categories;
};

class CXMLFolderRoot : public CXMLElement {
public:
    void SetName(const std::u16string& v) { SetAttribute(u"Name", v); }
    void SetDiscID(const std::u16string& v) { SetAttribute(u"DiscID", v); }
    void SetRootType(const std::u16string& v) { SetAttribute(u"RootType", v); }
    void SetSysPath(const std::u16string& v) { SetAttribute(u"SysPath", v); }
    void SetDBRootPath(const std::u16string& v) { SetAttribute(u"DBRootPath", v); }
    void SetVolumeLabel(const std::u16string& v) { SetAttribute(u"VolumeLabel", v); }
    void SetFileSystemType(const std::u16string& v) { SetAttribute(u"FileSystemType", v); }
};

/// A keyword of the tree: Name, Attributes, NewName and its child keywords.
class CXMLKeyword : public CXMLElement {
public:
    void SetName(const std::u16string& v) { SetAttribute(u"Name", v); }
    void SetNewName(const std::u16string& v) { SetAttribute(u"NewName", v); }
    void SetAttributes(std::int64_t v) { SetAttribute(u"Attributes", v); }
    void AddKeyword(std::unique_ptr<CXMLKeyword> child)
    {
        if (child)
            m_children.push_back(std::move(child));
    }
    const std::vector<std::unique_ptr<CXMLKeyword>>& Children() const { return m_children; }

private:
    std::vector<std::unique_ptr<CXMLKeyword>> m_children;
};

/// A category of the tree: Name, Attributes, IconID, NewName and its child categories.
class CXMLCategory : public CXMLElement {
public:
    void SetName(const std::u16string& v) { SetAttribute(u"Name", v); }
    void SetNewName(const std::u16string& v) { SetAttribute(u"NewName", v); }
    void SetAttributes(std::int64_t v) { SetAttribute(u"Attributes", v); }
    void SetIconID(std::int64_t v) { SetAttribute(u"IconID", v); }
    void AddCategory(std::unique_ptr<CXMLCategory> child)
    {
        if (child)
            m_children.push_back(std::move(child));
    }
    const std::vector<std::unique_ptr<CXMLCategory>>& Children() const { return m_children; }

private:
    std::vector<std::unique_ptr<CXMLCategory>> m_children;
};

class CXMLZELDatabase {
public:
    CXMLZELDatabase() = default;
    virtual ~CXMLZELDatabase() = default;

    void SetVersion(const std::u16string& version) { m_version = version; }
    const std::u16string& GetVersion() const { return m_version; }

    /// The document takes ownership of added elements.
    void AddKeyword(std::unique_ptr<CXMLKeyword> keyword) { Add(m_keywords, std::move(keyword)); }
    void AddCategory(std::unique_ptr<CXMLCategory> category) { Add(m_categories, std::move(category)); }
    void AddFolderRoot(std::unique_ptr<CXMLFolderRoot> root) { Add(m_roots, std::move(root)); }
    void AddAsset(std::unique_ptr<CXMLAsset> asset) { Add(m_assets, std::move(asset)); }

    int GetKeywordCount() const { return int(m_keywords.size()); }
    int GetCategoryCount() const { return int(m_categories.size()); }
    int GetFolderRootCount() const { return int(m_roots.size()); }
    int GetAssetCount() const { return int(m_assets.size()); }
    const CXMLKeyword* GetKeyword(int i) const { return At(m_keywords, i); }
    const CXMLCategory* GetCategory(int i) const { return At(m_categories, i); }
    const CXMLFolderRoot* GetFolderRoot(int i) const { return At(m_roots, i); }
    const CXMLAsset* GetAsset(int i) const { return At(m_assets, i); }
    CXMLFolderRoot* GetFolderRoot(int i) { return const_cast<CXMLFolderRoot*>(At(m_roots, i)); }
    CXMLAsset* GetAsset(int i) { return const_cast<CXMLAsset*>(At(m_assets, i)); }

    /// The document as the file holds it (UTF-16 code units).
    std::u16string ToText() const;
    /// Writes the document through a temporary file and a rename; false, with the old file kept,
    /// on any failed write.
    bool Write(const std::filesystem::path& path) const;
    /// The document of a file, or null when it is missing or does not follow the grammar; error
    /// then gets the first error's message.
    static std::unique_ptr<CXMLZELDatabase> Parse(const std::filesystem::path& path, std::u16string* error = nullptr);

private:
    void WriteTo(xmlBBuffer& out) const;

    template <class T> static void Add(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> item)
    {
        if (item)
            list.push_back(std::move(item));
    }
    template <class T> static const T* At(const std::vector<std::unique_ptr<T>>& list, int i)
    {
        return i >= 0 && std::size_t(i) < list.size() ? list[std::size_t(i)].get() : nullptr;
    }

    std::u16string m_version;
    std::vector<std::unique_ptr<CXMLKeyword>> m_keywords;
    std::vector<std::unique_ptr<CXMLCategory>> m_categories;
    std::vector<std::unique_ptr<CXMLFolderRoot>> m_roots;
    std::vector<std::unique_ptr<CXMLAsset>> m_assets;
};

/// 1013 when the exchange file exists, reads as a document and carries versionText; 1052 otherwise.
int CheckExchangeFile(const std::filesystem::path& path, const std::u16string& versionText);
