#pragma once
// The viewer's histogram pane: a histogram display above a narrow strip of four check boxes that
// choose the drawn channels (red, green, blue, grey). The pane computes nothing: the frame hands it
// the pixel buffer of the page on screen, and the channel choices live in the viewer options.

#include "imaging/CDIBPtr.h"
#include "ui/frame/COrquilDockingControlBar.h"

#include <QPointer>

#include <array>
#include <functional>
#include <string>

class CViewerOptions;
class HistogramDisplay;
class QCheckBox;

/// Sent to the owner on every show or hide of a pane with contents: wParam 1 shown, 0 hidden.
inline constexpr UINT WM_HISTOGRAM_BAR_SHOWN = WM_USER + 653;
inline constexpr int kHistogramDisplayId = 123;
inline constexpr int kHistogramStripId = 1239;
inline constexpr int kHistogramStripHeight = 17;
inline constexpr int kHistogramHelpContext = 11510;
/// The View-mode and Edit-mode panes.
inline constexpr int kViewHistogramBarId = 2088;
inline constexpr int kEditHistogramBarId = 2800;

/// The colour of the tone ramp under the histogram for the checked boxes: one colour alone gives
/// its own ramp (red 0, blue 1, green 2), anything else (grey among them) the neutral ramp 3.
int HistogramRampCode(bool red, bool green, bool blue, bool grey);
/// Where the strip's first box starts for a strip of the given width: width - 160, within 0..16.
int HistogramStripIndent(int width);

class CHistogramSettingsWnd : public CWnd {
public:
    inline static constexpr int kRedBox = 1000;
    inline static constexpr int kGreenBox = 1001;
    inline static constexpr int kBlueBox = 1002;
    inline static constexpr int kGreyBox = 1003;

    CHistogramSettingsWnd() = default;
    /// Creates the four boxes (captions from strings 12072 to 12075) and checks them from the
    /// options; false when a box cannot be made.
    bool Initialize(HistogramDisplay* display, CViewerOptions* options);
    /// The box of control id 1000 + index; null before it exists.
    QCheckBox* Box(int index) const
    {
        return index >= 0 && index < 4 ? m_boxes[static_cast<std::size_t>(index)] : nullptr;
    }
    /// What a click on a box does: the display redraws with the checked channels and the box's
    /// option takes its new state.
    void OnChannelClicked(int id);

protected:
    void OnSize(int cx, int cy) override;
    void OnPaint(CDC* dc) override;

private:
    std::array<QCheckBox*, 4> m_boxes{};
    CViewerOptions* m_options = nullptr;
    HistogramDisplay* m_display = nullptr;
};

class CHistogramBar : public COrquilDockingControlBar {
public:
    /// createAtOnce 1 builds the contents in WM_CREATE, 0 at the first show.
    explicit CHistogramBar(int createAtOnce, const QString& title = {}, QWidget* parent = nullptr);
    ~CHistogramBar() override;

    /// Keeps the frame's viewer option group (which outlives the pane); before the contents exist.
    template <class GroupRef> void AttachOptions(const GroupRef& group)
    {
        auto guard = group.GetGuard();
        m_options = guard.Lock();
    }
    void SetOptions(CViewerOptions* options) { m_options = options; }
    void SetOwner(QWidget* owner) { m_owner = owner; }
    void SetHelpFile(std::u16string helpFile) { m_helpFile = std::move(helpFile); }

    /// Creates whatever of the contents is missing.
    void EnsureContents();
    /// The histogram of the buffer; null clears it.
    void SetDIB(const CDIBPtr& dib);

    HistogramDisplay* GetDisplay() const { return m_display; }
    CHistogramSettingsWnd* GetStrip() const { return m_strip; }
    QWidget* GetClient() const { return m_client; }

    /// Opens a help context; replaceable so that tests see which one.
    using HelpOpener = std::function<void(int context)>;
    static void SetHelpOpenerForTest(HelpOpener opener);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnFirstShow() override { CreateContents(); }
    void CreateContents();

private:
    friend class HistogramBarClient;
    void Layout();
    void ApplyColours();
    void OnShow(bool shown);
    HWND OwnerHandle() const;

    HistogramDisplay* m_display = nullptr;
    CHistogramSettingsWnd* m_strip = nullptr;
    CViewerOptions* m_options = nullptr;
    std::u16string m_helpFile;
    QPointer<QWidget> m_owner;
    int m_createAtOnce = 0;
    bool m_contentsCreated = false;
    QWidget* m_client = nullptr;
};
