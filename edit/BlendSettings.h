#pragma once
// The selection and blend settings of an edit session, with a copy of them as last rendered so a
// change alone asks for a new preview.

#include <array>

struct BlendSettings {
    int feather = 0; ///< percent of a quarter of the mask's diagonal, 0..100
    int mode = 0;
    int opacity = 100;
    int selectionEnabled = 1;
    int blendEnabled = 1;
    std::array<int, 5> rendered{0, 0, 100, 1, 1};

    bool IsBlendActive() const { return blendEnabled != 0 && (mode != 0 || opacity != 100); }
    std::array<int, 5> Current() const { return {feather, mode, opacity, selectionEnabled, blendEnabled}; }
    bool ChangedSinceRender() const { return Current() != rendered; }
    void StoreRendered() { rendered = Current(); }
};
