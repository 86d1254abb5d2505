/*
 * Keeps the stored option, the registry value and the mode that lookups use in step. Loading and
 * changing pass the number through the same range check before applying it, while saving writes
 * the group as it stands.
 */
#include "filemodel/folders/VaultrineIdModeOption.h"

#include "core/RegistrySettings.h"
#include "filemodel/folders/DiscIndex.h"
#include "platform/registry/Registry.h"

namespace {

constexpr const char16_t* kVaultrineIdModeValue = u"VaultrineIdMode";

DWORD ValidVaultrineIdMode(std::int64_t mode)
{
    // Anything outside 0 to 2 becomes 1: a stored -1 or 3 both load as 1.
    return mode >= 0 && mode <= 2 ? static_cast<DWORD>(mode) : 1;
}

} // namespace

void LoadBurnBasketOptions(StandInBurnBasketOptions& options)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, StandInBurnBasketOptions::kKeyPath);
    options.VaultrineIdMode = ValidVaultrineIdMode(settings.ReadInt(kVaultrineIdModeValue, 1));
    SetVaultrineIdMode(static_cast<std::int32_t>(options.VaultrineIdMode));
}

LONG SaveBurnBasketOptions(const StandInBurnBasketOptions& options)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, StandInBurnBasketOptions::kKeyPath);
    return settings.WriteInt(kVaultrineIdModeValue, static_cast<std::int32_t>(options.VaultrineIdMode));
}

LONG ChangeVaultrineIdMode(StandInBurnBasketOptions& options, DWORD mode)
{
    options.VaultrineIdMode = ValidVaultrineIdMode(mode);
    SetVaultrineIdMode(static_cast<std::int32_t>(options.VaultrineIdMode));
    // The mode is already in force here, so a failed write returns its error without undoing the
    // change.
    return SaveBurnBasketOptions(options);
}
