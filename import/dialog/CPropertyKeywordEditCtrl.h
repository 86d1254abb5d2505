#pragma once
// The keywords row's editor of the import-time list: the keywords typed into one line, the rest of
// the first catalogue keyword that begins with the typed one proposed (selected) as the user types.

#include "viewer/editors/CPropertyEdit.h"

class IKeywordNameSource;

namespace orquil::importdialog {

class CPropertyKeywordEditCtrl final : public CPropertyMultiValueEditCtrl {
public:
    CPropertyKeywordEditCtrl(QWidget* parent, int id);

    /// Not owned; null leaves the editor without completion.
    void SetKeywordSource(IKeywordNameSource* source) { m_keywords = source; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnKeywordEdited();

    IKeywordNameSource* m_keywords = nullptr;
};

} // namespace orquil::importdialog
