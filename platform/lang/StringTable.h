#pragma once
// The bundle's string table, strings.xml:
//   <strings language="1033"><string id="57344">text</string>...</strings>

#include "platform/base/WinTypes.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <unordered_map>

namespace orquil::lang {

struct StringTable {
    LANGID language = 0;
    std::unordered_map<UINT, std::u16string> strings;
};

/// The table in the XML; nullopt when it is malformed (bad XML, an id outside 0-65535 or given
/// twice, no language). A table written the plain way (the only way our bundles are written) is
/// read by a direct scan; anything else goes through the general XML reader, so both roads
/// answer the same for every input.
std::optional<StringTable> ParseStringTable(const QByteArray& xml);

/// The general XML reader's road on its own.
std::optional<StringTable> ParseStringTableWithXmlReader(const QByteArray& xml);

} // namespace orquil::lang
