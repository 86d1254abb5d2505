#pragma once
// The base of every batch operation's settings: the activation switch, the lines the profile
// reader leaves about what it could not take, and the name tables through which enumerated
// fields are written and read.

#include "platform/base/CString.h"

#include <cstdint>
#include <utility>
#include <vector>

class CBatchProOperation {
public:
    CBatchProOperation() = default;
    CBatchProOperation(const CBatchProOperation& other) { CopyFrom(other); }
    CBatchProOperation& operator=(const CBatchProOperation&) = delete;
    virtual ~CBatchProOperation() = default;

    virtual void DumpDebug() const {}
    /// The operation's element, every line ended by a line feed.
    virtual CString ToXml(int indent) const;
    virtual void SetDefaults() {}

    void AddName(const CString& name, int32_t code) { m_names.emplace_back(name, code); }
    /// The code of the first name equal in any case; -1 when none.
    int32_t FindCode(const CString& name) const { return FindIn(m_names, name); }
    /// The first name of the code; "" when none.
    CString FindName(int32_t code) const { return NameIn(m_names, code); }
    void AddFormatName(const CString& name, int32_t code) { m_formatNames.emplace_back(name, code); }
    int32_t FindFormatCode(const CString& name) const { return FindIn(m_formatNames, name); }
    CString FindFormatName(int32_t code) const { return NameIn(m_formatNames, code); }
    /// The format names with their codes, in the order the encoders gave them.
    const std::vector<std::pair<CString, int32_t>>& GetFormatNames() const { return m_formatNames; }

    void AppendDebugInfo(const CString& line);
    const CString& GetDebugInfo() const { return m_debugInfo; }
    void Reset();
    void CopyFrom(const CBatchProOperation& other);

    int32_t Activated = 0;
    /// Set by the pages that show preview aids; never written to or read from a profile.
    int32_t PreviewWarning = 0;

protected:
    using NameTable = std::vector<std::pair<CString, int32_t>>;
    static int32_t FindIn(const NameTable& table, const CString& name);
    static CString NameIn(const NameTable& table, int32_t code);

private:
    CString m_debugInfo;
    NameTable m_names;
    NameTable m_formatNames;
};

// Writers every ToXml uses.
CString MakeIndent(int count);
/// "true" only for exactly 1.
CString BoolToText(int32_t value);
CString IntToText(int32_t value);
/// Six decimals, in the C locale whatever the user's.
CString DoubleToText(double value);
/// Two lower-case hexadecimal digits a byte.
CString BytesToHex(const uint8_t* bytes, size_t count);
/// "&", "<", ">" and the double quote as their entities, line breaks and tabs as character
/// references.
CString XmlEscape(const CString& text);
/// The escaping of free texts in a profile: XML entities first, then the "=XX" escapes, so the
/// attribute holds ASCII only and "&" or "<" never break the file.
CString EncodeProfileText(const CString& text);
/// The part behind the last of any of the characters; the whole text when none occurs.
CString TextAfterLast(const CString& text, const char16_t* characters);
/// The part from the first of any of the characters on; the whole text when none occurs.
CString TextFromFirst(const CString& text, const char16_t* characters);
/// The part up to and including the last of any of the characters; the whole text when none.
CString TextUpToLast(const CString& text, const char16_t* characters);
/// name="value" with the value as given.
CString Attribute(const char16_t* name, const CString& value);
