/*
 * Turns the rows of a batch log into comma-separated text and saves it. FormatLogCsv builds the
 * whole text in memory, header first, passing each line through AppendLine and AppendField, and
 * WriteLogCsv hands the result to a SafeFileWriter. The header comes from one shared array of
 * column names, so LoadLogColumnNames has to run before formatting for the translated names to
 * appear.
 */
#include "batch/settings/BatchLog.h"

#include "batch/settings/BatchStrings.h"
#include "core/ReplaceFileSafely.h"
#include "platform/lang/LanguageBundle.h"

#include <cstdio>
#include <string>

std::array<CString, 5>& LogColumnNames()
{
    static std::array<CString, 5> names{CString(u"  Time"), CString(u"Status"), CString(u"Filename"),
                                        CString(u"Operation"), CString(u"Details")};
    return names;
}

void LoadLogColumnNames()
{
    auto& names = LogColumnNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // The five ids are consecutive, 46651 to 46655, in array order; an empty text leaves the
        // name already there.
        std::u16string text = orquil::lang::LoadString(static_cast<UINT>(kLogColumnTextFirst + i));
        if (!text.empty())
            names[i] = CString(std::move(text));
    }
}

namespace {

void AppendField(std::string& out, const CString& field)
{
    const std::string text = field.ToUtf8();
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    // For example, the field a "b", c is written as "a ""b"", c".
    out += '"';
    for (char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

void AppendLine(std::string& out, const CString* fields)
{
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            out += ',';
        AppendField(out, fields[i]);
    }
    out += "\r\n";
}

} // namespace

std::string FormatLogCsv(const BatchLogRows* rows)
{
    std::string out;
    AppendLine(out, LogColumnNames().data());
    if (rows) {
        for (const auto& row : *rows) {
            if (!row)
                continue;
            // Same order as the column names, or values land under the wrong heading.
            const CString fields[5] = {row->time, row->status, row->file, row->operation, row->details};
            AppendLine(out, fields);
        }
    }
    return out;
}

bool WriteLogCsv(const CString& path, const BatchLogRows* rows)
{
    const std::string text = FormatLogCsv(rows);
    SafeFileWriter writer;
    if (!writer.Open(path.View()))
        return false;
    // Commit is reached only after a complete write, so a partial text never replaces the old
    // file.
    return writer.WriteAll(text.data(), text.size()) && writer.Commit();
}
