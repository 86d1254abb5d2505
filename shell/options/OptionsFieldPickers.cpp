/*
 * Holds the one set of field pickers shared by the whole program; installing a set replaces all of
 * the earlier one.
 */
#include "shell/options/OptionsFieldPickers.h"

#include <utility>

namespace orquil::options {

namespace {

OptionsFieldPickers& InstalledOptionsFieldPickers()
{
    static OptionsFieldPickers pickers;
    return pickers;
}

} // namespace

void SetOptionsFieldPickers(OptionsFieldPickers pickers)
{
    InstalledOptionsFieldPickers() = std::move(pickers);
}

const OptionsFieldPickers& GetOptionsFieldPickers()
{
    return InstalledOptionsFieldPickers();
}

} // namespace orquil::options
