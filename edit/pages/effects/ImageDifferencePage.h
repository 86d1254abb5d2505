#pragma once
// The image difference page: the working picture against a comparison picture from disk, channel
// by channel, each difference exaggerated, with a line saying whether the two are identical.

#include "edit/pages/CTabFilterPage.h"
#include "edit/pages/PageControls.h"

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;

namespace orquil::effects {
/// Same size, depth and bytes in every row.
bool CompareDIBs(const CDIBPtr& a, const CDIBPtr& b);
} // namespace orquil::effects

class CImageDifferenceDlg : public CTabFilterPage {
public:
    static constexpr int kTemplateId = 27642;
    static constexpr int kListId = 27671;
    static constexpr int kBrowseId = 26988;
    static constexpr int kRedId = 27672;
    static constexpr int kGreenId = 27673;
    static constexpr int kBlueId = 27674;
    static constexpr std::size_t kHistoryLength = 10;

    explicit CImageDifferenceDlg(QWidget* parent = nullptr);
    BOOL AttachManager(PageInfo& info, IFilterCB* host) override;
    BOOL RenderFilteredImage(const CDIBPtr& source, CDIBPtr& output, const RECT& rect, int numerator, int denominator,
                             ImagingProgress progress, void* context, RenderRequest& request) override;
    std::u16string GetPageTitle() const override { return u"Image Difference"; }
    std::u16string GetPageDescription() const override;
    void SetXMLParameterString(const PresetEntry& entry, int flag) override;
    void GetXMLParameterString(std::u16string& text) override;
    BOOL StoreParameters(IDefaultConfigListSet&) override { return TRUE; }
    BOOL UsesPresets() const override { return FALSE; }
    int GetTopicId() const override { return -1; }
    int GetPageKind() const override { return 89; }
    bool OnPageMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Takes a file as the comparison picture; false (and the history unchanged) when it does not
    /// decode.
    bool OpenComparison(const std::u16string& path);
    /// Chooses a history entry; false when its file no longer decodes (the entry is dropped).
    bool SelectEntry(int index);
    const std::vector<std::u16string>& GetHistory() const { return m_history; }
    int GetSelected() const { return m_selected; }
    const std::u16string& GetResultText() const { return m_result; }
    int GetExaggeration() const { return m_exaggeration.GetValue(); }
    void SetExaggeration(int value);
    void SetChannels(bool red, bool green, bool blue);
    bool HasComparison() const { return m_comparison.IsValid(); }

    /// How files are read (tests put their own in); by default through the image documents.
    std::function<CDIBPtr(const std::u16string& path)> loader;
    /// The open-images dialog: the chosen files.
    std::function<std::vector<std::u16string>()> chooseFiles;
    std::function<void(const std::u16string&)> report;

protected:
    int BuildControls(QWidget* surface) override;
    bool OnCommand(int id, int code) override;

private:
    void AddToHistory(const std::u16string& path);
    void SyncWidgets();

    CSafeFancySlider m_exaggeration;
    bool m_red = true;
    bool m_green = true;
    bool m_blue = true;
    CDIBPtr m_comparison;
    std::u16string m_path;
    std::vector<std::u16string> m_history;
    int m_selected = -1;
    std::u16string m_result;
    QPointer<QComboBox> m_list;
    QPointer<QLabel> m_resultLabel;
    std::array<QPointer<QAbstractButton>, 3> m_channels;
};
