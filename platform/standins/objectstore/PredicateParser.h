#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/standins/objectstore/PredicateNode.h"

namespace zentari::platform::objectstore {

// A recursive-descent parser of the predicate language the object store evaluates: AND, OR, NOT
// (&&, ||, !), parentheses, TRUEPREDICATE, FALSEPREDICATE; comparisons ==, =, !=, <>, <, <=, >,
// >=, BEGINSWITH, ENDSWITH, CONTAINS, LIKE, IN, BETWEEN with [c], [d], [cd]; ANY, SOME, ALL, NONE;
// key paths (SELF, @count), quoted strings with escapes, numbers, TRUE/YES, FALSE/NO, NIL/NULL,
// {…} aggregates and CAST of a constant to "NSDate", "NSNumber" or "NSString". Nothing in it names
// a class or calls a method: substitutions (% and $ outside quotes), FUNCTION, SUBQUERY and MATCHES
// do not parse, nor do texts above kMaximumLength bytes or nested deeper than kMaximumDepth.
class PredicateParser {
public:
    static constexpr size_t kMaximumLength = 64 * 1024;
    static constexpr int kMaximumDepth = 64;

    // The tree, or nullptr when the text does not parse.
    static std::shared_ptr<const PredicateNode> parse(std::string_view text);

private:
    struct Token {
        enum class Kind { End, Identifier, String, Number, Symbol };
        Kind kind = Kind::End;
        std::string text;  // identifiers as written, strings unescaped, symbols as written
        Value number;
    };

    explicit PredicateParser(std::string_view text) : text_(text) {}

    bool tokenize();
    bool readString(char quote, Token& token);
    bool readNumber(Token& token);

    using Operand = std::shared_ptr<const PredicateNode> (PredicateParser::*)(int depth);
    std::shared_ptr<const PredicateNode> parseOr(int depth);
    std::shared_ptr<const PredicateNode> parseAnd(int depth);
    std::shared_ptr<const PredicateNode> parseJunction(PredicateNode::Kind kind, const char* word, const char* symbol, Operand operand,
                                                       int depth);
    std::shared_ptr<const PredicateNode> parseNot(int depth);
    std::shared_ptr<const PredicateNode> parsePrimary(int depth);
    std::shared_ptr<const PredicateNode> parseComparison(int depth);
    bool parseOperator(PredicateNode& node);
    bool parseOptions(PredicateNode& node);
    std::optional<PredicateExpression> parseExpression(int depth);
    std::optional<PredicateExpression> parseCast(int depth);
    std::optional<std::string> parseKeyPath();

    const Token& peek() const { return tokens_[position_]; }
    bool atKeyword(const char* keyword) const;
    bool atSymbol(const char* symbol) const;
    bool acceptKeyword(const char* keyword);
    bool acceptSymbol(const char* symbol);

    std::string_view text_;
    std::vector<Token> tokens_;
    size_t position_ = 0;
};

}  // namespace zentari::platform::objectstore
