#pragma once
// The viewer's linear history of picture states for its edit and develop sessions. Each step keeps
// the picture as it was before the step (only the changed rectangle for a region step). Steps stay
// in memory while the memory budget allows and go to swap files in a private folder of this buffer
// otherwise; two viewers never share a folder.

#include "imaging/CDIBPtr.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CIngredient;

struct UndoSlot {
    RECT rect{0, 0, 0, 0};
    std::int32_t isRegion = 0;
    /// Not owned: the session keeps its operations alive.
    CIngredient* ingredient = nullptr;
    /// Empty while the step lives in its swap file.
    CDIBPtr image;
    /// The swap file's full path while the step is spilled.
    std::u16string fileName;
};

/// Bytes the system could still give without swapping (MemAvailable); SIZE_MAX when unknown.
std::size_t ReadMemAvailable();

class CUndoBuffer {
public:
    static constexpr int kSlotCount = 250;
    static constexpr int kUnreadableStepMessage = 22651;

    /// Bytes that may still be taken; the spill and memory tests ask it instead of allocating.
    using MemoryBudget = std::function<std::size_t()>;
    /// Shows an on-screen message (string id) for a number of seconds over the owner.
    using MessageSink = std::function<void(HWND owner, int stringId, int seconds)>;

    CUndoBuffer();
    ~CUndoBuffer();
    CUndoBuffer(const CUndoBuffer&) = delete;
    CUndoBuffer& operator=(const CUndoBuffer&) = delete;

    /// Records a step: the picture before it, its operation, the rectangle it changed and whether
    /// only that rectangle is kept. Always true.
    bool Push(CDIBPtr image, CIngredient* ingredient, const RECT& rect, BOOL isRegion);
    /// The picture to show after taking the last step back, or empty.
    CDIBPtr Undo(const CDIBPtr& shown);
    /// The picture to show after repeating the next step, or empty.
    CDIBPtr Redo(const CDIBPtr& shown);
    /// Slot 0's picture (position becomes 0), or empty at position 0.
    CDIBPtr UndoAll();
    void Clear();
    void SetOwner(HWND owner);
    HWND GetOwner() const { return m_owner; }
    void TruncateRedo();

    void SetBaseImage(CDIBPtr image) { m_baseImage = std::move(image); }
    CDIBPtr GetBaseImage() const { return m_baseImage; }
    /// The picture the most recent step stored, read back when spilled; empty at position 0.
    CDIBPtr GetLastUndoImage() const;

    bool CanRedo(bool imageOnly) const;
    bool HasImageRedoStep() const;
    int CountImageUndoSteps() const;
    CString GetUndoName(bool imageOnly) const;
    CString GetRedoName(bool imageOnly) const;
    std::vector<CString> GetUndoNames(bool imageOnly) const;
    std::vector<CString> GetRedoNames(bool imageOnly) const;
    /// No step keeps a preview.
    CDIBPtr GetStepPreview(int /*offset*/) const { return {}; }

    int GetPosition() const { return m_position; }
    const UndoSlot& GetSlot(int index) const { return m_slots.at(static_cast<std::size_t>(index)); }

    /// This buffer's swap folder (made on first use, mode 0700), ending in '/'; empty when it
    /// cannot be made, and then nothing is spilled.
    std::u16string GetUndoFolder();
    /// Deletes this buffer's swap files and its folder; the next spill makes a new one.
    void DeleteUndoFolder();

    void SetMemoryBudget(MemoryBudget budget) { m_budget = std::move(budget); }
    /// Whether the budget still has that many bytes (the frame asks before a save).
    bool HasRoomFor(std::size_t bytes) const { return CanAllocate(bytes); }
    void SetMessageSink(MessageSink sink) { m_messages = std::move(sink); }
    /// Where swap folders are made (default: the program's private temporary folder).
    void SetFolderRoot(std::filesystem::path root) { m_folderRoot = std::move(root); }

private:
    bool CanAllocate(std::size_t bytes) const;
    std::size_t BudgetSize() const;
    void Spill(int slot, std::size_t size);
    CDIBPtr LoadImage(const UndoSlot& slot) const;
    void Reset(UndoSlot& slot);
    void EnsureMemory(std::size_t size);
    void DropOldest();
    void ShowUnreadable() const;
    std::u16string SlotPath(int slot);
    static bool HasData(const UndoSlot& slot);
    static bool ChangesImage(const UndoSlot& slot);

    std::array<UndoSlot, kSlotCount> m_slots;
    std::int32_t m_position = 0;
    CDIBPtr m_baseImage;
    HWND m_owner = nullptr;
    MemoryBudget m_budget;
    MessageSink m_messages;
    std::filesystem::path m_folderRoot;
    std::filesystem::path m_folder;
};
