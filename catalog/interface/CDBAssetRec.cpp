/*
 * Copies asset records deeply: the base copies the plain columns, and the field value map is
 * cloned so that two records never share one.
 */
#include "catalog/interface/CDBAssetRec.h"

CDBAssetRec::CDBAssetRec(const CDBAssetRec& other)
    : CDBAssetColumns(other),
      m_fieldValues(other.m_fieldValues ? std::make_unique<CDBFieldValueRecMap>(*other.m_fieldValues) : nullptr)
{
}

CDBAssetRec& CDBAssetRec::operator=(const CDBAssetRec& other)
{
    if (this != &other) {
        // Cloned before this record changes, so a failed clone leaves it intact.
        auto values = other.m_fieldValues ? std::make_unique<CDBFieldValueRecMap>(*other.m_fieldValues) : nullptr;
        static_cast<CDBAssetColumns&>(*this) = other;
        m_fieldValues = std::move(values);
    }
    return *this;
}

CDBFieldValueRecMap& CDBAssetRec::FieldValues()
{
    if (!m_fieldValues)
        m_fieldValues = std::make_unique<CDBFieldValueRecMap>();
    return *m_fieldValues;
}
