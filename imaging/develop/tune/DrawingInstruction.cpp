/*
 * Supplies the defaults a subclass inherits: unless it sets its names, both getters return the
 * placeholder, and unless overridden, text conversion writes nothing and reads nothing.
 */
#include "imaging/develop/tune/DrawingInstruction.h"

DrawingInstruction::DrawingInstruction() : name(u"unknown tool name"), displayName(u"unknown tool name") {}

DrawingInstruction::~DrawingInstruction() = default;

std::u16string DrawingInstruction::ToText() const
{
    return {};
}

bool DrawingInstruction::FromText(std::u16string)
{
    return false;
}

std::u16string DrawingInstruction::GetName() const
{
    return name;
}

std::u16string DrawingInstruction::GetDisplayName() const
{
    return displayName;
}
