#pragma once
// The online file list's two tool bars: the view bar of three drop-down menu buttons, and the
// status bar with the account's storage figures, the activity icon while online work is pending,
// and the slider for the thumbnail size (shown only in the thumbnail view modes).

#include "browser/CThumbSizeCtrl.h"
#include "core/Observable.h"
#include "online/filelist/bars/OnlineBarInterfaces.h"
#include "online/mode/OnlineStatusBar.h"
#include "online/model/COnlineModel.h"
#include "ui/bars/COrquilToolBar.h"

class CCmdTarget;

#include <QPointer>
#include <QRect>

#include <array>
#include <memory>
#include <string>

class COptions;
class TransferActivityIndicator;
struct TransferStatus;

inline constexpr int kOnlineViewToolBarId = 59422;
inline constexpr int kOnlineThumbToolBarId = 59423;

/// The list side of the size slider: the final cell size, and live ones while the slider moves.
class IOnlineThumbSizeNotificationReceiver {
public:
    virtual ~IOnlineThumbSizeNotificationReceiver() = default;
    virtual void OnThumbSizeChanged(int width, int height) = 0;
    virtual void OnThumbSizeChanging(int width, int height) = 0;
};


class COnlineThumbSizeCtrl : public CBaseThumbSizeCtrl, public IOnlineThumbSizer {
public:
    static constexpr int kMinimumSize = 75;
    COnlineThumbSizeCtrl(COptions* options, IOnlineThumbSizeNotificationReceiver* receiver);

    /// The final size: stored, told to the list, painted at once.
    void SetSize(int size);
    void Grow(int step) override { IncreaseSize(step); }
    void Shrink(int step) override { DecreaseSize(step); }

    int GetMaxSize() override;
    int GetMinSize() override { return kMinimumSize; }
    void ReadDisplaySize(SIZE& size) override;
    void StoreSize(int size) override;
    /// A change while the slider moves: told to the list as it goes, stored only at its end.
    void ApplySize(int size) override;
    void OnSizeCommitted() override;
    /// The cell the online thumbnail options give a thumbnail width.
    SIZE CellSizeFor(int size);

private:
    int StoredSize();
    COptions* m_options;
    IOnlineThumbSizeNotificationReceiver* m_receiver;
    int m_liveSize = 0;
};

class COnlineFileListToolBar : public COrquilStretchedToolBar {
public:
    using COrquilStretchedToolBar::COrquilStretchedToolBar;
    /// Makes the bar a child of the parent with its control id.
    BOOL CreateBar(QWidget* parent, int id);
};

class COnlineViewToolBar : public COnlineFileListToolBar {
public:
    static constexpr int kMenus[3] = {21727, 21729, 21730};
    using COnlineFileListToolBar::COnlineFileListToolBar;
    /// The three drop-down buttons with the language bundle's menus (a missing menu leaves its
    /// button out); the label is the menu's caption. Their commands (view mode, sort field,
    /// selection) go to the target, which also sets their states when a menu opens.
    BOOL CreateBar(QWidget* parent, CCmdTarget* commands);
};

class COnlineThumbToolBar : public COnlineFileListToolBar, public Observer {
public:
    COnlineThumbToolBar(COptions* options, COnlineModel* model, IOnlineThumbSizeNotificationReceiver* receiver,
                        const TransferStatus* transfers = nullptr, QWidget* parent = nullptr);
    ~COnlineThumbToolBar() override;

    BOOL CreateBar(QWidget* parent);
    bool Update(Observable* observable, void* hint) override;
    /// A change of colours gives the size control the bar's scheme colour again.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    static bool IsSizeControlMode(DWORD viewMode) { return viewMode == 0 || viewMode == 4 || viewMode == 5; }
    void ShowSizeControl(DWORD viewMode);

    COnlineThumbSizeCtrl& GetSizeControl() { return *m_sizeControl; }
    const OnlineAccountTexts& GetAccountTexts() const { return m_texts; }
    QRect GetTextArea() const { return m_textArea; }
    /// Where the free, total and count labels go, in that order.
    std::array<QRect, 3> GetLabelRects() const;
    TransferActivityIndicator* GetActivityIndicator() const { return m_indicator.get(); }
    /// Reads the account profile and repaints.
    void RefreshAccountTexts();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<COnlineThumbSizeCtrl> m_sizeControl;
    OnlineAccountTexts m_texts;
    QRect m_textArea;
    COptions* m_options;
    COnlineModel* m_model;
    const TransferStatus* m_transfers;
    std::unique_ptr<TransferActivityIndicator> m_indicator;
    bool m_observing = false;
};
