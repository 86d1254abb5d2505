#pragma once
// The IPTC group of the metadata tab: the IPTC fields of the current metadata view under five
// section labels, every one editable, with the preset value names of all 38 fields.

#include "properties/CPropsDynamicGroup.h"

class CPropsIPTC : public CPropsDynamicGroup {
public:
    static constexpr int kFirstRowId = 101;
    static constexpr int kLastRowId = 138;

    CPropsIPTC(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget);

    BOOL SyncWithView(int = 0) override;
    static UINT SectionOf(METADATA_TAG tag);
    static bool IsIptcFamily(METADATA_TAG tag) { return tag >= 482 && tag <= 519; }

protected:
    /// The keyword and supplemental category editors complete while typing, but not while
    /// deleting.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
