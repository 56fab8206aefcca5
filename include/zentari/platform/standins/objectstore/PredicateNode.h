#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zentari/platform/values/Value.h"

namespace zentari::platform::objectstore {

// One operand of a comparison: a constant, a key path of the evaluated object, or an aggregate
// ({…}) of operands.
struct PredicateExpression {
    enum class Kind { Constant, KeyPath, Aggregate };
    Kind kind = Kind::Constant;
    Value constant;
    std::string keyPath;
    std::vector<PredicateExpression> elements;
};

enum class PredicateOperator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, BeginsWith, EndsWith, Contains, Like, In, Between };

// ANY (or SOME), ALL, NONE before the left operand of a comparison.
enum class PredicateQuantifier { Direct, Any, All, None };

// A node of a parsed predicate: a constant truth, a negation, a conjunction or disjunction of
// children, or a comparison.
struct PredicateNode {
    enum class Kind { True, False, Not, And, Or, Comparison };
    Kind kind = Kind::True;
    std::vector<std::shared_ptr<const PredicateNode>> children;
    PredicateExpression left;
    PredicateExpression right;
    PredicateOperator op = PredicateOperator::Equal;
    PredicateQuantifier quantifier = PredicateQuantifier::Direct;
    bool caseInsensitive = false;
    bool diacriticInsensitive = false;
};

}  // namespace zentari::platform::objectstore
