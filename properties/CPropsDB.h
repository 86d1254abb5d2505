#pragma once
// The catalogue group of the metadata tab: the fields that live only in the catalogue (caption,
// date, author, notes, keywords, colour label), in the order the current metadata view lists them.

#include "properties/CPropsDynamicGroup.h"

class CPropsDB : public CPropsDynamicGroup {
public:
    static constexpr int kFirstRowId = 101;
    static constexpr int kLastRowId = 106;
    static constexpr int kKeywordsRowId = 105;

    CPropsDB(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget);

    /// Rebuilds the rows when the view's catalogue fields differ from them in kind or order.
    BOOL SyncWithView(int = 0) override;
    static bool IsCatalogueField(METADATA_TAG tag) { return tag >= 17 && tag <= 39; }

protected:
    /// In the keywords row Delete and Backspace do not complete the word typed; other keys do.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
