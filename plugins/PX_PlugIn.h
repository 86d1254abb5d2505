#pragma once
// A pane extension (PXP_ entries): extra panes shown in the browser.

#include "plugins/PlugIn.h"
#include "plugins/PlugInInfoCopy.h"

#include <memory>

class PX_PlugIn : public PlugIn {
public:
    enum Entry {
        Init,
        Free,
        GetPlugInInfo,
        StartPane_,
        PreTranslateMessage_,
        ShowPlugInDialog,
        Help,
        ErrorHandler,
        EntryCount
    };
    static const PlugInKindDescription kKind;

    explicit PX_PlugIn(PlugInManager* manager = nullptr) : PlugIn(kKind, manager) {}
    ~PX_PlugIn() override { Unload(); }

    bool HasRequiredEntryPoints() override;
    void FreeInfo() override { m_info.reset(); }
    bool HasInfo() const override { return m_info != nullptr; }
    std::u16string GetColumnText(int column, std::size_t room) override;

    /// The host's copy of the information (null when none).
    const PaneInfoCopy* GetInfo() const { return m_info.get(); }
    int GetIconIndex() const override { return GetInfo() ? IconIndexOf(GetInfo()->Head().iconIndex) : -1; }

    std::int32_t GetPlugInInfoWrapper(PXP_PlugInInfo** info, bool force = false);
    std::int32_t StartPane(std::intptr_t paneHost);
    std::int32_t PreTranslateMessage(std::intptr_t window, std::intptr_t message);

protected:
    int QueryInfo() override;
    bool AppendInfoChunks(CByteWriter& writer) const override { return m_info->AppendChunks(writer); }
    bool ReadInfoChunks(CByteReader& reader) override;

private:
    std::unique_ptr<PaneInfoCopy> m_info;
};
