#pragma once
// Filter settings as a short XML text: one command element with a name and a list of typed,
// named parameters. Edit pages, develop settings ("Develop") and the export dialog keep their
// settings this way. A parameter is its value type and identifier together.

#include "core/CXMLParser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CEITCCXMLParser : public zel::CXMLParser {
public:
    /// A new document: the declaration, the command element with its name, empty parameters.
    int CreateCommand(std::u16string_view name);
    /// Reads a document; the table of IndexParameters goes with the old tree.
    BOOL Parse(std::u16string_view text, bool wellFormed = false)
    {
        ClearIndex();
        return zel::CXMLParser::Parse(text, wellFormed);
    }

    /// Each replaces the text of the parameter (made when absent); 0 without a parameters element.
    int WriteInt(std::u16string_view id, std::int32_t value);
    int WriteDword(std::u16string_view id, std::uint32_t value);
    int WriteFloat(std::u16string_view id, double value);
    int AddStringParam(std::u16string_view id, std::u16string_view text);
    int WriteIntArray(std::u16string_view id, const std::int32_t* values, std::size_t count);
    int WriteFloatArray(std::u16string_view id, const double* values, std::size_t count);
    /// Each byte as an unsigned number.
    int WriteByteArray(std::u16string_view id, const std::uint8_t* values, std::size_t count);

    /// Each answers 1 when the parameter exists, 0 when not (the output then unchanged).
    int ReadInt(std::u16string_view id, std::int32_t& value);
    /// The same 32 bits that WriteDword wrote (as a signed number).
    int ReadDword(std::u16string_view id, std::int32_t& value);
    int ReadFloat(std::u16string_view id, double& value);
    /// At most maxLength - 1 characters; a parameter without text leaves the value as it is.
    int ReadString(std::u16string_view id, std::u16string& value, std::size_t maxLength);
    /// The stored count and values. A count above the capacity (or below 0) refuses the parameter
    /// and stores nothing; a text with fewer numbers than its count answers 0 after storing the
    /// count and the numbers present.
    int ReadIntArray(std::u16string_view id, std::int32_t* values, std::size_t capacity, std::int32_t& count);
    int ReadFloatArray(std::u16string_view id, double* values, std::size_t capacity, std::int32_t& count);
    /// Bytes (each number truncated to 8 bits) into a buffer of capacity bytes: a null buffer or a
    /// stored count above the capacity refuses the parameter and writes nothing.
    int ReadByteArray(std::u16string_view id, std::uint8_t* values, std::size_t capacity, std::int32_t& count);
    /// The stored count of a byte array, so that a caller can size its buffer (0 for a negative one).
    int ReadByteArrayCount(std::u16string_view id, std::int32_t& count);
    /// A copy of the text; none when the parameter is absent or has no text.
    std::optional<std::u16string> ReadStringCopy(std::u16string_view id);
    /// The same into a vector that grows only as numbers are present.
    int ReadFloatVector(std::u16string_view id, std::vector<double>& values, std::size_t capacity);

    /// The parameter element, made as the last child of the parameters when asked.
    XMLNode* FindParameter(std::u16string_view id, std::u16string_view type, bool create);

    /// Looks parameters up through a table of the document as it stands, so that a reader or writer
    /// of many keys over a long text does not walk the whole list for each; parameters made later
    /// join the table, a new document drops it.
    void IndexParameters();

private:
    /// A parameter by its kind and id, as a look-up asks for it.
    struct ParameterKey {
        std::u16string_view type;
        std::u16string_view id;
    };
    static ParameterKey KeyOf(const XMLNode* node);
    static std::size_t HashOf(const ParameterKey& key);

    /// The table holds the parameter elements themselves, each beside its hash, in open addressing:
    /// a long text indexes thousands, and a key string or a set node for each was an allocation.
    struct IndexSlot {
        std::size_t hash = 0;
        XMLNode* node = nullptr;
    };
    void ClearIndex();
    XMLNode* LookUp(const ParameterKey& key, std::size_t hash) const;
    /// Keeps the first parameter of a kind and id.
    void AddToIndex(XMLNode* node);
    void ReserveIndex(std::size_t count);
    void Place(const IndexSlot& slot);

    std::vector<IndexSlot> m_slots; // a power of two of them, at most half in use
    std::size_t m_indexCount = 0;
    bool m_indexed = false;
};

/// Number text as the settings read it: leading blanks skipped, the longest valid prefix, 0 for
/// none; integers past the 32-bit range are held at its ends.
std::int32_t ParameterTextToInt(std::u16string_view text);
double ParameterTextToDouble(std::u16string_view text);
