#pragma once
// Records the paths the data side tells every list are gone (its deleted-entries broadcast) while
// it lives, and puts the call-back table back when it goes.

#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/DataCallbacks.h"

#include <string>
#include <vector>

namespace orquil::test {

class DeletedEntriesRecorder {
public:
    DeletedEntriesRecorder() : m_saved(GetDataManagerAppCallbacks()), m_table(m_saved)
    {
        Paths().clear();
        m_table.BroadcastEntriesDeleted = [](CDirRefTable* entries) {
            for (int i = 0; entries && i < entries->GetCount(); ++i)
                Paths().push_back(entries->GetAt(i)->GetPath());
        };
        SetDataManagerAppCallbacks(&m_table);
    }
    ~DeletedEntriesRecorder() { SetDataManagerAppCallbacks(&m_saved); }
    DeletedEntriesRecorder(const DeletedEntriesRecorder&) = delete;
    DeletedEntriesRecorder& operator=(const DeletedEntriesRecorder&) = delete;

    /// The paths told so far; Clear starts again.
    const std::vector<std::u16string>& Deleted() const { return Paths(); }
    void Clear() { Paths().clear(); }

private:
    // The call-back is a plain function: what it records lives with the process.
    static std::vector<std::u16string>& Paths()
    {
        static std::vector<std::u16string> paths;
        return paths;
    }

    const DataManagerAppCallbacks m_saved;
    DataManagerAppCallbacks m_table;
};

} // namespace orquil::test
