#pragma once
// A memory card in the acquire wizard's sync mode: its record in the catalogue (found by its
// key, or made when the first transfer starts), its rules, and the steps that compare its files
// with the remembered ones, act on the delete page and clean it after a transfer.

#include "import/acquire/AcquireSync.h"
#include "import/acquire/CAcquireFLController.h"

#include <cstdint>
#include <string>
#include <vector>

class CCatalogAccess;

namespace orquil::acquire {

class CAcquireSyncDevice {
public:
    /// Looks the card up by its serial number; a card not found (or a catalogue that cannot be
    /// read) is new, with the default rules.
    CAcquireSyncDevice(CCatalogAccess& access, std::u16string root, DWORD serial, std::u16string_view picturesFolder);

    bool IsNew() const { return m_id == 0; }
    std::int64_t Id() const { return m_id; }
    const std::u16string& Root() const { return m_root; }
    const std::u16string& Key() const { return m_key; }
    AcquireSyncRules& Rules() { return m_rules; }

    /// The first free name of prefix1, prefix2, ...
    std::u16string DefaultName(std::u16string_view prefix);
    /// No card of the catalogue has exactly this name (also when the list cannot be read).
    bool IsNameFree(std::u16string_view name);
    /// Stores a new card with its rules; false when it could not be stored.
    bool Register(std::u16string_view name);
    /// Stores edited rules of a known card.
    bool SaveRules();

    /// Ticks exactly the files not yet taken from the card; answers how many.
    int CheckNewDeviceImages(CAcquireFLController& controller);
    /// The delete page's Next: ticked copied files go from the card, unticked copied ones are
    /// remembered.
    void ApplyDeletePageChoice(CAcquireFLController& controller, const std::vector<int>& transferredRows);
    /// After a transfer: remembers what stays and answers the card files to clean up.
    std::vector<std::u16string> FinishSyncTransfer(CAcquireFLController& controller,
                                                   const std::vector<int>& transferredRows, std::uint64_t now);

private:
    std::vector<SyncItem> Items(const CAcquireFLController& controller, const std::vector<int>& transferredRows) const;

    CAcquireSyncStore m_store;
    std::u16string m_root;
    std::u16string m_key;
    std::int64_t m_id = 0;
    AcquireSyncRules m_rules;
};

} // namespace orquil::acquire
