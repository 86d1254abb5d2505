#include "online/model/COnlineModel.h"

#include "online/model/COnlineEntry.h"

COnlineModelStandIn::COnlineModelStandIn() : m_tree(COnlineEntry::Make(kOnlineRootPath, true)) {}
