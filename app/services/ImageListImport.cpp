/*
 * Turns a text list of image paths into a category in the data manager's tree. Each line is
 * converted, reduced to its path token and looked up as an entry. The tree is touched only after
 * the reading loop ends, so a list that cannot be opened leaves no category behind.
 */
#include "app/services/ImageListImport.h"

#include "app/services/IShellDataManager.h"
#include "app/services/StandInCategories.h"
#include "app/services/TextCodecs.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"

#include <filesystem>
#include <fstream>

namespace {

// Paths up to the system's limit; a longer token names no file.
constexpr std::size_t kListPathCapacity = 4096;

} // namespace

std::int64_t ImportImageListAsCategory(IShellDataManager* dataManager, const std::u16string& path, int* entryCount)
{
    if (entryCount)
        *entryCount = 0;
    if (!dataManager)
        return 0;
    const std::filesystem::path file(orquil::text::Utf16ToUtf8(path));
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return 0;
    CDirRefTable entries;
    std::string line;
    while (std::getline(stream, line)) {
        // Binary mode keeps the carriage return of CRLF lines, so it is taken off here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::u16string token;
        const std::u16string text = orquil::text::Utf8ToUtf16Lossless(line);
        if (ParseListLineToken(text, token, kListPathCapacity) < 0)
            break;
        // With a capacity of 4096, tokens of 4095 units or more are skipped; 4094 is the longest
        // accepted.
        if (token.size() >= kListPathCapacity - 1)
            continue;
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::path(orquil::text::Utf16ToUtf8(token)), error))
            continue;
        if (DirEntryRefCountPtr entry = dataManager->GetEntryFromPath(token))
            entries.Add(entry);
    }
    CStandInCategoryTree* tree = CStandInCategoryTree::Lookup(dataManager, true);
    const std::int64_t top = tree->GetTopCategoryNode();
    const std::u16string name = orquil::text::Utf8ToUtf16Lossless(file.stem().string());
    const std::int64_t category = tree->CreateChildCategory(top, tree->MakeUniqueChildName(top, name));
    // A list without usable images still yields its category, and entryCount then stays at the 0
    // set on entry.
    if (category && !entries.IsEmpty() && tree->AssignCategory(category, entries) && entryCount)
        *entryCount = entries.GetCount();
    return category;
}
