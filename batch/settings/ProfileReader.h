#pragma once
// Reading a batch profile back: the file parsed into a document, one operation element loaded
// into a key/value table, and the typed reads of its keys into the settings object.

#include "batch/settings/CBatchProOperation.h"
#include "batch/settings/CXTable.h"

#include "core/XmlDocument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

using ProfileXml = orquil::xml::Document;
using ProfileNode = orquil::xml::Node;
using ProfileDocument = std::unique_ptr<ProfileXml>;

/// The document of a profile file, or none: for an empty path, a file that cannot be read, a file
/// the parser reported any error in (so a damaged profile never loads half), and when the XML
/// library cannot be opened. External DTDs and entities are never fetched and entity expansion is
/// bounded. Diagnostics go to the standard error stream.
ProfileDocument ParseProfileDocument(const CString& path);

/// Root to element, names joined by "."; "" for none.
CString GetElementPath(const ProfileNode* node);

enum AddElementMode : int32_t { ADD_ELEMENTS_AND_ATTRIBUTES = 1, ADD_ELEMENTS = 4, ADD_ATTRIBUTES = 8 };
/// The element and everything below it as records: the path (and path "@" name for attributes)
/// in field 0, a CXTNull or the attribute's text in field 1, in document order. Elements nested
/// more than kMaxElementDepth below the given one are left out.
void AddElementToTable(const ProfileNode* element, CXTable& table, int32_t mode);
inline constexpr int kMaxElementDepth = 32;

/// The common part of every operation's reader: its key prefix, its target and the typed reads.
class CBatchReader : public CXTable {
public:
    static constexpr const char16_t* kProfilePrefix = u"ZELSystems.Orquil.BatchProcess.";

protected:
    /// Stores the target and prefix and loads the element; false when either is missing.
    bool Begin(CBatchProOperation* target, const ProfileNode* element, const CString& prefix);
    void End() { Clear(); }

    /// The text of the one record of prefix + key.
    std::optional<CString> LookupText(const CString& key) const;
    void ReadBool(const CString& key, int32_t& field);
    void ReadInt(const CString& key, int32_t& field);
    void ReadInt(const CString& key, const std::function<void(int32_t)>& setter);
    void ReadDouble(const CString& key, double& field);
    /// The setter answers whether it took the text; a refusal adds an "unknown name" line.
    void ReadText(const CString& key, const std::function<bool(const CString&)>& setter);
    /// A coded field read by name: a code above 0 is stored, anything else stores the fallback
    /// and is refused; the name is looked up with the prefix put before it.
    void ReadCode(const CString& key, int32_t& field, int32_t fallback, const CString& namePrefix = CString());

    CString FullKey(const CString& key) const { return m_prefix + key; }
    CBatchProOperation* Target() const { return m_target; }
    const CString& Prefix() const { return m_prefix; }

private:
    void Note(const char16_t* what, const CString& key, const CString& text);

    CString m_prefix;
    CBatchProOperation* m_target = nullptr;
};
