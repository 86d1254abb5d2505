#pragma once
// The plug-in view: a child window that shows an entry through a view window made by the decoder
// plug-in of its format (audio and video files, which the media plug-ins play) instead of decoding
// it to pixels. The view fills the window; the plug-in sees the key presses of its view first.

#include "browser/CPreviewPane.h"
#include "filemodel/CDirEntry.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class COptions;
class ID_PlugIn;

/// What owners outside the viewer hold of a plug-in view.
class IPlugInView {
public:
    virtual void Release() = 0;
    virtual void Close() = 0;
    virtual HWND GetWindow() = 0;

protected:
    ~IPlugInView() = default;
};

/// From now on the preview controls show audio and video through a plug-in view of their own.
void InstallPreviewPlugInViews();

// Results of CPlugInView::Show besides the plug-in's own.
inline constexpr int PLUGINVIEW_NO_PATH = -1;
inline constexpr int PLUGINVIEW_NOT_VIEWABLE = -2;
inline constexpr int PLUGINVIEW_NO_ENTRY = -3;
inline constexpr int PLUGINVIEW_NO_DECODER = -6;

class CPlugInView : public QWidget, public CWindowBase, public IPlugInView, public IPreviewPlugInView {
public:
    /// previewMode 0 in full view, 1 in a preview; the options are the owner's.
    CPlugInView(COptions* options, int previewMode, QWidget* parent = nullptr);
    ~CPlugInView() override;

    /// Whether the entry can be shown here: a file of a view-capable format; in a preview only
    /// while "PreviewMCI" is on.
    bool CanShow(const DirEntryRefCountPtr& entry) override;
    /// Shows the entry: 0, or a negative code (the previous view then stays).
    int Show(const DirEntryRefCountPtr& entry) override;
    /// Destroys the view and forgets the plug-in and the entry.
    void Close() override;
    /// The next media view gets the first-view message once.
    void SetFirstViewFlag() override { m_firstViewPending = 1; }

    void Release() override { delete this; }
    HWND GetWindow() override { return GetSafeHwnd(); }

    QWidget* GetViewWindow() const { return m_viewWindow.data(); }
    ID_PlugIn* GetPlugIn() const { return m_plugIn; }
    int GetFormatIndex() const { return m_formatIndex; }
    const DirEntryRefCountPtr& GetEntry() const override { return m_entry; }
    QWidget* GetHostWidget() override { return this; }
    bool IsFirstViewPending() const { return m_firstViewPending != 0; }

    /// Offers a key message to the plug-in: true when it took it.
    bool PreTranslateMessage(tagMSG* message);

    /// Sends a message to the view window; 0 without one.
    std::intptr_t SendToView(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    ID_PlugIn* ViewCapableDecoder(std::uint32_t formatCode, int* formatIndex, int* result);
    void PostToParent(UINT message);

    DirEntryRefCountPtr m_entry;
    QPointer<QWidget> m_viewWindow;
    ID_PlugIn* m_plugIn = nullptr;
    int m_formatIndex = -1;
    COptions* m_options;
    int m_previewMode;
    int m_firstViewPending = 0;
};
