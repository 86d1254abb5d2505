#pragma once
// The thumbnail size slider of the import dialog. Its size lives in the dialog alone: every
// dialog starts small, the height follows the width at 3/4, and nothing is stored in the options.

#include "browser/CThumbSizeCtrl.h"

#include <functional>

namespace orquil::importdialog {

class COfflineThumbSizeCtrl final : public CBaseThumbSizeCtrl {
public:
    static constexpr int kMinimumSize = 75;
    /// The new box, told while the slider moves.
    using SizeChanged = std::function<void(int width, int height)>;

    COfflineThumbSizeCtrl(int maximumWidth, SizeChanged changed);

    SIZE GetThumbnailSize() const { return m_size; }
    /// Shows a box without telling anyone: the slider moves to its width where that lies in range.
    void SetThumbnailSizeDisplay(SIZE size);

    /// The slider's width: the box (width, width × 3 / 4), told to the dialog.
    void ApplySize(int width) override;
    int GetMaxSize() override { return m_maximum; }
    int GetMinSize() override { return kMinimumSize; }
    void ReadDisplaySize(SIZE& size) override { size = m_size; }
    /// The width is never kept.
    void StoreSize(int /*width*/) override {}

private:
    int m_maximum;
    SizeChanged m_changed;
    SIZE m_size{81, 60};
};

} // namespace orquil::importdialog
