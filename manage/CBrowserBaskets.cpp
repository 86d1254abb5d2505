// The image basket's and the burn basket's commands of the Manage frame: adding the selection,
// removing and clearing.
#include "manage/CBrowser.h"

#include "browser/CFileListController.h"
#include "manage/CFramePaneBar.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QDockWidget>

#include <algorithm>

namespace {
namespace baskets {

/// The question before the whole image basket is emptied: text and caption.
constexpr UINT kClearBasketQuestion = 755;
constexpr UINT kClearBasketCaption = 1011;

/// An image the basket takes: no folder, no movie.
bool IsBasketImage(const DirEntryRefCountPtr& entry)
{
    // IsVideo is asked as well as IsImage, so an entry that answers yes to both is still refused.
    // Null is tested first because the other tests go through the entry.
    return !entry.IsNull() && !entry->IsFolder(0) && entry->IsImage() && !entry->IsVideo();
}

} // namespace baskets
} // namespace

// One suitable image in the selection is enough, since AddSelectionToImageBasket drops the rest.
// With three new images and a folder selected, the command is enabled and three entries are added.
bool CBrowser::CanAddSelectionToImageBasket()
{
    const int pane = GetFocusedPane();
    if ((pane != kPaneFileList && pane != kPaneProperties) || !m_fileList)
        return false;
    CDirRefTable selected;
    m_fileList->GetSelectedEntries(selected);
    if (std::none_of(selected.begin(), selected.end(), baskets::IsBasketImage))
        return false;
    // Nothing to add when the basket already holds every selected entry.
    return !m_imageBasket || std::any_of(selected.begin(), selected.end(), [this](const DirEntryRefCountPtr& entry) {
        return !m_imageBasket->Contains(entry);
    });
}

// Filters the file list's selection down to images, brings a hidden basket to the front and then
// adds. A basket that is already visible keeps its place and the focus does not move.
void CBrowser::AddSelectionToImageBasket()
{
    CDirRefTable entries;
    GetEntries(kSourceFileList, entries, 1);
    // Backwards, so that a removal skips no entry.
    for (int i = entries.GetCount() - 1; i >= 0; --i)
        if (!baskets::IsBasketImage(entries.GetAt(i)))
            entries.DeleteAt(i);
    if (!m_imageBasket)
        return;
    if (!m_imageBasket->isVisible()) {
        m_imageBasket->show();
        m_imageBasket->raise();
        m_imageBasket->activateWindow();
    }
    m_imageBasket->AddEntries(entries);
}

// Does one of two things. With entries selected in the basket, just those go, without a question:
// of ten entries with three selected, seven remain. With no selection the whole basket is emptied,
// but only after a Yes.
void CBrowser::ClearImageBasket()
{
    if (!m_imageBasket)
        return;
    if (m_imageBasket->Selection().GetSelectedCount() > 0) {
        m_imageBasket->RemoveSelected();
        return;
    }
    const std::u16string text = orquil::lang::LoadString(baskets::kClearBasketQuestion);
    const std::u16string caption = orquil::lang::LoadString(baskets::kClearBasketCaption);
    if (MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_imageBasket->RemoveAll();
}

// Unlike the image basket, this one gets the selection unfiltered: folders and movies are handed
// to Put as well, one by one.
void CBrowser::AddSelectionToBurnBasket()
{
    if (!m_burnBasket)
        return;
    // A hidden basket is opened through the frame's view command instead of a direct show, and
    // before the entries go in.
    if (!m_burnBasket->isVisible())
        ExecuteCommand(VIEW_BURNBASKETBAR);
    CDirRefTable entries;
    GetEntries(kSourceFileList, entries, 1);
    for (const DirEntryRefCountPtr& entry : entries)
        m_burnBasket->Put(entry);
}

// The basket panes may be missing, so the handlers test the pointer each time they run instead of
// relying on the state at registration.
void CBrowser::RegisterBasketCommands()
{
    OnCommand(EDIT_ADDTOIMAGEBASKET, [this] { AddSelectionToImageBasket(); });
    OnUpdateCommandUI(EDIT_ADDTOIMAGEBASKET,
                      [this](CCmdUI* state) { state->Enable(CanAddSelectionToImageBasket() ? TRUE : FALSE); });

    OnCommand(IMAGEBASKET_REMOVE, [this] {
        if (m_imageBasket)
            m_imageBasket->RemoveSelected();
    });
    // Needs the focus in the basket as well as a selection there; a selection left behind in an
    // unfocused basket does not enable the command.
    OnUpdateCommandUI(IMAGEBASKET_REMOVE, [this](CCmdUI* state) {
        state->Enable(m_imageBasket && GetFocusedPane() == kPaneImageBasket &&
                              m_imageBasket->Selection().GetSelectedCount() > 0
                          ? TRUE
                          : FALSE);
    });

    OnCommand(EDIT_CLEAR_IMAGEBASKET, [this] { ClearImageBasket(); });
    // Depends on the contents and not on the selection, because ClearImageBasket also works with
    // nothing selected.
    OnUpdateCommandUI(EDIT_CLEAR_IMAGEBASKET, [this](CCmdUI* state) {
        state->Enable(m_imageBasket && !m_imageBasket->GetEntries().empty() ? TRUE : FALSE);
    });

    OnCommand(BURNBASKET_REMOVE, [this] {
        if (m_burnBasket)
            m_burnBasket->RemoveSelected();
    });
    OnUpdateCommandUI(BURNBASKET_REMOVE, [this](CCmdUI* state) {
        state->Enable(m_burnBasket && m_burnBasket->CanRemove() ? TRUE : FALSE);
    });

    OnCommand(BURNBASKET_ADD, [this] { AddSelectionToBurnBasket(); });
}
