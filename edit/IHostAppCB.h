#pragma once
// The viewer frame as the edit session calls it. Every operation has a harmless default so a frame
// (or a test host) overrides what it offers.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CEditingOperation;
class CViewTabManager;

/// How the camera set the shown picture's white balance, as the develop page's presets see it.
struct CameraWhiteBalanceRecord {
    /// The white-balance default of the "Generic" develop defaults.
    double defaultValue = 0;
    /// The preset the camera's setting stands for: 1-7, 9 when it is unknown.
    int preset = 9;
};

class IHostAppCB {
public:
    virtual ~IHostAppCB() = default;

    /// 0 when the user pressed cancel.
    virtual int SetProgress(int /*position*/, int /*maximum*/) { return 1; }
    virtual void BeginProgress(int /*useDialog*/, const std::u16string& /*text*/) {}
    virtual void EndProgress(int /*bringToFront*/) {}

    /// Pushes the image before and the operation onto the undo buffer; with after, shows it.
    virtual void RecordEdit(const CDIBPtr& /*before*/, const CDIBPtr& /*after*/, int /*keepOpen*/,
                            std::unique_ptr<CEditingOperation> /*operation*/, const RECT& /*rect*/)
    {
    }
    /// The steps recorded so far that are not undone, oldest first (what a recipe saves).
    virtual std::vector<CEditingOperation*> GetRecordedOperations() { return {}; }
    /// Takes a new selection mask over (the posted message 32918).
    virtual void PostNewSelectionMask(const CDIBPtr& /*mask*/) {}

    virtual void UndoOne(const CDIBPtr& /*image*/) {}
    /// Drops the undone steps, so they cannot be redone (a stroke tool cancelled).
    virtual void DiscardRedo() {}
    virtual void RedoOne(const CDIBPtr& /*image*/) {}
    virtual int GetUndoCount(int /*flag*/) { return 0; }
    virtual int GetRedoCount() { return 0; }
    virtual std::u16string GetUndoName() { return {}; }
    virtual std::u16string GetRedoName() { return {}; }

    /// With pick, lets the user choose metadata fields and gives their placeholders in text; with
    /// expand, replaces the placeholders in text by the shown picture's values. False when nothing
    /// was chosen or the frame resolves no metadata.
    virtual bool GetMetadataText(int /*pick*/, std::u16string& /*text*/, int /*expand*/) { return false; }
    virtual void ShowResultView() {}
    /// Brings the preview view to the front while a tool is open (a page shows a map there).
    virtual void ShowPreviewView() {}
    virtual void ShowUneditedView() {}
    virtual void SetToolKey(const std::u16string& /*key*/) {}
    virtual void SetToolTitle(const std::u16string& /*title*/, int /*isOverlay*/) {}
    virtual void HideToolUi() {}

    /// The views of Edit mode with their tabs and zoom controls; null where the frame has none.
    virtual CViewTabManager* GetViewTabs() const { return nullptr; }
    /// Whether the user set the zoom by hand (a zoom step, 100 %, the slider) rather than fitting
    /// the picture to the window.
    virtual void SetManualZoom(int /*manual*/) {}
    virtual int IsManualZoom() { return 0; }

    /// FALSE only without a record.
    virtual BOOL GetCameraWhiteBalance(CameraWhiteBalanceRecord* /*record*/) { return FALSE; }

    virtual int IsHistogramShown() { return 0; }
    virtual void ShowHistogramPane(int /*show*/) {}
    virtual void SetHistogramImage(const CDIBPtr& /*image*/, int /*kind*/) {}

    /// Saves the edited picture through the encoders; FALSE when the user cancelled or it failed.
    virtual BOOL SaveEditedImage(int /*saveInPlace*/, std::u16string /*developSettings*/, CDIBPtr* /*dib*/,
                                 int /*refuseSameName*/, int /*treatAsEdited*/, int /*replaceSwitch*/,
                                 int /*makeCurrent*/, int /*saveCopy*/)
    {
        return FALSE;
    }
    /// Whether an image encoder writes the current file's own format, so Save can write over it.
    virtual bool CanSaveCurrentFormat() { return true; }
    virtual void ExportImage(const std::u16string& /*settings*/) {}
    virtual int CopyEditedImageToClipboard(const CDIBPtr& /*image*/) { return 0; }

    /// The frame's numbered actions 1-23.
    virtual void ExecuteHostAction(int /*type*/, int /*arg*/, int /*extra*/) {}
    virtual int ExitEditMode(int /*value*/) { return 0; }
    virtual void LeaveEditModeAfterTool() {}
    virtual void LeaveEditModeAfterClose() {}

    virtual void ShowNextImage() {}
    virtual void ShowPreviousImage() {}
    virtual void GoToImage(int /*index*/) {}
    virtual void SwitchToImage(int /*index*/, int /*flag*/) {}
    virtual void OpenImageDocument(void* /*image*/) {}
    virtual void RunCommand2261() {}
    virtual void CommitDevelopImage() {}
    virtual bool HasNextImage() { return false; }
    virtual bool HasPreviousImage() { return false; }

    /// Nested dimming of the frame: the last SetBusy(0) of as many as SetBusy(1) ends it.
    virtual void SetBusy(int /*on*/, int /*fade*/) {}
};
