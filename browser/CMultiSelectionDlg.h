#pragma once
// Picks several values of a catalogue lookup list by moving them between the available values and
// the chosen ones; the caller reads the chosen identifiers after OK.

#include "ui/CDialog.h"

#include "metadata/MetadataCatalog.h"

#include <cstdint>
#include <vector>

class CDataManager;
class QTreeWidget;

class CMultiSelectionDlg : public orquil::ui::CDialog {
public:
    static constexpr int kTemplateId = 215;
    static constexpr int kAvailableId = 3806;
    static constexpr int kChosenId = 3807;
    static constexpr int kAddId = 3808;
    static constexpr int kRemoveId = 3738;

    /// lookupListKey 0: no list. chosen is read at initialisation and, on OK only, refilled.
    CMultiSelectionDlg(CDataManager* dataManager, std::int64_t lookupListKey, std::vector<std::int64_t>& chosen,
                       QWidget* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    /// The items of the lookup list, in the catalogue's order; false when the catalogue cannot
    /// answer.
    virtual bool GetLookupItems(std::int64_t key, std::vector<MetadataLookupItem>& items);

private:
    /// Moves the selected rows, in their order, to the end of the other list.
    void MoveSelected(QTreeWidget* from, QTreeWidget* to);
    void RefreshButtons();

    CDataManager* m_dataManager;
    std::int64_t m_lookupListKey;
    std::vector<std::int64_t>& m_chosen;
    QTreeWidget* m_available = nullptr;
    QTreeWidget* m_chosenList = nullptr;
};
