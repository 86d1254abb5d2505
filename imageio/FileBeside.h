#pragma once
#include "metadata/CMetadataList.h"
// What the in-place rewrites of a file share: the name of the new file beside it, and the
// release of the metadata lists they hold.

#include <string>

namespace orquil::imageio {

/// A fresh name beside the file ("zel", six characters and the file's extension, by which its
/// encoder is found); the empty file made to claim it is removed again, as the encoders write
/// their own. Empty when the folder takes no new file.
std::string TemporaryNameBeside(const std::string& path);
/// The same name with its empty file kept, for a writer that writes into it in place (an
/// encoder given it as its scratch target). Empty when the folder takes no new file.
std::string TemporaryFileBeside(const std::string& path);

/// A name of the same shape at which nothing stands now, found without making a file: for a writer
/// that creates its new file exclusively and fails cleanly where the folder takes none.
std::string UnusedNameBeside(const std::string& path);

/// Releases a metadata list held by a unique pointer.
struct MetadataListRelease {
    template <class List> void operator()(List* list) const
    {
        if (list != nullptr)
            list->Release();
    }
};

} // namespace orquil::imageio
