#pragma once
// The preview pane of the Manage frame: a docking pane around the preview body, which follows the
// frame's notifications.

#include "manage/CFramePaneBar.h"

class CPreviewPane;
class IBrowser;

class CPreviewBar : public CFramePaneBar, public Observer {
public:
    explicit CPreviewBar(IBrowser* browser = nullptr);
    ~CPreviewBar() override;

    CPreviewPane* GetPreviewPane() const { return m_pane; }
    bool Update(Observable* observable, void* hint) override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CPreviewPane* m_pane;
};
