#pragma once
// Stand-in for the data manager until it lands: only what start-up and shut-down call of it.
// The shell creates it through a factory (the real one opens the default catalogue), cancels its
// jobs and waits for them before the catalogue request layer stops, and releases it last.

#include <functional>
#include <memory>
#include <string>

class IShellDataManager {
public:
    virtual ~IShellDataManager() = default;
    /// The catalogue path it was made with (without ".dbin").
    virtual std::u16string GetCatalogPath() const = 0;
    /// Cancels every browse and scan job and returns once their threads have ended.
    virtual void CancelAllJobsAndWait() = 0;
};

/// (catalogue base path, catalogue tag, creation value) -> the data manager.
using ShellDataManagerFactory =
    std::function<std::unique_ptr<IShellDataManager>(const std::u16string&, const std::u16string&, int)>;

/// The stand-in: holds the path and has no jobs.
std::unique_ptr<IShellDataManager> CreateStandInDataManager(const std::u16string& catalogPath,
                                                            const std::u16string& tag, int value);
