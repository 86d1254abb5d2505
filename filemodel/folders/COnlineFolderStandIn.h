#pragma once
// Stand-in for the online storage folder (kind 9) until the online storage client exists: it
// is a folder of the right kind that says it is online storage and otherwise gives every
// operation the base's neutral answer. Listing it fails rather than showing an empty folder.

#include "filemodel/folders/CVirtualFolder.h"

class COnlineFolder : public CVirtualFolder {
public:
    COnlineFolder(bool topOfRoot, IFolderDataManager* dataManager);

    bool ListContents(const DirEntryRefCountPtr& folder, CDirRefTable& table, const ListOptions& options,
                      BrowseJob* job) override;
    bool IsOnlineStorage() override { return true; }
};
