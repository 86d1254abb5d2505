#pragma once
// What the calendar keeps per day in the catalogue: the day's description and its assigned
// picture (the date-info records), and the picture found for a day without one. Every call may
// come from a worker thread.

#include "catalog/interface/CDBRecords.h"
#include "imaging/CDIBPtr.h"

#include <cstdint>
#include <vector>

class ICalendarDayStore {
public:
    virtual ~ICalendarDayStore() = default;
    /// Every date-info record; false when the catalogue could not answer.
    virtual bool LoadAll(std::vector<CDBDateInfoRec>& records) = 0;
    /// The record of one day as the catalogue holds it now; found false when it has none.
    virtual bool Read(const CDBDate& day, CDBDateInfoRec& record, bool& found) = 0;
    /// Writes the day's record, adding it when the day has none.
    virtual bool Write(const CDBDateInfoRec& record) = 0;
    virtual bool Remove(const CDBDate& day) = 0;
    /// The assigned picture when it has a stored thumbnail, else the first item of the day (by the
    /// date field of the tag) that has one; 0 when there is none.
    virtual std::int64_t FindPicture(const CDBDate& day, std::int64_t assigned, int dateTag) = 0;
    /// Whether the asset is a catalogued image (a picture may be given to a day).
    virtual bool IsCataloguedImage(std::int64_t assetId) = 0;
    /// The asset's stored thumbnail, decoded; false when the catalogue holds none or it cannot be read.
    virtual bool LoadThumbnail(std::int64_t assetId, CDIBPtr& out) = 0;
};
