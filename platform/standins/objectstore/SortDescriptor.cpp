#include "platform/standins/objectstore/SortDescriptor.h"

#include "platform/standins/objectstore/ValueComparison.h"

namespace zentari::platform::objectstore {

int SortDescriptor::compare(const Value& left, const Value& right) const
{
    int order = ValueComparison::sortOrder(left, right);
    return ascending_ ? order : -order;
}

std::string SortDescriptor::description() const
{
    return "(" + key_ + ", " + (ascending_ ? "ascending" : "descending") + ")";
}

}  // namespace zentari::platform::objectstore
