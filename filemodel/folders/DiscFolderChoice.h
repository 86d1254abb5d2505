#pragma once
// What the folder chooser of a generic disc shows and keeps: the folders with images below them,
// each not selected, selected, partly selected (a folder below it is) or without images of its
// own (it cannot be selected itself), and how a check or uncheck spreads up and down the tree.
// The dialog draws these states; the rules live here so they hold without a window.

#include "filemodel/folders/DiscIndex.h"

#include <cstdint>
#include <vector>

class CDiscFolderChoice {
public:
    enum State : std::int32_t { kNone = 0, kUnselected = 1, kSelected = 2, kPartly = 3, kNoImages = 4 };

    /// Shows the folders that have images at or below them; ownImages tells, per folder record,
    /// whether the folder itself holds an image. Each starts from its selected flag.
    CDiscFolderChoice(const std::vector<ImageFolder>& folders, const std::vector<bool>& ownImages);

    /// kNone for a folder that is not shown.
    State GetState(std::size_t folder) const;
    const std::vector<std::size_t>& Shown() const { return m_shown; }
    /// The shown folder's parent among the shown folders; -1 for a top-level one.
    std::int64_t ShownParent(std::size_t folder) const;

    void Check(std::size_t folder);
    void Uncheck(std::size_t folder);
    /// A click on the folder's check mark.
    void Toggle(std::size_t folder);
    void SelectAll();
    void ClearAll();
    /// Writes the choice back: a shown folder is selected exactly when it is in kSelected.
    void Apply(std::vector<ImageFolder>& folders) const;

private:
    bool Shown(std::size_t folder) const { return folder < m_states.size() && m_states[folder] != kNone; }
    bool OwnImages(std::size_t folder) const { return folder < m_own.size() && m_own[folder]; }
    void MarkAncestorsPartly(std::size_t folder);
    void RelaxAncestors(std::size_t folder);
    bool AnyChildSelected(std::size_t folder) const;
    std::vector<std::size_t> Descendants(std::size_t folder) const;

    std::vector<State> m_states;
    std::vector<std::int64_t> m_parents;
    std::vector<bool> m_own;
    std::vector<std::size_t> m_shown;
};
