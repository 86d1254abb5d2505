// Unique entry paths and pictures fitted into boxes.

#include "filemodel/SharedRoutines.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageScaling.h"

#include <string>

namespace {

// Enough for any folder a person can fill; a data manager that says every name is taken must
// not keep the caller forever.
constexpr int kMaxUniqueTries = 100000;

} // namespace

// Raises a trailing number or starts one at 2: "photo.jpg" gives "photo_2.jpg" and "photo_9.jpg"
// gives "photo_10.jpg". Leading zeros are not kept: "a_007" gives "a_8".
std::u16string NextUniqueEntryName(std::u16string_view name, char16_t separator)
{
    const std::size_t dot = name.find_last_of(u'.');
    // A dot at the very start begins no extension, so ".profile" becomes ".profile_2".
    const std::size_t stem = dot == std::u16string_view::npos || dot == 0 ? name.size() : dot;
    std::size_t digits = stem;
    while (digits > 0 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9')
        --digits;
    std::uint64_t number = 2;
    std::size_t cut = stem;
    // The digits count only right after the separator and up to nine of them; a longer run belongs
    // to the name, so "a_1234567890" gains "_2". A bare trailing separator reads as 0, so "a_"
    // gives "a_1".
    if (digits > 0 && name[digits - 1] == separator && stem - digits <= 9) {
        number = 0;
        for (std::size_t i = digits; i < stem; ++i)
            number = number * 10 + static_cast<std::uint64_t>(name[i] - u'0');
        ++number;
        cut = digits - 1;
    }
    const std::string digitsText = std::to_string(number);
    std::u16string next(name.substr(0, cut));
    next += separator;
    next.append(digitsText.begin(), digitsText.end());
    next += name.substr(stem);
    return next;
}

void MakeUniqueEntryPath(const std::u16string& path, std::u16string& out, char16_t separator,
                         IEntryDataManager* dataManager)
{
    // Leaves out untouched.
    if (dataManager == nullptr)
        return;
    if (separator == 0)
        separator = u'_';
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    std::u16string candidate = path;
    for (int tries = 0; tries < kMaxUniqueTries; ++tries) {
        DirEntryRefCountPtr entry = dataManager->GetDirEntryFromPathString(candidate, {});
        // The path is free if it has no entry, no asset, or an asset that does not exist. The path
        // itself is tried first, so a free one comes back unchanged.
        if (entry.IsNull() || entry->GetAsset() == nullptr || !entry->GetAsset()->Exists(true))
            break;
        // Only the last path part is renamed, so dots and digits in folder names play no role.
        candidate = candidate.substr(0, nameStart) +
                    NextUniqueEntryName(std::u16string_view(candidate).substr(nameStart), separator);
    }
    out = candidate;
}

// The result is assigned only on success; on false it keeps its former picture.
bool FitDIBInBox(const CDIBPtr& source, int boxWidth, int boxHeight, int side, bool useSquare, CDIBPtr& result)
{
    if (!source.IsValid() || source->GetWidth() <= 0 || source->GetHeight() <= 0)
        return false;
    const SIZE size = ThumbnailSizeInBox(source->GetWidth(), source->GetHeight(), useSquare ? side : boxWidth,
                                         useSquare ? side : boxHeight);
    // A picture whose size already matches is copied, not resampled.
    const bool fits = size.cx == source->GetWidth() && size.cy == source->GetHeight();
    CDIBPtr fitted = fits ? CDIBFactory::Acquire()->CopyDIB(source) : ResampleDIB(source, size, 5);
    if (!fitted.IsValid())
        return false;
    result = fitted;
    return true;
}
