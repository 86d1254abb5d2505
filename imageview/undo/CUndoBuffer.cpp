/*
 * Keeps undo and redo steps in one fixed array of slots, split by m_position. Slots below it hold
 * pictures for going back, slots above it hold pictures for going forward, and after Push, Undo or
 * Redo the slot at m_position itself is an empty gap. Undo and Redo fill that gap with the shown
 * picture, take the neighbouring slot's picture as the result, and move the gap there. When the
 * memory budget runs low a slot's picture is swapped for a file named after the slot index, so
 * moving or clearing a slot must also move or delete its file.
 */
#include "imageview/undo/CUndoBuffer.h"

#include "core/DebugPrint.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/PasteDIBRegion.h"
#include "imaging/SwapFile.h"
#include "platform/base/StoreFolders.h"
#include "imageview/undo/CIngredient.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

CDIBPtr CropTo(const CDIBPtr& image, const RECT& rect)
{
    if (!image.IsValid())
        return {};
    CCrop crop;
    CCropParams params;
    params.rect = rect;
    CDIBPtr output;
    return crop.Apply(output, image, params);
}

bool IsWholeRect(const CDIBPtr& image, const RECT& rect)
{
    // The image is dereferenced unchecked, so callers test IsValid first.
    return rect.left == 0 && rect.top == 0 && rect.right == image->GetWidth() && rect.bottom == image->GetHeight();
}

std::size_t MultiplyClamped(std::size_t a, std::size_t b)
{
    // A product too large for size_t sticks at the maximum instead of wrapping to a small size
    // that would pass the budget test.
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
        return std::numeric_limits<std::size_t>::max();
    return a * b;
}

} // namespace

std::size_t ReadMemAvailable()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::size_t value = 0;
    std::string unit;
    // Each pass takes a name, a number and a unit. Lines without a unit would upset this grouping,
    // but they come after MemAvailable in the file. The value is in kB, hence the factor of 1024.
    while (meminfo >> key >> value >> unit) {
        if (key == "MemAvailable:")
            return MultiplyClamped(value, 1024);
    }
    return std::numeric_limits<std::size_t>::max();
}

CUndoBuffer::CUndoBuffer() : m_budget(ReadMemAvailable), m_folderRoot(orquil::store::CacheFolder() / "temp") {}

CUndoBuffer::~CUndoBuffer()
{
    DeleteUndoFolder();
}

bool CUndoBuffer::CanAllocate(std::size_t bytes) const
{
    // An empty budget function counts as unlimited. The budget is asked again on each call, so the
    // answer can change between two tests.
    return bytes <= (m_budget ? m_budget() : std::numeric_limits<std::size_t>::max());
}

std::size_t CUndoBuffer::BudgetSize() const
{
    // Slot 0 is never spilled, so its size can be read without loading a file. It stands for the
    // size of a typical step; with no picture there, 1 makes the spill test almost always pass.
    const CDIBPtr& first = m_slots[0].image;
    if (!first.IsValid())
        return 1;
    return first->GetImageSize();
}

std::u16string CUndoBuffer::GetUndoFolder()
{
    std::error_code error;
    // The folder is checked on disk each time, so one deleted from outside is replaced by a new
    // one.
    if (!m_folder.empty() && fs::is_directory(m_folder, error))
        return m_folder.u16string() + u'/';
    m_folder.clear();
    if (!orquil::store::EnsureFolder(m_folderRoot))
        return {};
    std::string pattern = (m_folderRoot / "UndoBuffer-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so pattern holds the real
    // folder afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    m_folder = pattern;
    return m_folder.u16string() + u'/';
}

void CUndoBuffer::DeleteUndoFolder()
{
    // The slots go first, so that none is left naming a file in a folder that no longer exists.
    Clear();
    if (m_folder.empty())
        return;
    std::error_code error;
    fs::remove_all(m_folder, error);
    m_folder.clear();
}

std::u16string CUndoBuffer::SlotPath(int slot)
{
    const std::u16string folder = GetUndoFolder();
    if (folder.empty())
        return {};
    // Slot 7 gives 7.zel. The name is plain ASCII, so widening it character by character is exact.
    const std::string name = std::to_string(slot) + ".zel";
    return folder + std::u16string(name.begin(), name.end());
}

bool CUndoBuffer::HasData(const UndoSlot& slot)
{
    return slot.image.IsValid() || slot.fileName.size() > 1;
}

bool CUndoBuffer::ChangesImage(const UndoSlot& slot)
{
    return slot.ingredient != nullptr && slot.ingredient->ChangesImage();
}

void CUndoBuffer::Spill(int slot, std::size_t size)
{
    UndoSlot& s = m_slots[static_cast<std::size_t>(slot)];
    // A step stays in memory while there is room for three more pictures of the given size: with
    // 30 MB pictures it is written out once less than 90 MB is left.
    if (!s.image.IsValid() || CanAllocate(MultiplyClamped(size, 3)))
        return;
    // Without a private folder the step stays in memory: never a bare name in whatever folder is current.
    const std::u16string path = SlotPath(slot);
    // The picture is released only after the write succeeded, so a full disk costs memory but not
    // the step.
    if (!path.empty() && WriteDIBToDisk(s.image, path.c_str())) {
        s.fileName = path;
        s.image = CDIBPtr();
    } else {
        DebugPrintf(u"undo step %d stays in memory: no swap file\n", slot);
        s.fileName.clear();
    }
}

CDIBPtr CUndoBuffer::LoadImage(const UndoSlot& slot) const
{
    if (slot.fileName.size() <= 1)
        return slot.image;
    return GetDIBFromDisk(slot.fileName.c_str(), 0);
}

void CUndoBuffer::Reset(UndoSlot& slot)
{
    // The slot holds the only record of the file's path, so the file has to be deleted before the
    // slot is overwritten.
    if (slot.fileName.size() > 1) {
        std::error_code error;
        fs::remove(fs::path(slot.fileName), error);
    }
    slot = UndoSlot{};
}

void CUndoBuffer::EnsureMemory(std::size_t size)
{
    // Writes out one step per pass, oldest first, and asks the budget again. Slot 0 and the redo
    // steps are not touched. The loop ends when there is room, when no step in memory is left to
    // write, or when a write fails.
    while (!CanAllocate(size)) {
        int victim = -1;
        for (int i = 1; i < m_position; ++i) {
            const UndoSlot& s = m_slots[static_cast<std::size_t>(i)];
            if (s.image.IsValid() && s.fileName.empty()) {
                victim = i;
                break;
            }
        }
        if (victim < 0)
            return;
        UndoSlot& s = m_slots[static_cast<std::size_t>(victim)];
        const std::u16string path = SlotPath(victim);
        if (path.empty() || !WriteDIBToDisk(s.image, path.c_str()))
            return; // nothing more can go to disk
        s.fileName = path;
        s.image = CDIBPtr();
    }
}

void CUndoBuffer::DropOldest()
{
    if (m_position < 1)
        return;
    Reset(m_slots[0]);
    // Going upwards, slot i has already been emptied when slot i + 1 moves into it, so the file
    // name for slot i is free for the rename.
    for (int i = 0; i + 1 < kSlotCount; ++i) {
        UndoSlot& to = m_slots[static_cast<std::size_t>(i)];
        UndoSlot& from = m_slots[static_cast<std::size_t>(i + 1)];
        to.rect = from.rect;
        to.isRegion = from.isRegion;
        to.ingredient = from.ingredient;
        to.image = from.image;
        to.fileName.clear();
        if (from.fileName.size() > 1) {
            // Slot 0 stays in memory; every other spilled step keeps its file under its new slot's name.
            bool moved = false;
            if (i == 0) {
                // Once loaded, the picture no longer needs its file; from still names it, so
                // Reset(from) below deletes it.
                to.image = GetDIBFromDisk(from.fileName.c_str(), 0);
                moved = to.image.IsValid();
            }
            if (!moved) {
                const std::u16string target = SlotPath(i);
                std::error_code error;
                if (!target.empty())
                    fs::rename(fs::path(from.fileName), fs::path(target), error);
                if (!target.empty() && !error) {
                    to.fileName = target;
                    from.fileName.clear();
                } else {
                    // If the rename failed, the picture is read back into memory before
                    // Reset(from) deletes the old file.
                    to.image = GetDIBFromDisk(from.fileName.c_str(), 0);
                }
            }
        }
        Reset(from);
    }
    --m_position;
}

void CUndoBuffer::TruncateRedo()
{
    if (m_position < 0 || m_position > kSlotCount - 1)
        return;
    // The gap slot is included, so everything from the current position upwards is emptied.
    for (int i = m_position; i < kSlotCount; ++i)
        Reset(m_slots[static_cast<std::size_t>(i)]);
}

bool CUndoBuffer::Push(CDIBPtr image, CIngredient* ingredient, const RECT& rect, BOOL isRegion)
{
    if (image.IsValid())
        image->SetName(u"undo image");
    // A region covering the whole picture is stored as a full step, which needs no crop now and no
    // paste on undo.
    if (image.IsValid() && isRegion && IsWholeRect(image, rect))
        isRegion = FALSE;
    // The position never passes 249, the last index, because Undo needs a slot at m_position for
    // the redo picture. At 249 the oldest step is dropped and the new one goes into slot 248.
    if (m_position > kSlotCount - 2)
        DropOldest();

    CDIBPtr stored;
    if (isRegion) {
        stored = CropTo(image, rect);
        // A failed crop of a valid picture is taken as lack of memory: older steps are written out
        // to make room and the crop is tried once more. A 200 by 100 region at 24 bits asks for
        // 60000 bytes.
        if (!stored.IsValid() && image.IsValid()) {
            const std::size_t width = rect.right > rect.left ? static_cast<std::size_t>(rect.right - rect.left) : 0;
            const std::size_t height = rect.bottom > rect.top ? static_cast<std::size_t>(rect.bottom - rect.top) : 0;
            EnsureMemory(MultiplyClamped(MultiplyClamped(width, static_cast<std::size_t>(image->GetBitCount() / 8)),
                                         height));
            stored = CropTo(image, rect);
        }
    } else {
        stored = image;
    }

    UndoSlot& slot = m_slots[static_cast<std::size_t>(m_position)];
    Reset(slot);
    slot.image = stored;
    slot.isRegion = isRegion ? 1 : 0;
    slot.ingredient = ingredient;
    slot.rect = rect;
    if (m_position > 0)
        Spill(m_position, BudgetSize());
    ++m_position;
    // A new step ends the old redo branch. Truncating after the increment spares the step just
    // stored.
    TruncateRedo();
    return true;
}

CDIBPtr CUndoBuffer::Undo(const CDIBPtr& shown)
{
    if (m_position < 1)
        return {};
    UndoSlot& previous = m_slots[static_cast<std::size_t>(m_position - 1)];
    const RECT rect = previous.rect;
    CDIBPtr redoImage;
    if (previous.isRegion) {
        redoImage = CropTo(shown, rect);
        // Nothing has been changed yet, so a failed crop leaves the history as it was.
        if (!redoImage.IsValid())
            return {};
    } else {
        redoImage = shown;
    }
    UndoSlot& gap = m_slots[static_cast<std::size_t>(m_position)];
    Reset(gap);
    gap.image = redoImage;
    gap.rect = rect;
    gap.ingredient = previous.ingredient;
    gap.isRegion = previous.isRegion;

    CDIBPtr result;
    if (ChangesImage(previous)) {
        const CDIBPtr stored = LoadImage(previous);
        if (!previous.isRegion)
            result = stored;
        else if (stored.IsValid())
            result = PasteDIBRegion(shown, stored, rect);
    }
    // This may spill the redo picture just stored. It runs before the slot below is cleared, so at
    // position 1 slot 0 can still supply the size.
    if (m_position > 0)
        Spill(m_position, BudgetSize());
    --m_position;
    Reset(m_slots[static_cast<std::size_t>(m_position)]);
    // A step that yields no picture, such as a selection, does not end the call; stepping back
    // goes on with the same shown picture until one yields a picture or position 0 is reached.
    if (!result.IsValid() && m_position > 0)
        return Undo(shown);
    return result;
}

void CUndoBuffer::ShowUnreadable() const
{
    if (m_messages)
        m_messages(m_owner, kUnreadableStepMessage, 2);
}

CDIBPtr CUndoBuffer::Redo(const CDIBPtr& shown)
{
    if (m_position < 0 || m_position + 1 > kSlotCount - 1 ||
        !HasData(m_slots[static_cast<std::size_t>(m_position + 1)]))
        return {};
    UndoSlot& next = m_slots[static_cast<std::size_t>(m_position + 1)];
    const RECT rect = next.rect;
    UndoSlot& gap = m_slots[static_cast<std::size_t>(m_position)];
    Reset(gap);
    // The shown picture becomes the undo picture of the step being repeated, cropped to the same
    // rectangle for a region step.
    gap.image = next.isRegion ? CropTo(shown, rect) : shown;
    gap.ingredient = next.ingredient;
    gap.rect = rect;
    gap.isRegion = next.isRegion;

    const CDIBPtr stored = LoadImage(next);
    CDIBPtr result;
    if (!stored.IsValid()) {
        // A swap file gone or cut short: say so and keep what is shown.
        ShowUnreadable();
        // Returning the shown picture gives a valid result, so the call stops at this step instead
        // of running on to the next one.
        if (ChangesImage(next))
            result = shown;
    } else if (ChangesImage(next)) {
        if (!next.isRegion) {
            result = stored;
        } else {
            result = PasteDIBRegion(shown, stored, rect);
            if (!result.IsValid()) {
                ShowUnreadable();
                result = shown;
            }
        }
    }
    if (m_position > 0)
        Spill(m_position, BudgetSize());
    ++m_position;
    // The repeated step's slot becomes the new gap, and its swap file is deleted with it.
    Reset(m_slots[static_cast<std::size_t>(m_position)]);
    // Steps that change no pixels are passed over while a later slot has data, just as Undo does
    // going back.
    if (!result.IsValid() && m_position + 1 <= kSlotCount - 1 &&
        HasData(m_slots[static_cast<std::size_t>(m_position + 1)]))
        return Redo(shown);
    return result;
}

CDIBPtr CUndoBuffer::UndoAll()
{
    if (m_position <= 0)
        return {};
    m_position = 0;
    return LoadImage(m_slots[0]);
}

void CUndoBuffer::Clear()
{
    // The base picture, the owner and the swap folder are kept; only the steps and their files go.
    for (UndoSlot& slot : m_slots)
        Reset(slot);
    m_position = 0;
}

void CUndoBuffer::SetOwner(HWND owner)
{
    m_owner = owner;
    Clear();
}

CDIBPtr CUndoBuffer::GetLastUndoImage() const
{
    if (m_position <= 0)
        return {};
    return LoadImage(m_slots[static_cast<std::size_t>(m_position - 1)]);
}

bool CUndoBuffer::HasImageRedoStep() const
{
    for (int i = m_position + 1; i < kSlotCount; ++i) {
        if (i < 0)
            continue;
        // An operation alone is not enough: the slot must also hold a picture or name a file for
        // Redo to use.
        const UndoSlot& s = m_slots[static_cast<std::size_t>(i)];
        if (ChangesImage(s) && HasData(s))
            return true;
    }
    return false;
}

bool CUndoBuffer::CanRedo(bool imageOnly) const
{
    if (imageOnly)
        return HasImageRedoStep();
    if (m_position < 0 || m_position + 1 > kSlotCount - 1)
        return false;
    return HasData(m_slots[static_cast<std::size_t>(m_position + 1)]);
}

int CUndoBuffer::CountImageUndoSteps() const
{
    if (m_position < 0)
        return 0;
    int count = 0;
    // The count starts at the gap, which has no operation after Push, Undo or Redo and so adds
    // nothing.
    for (int i = std::min(m_position, kSlotCount - 1); i >= 0; --i)
        count += ChangesImage(m_slots[static_cast<std::size_t>(i)]) ? 1 : 0;
    return count;
}

CString CUndoBuffer::GetUndoName(bool imageOnly) const
{
    if (imageOnly) {
        for (int i = m_position - 1; i >= 0; --i) {
            const UndoSlot& s = m_slots[static_cast<std::size_t>(i)];
            // ChangesImage is false for a null operation, so the pointer can be used here without
            // another test.
            if (ChangesImage(s))
                return s.ingredient->GetName();
        }
        return {};
    }
    if (m_position > 0 && m_position <= kSlotCount) {
        const UndoSlot& s = m_slots[static_cast<std::size_t>(m_position - 1)];
        if (s.ingredient)
            return s.ingredient->GetName();
    }
    return {};
}

CString CUndoBuffer::GetRedoName(bool imageOnly) const
{
    if (imageOnly) {
        for (int i = std::max(m_position + 1, 0); i < kSlotCount; ++i) {
            const UndoSlot& s = m_slots[static_cast<std::size_t>(i)];
            if (ChangesImage(s))
                return s.ingredient->GetName();
        }
        return {};
    }
    if (m_position >= -1 && m_position + 1 < kSlotCount) {
        const UndoSlot& s = m_slots[static_cast<std::size_t>(m_position + 1)];
        if (s.ingredient)
            return s.ingredient->GetName();
    }
    return {};
}

std::vector<CString> CUndoBuffer::GetUndoNames(bool imageOnly) const
{
    std::vector<CString> names;
    // Names run from the most recent step back to the oldest.
    for (int i = std::min(m_position, kSlotCount) - 1; i >= 0; --i) {
        const UndoSlot& s = m_slots[static_cast<std::size_t>(i)];
        if (s.ingredient && (!imageOnly || ChangesImage(s)))
            names.push_back(s.ingredient->GetName());
    }
    return names;
}

std::vector<CString> CUndoBuffer::GetRedoNames(bool imageOnly) const
{
    std::vector<CString> names;
    // Names run from the next step to repeat outwards, starting past the gap.
    for (int i = std::max(m_position + 1, 0); i < kSlotCount; ++i) {
        const UndoSlot& s = m_slots[static_cast<std::size_t>(i)];
        if (s.ingredient && (!imageOnly || ChangesImage(s)))
            names.push_back(s.ingredient->GetName());
    }
    return names;
}
