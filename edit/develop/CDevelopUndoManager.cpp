/*
 * Keeps the develop history as a list of complete settings snapshots and the position of the
 * current one. Push cuts off the steps after that position and adds or merges a snapshot; Undo and
 * Redo hand out a neighbour's settings and move the position. A step's name is stored with the
 * snapshot it led to, and the menu labels are built from that. Two further methods rewrite all
 * snapshots in place without adding a step.
 */
#include "edit/develop/CDevelopUndoManager.h"

#include "platform/lang/LanguageBundle.h"

namespace {

constexpr UINT IDS_UNDO_PREFIX = 26718;
constexpr UINT IDS_REDO_PREFIX = 26719;
constexpr UINT IDS_STEP_PRESET = 27272;
constexpr UINT IDS_STEP_RESET = 27273;
constexpr UINT IDS_STEP_REVERT = 27274;
constexpr UINT IDS_STEP_PASTED = 27275;
constexpr UINT IDS_STEP_PREVIOUS_IMAGE = 27276;

// Replaces the first %s only and returns a format without one unchanged. The name is inserted as
// plain text, so a percent sign in it does no harm.
std::u16string FormatWithName(std::u16string format, const std::u16string& name)
{
    if (const std::size_t at = format.find(u"%s"); at != std::u16string::npos)
        format.replace(at, 2, name);
    return format;
}

void ForEachAdjustmentGroup(CDevelopParams& settings, void (*action)(AdjustmentLayers&))
{
    for (AdjustmentLayers* group : {&settings.TuningBrushes, &settings.TuningGradients, &settings.TuningRadialGradients,
                                    &settings.DetailBrushes, &settings.DetailGradients, &settings.DetailRadialGradients})
        action(*group);
}

} // namespace

void CDevelopUndoManager::Assign(const CDevelopUndoManager& other)
{
    // Needed because the clear below would destroy the snapshots about to be copied.
    if (&other == this)
        return;
    m_position = other.m_position;
    m_snapshots.clear();
    m_snapshots.reserve(other.m_snapshots.size());
    for (const auto& snapshot : other.m_snapshots)
        m_snapshots.push_back(std::make_unique<Snapshot>(*snapshot));
}

// Leaves one snapshot at position 0, so neither Undo nor Redo has anywhere to go.
void CDevelopUndoManager::Reset(const CDevelopParams& settings)
{
    m_snapshots.clear();
    m_snapshots.push_back(std::make_unique<Snapshot>(Snapshot{settings, kInitial, {}}));
    m_position = 0;
}

void CDevelopUndoManager::Push(const CDevelopParams& settings, int kind, const std::u16string& name)
{
    // Overwrites the current snapshot in place: no step is added and the redo steps stay.
    if (kind == kReplaceCurrent) {
        if (m_position >= 0 && m_position < Count())
            m_snapshots[static_cast<std::size_t>(m_position)]->settings = settings;
        return;
    }
    // Drops the redo steps: at position 1 of four snapshots, two are removed. This comes before
    // the comparison below, so they go even when the push then adds nothing.
    while (Count() > m_position + 1)
        m_snapshots.pop_back();
    if (!m_snapshots.empty()) {
        Snapshot& last = *m_snapshots.back();
        if (last.settings.IsSameDevelop(settings))
            return;
        // Successive changes of the same name become one step: three pushes named "Contrast" leave
        // one snapshot with the last values, and one Undo goes back to before the first. A
        // kNamedOperation is not merged.
        if (kind == kNamedChange && last.kind == kNamedChange && last.name == name) {
            last.settings = settings;
            return;
        }
    }
    m_snapshots.push_back(std::make_unique<Snapshot>(Snapshot{settings, kind, name}));
    ++m_position;
}

bool CDevelopUndoManager::Undo(CDevelopParams& out)
{
    if (m_position <= 0)
        return false;
    // Copied before the position moves, so a copy that throws leaves the history where it was.
    // When there is no earlier step, out is untouched.
    out = m_snapshots[static_cast<std::size_t>(m_position - 1)]->settings;
    --m_position;
    return true;
}

bool CDevelopUndoManager::Redo(CDevelopParams& out)
{
    if (m_position < 0 || m_position + 1 >= Count())
        return false;
    out = m_snapshots[static_cast<std::size_t>(m_position + 1)]->settings;
    ++m_position;
    return true;
}

bool CDevelopUndoManager::GetStepName(int index, std::u16string& text) const
{
    if (index < 0 || index + 1 >= Count())
        return false;
    // Step i leads from snapshot i to snapshot i + 1, and its name lies on the latter; the first
    // snapshot therefore never names a step.
    const Snapshot& step = *m_snapshots[static_cast<std::size_t>(index + 1)];
    switch (step.kind) {
    case kNamedChange:
    case kNamedOperation:
        text = step.name;
        return true;
    case kPresetApplied:
        text = FormatWithName(orquil::lang::LoadString(IDS_STEP_PRESET), step.name);
        return true;
    case kResetToDefaults:
        text = orquil::lang::LoadString(IDS_STEP_RESET);
        return true;
    case kRevertToInitial:
        text = orquil::lang::LoadString(IDS_STEP_REVERT);
        return true;
    case kPreviousImageSettings:
        text = orquil::lang::LoadString(IDS_STEP_PREVIOUS_IMAGE);
        return true;
    case kPasted:
        text = orquil::lang::LoadString(IDS_STEP_PASTED);
        return true;
    default:
        return false;
    }
}

bool CDevelopUndoManager::GetUndoLabel(std::u16string& text) const
{
    std::u16string step;
    // At position 2, undo names step 1 (stored on snapshot 2) and redo names step 2 (stored on
    // snapshot 3). At position 0 the index is -1 and there is no undo label.
    if (!GetStepName(m_position - 1, step))
        return false;
    text = orquil::lang::LoadString(IDS_UNDO_PREFIX) + u" " + step;
    return true;
}

bool CDevelopUndoManager::GetRedoLabel(std::u16string& text) const
{
    std::u16string step;
    if (!GetStepName(m_position, step))
        return false;
    text = orquil::lang::LoadString(IDS_REDO_PREFIX) + u" " + step;
    return true;
}

// Applies to every snapshot, so that Undo does not bring back the old defaults. White balance
// changes only where it is as shot; temperatures chosen by hand stay.
void CDevelopUndoManager::PatchRawDefaults(const CDevelopParams& defaults)
{
    for (const auto& snapshot : m_snapshots) {
        CDevelopParams& settings = snapshot->settings;
        if (settings.WhiteBalance.AsShot) {
            settings.WhiteBalance.Temperature = defaults.WhiteBalance.Temperature;
            settings.WhiteBalance.Tint = defaults.WhiteBalance.Tint;
        }
        if (settings.BrightnessContrastCurves.Active == 0) {
            settings.BrightnessContrastCurves = defaults.BrightnessContrastCurves;
            // The copied group brings its own Active value, which must not switch the curves on in
            // a snapshot that had them off.
            settings.BrightnessContrastCurves.Active = 0;
        }
    }
}

// Empties the mask image of each adjustment layer in all snapshots, the current one included; the
// layers and their other settings stay.
void CDevelopUndoManager::ReleaseMaskImages()
{
    for (const auto& snapshot : m_snapshots)
        ForEachAdjustmentGroup(snapshot->settings, [](AdjustmentLayers& group) {
            for (AdjustmentLayer& entry : group.entries)
                entry.mask = CDIBPtr();
        });
}
