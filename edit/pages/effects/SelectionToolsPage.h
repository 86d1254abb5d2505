#pragma once
// The selections tool's page: which selection tool the edit view offers (freehand, rectangle or
// ellipse, magic wand) with the magic wand's settings, the mask commands (invert, clear, restore,
// show), and selections saved as 8-bit bitmaps in a folder per picture size.

#include "edit/ISelectionHost.h"
#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <QPointer>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;

/// Selections saved per picture size: "<root>/<W>x<H>/<name>.bmp".
class SavedSelections {
public:
    /// Writes an 8-bit mask to a path; reads a file back (null when it does not decode).
    struct Codec {
        std::function<bool(const CDIBPtr& mask, const std::u16string& path)> write;
        std::function<CDIBPtr(const std::u16string& path)> read;
    };
    enum class Result { Saved, Refused, Cancelled, Failed };

    explicit SavedSelections(std::filesystem::path root, Codec codec = {});
    /// The store of the program: the data folder's "Saved Selections", through the BMP codec.
    static SavedSelections Default();

    /// A name that can stand as a file name: not empty, no separators, no "." or "..", no control
    /// characters, no characters the file systems refuse.
    static bool IsAcceptableName(const std::u16string& name);
    std::filesystem::path FolderFor(SIZE size) const;
    /// The names saved for pictures of exactly this size, sorted.
    std::vector<std::u16string> List(SIZE size) const;
    /// overwrite is asked when the name is taken; false keeps the file.
    Result Save(const std::u16string& name, const CDIBPtr& mask, const std::function<bool()>& overwrite,
                std::u16string* error = nullptr) const;
    /// The mask saved under the name: only an 8-bit picture of exactly that size.
    CDIBPtr Load(const std::u16string& name, SIZE size) const;
    bool Remove(const std::u16string& name, SIZE size) const;

private:
    std::filesystem::path PathOf(const std::u16string& name, SIZE size) const;
    std::filesystem::path m_root;
    Codec m_codec;
};

class CSelectionToolsDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 26008;
    static constexpr int kFirstToolId = 26390; ///< tool types 0..5
    static constexpr int kRectangleId = 26396;
    static constexpr int kEllipseId = 26397;
    static constexpr int kContiguousId = 26398;
    static constexpr int kWholeImageId = 26399;
    static constexpr int kInvertId = 26400;
    static constexpr int kClearId = 26401;
    static constexpr int kRestoreId = 26402;
    static constexpr int kSavedListId = 26403;
    static constexpr int kSaveId = 26404;
    static constexpr int kDeleteId = 26405;
    static constexpr int kModeListId = 26406;
    static constexpr int kShowMaskId = 26407;
    static constexpr int kThresholdId = 26408;

    explicit CSelectionToolsDlg(QWidget* parent = nullptr);
    ~CSelectionToolsDlg() override;

    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr&, CDIBPtr&, const RECT&, int, int, ImagingProgress, void*,
                             RenderRequest&) override
    {
        return FALSE;
    }
    std::u16string GetPageTitle() const override;
    std::u16string GetPageDescription() const override { return u"Selections"; }
    void SetXMLParameterString(const PresetEntry&, int) override {}
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    BOOL UsesPresets() const override { return FALSE; }
    int GetTopicId() const override { return 12150; }
    int GetPageKind() const override { return 5; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The mask a new selection replaced; the restore command brings it back.
    void KeepPreviousSelection(const CDIBPtr& mask) override;
    int UndoLastSelection() override;

    /// Reads "ToolType", "MagicWandThreshold" and "MagicWandType" (done when the window is made).
    void LoadSettings();
    void SaveSettings() const;
    void SwitchTool(int type);
    int GetToolType() const { return m_toolType; }
    int GetThreshold() const { return m_threshold.GetValue(); }
    void SetThreshold(int value);
    int GetMode() const { return m_mode; }
    void SetMode(int mode);
    bool IsContiguous() const { return m_contiguous; }
    void SetContiguous(bool on);
    bool IsRectangle() const { return m_rectangle; }
    void SetRectangle(bool on);

    void Invert();
    void Clear();
    int Restore();
    /// Saves the current selection under a name; the prompts say what the user answered.
    SavedSelections::Result SaveSelection(const std::u16string& name);
    bool LoadSelection(const std::u16string& name);
    bool DeleteSelection(const std::u16string& name);
    std::vector<std::u16string> SavedNames() const;
    void ShowMask(bool pressed);

    void SetStore(SavedSelections store) { m_store = std::move(store); }
    /// The questions the page asks (tests answer them).
    std::function<std::optional<std::u16string>()> askName;
    std::function<bool(const std::u16string&)> askOverwrite;
    std::function<bool(const std::u16string&)> askDelete;
    std::function<void(const std::u16string&)> report;

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    ISelectionHost* Host() const;
    void PushMagicWand();
    void RefillList();
    void SyncWidgets();

    CSafeFancySlider m_threshold;
    int m_toolType = 0;
    int m_mode = 0;
    bool m_contiguous = true;
    bool m_rectangle = true;
    CDIBPtr m_kept;
    CDIBPtr m_shown;
    SavedSelections m_store;
    std::array<QPointer<QAbstractButton>, 3> m_toolButtons; // types 0, 2, 3
    std::array<QPointer<QAbstractButton>, 4> m_options;     // rectangle, ellipse, contiguous, whole image
    QPointer<QAbstractButton> m_restore;
    QPointer<QAbstractButton> m_delete;
    QPointer<QComboBox> m_saved;
    QPointer<QComboBox> m_modes;
    QPointer<QLabel> m_description;
};
