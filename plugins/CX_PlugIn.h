/*
 * Ties the entry numbers of a command extension to the plug-in base and owns the copied
 * information, which GetInfo lends out until it is replaced or freed.
 */
#pragma once
// A command extension (CXP_ entries): extra menu commands run on the selected files.

#include "plugins/PlugIn.h"
#include "plugins/PlugInInfoCopy.h"

#include <memory>

class CX_PlugIn : public PlugIn {
public:
    // These index kEntryNames. InvokeCommand_ ends in an underscore because the method
    // InvokeCommand shares the class scope.
    enum Entry { Init, Free, GetPlugInInfo, ShowPlugInDialog, InvokeCommand_, Help, ErrorHandler, EntryCount };
    static const PlugInKindDescription kKind;

    explicit CX_PlugIn(PlugInManager* manager = nullptr) : PlugIn(kKind, manager) {}
    // Unload runs here while m_info and these overrides still exist; from the base destructor,
    // virtual calls would no longer reach them.
    ~CX_PlugIn() override { Unload(); }

    bool HasRequiredEntryPoints() override;
    void FreeInfo() override { m_info.reset(); }
    bool HasInfo() const override { return m_info != nullptr; }
    std::u16string GetColumnText(int column, std::size_t room) override;

    /// The host's copy of the information (null when none).
    const FlatInfoCopy<CXP_CommandInfo>* GetInfo() const { return m_info.get(); }
    int GetIconIndex() const override { return GetInfo() ? IconIndexOf(GetInfo()->Head().iconIndex) : -1; }

    std::int32_t GetPlugInInfoWrapper(PlugInInfo** info, bool force = false);
    std::int32_t InvokeCommand(std::intptr_t request, std::intptr_t result);

protected:
    int QueryInfo() override;
    // HasInfo() must be true, as m_info is used without a check.
    bool AppendInfoChunks(CByteWriter& writer) const override { return m_info->AppendChunks(writer); }
    bool ReadInfoChunks(CByteReader& reader) override;

private:
    std::unique_ptr<FlatInfoCopy<CXP_CommandInfo>> m_info;
};
