#pragma once
// The presets bar at the top of a filter page: a list of named presets of the page's settings, a
// save button and a delete button. Presets live in the user hive under a key named after the page
// (one REG_BINARY value a preset: the XML text in UTF-8 with its terminating NUL); a page without
// stored presets starts with its factory presets. One entry, named by a fixed text, holds the
// settings last applied with the tool.

#include "edit/pages/PageTypes.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CTabFilterPage;
class QComboBox;
class QToolButton;

namespace orquil::pages {
/// The key path of a page's presets.
std::u16string PresetKeyPath(const std::u16string& key);
/// The presets stored for the key in enumeration order; false when the key cannot be opened.
bool ReadStoredPresets(const std::u16string& key, std::vector<PresetEntry>& out);
/// Replaces the key's presets with these in one registry transaction: false leaves the old ones.
bool WriteStoredPresets(const std::u16string& key, const std::vector<PresetEntry>& entries);
/// The name of the entry that holds the settings last applied.
std::u16string LastUsedPresetName();
} // namespace orquil::pages

class CPresetControlsDialog : public QWidget, public IDefaultConfigListSet {
public:
    static constexpr int kListId = 26507;
    static constexpr int kDeleteId = 26508;
    static constexpr int kSaveId = 26509;
    /// Asks for a preset name; none when cancelled.
    using NameAsker = std::function<std::optional<std::u16string>()>;

    CPresetControlsDialog();
    ~CPresetControlsDialog() override;

    void SetOwnerPage(CTabFilterPage* page) { m_page = page; }
    /// Builds the bar's controls (once).
    void CreateBar();
    void SetNameAsker(NameAsker asker) { m_askName = std::move(asker); }
    /// What a name of the access code shows first (the credits).
    void SetCreditsShower(std::function<void()> show) { m_showCredits = std::move(show); }

    BOOL LoadPresets(const std::u16string& key);
    BOOL SavePresets();
    BOOL FillFactoryPresets();
    void StoreLastUsed();
    void SelectLastUsed();
    int EnsureSelectionState();
    void ClearEntries();
    void EnablePresets(bool on);
    int UsesSchemeColors() const { return m_schemeColors; }
    void SetSchemeColors(int on) { m_schemeColors = on; }

    void AddDefaultConfig(const std::u16string& name, int byteCount, const std::u16string& text) override;

    // The user's actions.
    void OnSave();
    void OnDelete();
    void OnSelectionChanged();

    // What the bar holds, for its owner and for tests.
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const PresetEntry& GetEntry(int index) const { return *m_entries[static_cast<std::size_t>(index)]; }
    int GetSelection() const;
    void SetSelection(int index);
    bool IsListEnabled() const;
    bool IsDeleteEnabled() const;
    QComboBox* GetList() const { return m_list; }

protected:
    /// Enter on the focused save or delete button clicks it, as on a dialog's buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddEntry(std::unique_ptr<PresetEntry> entry);
    void RemoveAt(int index);
    void EnableListAndDelete(bool on);
    void FillEntryFromPage(PresetEntry& entry);
    void ApplyEntryToPage(const PresetEntry& entry);

    QComboBox* m_list = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_delete = nullptr;
    CTabFilterPage* m_page = nullptr;
    std::optional<std::u16string> m_key;
    std::vector<std::unique_ptr<PresetEntry>> m_entries; // in list order
    NameAsker m_askName;
    std::function<void()> m_showCredits;
    int m_schemeColors = 1;
};
