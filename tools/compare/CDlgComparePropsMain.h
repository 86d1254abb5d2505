#pragma once
// What the comparison shows of each image, per place: the image captions, the thumbnail
// captions and the properties panel, each with its five file facts, the field-names switch and
// the template of metadata fields (Insert fields picks them, Clear empties it).

#include "tools/compare/PropertyCompare.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class CMetadataHandler;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

/// One place's settings: the template and the seven switches.
struct ComparePlaceSettings {
    std::u16string templateText;
    orquil::compare::LabelSwitches show;
    bool operator==(const ComparePlaceSettings& other) const
    {
        return templateText == other.templateText && show.fileName == other.show.fileName &&
               show.fileSize == other.show.fileSize && show.dimensions == other.show.dimensions &&
               show.type == other.show.type && show.date == other.show.date &&
               show.fieldNames == other.show.fieldNames && show.metadata == other.show.metadata;
    }
};

class CDlgComparePropSetup : public QWidget {
public:
    CDlgComparePropSetup(CMetadataHandler* handler, bool fieldNamesFixed, QWidget* parent);
    void SetValues(const ComparePlaceSettings& values);
    /// The controls' states; the metadata switch passes through unchanged.
    ComparePlaceSettings ReadControls() const;
    /// Inserts field tokens at the caret (what Insert fields does after its picker).
    void InsertFields(const std::u16string& tokens);
    QLineEdit* GetTemplateEdit() const { return m_template; }
    QPushButton* GetClearButton() const { return m_clear; }
    QCheckBox* GetFieldNamesCheck() const { return m_fieldNames; }
    QCheckBox* GetCheck(int index) const { return m_checks[static_cast<std::size_t>(index)]; }
    /// Picks the fields in place of the picker dialog (tests); empty cancels.
    static void SetFieldPicker(std::function<std::u16string()> picker);

private:
    void PickFields();
    void UpdateButtons();

    CMetadataHandler* m_handler;
    std::array<QCheckBox*, 5> m_checks{};
    QCheckBox* m_fieldNames = nullptr;
    QLineEdit* m_template = nullptr;
    QPushButton* m_clear = nullptr;
    bool m_fieldNamesFixed;
    bool m_metadata = true;
};

class CDlgComparePropsMain : public QDialog {
public:
    CDlgComparePropsMain(CMetadataHandler* handler, QWidget* parent);

    /// Page 0 the image captions, 1 the thumbnail captions, 2 the properties panel.
    void SetPlace(int page, const ComparePlaceSettings& values);
    ComparePlaceSettings GetPlace(int page) const { return m_places[static_cast<std::size_t>(page)]; }
    CDlgComparePropSetup* GetPage(int page) const { return m_pages[static_cast<std::size_t>(page)]; }
    QTabWidget* GetTabs() const { return m_tabs; }

    void accept() override;

private:
    QTabWidget* m_tabs = nullptr;
    std::array<CDlgComparePropSetup*, 3> m_pages{};
    std::array<ComparePlaceSettings, 3> m_places{};
};
