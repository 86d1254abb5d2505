#pragma once
// The call-backs through which the data manager's browse threads hand their listings to the
// browse scope that receives them: the entries the file-type options show are filed (listings)
// or passed on (catalogue results), and the end of a browse clears the scope's pending flag. Without a scope the entries are filed as listed.

#include "filemodel/data/DataCallbacks.h"

/// The table the application hands to the data side at start-up.
const BrowseResultCallbacks& GetViewFilterCallbacks();
