#pragma once
// One colour manager per display attached to the desktop, and the lookup of the manager for the
// monitor a window lies on.

#include "core/CColorManager.h"
#include "core/RefCountPtr.h"

#include <vector>

using ColorManagerPtr = RefCountPtr<CColorManager>;

class CMultiMonitorColorManager {
public:
    enum Kind { Display = 0, Preview = 1, Print = 2 };

    /// Builds a manager of the kind (any other value: display) for every attached display, in
    /// the order the displays are enumerated. Preview managers get the options object itself;
    /// the others share the holder.
    CMultiMonitorColorManager(ColorOptionsRef options, int kind, IPrintColorManagementOptions* printOptions);
    virtual ~CMultiMonitorColorManager();

    /// The manager of the monitor that shows most of the window; empty when that monitor has none.
    ColorManagerPtr GetManagerForWindow(HWND window) const;
    /// The first manager's IsEnabled; 0 without managers.
    int IsEnabled() const;
    /// SetSourceProfile on every manager; 1.
    int ApplyToAll(const CString& path, int pixelFormat);

    const std::vector<ColorManagerPtr>& GetManagers() const { return m_managers; }

private:
    std::vector<ColorManagerPtr> m_managers;
};
