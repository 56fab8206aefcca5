#include "platform/objectstore/SortDescriptor.h"

#include "platform/objectstore/ValueComparison.h"

namespace platform::objectstore {

int SortDescriptor::compare(const Value& left, const Value& right) const
{
    int order = ValueComparison::sortOrder(left, right);
    return ascending_ ? order : -order;
}

std::string SortDescriptor::description() const
{
    return "(" + key_ + ", " + (ascending_ ? "ascending" : "descending") + ")";
}

}  // namespace platform::objectstore
