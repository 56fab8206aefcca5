/*
 * Evaluates a parsed predicate tree against an object, checks its key paths against an entity and
 * turns it back into text. Predicate holds the root node and passes it to the recursive functions
 * here, which leave the tree unchanged. Evaluation first resolves both sides of a comparison to
 * values, then applies the quantifier, then the operator. The text form is written so that
 * PredicateParser can read it, so operators, escapes and brackets here must stay in step with that
 * parser. Checking key paths is a separate step that evaluation does not perform.
 */
#include "platform/standins/objectstore/Predicate.h"

#include <algorithm>
#include <cstdio>

#include "platform/standins/objectstore/EntityDescription.h"
#include "platform/standins/objectstore/KeyPath.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ObjectStoreError.h"
#include "platform/standins/objectstore/PredicateParser.h"
#include "platform/standins/objectstore/StringMatching.h"
#include "platform/standins/objectstore/ValueComparison.h"

namespace zentari::platform::objectstore {

namespace {

// Must equal the constant of the same name in the parser: format subtracts it from a date, and the
// parser's CAST adds it back.
constexpr double kReferenceDateOffset = 978307200.0;

StringMatching::Options optionsOf(const PredicateNode& node)
{
    return {node.caseInsensitive, node.diacriticInsensitive};
}

// Resolves one side of a comparison for the given object. An aggregate is resolved element by
// element, so key paths inside braces are read from the same object.
Value valueOf(const PredicateExpression& expression, const Value& object)
{
    switch (expression.kind) {
    case PredicateExpression::Kind::Constant: return expression.constant;
    case PredicateExpression::Kind::KeyPath: return KeyPath::valueOf(object, expression.keyPath);
    case PredicateExpression::Kind::Aggregate: {
        Array elements;
        for (const auto& element : expression.elements)
            elements.push_back(valueOf(element, object));
        return Value(std::move(elements));
    }
    }
    return Value();
}

// Two instances count as the same object if their object IDs are equal, even when the pointers
// differ. Values that are not both managed objects are not the same object, and equal then falls
// back to comparing values.
bool sameObject(const Value& left, const Value& right)
{
    auto leftObject = left.objectAs<ManagedObject>();
    auto rightObject = right.objectAs<ManagedObject>();
    if (!leftObject || !rightObject)
        return false;
    return leftObject == rightObject || leftObject->objectID()->isEqual(*rightObject->objectID());
}

bool equal(const Value& left, const Value& right, StringMatching::Options options)
{
    // Two strings must be settled here, because only this path honours the case and diacritic
    // options.
    if (left.isString() && right.isString())
        return StringMatching::equal(*left.string(), *right.string(), options);
    return sameObject(left, right) || ValueComparison::equal(left, right);
}

// Gives a negative, zero or positive result, or nothing when the values have no order. Nil has no
// order against anything, nil included.
std::optional<int> order(const Value& left, const Value& right, StringMatching::Options options)
{
    if (left.isNil() || right.isNil())
        return std::nullopt;
    if (left.isString() && right.isString()) {
        // Both sides are normalised with the same options and then compared as plain text.
        auto l = StringMatching::normalized(*left.string(), options);
        auto r = StringMatching::normalized(*right.string(), options);
        return l < r ? -1 : (l == r ? 0 : 1);
    }
    return ValueComparison::compare(left, right);
}

bool anyEqual(const Array& elements, const Value& value, StringMatching::Options options)
{
    return std::any_of(elements.begin(), elements.end(), [&](const Value& element) { return equal(element, value, options); });
}

bool compare(const Value& left, PredicateOperator op, const Value& right, StringMatching::Options options)
{
    auto bothStrings = [&] { return left.isString() && right.isString(); };
    // Values without an order fail all four ordering operators, so with a nil left side both < 5
    // and >= 5 are false.
    auto ordered = [&](auto test) {
        auto result = order(left, right, options);
        return result && test(*result);
    };
    switch (op) {
    case PredicateOperator::Equal: return equal(left, right, options);
    // The exact opposite of Equal, so a pair that has no order can still satisfy !=.
    case PredicateOperator::NotEqual: return !equal(left, right, options);
    case PredicateOperator::Less: return ordered([](int o) { return o < 0; });
    case PredicateOperator::LessOrEqual: return ordered([](int o) { return o <= 0; });
    case PredicateOperator::Greater: return ordered([](int o) { return o > 0; });
    case PredicateOperator::GreaterOrEqual: return ordered([](int o) { return o >= 0; });
    case PredicateOperator::BeginsWith: return bothStrings() && StringMatching::beginsWith(*left.string(), *right.string(), options);
    case PredicateOperator::EndsWith: return bothStrings() && StringMatching::endsWith(*left.string(), *right.string(), options);
    case PredicateOperator::Like: return bothStrings() && StringMatching::like(*left.string(), *right.string(), options);
    case PredicateOperator::Contains:
        // A collection on the left is searched for an equal element; otherwise both sides must be
        // strings and the test is for a substring.
        if (auto elements = KeyPath::elementsOf(left))
            return anyEqual(*elements, right, options);
        return bothStrings() && StringMatching::contains(*left.string(), *right.string(), options);
    case PredicateOperator::In:
        if (auto elements = KeyPath::elementsOf(right))
            return anyEqual(*elements, left, options);
        // The arguments are swapped compared with CONTAINS: for "a" IN "cat" the right side is the
        // text searched.
        return bothStrings() && StringMatching::contains(*right.string(), *left.string(), options);
    // Needs exactly two bounds, low first, and includes both. For "b" BETWEEN {"a", "c"} the
    // orders are 1 and -1, so it holds; with {"c", "a"} they are -1 and 1, so it fails.
    case PredicateOperator::Between: {
        auto bounds = KeyPath::elementsOf(right);
        if (!bounds || bounds->size() != 2)
            return false;
        auto low = order(left, (*bounds)[0], options);
        auto high = order(left, (*bounds)[1], options);
        return low && high && *low >= 0 && *high <= 0;
    }
    }
    return false;
}

// Walks the tree recursively; AND and OR stop at the first child that decides the result.
// Comparisons leave the switch and are handled below.
bool evaluate(const PredicateNode& node, const Value& object)
{
    switch (node.kind) {
    case PredicateNode::Kind::True: return true;
    case PredicateNode::Kind::False: return false;
    case PredicateNode::Kind::Not: return !evaluate(*node.children.front(), object);
    case PredicateNode::Kind::And:
        return std::all_of(node.children.begin(), node.children.end(), [&](const auto& child) { return evaluate(*child, object); });
    case PredicateNode::Kind::Or:
        return std::any_of(node.children.begin(), node.children.end(), [&](const auto& child) { return evaluate(*child, object); });
    case PredicateNode::Kind::Comparison: break;
    }
    Value left = valueOf(node.left, object);
    Value right = valueOf(node.right, object);
    auto options = optionsOf(node);
    auto elements = KeyPath::elementsOf(left);
    bool collectionOperator = node.op == PredicateOperator::Contains || node.op == PredicateOperator::In;
    // An unquantified comparison is made on the whole left value if that is a single value, or if
    // CONTAINS or IN wants the collection itself. Any other operator on a collection goes on to
    // the member tests below.
    if (node.quantifier == PredicateQuantifier::Direct && (!elements || collectionOperator))
        return compare(left, node.op, right, options);
    // A single value is treated as a collection of one, and nil as an empty one. On an empty
    // collection ANY is false, while ALL and NONE are true.
    Array members = elements ? *elements : (left.isNil() ? Array() : Array{left});
    auto matches = [&](const Value& member) { return compare(member, node.op, right, options); };
    switch (node.quantifier) {
    case PredicateQuantifier::All: return std::all_of(members.begin(), members.end(), matches);
    case PredicateQuantifier::None: return std::none_of(members.begin(), members.end(), matches);
    default: return std::any_of(members.begin(), members.end(), matches);  // ANY, and a to-many path without quantifier
    }
}

// Stops at the first key path the entity does not have and names it in the error. Elements are
// checked too, since an aggregate may contain key paths.
bool validKeyPaths(const PredicateExpression& expression, const EntityDescription& entity, Error* error)
{
    if (expression.kind == PredicateExpression::Kind::KeyPath && !KeyPath::isValid(entity, expression.keyPath)) {
        assignError(error, ObjectStoreError::unknownKeyPath(expression.keyPath, entity.name()));
        return false;
    }
    for (const auto& element : expression.elements)
        if (!validKeyPaths(element, entity, error))
            return false;
    return true;
}

bool validKeyPaths(const PredicateNode& node, const EntityDescription& entity, Error* error)
{
    for (const auto& child : node.children)
        if (!validKeyPaths(*child, entity, error))
            return false;
    // Left and right carry meaning in comparisons alone, so other nodes are done once their
    // children pass.
    return node.kind != PredicateNode::Kind::Comparison ||
           (validKeyPaths(node.left, entity, error) && validKeyPaths(node.right, entity, error));
}

// Writes the escapes that the parser's readString undoes. The quote and backslash must be escaped
// or the string would end early or change: a"b becomes "a\"b".
std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (char c : text) {
        switch (c) {
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        case '\n': result += "\\n"; break;
        case '\t': result += "\\t"; break;
        case '\r': result += "\\r"; break;
        case '\0': result += "\\0"; break;
        default: result += c;
        }
    }
    return result + "\"";
}

std::string number(double value)
{
    char text[32];
    // Seventeen significant digits are enough for a double to be read back as exactly the same
    // value.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string format(const PredicateExpression& expression)
{
    if (expression.kind == PredicateExpression::Kind::KeyPath)
        return expression.keyPath;
    if (expression.kind == PredicateExpression::Kind::Aggregate) {
        std::string text = "{";
        // The text starts out as the opening brace, so a size above 1 means an element is already
        // there and a comma is due.
        for (const auto& element : expression.elements)
            text += (text.size() > 1 ? ", " : "") + format(element);
        return text + "}";
    }
    const Value& value = expression.constant;
    if (value.isNil())
        return "nil";
    if (value.isBool())
        return *value.boolean() ? "YES" : "NO";
    if (value.isString())
        return quoted(*value.string());
    // The date is written as seconds from the reference date: 978307260 seconds since 1970 gives
    // CAST(60, "NSDate").
    if (value.isDate())
        return "CAST(" + number(value.date()->timeIntervalSince1970() - kReferenceDateOffset) + ", \"NSDate\")";
    if (value.kind() == Value::Kind::Float32 || value.kind() == Value::Kind::Float64)
        return number(*value.float64());
    return value.description();
}

// Gives one spelling per operator, so a predicate parsed from =< or <> is written back with <= or
// !=.
const char* operatorText(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::Equal: return "==";
    case PredicateOperator::NotEqual: return "!=";
    case PredicateOperator::Less: return "<";
    case PredicateOperator::LessOrEqual: return "<=";
    case PredicateOperator::Greater: return ">";
    case PredicateOperator::GreaterOrEqual: return ">=";
    case PredicateOperator::BeginsWith: return "BEGINSWITH";
    case PredicateOperator::EndsWith: return "ENDSWITH";
    case PredicateOperator::Contains: return "CONTAINS";
    case PredicateOperator::Like: return "LIKE";
    case PredicateOperator::In: return "IN";
    case PredicateOperator::Between: return "BETWEEN";
    }
    return "==";
}

std::string format(const PredicateNode& node)
{
    // Nested AND and OR nodes get brackets because the tree records grouping by nesting alone.
    // Without them, a AND (b OR c) would be read back as (a AND b) OR c.
    auto wrapped = [](const PredicateNode& child) {
        bool compound = child.kind == PredicateNode::Kind::And || child.kind == PredicateNode::Kind::Or;
        return compound ? "(" + format(child) + ")" : format(child);
    };
    switch (node.kind) {
    case PredicateNode::Kind::True: return "TRUEPREDICATE";
    case PredicateNode::Kind::False: return "FALSEPREDICATE";
    case PredicateNode::Kind::Not: return "NOT " + wrapped(*node.children.front());
    case PredicateNode::Kind::And:
    case PredicateNode::Kind::Or: {
        std::string text;
        for (const auto& child : node.children)
            text += (text.empty() ? "" : (node.kind == PredicateNode::Kind::And ? " AND " : " OR ")) + wrapped(*child);
        return text;
    }
    case PredicateNode::Kind::Comparison: break;
    }
    // Indexed by the quantifier's numeric value, so the entries must keep the order of the
    // PredicateQuantifier enum. The first is blank for a comparison without quantifier.
    static const char* const quantifiers[] = {"", "ANY ", "ALL ", "NONE "};
    std::string options = node.caseInsensitive || node.diacriticInsensitive
                              ? std::string("[") + (node.caseInsensitive ? "c" : "") + (node.diacriticInsensitive ? "d" : "") + "]"
                              : "";
    return quantifiers[static_cast<int>(node.quantifier)] + format(node.left) + " " + operatorText(node.op) + options + " " +
           format(node.right);
}

}  // namespace

// Returns null with an error when the text does not parse, so a Predicate made here has a root,
// which the other methods dereference without a test.
std::shared_ptr<const Predicate> Predicate::predicateWithFormat(const std::string& format, Error* error)
{
    auto root = PredicateParser::parse(format);
    if (!root) {
        assignError(error, ObjectStoreError::unparsableFormat(format));
        return nullptr;
    }
    return std::shared_ptr<const Predicate>(new Predicate(std::move(root)));
}

bool Predicate::evaluateWithObject(const Value& object) const
{
    return evaluate(*root_, object);
}

// Reports key paths the entity lacks; constants and operators are not judged.
bool Predicate::validateForEntity(const EntityDescription& entity, Error* error) const
{
    return validKeyPaths(*root_, entity, error);
}

std::string Predicate::predicateFormat() const
{
    return format(*root_);
}

}  // namespace zentari::platform::objectstore
