#pragma once
// Develop mode's own undo history: complete develop-settings snapshots with a current position.
// Consecutive changes of one named control merge into one step; a push after undo drops the redo
// tail; an unchanged state makes no step.

#include "imaging/CDevelopParams.h"

#include <memory>
#include <string>
#include <vector>

class CDevelopUndoManager {
public:
    /// What made a step; the value decides the step's label.
    enum Kind : int {
        kInitial = 0,
        kNamedChange = 1,
        kPresetApplied = 2,
        kResetToDefaults = 3,
        kRevertToInitial = 4,
        kPreviousImageSettings = 5,
        kPasted = 6,
        kReplaceCurrent = 7,
        kNamedOperation = 8,
    };

    struct Snapshot {
        CDevelopParams settings;
        int kind = kInitial;
        std::u16string name;
    };

    CDevelopUndoManager() = default;
    CDevelopUndoManager(const CDevelopUndoManager& other) { Assign(other); }
    CDevelopUndoManager& operator=(const CDevelopUndoManager& other)
    {
        Assign(other);
        return *this;
    }

    /// Deep copy; nothing when both are the same stack.
    void Assign(const CDevelopUndoManager& other);
    /// One kind-0 snapshot of the settings, current.
    void Reset(const CDevelopParams& settings);
    /// No current step; the snapshots stay until the next Reset or Assign.
    void Invalidate() { m_position = -1; }

    void Push(const CDevelopParams& settings, int kind, const std::u16string& name);
    void PushNamed(const CDevelopParams& settings, const std::u16string& name) { Push(settings, kNamedChange, name); }
    void PushKind2(const CDevelopParams& settings, const std::u16string& name) { Push(settings, kPresetApplied, name); }
    void PushKind3(const CDevelopParams& settings) { Push(settings, kResetToDefaults, {}); }
    void PushKind4(const CDevelopParams& settings) { Push(settings, kRevertToInitial, {}); }
    void PushKind5(const CDevelopParams& settings) { Push(settings, kPreviousImageSettings, {}); }
    void PushKind6(const CDevelopParams& settings) { Push(settings, kPasted, {}); }
    void PushKind8(const CDevelopParams& settings, const std::u16string& name) { Push(settings, kNamedOperation, name); }

    bool CanUndo() const { return m_position > 0; }
    bool CanRedo() const { return m_position < Count() - 1; }
    bool Undo(CDevelopParams& out);
    bool Redo(CDevelopParams& out);

    /// The label of the change from snapshot index to index + 1; false for none.
    bool GetStepName(int index, std::u16string& text) const;
    /// "Undo <step>" and "Redo <step>"; false, text untouched, when there is no such step.
    bool GetUndoLabel(std::u16string& text) const;
    bool GetRedoLabel(std::u16string& text) const;

    /// Carries a new camera default into every step: steps at as-shot white balance take its
    /// temperature and tint, steps whose brightness/contrast curves are off take its curves (still off).
    void PatchRawDefaults(const CDevelopParams& defaults);
    /// Drops the mask images of every step's selective adjustments; the settings stay.
    void ReleaseMaskImages();

    int Count() const { return static_cast<int>(m_snapshots.size()); }
    int Position() const { return m_position; }
    const Snapshot& At(int index) const { return *m_snapshots.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::unique_ptr<Snapshot>> m_snapshots;
    int m_position = -1;
};
