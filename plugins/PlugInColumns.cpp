#include "plugins/PlugInColumns.h"

#include "platform/base/Text.h"

std::u16string DisplayNameColumn(const char (&name)[40], std::size_t room)
{
    if (room == 0)
        return {};
    std::u16string text = orquil::text::Utf8ToUtf16(FieldText(name, sizeof name));
    return text.substr(0, room - 1);
}

std::u16string ShortNamesColumn(const std::vector<std::string>& shortNames, std::size_t room)
{
    if (room == 0)
        return {};
    std::u16string names;
    std::size_t left = room - 1;
    for (std::size_t i = 0; i < shortNames.size(); ++i) {
        std::u16string piece = orquil::text::Utf8ToUtf16(shortNames[i]);
        if (i > 0)
            piece.insert(piece.begin(), u' ');
        if (piece.size() > left)
            break;
        names += piece;
        left -= piece.size();
    }
    return orquil::text::ToUpper(names);
}

std::u16string FormatColumnText(PlugIn& plugIn, const FormatInfoCopy* info, int column, std::size_t room)
{
    if (column == 0 || column == 4)
        return plugIn.PlugIn::GetColumnText(column, room);
    if (info == nullptr)
        return {};
    if (column == 2)
        return DisplayNameColumn(info->Head().name, room);
    if (column != 3)
        return {};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < info->Count(); ++i)
        names.push_back(FieldText(info->Format(i).info.shortName, sizeof info->Format(i).info.shortName));
    return ShortNamesColumn(names, room);
}
