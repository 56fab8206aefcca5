#include "platform/standins/objectstore/ValueComparison.h"

#include "platform/standins/objectstore/ManagedObjectID.h"

namespace zentari::platform::objectstore {

namespace {

bool isNumeric(const Value& value)
{
    return value.isBool() || value.isNumber();
}

int sign(double difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

std::optional<int> compareNumbers(const Value& left, const Value& right)
{
    if (left.isInteger() && right.isInteger()) {
        if (auto l = left.int64(), r = right.int64(); l && r)
            return *l < *r ? -1 : (*l > *r ? 1 : 0);
        if (auto l = left.uint64(), r = right.uint64(); l && r)
            return *l < *r ? -1 : (*l > *r ? 1 : 0);
        return left.int64() ? -1 : 1;  // one of them is above the signed range
    }
    auto number = [](const Value& value) { return value.isBool() ? (*value.boolean() ? 1.0 : 0.0) : value.float64().value_or(0); };
    return sign(number(left) - number(right));
}

}  // namespace

std::optional<int> ValueComparison::compare(const Value& left, const Value& right)
{
    if (left.isNil() || right.isNil())
        return left.isNil() == right.isNil() ? 0 : (left.isNil() ? -1 : 1);
    if (isNumeric(left) && isNumeric(right))
        return compareNumbers(left, right);
    if (left.isString() && right.isString())
        return left.string()->compare(*right.string()) < 0 ? -1 : (*left.string() == *right.string() ? 0 : 1);
    if (left.isDate() && right.isDate())
        return *left.date() < *right.date() ? -1 : (*left.date() == *right.date() ? 0 : 1);
    if (left.isUrl() && right.isUrl())
        return compare(Value(left.url()->absoluteString()), Value(right.url()->absoluteString()));
    if (left.isData() && right.isData())
        return *left.data() < *right.data() ? -1 : (*left.data() == *right.data() ? 0 : 1);
    return std::nullopt;
}

bool ValueComparison::equal(const Value& left, const Value& right)
{
    if (auto order = compare(left, right))
        return *order == 0;
    auto leftID = ManagedObjectID::in(left);
    auto rightID = ManagedObjectID::in(right);
    if (leftID && rightID)
        return leftID->isEqual(*rightID);
    return left == right;
}

int ValueComparison::sortOrder(const Value& left, const Value& right)
{
    if (auto order = compare(left, right))
        return *order;
    int leftKind = static_cast<int>(left.kind());
    int rightKind = static_cast<int>(right.kind());
    return leftKind < rightKind ? -1 : (leftKind > rightKind ? 1 : 0);
}

}  // namespace zentari::platform::objectstore
