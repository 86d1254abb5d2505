// Unique entry paths and pictures fitted into boxes.

#include "filemodel/SharedRoutines.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageScaling.h"

#include <algorithm>
#include <string>

namespace {

// Enough for any folder a person can fill; a data manager that says every name is taken must
// not keep the caller forever.
constexpr int kMaxUniqueTries = 100000;

} // namespace

void MakeUniqueEntryPath(const std::u16string& path, std::u16string& out, char16_t separator,
                         IEntryDataManager* dataManager)
{
    if (dataManager == nullptr)
        return;
    if (separator == 0)
        separator = u'_';
    const std::size_t slash = path.find_last_of(u'/');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of(u'.');
    const std::u16string extension = dot != std::u16string::npos && dot >= nameStart ? path.substr(dot) : u"";
    std::u16string candidate = path;
    for (int tries = 0; tries < kMaxUniqueTries; ++tries) {
        DirEntryRefCountPtr entry = dataManager->GetDirEntryFromPathString(candidate, {});
        if (entry.IsNull() || entry->GetAsset() == nullptr || !entry->GetAsset()->Exists(true))
            break;
        const std::size_t stem = candidate.size() - extension.size();
        std::size_t digits = stem;
        while (digits > nameStart && candidate[digits - 1] >= u'0' && candidate[digits - 1] <= u'9')
            --digits;
        std::uint64_t number = 2;
        std::size_t cut = stem;
        if (digits > nameStart && candidate[digits - 1] == separator) {
            number = 0;
            for (std::size_t i = digits; i < stem; ++i)
                number = std::min<std::uint64_t>(number * 10 + (candidate[i] - u'0'), 1000000000ull);
            ++number;
            cut = digits - 1;
        }
        const std::string digitsText = std::to_string(number);
        candidate = candidate.substr(0, cut) + separator + std::u16string(digitsText.begin(), digitsText.end()) +
                    extension;
    }
    out = candidate;
}

bool FitDIBInBox(const CDIBPtr& source, int boxWidth, int boxHeight, int side, bool useSquare, CDIBPtr& result)
{
    if (!source.IsValid() || source->GetWidth() <= 0 || source->GetHeight() <= 0)
        return false;
    const float width = static_cast<float>(useSquare ? side : boxWidth);
    const float height = static_cast<float>(useSquare ? side : boxHeight);
    const float scale = std::min(width / static_cast<float>(source->GetWidth()),
                                 height / static_cast<float>(source->GetHeight()));
    CDIBPtr fitted;
    if (scale > 1.0f) {
        fitted = CDIBFactory::Acquire()->CopyDIB(source);
    } else {
        SIZE size{std::max<LONG>(1, static_cast<LONG>(source->GetWidth() * scale + 0.5f)),
                  std::max<LONG>(1, static_cast<LONG>(source->GetHeight() * scale + 0.5f))};
        fitted = ResizeDIB(source, size, RESIZE_RESAMPLE, nullptr, nullptr, 5);
    }
    if (!fitted.IsValid())
        return false;
    result = fitted;
    return true;
}
