/*
 * Turns predicate text into a tree of nodes by recursive descent. The whole text is first split
 * into tokens, then one method per precedence level consumes them: OR calls AND, which calls NOT,
 * which calls the primary and comparison rules. position_ serves both phases, first as an offset
 * into the text and then as an index into the tokens. Any failure travels up as null, nothing or
 * false, so there is no partial tree and no message about where parsing stopped. Length and
 * nesting are limited to bound the work and the recursion.
 */
#include "platform/standins/objectstore/PredicateParser.h"

#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace zentari::platform::objectstore {

namespace {

// Seconds from 1970-01-01 to the platform's reference date, 2001-01-01.
constexpr double kReferenceDateOffset = 978307200.0;
// Dates a CAST can make: some thirty thousand years either way, inside what a date can hold.
constexpr double kLargestCastSeconds = 1e12;

// Words that cannot be part of a key path, in upper case because sameWord compares against upper
// case. Some, such as SUBQUERY and MATCHES, have no rule in this grammar; listing them makes text
// that uses them fail instead of passing as an attribute name.
constexpr const char* kReservedWords[] = {"AND", "OR", "NOT", "ANY", "SOME", "ALL", "NONE", "IN", "LIKE", "BEGINSWITH",
                                           "ENDSWITH", "CONTAINS", "BETWEEN", "MATCHES", "TRUEPREDICATE", "FALSEPREDICATE",
                                           "FUNCTION", "SUBQUERY", "CAST", "TRUE", "FALSE", "YES", "NO", "NIL", "NULL"};

// The two-character symbols come first, so "<=" is never read as "<" and "=".
constexpr const char* kSymbols[] = {"==", "!=", "<>", "<=", "=<", ">=", "=>", "&&", "||", "=", "<", ">",
                                     "!", "(", ")", "{", "}", ",", ".", "[", "]"};

// Ignores the case of the word but not of the keyword, which must therefore be given in upper
// case: "and" matches "AND".
bool sameWord(std::string_view word, const char* keyword)
{
    size_t length = std::strlen(keyword);
    if (word.size() != length)
        return false;
    // The cast to unsigned char is required, as toupper is undefined for the negative values that
    // non-ASCII bytes can have.
    for (size_t index = 0; index < length; ++index)
        if (std::toupper(static_cast<unsigned char>(word[index])) != keyword[index])
            return false;
    return true;
}

bool isReserved(std::string_view word)
{
    for (const char* reserved : kReservedWords)
        if (sameWord(word, reserved))
            return true;
    return false;
}

// The @ admits names such as @count, and the high bit test admits the bytes of a UTF-8 character
// outside ASCII.
bool isIdentifierStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || (static_cast<unsigned char>(c) & 0x80);
}

bool isIdentifierPart(char c)
{
    return isIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

void appendUtf8(std::string& text, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Reads the whole text as a number or gives nothing. Text without a point or exponent is tried as
// a 64-bit integer first, which keeps large integers exact.
std::optional<Value> numberOf(const std::string& text)
{
    bool floating = text.find_first_of(".eE") != std::string::npos;
    if (!floating) {
        int64_t integer = 0;
        auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), integer);
        if (failure == std::errc() && end == text.data() + text.size())
            return Value(static_cast<long long>(integer));
    }
    // Also reached by integers too large for 64 bits: 9223372036854775808 becomes a floating
    // value.
    char* end = nullptr;
    double real = std::strtod(text.c_str(), &end);
    // Empty text needs its own test, since strtod then stops at the end without having read
    // anything. The end test rejects 1.2.3, which strtod leaves after 1.2, and the last test
    // rejects overflow such as 1e999.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(real))
        return std::nullopt;
    return Value(real);
}

}  // namespace

// The view has to stay valid during this call alone, as the tokens keep their own copies of the
// text.
std::shared_ptr<const PredicateNode> PredicateParser::parse(std::string_view text)
{
    if (text.size() > kMaximumLength)
        return nullptr;
    PredicateParser parser(text);
    if (!parser.tokenize())
        return nullptr;
    auto root = parser.parseOr(0);
    // The tree counts only if all tokens were used; otherwise a == 1 b would be accepted with its
    // tail ignored.
    if (!root || parser.peek().kind != Token::Kind::End)
        return nullptr;
    return root;
}

// Splits the text completely before any parsing; one character that fits no token rejects the
// whole text.
bool PredicateParser::tokenize()
{
    size_t index = 0;
    while (index < text_.size()) {
        char c = text_[index];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++index;
            continue;
        }
        Token token;
        if (c == '%' || c == '$')
            return false;  // substitutions: nothing is substituted here
        if (c == '"' || c == '\'') {
            // The readers work on position_, so the local index is handed over before the call and
            // taken back after it.
            position_ = index + 1;
            if (!readString(c, token))
                return false;
            index = position_;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   ((c == '-' || c == '+' || c == '.') && index + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[index + 1])))) {
            position_ = index;
            if (!readNumber(token))
                return false;
            index = position_;
        } else if (isIdentifierStart(c)) {
            // The point is not part of an identifier, so items.name yields three tokens that
            // parseKeyPath joins again.
            size_t end = index;
            while (end < text_.size() && isIdentifierPart(text_[end]))
                ++end;
            token.kind = Token::Kind::Identifier;
            token.text = std::string(text_.substr(index, end - index));
            index = end;
        } else {
            const char* symbol = nullptr;
            for (const char* candidate : kSymbols)
                if (text_.substr(index, std::strlen(candidate)) == candidate) {
                    // The first match in table order wins. Near the end of the text the substring
                    // is shorter than a two-character symbol and simply does not match.
                    symbol = candidate;
                    break;
                }
            if (!symbol)
                return false;
            token.kind = Token::Kind::Symbol;
            token.text = symbol;
            index += token.text.size();
        }
        tokens_.push_back(std::move(token));
    }
    // A default token marks the end. The parsing methods step past a token only after matching it
    // as something else, so position_ never runs beyond this one.
    tokens_.push_back(Token());
    // From here on position_ counts tokens, not characters.
    position_ = 0;
    return true;
}

// position_ is just past the opening quote; leaves it just past the closing one.
bool PredicateParser::readString(char quote, Token& token)
{
    token.kind = Token::Kind::String;
    while (position_ < text_.size()) {
        char c = text_[position_++];
        if (c == quote)
            return true;
        if (c != '\\') {
            token.text += c;
            continue;
        }
        if (position_ >= text_.size())
            return false;
        char escaped = text_[position_++];
        switch (escaped) {
        case 'n': token.text += '\n'; break;
        case 't': token.text += '\t'; break;
        case 'r': token.text += '\r'; break;
        case '0': token.text += '\0'; break;
        case 'u': {
            // The escape takes exactly four hex digits.
            if (position_ + 4 > text_.size())
                return false;
            uint32_t codePoint = 0;
            auto digits = text_.substr(position_, 4);
            auto [end, failure] = std::from_chars(digits.data(), digits.data() + 4, codePoint, 16);
            if (failure != std::errc() || end != digits.data() + 4)
                return false;
            appendUtf8(token.text, codePoint);
            position_ += 4;
            break;
        }
        default: token.text += escaped; break;  // \\, \", \' and any other character as itself
        }
    }
    // The text ended before the closing quote.
    return false;
}

// Collects everything that looks like a number and lets numberOf judge it, so 1.2.3 or 1e is
// rejected as a whole and not split.
bool PredicateParser::readNumber(Token& token)
{
    size_t start = position_;
    if (text_[position_] == '-' || text_[position_] == '+')
        ++position_;
    while (position_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[position_])) || text_[position_] == '.'))
        ++position_;
    if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
        ++position_;
        if (position_ < text_.size() && (text_[position_] == '-' || text_[position_] == '+'))
            ++position_;
        while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_])))
            ++position_;
    }
    std::string text(text_.substr(start, position_ - start));
    // from_chars does not accept a leading plus, so it is removed before conversion.
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    auto number = numberOf(text);
    // A number that runs straight into a name, as in 12abc, is an error and not two tokens.
    if (!number || (position_ < text_.size() && isIdentifierPart(text_[position_])))
        return false;
    token.kind = Token::Kind::Number;
    token.text = std::move(text);
    token.number = *number;
    return true;
}

bool PredicateParser::atKeyword(const char* keyword) const
{
    return peek().kind == Token::Kind::Identifier && sameWord(peek().text, keyword);
}

// Compares the whole token, so a "<=" token does not match "<".
bool PredicateParser::atSymbol(const char* symbol) const
{
    return peek().kind == Token::Kind::Symbol && peek().text == symbol;
}

// Steps forward on a match and otherwise leaves the position alone, so callers can try
// alternatives one after another.
bool PredicateParser::acceptKeyword(const char* keyword)
{
    if (!atKeyword(keyword))
        return false;
    ++position_;
    return true;
}

bool PredicateParser::acceptSymbol(const char* symbol)
{
    if (!atSymbol(symbol))
        return false;
    ++position_;
    return true;
}

// The loosest level: a == 1 OR b == 2 AND c == 3 becomes an OR of a == 1 and the AND of the other
// two. Nested predicates come back in here, which is why the depth is tested.
std::shared_ptr<const PredicateNode> PredicateParser::parseOr(int depth)
{
    if (depth > kMaximumDepth)
        return nullptr;
    return parseJunction(PredicateNode::Kind::Or, "OR", "||", &PredicateParser::parseAnd, depth);
}

// Needs no depth test, as it is reached through parseOr with the same depth.
std::shared_ptr<const PredicateNode> PredicateParser::parseAnd(int depth)
{
    return parseJunction(PredicateNode::Kind::And, "AND", "&&", &PredicateParser::parseNot, depth);
}

// One or more operands joined by the word or its symbol; a single operand stands for itself.
std::shared_ptr<const PredicateNode> PredicateParser::parseJunction(PredicateNode::Kind kind, const char* word, const char* symbol,
                                                                    Operand operand, int depth)
{
    auto first = (this->*operand)(depth);
    // Returns a failed first operand as null, and a lone one without wrapping it.
    if (!first || !(atKeyword(word) || atSymbol(symbol)))
        return first;
    auto node = std::make_shared<PredicateNode>();
    node->kind = kind;
    node->children.push_back(first);
    // Operands of the same kind go into one flat node, so a OR b OR c has three children and adds
    // no depth.
    while (acceptKeyword(word) || acceptSymbol(symbol)) {
        auto next = (this->*operand)(depth);
        // An operator with nothing valid after it fails the whole predicate.
        if (!next)
            return nullptr;
        node->children.push_back(next);
    }
    return node;
}

// Binds tighter than AND: NOT a == 1 AND b == 2 negates just the first comparison. It calls itself
// for repeated NOTs, each counting towards the depth limit.
std::shared_ptr<const PredicateNode> PredicateParser::parseNot(int depth)
{
    if (depth > kMaximumDepth)
        return nullptr;
    if (acceptKeyword("NOT") || acceptSymbol("!")) {
        auto child = parseNot(depth + 1);
        if (!child)
            return nullptr;
        auto node = std::make_shared<PredicateNode>();
        node->kind = PredicateNode::Kind::Not;
        node->children.push_back(child);
        return node;
    }
    return parsePrimary(depth);
}

std::shared_ptr<const PredicateNode> PredicateParser::parsePrimary(int depth)
{
    // A bracket at this point opens a nested predicate, which starts again at OR. The brackets
    // leave no node of their own, since the nesting of the tree keeps the grouping.
    if (acceptSymbol("(")) {
        auto inner = parseOr(depth + 1);
        if (!inner || !acceptSymbol(")"))
            return nullptr;
        return inner;
    }
    for (auto [keyword, kind] : {std::pair{"TRUEPREDICATE", PredicateNode::Kind::True}, std::pair{"FALSEPREDICATE", PredicateNode::Kind::False}})
        if (acceptKeyword(keyword)) {
            auto node = std::make_shared<PredicateNode>();
            node->kind = kind;
            return node;
        }
    return parseComparison(depth);
}

// Reads an optional quantifier, the left side, the operator, its options and the right side, in
// that order. SOME is a second spelling of ANY, and without a quantifier word the node keeps its
// default.
std::shared_ptr<const PredicateNode> PredicateParser::parseComparison(int depth)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::Comparison;
    if (acceptKeyword("ANY") || acceptKeyword("SOME"))
        node->quantifier = PredicateQuantifier::Any;
    else if (acceptKeyword("ALL"))
        node->quantifier = PredicateQuantifier::All;
    else if (acceptKeyword("NONE"))
        node->quantifier = PredicateQuantifier::None;
    auto left = parseExpression(depth);
    if (!left || !parseOperator(*node) || !parseOptions(*node))
        return nullptr;
    auto right = parseExpression(depth);
    if (!right)
        return nullptr;
    node->left = std::move(*left);
    node->right = std::move(*right);
    return node;
}

// The order of the tables does not matter, because the tokenizer has already separated "<=" from
// "<" and tokens are compared whole.
bool PredicateParser::parseOperator(PredicateNode& node)
{
    static const std::pair<const char*, PredicateOperator> symbols[] = {
        {"==", PredicateOperator::Equal},       {"=", PredicateOperator::Equal},        {"!=", PredicateOperator::NotEqual},
        {"<>", PredicateOperator::NotEqual},    {"<=", PredicateOperator::LessOrEqual}, {"=<", PredicateOperator::LessOrEqual},
        {">=", PredicateOperator::GreaterOrEqual}, {"=>", PredicateOperator::GreaterOrEqual}, {"<", PredicateOperator::Less},
        {">", PredicateOperator::Greater}};
    static const std::pair<const char*, PredicateOperator> words[] = {
        {"BEGINSWITH", PredicateOperator::BeginsWith}, {"ENDSWITH", PredicateOperator::EndsWith}, {"CONTAINS", PredicateOperator::Contains},
        {"LIKE", PredicateOperator::Like},             {"IN", PredicateOperator::In},             {"BETWEEN", PredicateOperator::Between}};
    for (const auto& [symbol, op] : symbols)
        if (acceptSymbol(symbol)) {
            node.op = op;
            return true;
        }
    for (const auto& [word, op] : words)
        if (acceptKeyword(word)) {
            node.op = op;
            return true;
        }
    return false;  // MATCHES among them: no regular expressions
}

// Options are optional, so their absence is success. In CONTAINS[cd] the letters form one
// identifier token, which is why they are checked character by character; empty brackets are an
// error.
bool PredicateParser::parseOptions(PredicateNode& node)
{
    if (!acceptSymbol("["))
        return true;
    if (peek().kind != Token::Kind::Identifier)
        return false;
    for (char option : peek().text) {
        if (option == 'c' || option == 'C')
            node.caseInsensitive = true;
        else if (option == 'd' || option == 'D')
            node.diacriticInsensitive = true;
        else
            return false;
    }
    // Steps past the letters once all of them have been accepted.
    ++position_;
    return acceptSymbol("]");
}

// Reads a constant, an aggregate, a CAST or a key path. Constants leave the kind at its default,
// which therefore has to be Constant.
std::optional<PredicateExpression> PredicateParser::parseExpression(int depth)
{
    if (depth > kMaximumDepth)
        return std::nullopt;
    PredicateExpression expression;
    const Token& token = peek();
    if (token.kind == Token::Kind::String || token.kind == Token::Kind::Number) {
        expression.constant = token.kind == Token::Kind::String ? Value(token.text) : token.number;
        ++position_;
        return expression;
    }
    if (acceptSymbol("{")) {
        expression.kind = PredicateExpression::Kind::Aggregate;
        // Allows an empty aggregate; a trailing comma as in {1,} still fails, because the loop
        // then expects another element.
        if (acceptSymbol("}"))
            return expression;
        do {
            auto element = parseExpression(depth + 1);
            if (!element)
                return std::nullopt;
            expression.elements.push_back(std::move(*element));
        } while (acceptSymbol(","));
        if (!acceptSymbol("}"))
            return std::nullopt;
        return expression;
    }
    // The token is still the current one here, as the failed match of "{" did not move the
    // position.
    if (token.kind != Token::Kind::Identifier)
        return std::nullopt;
    // The constant words must be tried before the key path, which refuses reserved words.
    for (const char* word : {"TRUE", "YES"})
        if (acceptKeyword(word)) {
            expression.constant = Value(true);
            return expression;
        }
    for (const char* word : {"FALSE", "NO"})
        if (acceptKeyword(word)) {
            expression.constant = Value(false);
            return expression;
        }
    // The untouched default expression stands for nil.
    if (acceptKeyword("NIL") || acceptKeyword("NULL"))
        return expression;
    if (acceptKeyword("CAST"))
        return parseCast(depth);
    auto path = parseKeyPath();
    if (!path)
        return std::nullopt;
    expression.kind = PredicateExpression::Kind::KeyPath;
    expression.keyPath = std::move(*path);
    return expression;
}

// CAST(constant, "NSDate" | "NSNumber" | "NSString"): a conversion of a value, never a class lookup.
std::optional<PredicateExpression> PredicateParser::parseCast(int depth)
{
    if (!acceptSymbol("("))
        return std::nullopt;
    auto operand = parseExpression(depth + 1);
    // The operand must already be a constant, since the conversion is done now and not for each
    // object; key paths and aggregates are refused. A nested CAST is allowed, because its result
    // is a constant too.
    if (!operand || operand->kind != PredicateExpression::Kind::Constant || !acceptSymbol(",") || peek().kind != Token::Kind::String)
        return std::nullopt;
    std::string target = peek().text;
    ++position_;
    if (!acceptSymbol(")"))
        return std::nullopt;
    const Value& value = operand->constant;
    PredicateExpression cast;
    if (target == "NSDate") {
        // Takes a number or numeric text as seconds from the reference date: 60 gives 978307260
        // seconds since 1970. This reads back what Predicate's format writes for dates.
        auto seconds = value.isString() ? numberOf(*value.string()).value_or(Value()).float64() : value.float64();
        if (!seconds || std::fabs(*seconds) > kLargestCastSeconds)
            return std::nullopt;
        cast.constant = Value(Date::fromSeconds(kReferenceDateOffset + *seconds));
    } else if (target == "NSNumber") {
        // Text is parsed, so "42" gives the integer 42; numbers and booleans pass unchanged and
        // anything else is refused.
        auto number = value.isString() ? numberOf(*value.string()) : (value.isNumber() || value.isBool() ? std::optional<Value>(value) : std::nullopt);
        if (!number)
            return std::nullopt;
        cast.constant = *number;
    } else if (target == "NSString") {
        if (value.isNil())
            return std::nullopt;
        // Strings stay as they are, and other constants become their descriptive text.
        cast.constant = value.isString() ? value : Value(value.description());
    } else {
        return std::nullopt;
    }
    return cast;
}

// Joins identifiers with points, so spaces around a point vanish and a trailing point fails.
// Whether the path exists is not known here; Predicate::validateForEntity checks that.
std::optional<std::string> PredicateParser::parseKeyPath()
{
    std::string path;
    do {
        // Applies to each part of the path, so a reserved word is refused after a point as well.
        if (peek().kind != Token::Kind::Identifier || isReserved(peek().text))
            return std::nullopt;
        path += (path.empty() ? "" : ".") + peek().text;
        ++position_;
    } while (acceptSymbol("."));
    return path;
}

}  // namespace zentari::platform::objectstore
