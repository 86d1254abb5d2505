#pragma once
// Descriptions kept in "descript.ion" files (or another .ion file) become catalogue captions:
// every file of a folder that the description file names gets its line as caption, a symbolic
// link gives it to its target. One folder, or a folder with all its sub-folders (the same file
// name looked for in each). No walk changes the process's current folder.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orquil::acquire {

struct DescriptionImportServices {
    /// The files of a folder, in the catalogue's order (the folder's own listing when empty).
    std::function<std::vector<std::u16string>(const std::u16string& folder)> listFolder;
    /// Catalogues the file when it is not yet and sets its caption; false when it could not.
    std::function<bool(const std::u16string& path, const std::u16string& caption)> setCaption;
    /// One folder done (index from 0 of count).
    std::function<void(std::size_t done, std::size_t count)> progress;
};

/// The caption a description file's stored text gives: up to a byte 0x04 (the extended part),
/// without control characters, UTF-8 or else CP850, at most 2000 characters; empty for none.
std::u16string CaptionFromDescription(std::string_view stored);

/// Sets the captions of the files from the description file; answers how many were set.
std::size_t ApplyDescriptions(const std::vector<std::u16string>& files, const std::u16string& descriptionPath,
                              const DescriptionImportServices& services, const std::atomic<bool>& cancel);

/// The folder of the chosen description file with its sub-folders (each one's before the folder
/// itself); answers the number of folders walked.
std::size_t ImportDescriptionTree(const std::u16string& chosenPath, const DescriptionImportServices& services,
                                  const std::atomic<bool>& cancel, std::size_t* captions = nullptr);
/// The chosen file's own folder; answers the number of captions set.
std::size_t ImportDescriptionFolder(const std::u16string& chosenPath, const DescriptionImportServices& services,
                                    const std::atomic<bool>& cancel);

/// Folders copied from a source (a disc): each name is a folder below both bases ("/" the base
/// itself). A folder's description file is its "descript.ion" (in any case), else the first
/// ".ion" file in name order, in the source folder; the captions go to the files of the same
/// names in the destination folder. Answers the number of folders that had a description file.
std::size_t ImportDescriptionFolderList(const std::vector<std::u16string>& names, const std::u16string& destinationBase,
                                        const std::u16string& sourceBase, const DescriptionImportServices& services,
                                        const std::atomic<bool>& cancel, std::size_t* captions = nullptr);

} // namespace orquil::acquire
