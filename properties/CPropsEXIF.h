#pragma once
// The EXIF group of the metadata tab: the EXIF fields of the current metadata view, in view order,
// each under one of four section labels.

#include "properties/CPropsDynamicGroup.h"

class CPropsEXIF : public CPropsDynamicGroup {
public:
    static constexpr int kFirstRowId = 101;
    static constexpr int kLastRowId = 218;

    CPropsEXIF(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget);

    BOOL SyncWithView(int = 0) override;
    /// The section label of a tag; 0 for a tag without a section.
    static UINT SectionOf(METADATA_TAG tag);
    static bool IsExifFamily(METADATA_TAG tag) { return (tag >= 50 && tag <= 171) || (tag >= 196 && tag <= 481); }
};
