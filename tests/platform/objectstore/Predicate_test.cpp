/*
 * Checks the predicate language from text to fetched objects: format strings are parsed, set on a
 * fetch request and run against a small in-memory library, and the names found are compared as
 * sets. Each predicate that selects objects in the main table is also printed and parsed again, so
 * printing and parsing have to agree. Further tests cover texts that must not parse, key paths the
 * entity doesn't have, and the cost of wildcard matching, which needs no store. Parse and key path
 * failures must arrive in the Error out-parameter, marked as raised.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/standins/objectstore/ObjectStoreError.h"
#include "platform/standins/objectstore/Predicate.h"
#include "platform/standins/objectstore/PredicateParser.h"
#include "tests/platform/objectstore/StoreFixture.h"

namespace zt::test {
namespace {

using zentari::platform::Error;
using zentari::platform::Value;

Value objectValue(const std::shared_ptr<os::ManagedObject>& object)
{
    // Value takes a pointer to the const base class, so the conversion from a managed object is
    // spelled out once here.
    return Value(std::shared_ptr<const zentari::platform::Object>(object));
}

// Three authors with books, an author without books, a book without author or pages, and one
// sample of other attribute types, saved in a store.
class PredicateTest : public StoreTest {
public:
    void SetUp() override
    {
        openStore(os::PersistentStore::kInMemoryStoreType);
        writtenBy("Frank Herbert", {{"Dune", 412}, {"Dune Messiah", 256}});
        writtenBy("Ursula Le Guin", {{"The Left Hand of Darkness", 304}, {"A Wizard of Earthsea", 183}});
        // The escapes are the UTF-8 bytes of a capital E with an acute accent, so the name doesn't
        // depend on the source file's encoding. The [d] cases find it by a plain E, and the case
        // without a modifier must not.
        writtenBy("\xC3\x89mile Zola", {{"Germinal", 592}});
        writtenBy("Nobody", {});
        // An empty Value makes the attribute null, whatever book() put there. The cases on nil and
        // NULL depend on it.
        book("Untitled Notes")->setValueForKey("pages", Value());
        auto sample = insert(library.sample);
        // 978307200 is the Unix time of 1 January 2001 UTC, from which NSDate casts count. The
        // sample's date is therefore 86400 in a cast, between the 0 and 86401 used in the cases.
        sample->setValueForKey("when", Value(zentari::platform::Date::fromSeconds(978307200.0 + 86400)));
        sample->setValueForKey("flag", Value(true));
        sample->setValueForKey("text", Value("5"));
        Error error;
        ASSERT_TRUE(context->save(&error)) << error.description();
    }
    // Sets only the book's side of the relationship. Cases such as books.@count == 2 rely on the
    // author's side being kept in step.
    void writtenBy(const std::string& name, const std::vector<std::pair<std::string, int>>& books)
    {
        auto author = insert(library.author);
        author->setValueForKey("name", Value(name));
        for (const auto& [title, pages] : books)
            book(title, pages)->setValueForKey("author", objectValue(author));
    }
    // A set makes the result independent of fetch order. A failed fetch gives an empty set just
    // like one without matches, so only the error tells them apart.
    std::set<std::string> matching(const std::string& entity, const std::shared_ptr<const os::Predicate>& predicate, Error* error = nullptr)
    {
        auto asked = request(entity);
        asked->setPredicate(predicate);
        auto found = context->executeFetchRequest(asked, error);
        std::set<std::string> names;
        for (const auto& object : found.value_or(std::vector<std::shared_ptr<os::ManagedObject>>())) {
            // Each entity is named by a different attribute; what is neither Author nor Book is
            // read by "text", which suits Sample.
            Value name = object->valueForKey(entity == "Author" ? "name" : entity == "Book" ? "title" : "text");
            names.insert(name.string() ? *name.string() : "<nil>");
        }
        return names;
    }
};

// A null operand makes a comparison true or false, not unknown as in SQL. The book without pages
// therefore matches pages != 412 and NOT (pages > 300), but neither pages < 256 nor pages > 412.
TEST_F(PredicateTest, OperatorsModifiersQuantifiersAndOperandsSelectTheRightObjects)
{
    const std::set<std::string> allBooks = {"Dune", "Dune Messiah", "The Left Hand of Darkness", "A Wizard of Earthsea", "Germinal", "Untitled Notes"};
    struct Case {
        const char* format;
        const char* entity;
        std::set<std::string> expected;
    };
    // Quantifiers over an empty relationship follow logic: ALL and NONE hold for Nobody, who has
    // no books, and ANY doesn't. ALL books.pages > 200 drops Ursula Le Guin because of the book
    // with 183 pages, and NONE books.pages > 300 drops every author with a book of 304, 412 or 592
    // pages.
    const std::vector<Case> cases = {
        {"TRUEPREDICATE", "Book", allBooks},
        {"FALSEPREDICATE", "Book", {}},
        {"pages == 412", "Book", {"Dune"}},
        {"pages = 4.12e2", "Book", {"Dune"}},
        {"pages != 412", "Book", {"Dune Messiah", "The Left Hand of Darkness", "A Wizard of Earthsea", "Germinal", "Untitled Notes"}},
        {"pages <> 412 AND pages != nil", "Book", {"Dune Messiah", "The Left Hand of Darkness", "A Wizard of Earthsea", "Germinal"}},
        {"pages < 256", "Book", {"A Wizard of Earthsea"}},
        {"pages <= 256", "Book", {"A Wizard of Earthsea", "Dune Messiah"}},
        {"pages > 412", "Book", {"Germinal"}},
        {"pages >= 412", "Book", {"Dune", "Germinal"}},
        {"title BEGINSWITH 'Dune'", "Book", {"Dune", "Dune Messiah"}},
        {"title BEGINSWITH[c] 'dUNE'", "Book", {"Dune", "Dune Messiah"}},
        {"title BEGINSWITH 'dune'", "Book", {}},
        {"title ENDSWITH \"Earthsea\"", "Book", {"A Wizard of Earthsea"}},
        {"title CONTAINS[c] 'DARK'", "Book", {"The Left Hand of Darkness"}},
        {"title LIKE 'Dune*'", "Book", {"Dune", "Dune Messiah"}},
        {"title LIKE '?une'", "Book", {"Dune"}},
        {"title LIKE[c] '*hand*dark*'", "Book", {"The Left Hand of Darkness"}},
        {"pages IN {183, 592}", "Book", {"A Wizard of Earthsea", "Germinal"}},
        {"title IN {'Dune', 'Nothing'}", "Book", {"Dune"}},
        {"pages BETWEEN {250, 310}", "Book", {"Dune Messiah", "The Left Hand of Darkness"}},
        {"author.name == 'Frank Herbert'", "Book", {"Dune", "Dune Messiah"}},
        {"author.name ==[d] 'Emile Zola'", "Book", {"Germinal"}},
        {"author.name ==[cd] 'EMILE ZOLA'", "Book", {"Germinal"}},
        {"author.name == 'Emile Zola'", "Book", {}},
        {"author == nil", "Book", {"Untitled Notes"}},
        {"pages = NULL", "Book", {"Untitled Notes"}},
        {"NOT (pages > 300)", "Book", {"Dune Messiah", "A Wizard of Earthsea", "Untitled Notes"}},
        {"!(pages > 300)", "Book", {"Dune Messiah", "A Wizard of Earthsea", "Untitled Notes"}},
        {"pages > 300 AND title BEGINSWITH 'D'", "Book", {"Dune"}},
        {"pages > 300 && title BEGINSWITH 'D'", "Book", {"Dune"}},
        {"pages < 200 OR title == 'Germinal'", "Book", {"A Wizard of Earthsea", "Germinal"}},
        {"pages < 200 || title == 'Germinal'", "Book", {"A Wizard of Earthsea", "Germinal"}},
        {"(pages > 300 or pages < 200) and not author == nil", "Book", {"Dune", "The Left Hand of Darkness", "A Wizard of Earthsea", "Germinal"}},
        {"SELF.title == \"Dune\"", "Book", {"Dune"}},
        {"title == 'Dune\\u0020Messiah'", "Book", {"Dune Messiah"}},
        {"pages == CAST('412', 'NSNumber')", "Book", {"Dune"}},
        {"ANY books.pages > 500", "Author", {"\xC3\x89mile Zola"}},
        {"SOME books.title BEGINSWITH 'Dune'", "Author", {"Frank Herbert"}},
        {"ALL books.pages > 200", "Author", {"Frank Herbert", "\xC3\x89mile Zola", "Nobody"}},
        {"NONE books.pages > 300", "Author", {"Nobody"}},
        {"books.@count == 2", "Author", {"Frank Herbert", "Ursula Le Guin"}},
        {"books.title CONTAINS 'Germinal'", "Author", {"\xC3\x89mile Zola"}},
        {"'Dune' IN books.title", "Author", {"Frank Herbert"}},
        {"when > CAST(0, \"NSDate\") AND when < CAST(86401, 'NSDate')", "Sample", {"5"}},
        {"when < CAST(0, 'NSDate')", "Sample", {}},
        {"flag == YES AND flag == TRUE", "Sample", {"5"}},
        {"flag == NO OR flag == FALSE", "Sample", {}},
        {"text == CAST(5, 'NSString')", "Sample", {"5"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.format);
        Error error;
        auto predicate = os::Predicate::predicateWithFormat(test.format, &error);
        ASSERT_TRUE(predicate) << error.description();
        EXPECT_EQ(matching(test.entity, predicate), test.expected);
        // The printed form may differ from the source text, for instance in && against AND or in
        // its quotes. What counts is that it parses and selects the same objects.
        auto reparsed = os::Predicate::predicateWithFormat(predicate->predicateFormat());
        ASSERT_TRUE(reparsed) << predicate->predicateFormat();
        EXPECT_EQ(matching(test.entity, reparsed), test.expected) << predicate->predicateFormat();
    }
}

TEST_F(PredicateTest, TextsOutsideTheLanguageFailToParseWithTheRaisedError)
{
    // The last three entries test limits and not grammar. The string literal in the first of them
    // is as long as the whole text may be, so the characters around it take it over; the others
    // nest 70 levels deep.
    const std::vector<std::string> failures = {
        "title == %@",
        "title == $NAME",
        "FUNCTION(title, 'uppercaseString') == 'DUNE'",
        "SUBQUERY(books, $b, $b.pages > 1).@count > 0",
        "title MATCHES '.*'",
        "",
        "title ==",
        "title == 'unterminated",
        "(title == 'a'",
        "title == 'a')",
        "CAST(1, 'NSObject') == title",
        "title == CAST(title, 'NSString')",
        "pages == 1 2",
        "title LIKE[x] 'a'",
        "AND == 1",
        "title == '" + std::string(os::PredicateParser::kMaximumLength, 'a') + "'",
        std::string(70, '(') + "TRUEPREDICATE" + std::string(70, ')'),
        [] {
            // Chained NOTs nest without a single parenthesis, so they have to count towards the
            // depth too.
            std::string chain;
            for (int i = 0; i < 70; ++i)
                chain += "NOT ";
            return chain + "TRUEPREDICATE";
        }(),
    };
    for (const auto& text : failures) {
        // Cut short because the over-long text would swamp the log of a failure.
        SCOPED_TRACE(text.substr(0, 80));
        Error error;
        EXPECT_FALSE(os::Predicate::predicateWithFormat(text, &error));
        EXPECT_TRUE(error.isRaised());
        EXPECT_EQ(error.domain(), os::kInvalidArgumentException);
        EXPECT_EQ(error.localizedDescription(), "Unable to parse the format string \"" + text + "\"");
    }
    // 60 levels still parse, so the 70 above fail for their depth and not for the parentheses as
    // such.
    EXPECT_TRUE(os::Predicate::predicateWithFormat(std::string(60, '(') + "TRUEPREDICATE" + std::string(60, ')')));
}

TEST_F(PredicateTest, AnUnknownKeyPathFailsTheFetchAndTheCountAsRaised)
{
    auto asked = request("Book");
    // The expected message names colour, the key path that comes first in the text.
    asked->setPredicate(os::Predicate::predicateWithFormat("colour == 'red' OR author.age > 3"));
    Error fetchError, countError;
    EXPECT_FALSE(context->executeFetchRequest(asked, &fetchError));
    // A count has no empty optional to return; kNotFound keeps a failure apart from 0, which would
    // mean no matches.
    EXPECT_EQ(context->countForFetchRequest(asked, &countError), os::ManagedObjectContext::kNotFound);
    for (const Error* error : {&fetchError, &countError}) {
        EXPECT_TRUE(error->isRaised());
        EXPECT_EQ(error->domain(), os::kInvalidArgumentException);
        EXPECT_EQ(error->localizedDescription(), "keypath colour not found in entity Book");
    }
    // The new predicate replaces the failing one on the same request. Nobody wrote no book and
    // only Germinal, with 592 pages, exceeds 500, so the count is 1.
    asked->setPredicate(os::Predicate::predicateWithFormat("author.name == 'Nobody' OR pages > 500"));
    EXPECT_EQ(context->countForFetchRequest(asked), 1u);
    // Printing turns the single quotes into double ones and puts parentheses around the OR.
    EXPECT_NE(asked->description().find("predicate: (author.name == \"Nobody\" OR pages > 500)"), std::string::npos) << asked->description();
}

TEST(StringMatching, LikeStaysFastOnPatternsThatMakeBacktrackersExplode)
{
    // The pattern asks for 30 letters a and then a b that the text doesn't have. A matcher that
    // tries every way to share 20000 letters among the stars would practically never end; one that
    // returns only to the latest star needs at most about text length times pattern length. No
    // time is measured: a hang is the sign of failure.
    std::string text(20000, 'a');
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "*a";
    pattern += "*b";
    auto predicate = os::Predicate::predicateWithFormat("SELF LIKE '" + pattern + "'");
    ASSERT_TRUE(predicate);
    EXPECT_FALSE(predicate->evaluateWithObject(Value(text)));
    // One b at the end makes the same pattern match, so the false above isn't a matter of giving
    // up on long texts.
    EXPECT_TRUE(predicate->evaluateWithObject(Value(text + "b")));
}

}  // namespace
}  // namespace zt::test
