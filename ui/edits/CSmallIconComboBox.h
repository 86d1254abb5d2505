#pragma once
// A combo box of 16 x 16 icons from the language bundle, each tied to an integer id.

#include "platform/window/CWindowBase.h"

#include <QComboBox>
#include <QImage>

#include <span>

class CSmallIconComboBox : public QComboBox, public CWindowBase {
public:
    explicit CSmallIconComboBox(QWidget* parent = nullptr, int id = 0);
    ~CSmallIconComboBox() override;

    /// Adds the bundle's icon `resourceId` (its 32-bit 16 x 16 image); the new index, -1 when the
    /// icon cannot be loaded.
    int AddIcon(UINT resourceId);
    /// The same from the bytes of an icon file.
    int AddIconFromFile(std::span<const BYTE> file, int id);
    /// The same from a 16 x 16 image drawn by the caller (an icon the bundle does not carry); -1 for
    /// a null image.
    int AddImage(const QImage& image, int id);
    /// Selects the first item with the id; its index, -1 when no item has it.
    int SelectById(int id);
    /// The id of the selected item, 0 when nothing is selected.
    int GetSelectedId() const;

    static constexpr int ItemHeight = 18;
};

/// Data exchange: saving stores the selected item's id (0 when none), loading selects by id.
void DDX_SmallIconCombo(bool saveAndValidate, CSmallIconComboBox& combo, int& id);
