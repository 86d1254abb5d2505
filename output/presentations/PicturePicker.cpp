#include "output/presentations/PicturePicker.h"

namespace orquil::presentations {

namespace {

PicturePicker& Installed()
{
    static PicturePicker picker;
    return picker;
}

} // namespace

void SetPicturePicker(PicturePicker picker)
{
    Installed() = std::move(picker);
}

const PicturePicker& GetPicturePicker()
{
    return Installed();
}

BoundPicturePicker BindPicturePicker(IBrowser* frame, std::u16string title)
{
    if (!Installed())
        return {};
    return [frame, title = std::move(title)](QWidget* owner) -> std::optional<std::vector<std::u16string>> {
        // Looked up at each click, so the picker installed last is the one used.
        const PicturePicker& picker = Installed();
        if (!picker)
            return std::nullopt;
        return picker(owner, frame, title);
    };
}

} // namespace orquil::presentations
