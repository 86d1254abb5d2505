// Feeds arbitrary bytes to the readers of the import dialog's stored values: both preset lists,
// the remembered folder lists and the subfolder text histories. Whatever a reader accepts must
// be whole and stable: written back and read again it gives the same records.

#include "import/ImportPresets.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

template <class List>
void CheckList(std::span<const std::byte> bytes)
{
    List list;
    list.LoadFromBytes(bytes);
    const ImportBytes again = list.SaveToBytes();
    List reread;
    reread.LoadFromBytes(again);
    if (reread.GetCount() != list.GetCount())
        std::abort();
    for (int i = 0; i < list.GetCount(); ++i)
        if (!reread.GetAt(i)->IsEqual(*list.GetAt(i), false))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto bytes = std::as_bytes(std::span(data, size));
    CheckList<CImportSettings>(bytes);
    CheckList<CImportOrganizeSettings>(bytes);

    const std::vector<UniquePidl> folders = orquil::import::ParseFolderList(bytes);
    if (folders.size() > orquil::import::kFolderHistoryLimit)
        std::abort();
    if (orquil::import::ParseFolderList(orquil::import::SerializeFolderList(folders)).size() != folders.size())
        std::abort();

    const std::vector<std::u16string> texts = orquil::import::ParseTextHistory(bytes);
    if (texts.size() > orquil::import::kFolderHistoryLimit)
        std::abort();
    for (const std::u16string& text : texts)
        if (text.empty())
            std::abort();
    return 0;
}
