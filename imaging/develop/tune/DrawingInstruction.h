#pragma once
// Base of the replayable drawing operations of develop repair and editing (airbrush, repair
// tool): a type name, a display name, and the text form the subclasses write and read.

#include <string>

class DrawingInstruction {
public:
    DrawingInstruction();
    virtual ~DrawingInstruction();

    /// The instruction as text; the base has none.
    virtual std::u16string ToText() const;
    /// Reads the instruction from text; the base reads nothing and answers false.
    virtual bool FromText(std::u16string text);
    virtual std::u16string GetName() const;
    virtual std::u16string GetDisplayName() const;

protected:
    std::u16string name;
    std::u16string displayName;
};
