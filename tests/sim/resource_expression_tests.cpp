// The find expression as tables: patterns against names, conditions against
// attribute values, and the expressions that must be refused.

#include <gtest/gtest.h>

#include <map>

#include "sim/resource_expression.h"

namespace {

// Runs resource expressions through parsing and matching. A parsed expression is a pattern,
// optionally followed by a condition in braces: MatchesName looks at the pattern alone, while
// Matches also evaluates the condition against an attribute source, here a small map. The name
// table is used twice, as it stands and behind a long prefix, so that both ways of running a
// pattern must give the same answers. The remaining tests cover refused texts, nesting limits,
// attribute lists and the running time of nested repetitions.
struct NameCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// Each pattern here must be well formed, since a failed parse ends the test. The operators * and +
// repeat the element before them, unlike a file wildcard: "VXI0::1*::INSTR" accepts
// "VXI0::::INSTR" because the 1 may occur zero times, while 1+ needs at least one. A | outside
// parentheses splits the whole pattern, and a backslash makes the next character literal.
const NameCase kNameCases[] = {
    {"VXI0::1::INSTR", "VXI0::1::INSTR", true},
    {"VXI0::1::INSTR", "vxi0::1::instr", true},
    {"vxi0::1::instr", "VXI0::1::INSTR", true},
    {"VXI0::1::INSTR", "VXI0::1::INSTR2", false},  // the whole name
    {"VXI0::1::INSTR", "XVXI0::1::INSTR", false},
    {"?*INSTR", "VXI0::1::INSTR", true},
    {"?*INSTR", "INSTR", true},  // ?* is zero or more of any character
    {"?*", "", true},
    {"??*", "", false},
    {"?*", "x", true},
    {"VXI?*", "VXI0::24::INSTR", true},
    {"VXI?*", "GPIB-VXI0::24::INSTR", false},
    {"VXI0::?::INSTR", "VXI0::7::INSTR", true},
    {"VXI0::?::INSTR", "VXI0::17::INSTR", false},
    {"VXI0::1*::INSTR", "VXI0::::INSTR", true},
    {"VXI0::1*::INSTR", "VXI0::111::INSTR", true},
    {"VXI0::1+::INSTR", "VXI0::::INSTR", false},
    {"VXI0::1+::INSTR", "VXI0::11::INSTR", true},
    {"VXI0::[0-9]+::INSTR", "VXI0::240::INSTR", true},
    {"VXI0::[0-9]+::INSTR", "VXI0::2a::INSTR", false},
    {"VXI0::[^0-9]::INSTR", "VXI0::a::INSTR", true},
    {"VXI0::[^0-9]::INSTR", "VXI0::5::INSTR", false},
    {"VXI[0-1]::[13579]::INSTR", "VXI1::9::INSTR", true},
    {"VXI[0-1]::[13579]::INSTR", "VXI2::9::INSTR", false},
    {"[a-c]X", "BX", true},    // ranges ignore case too
    {"[^a-c]X", "BX", false},  // and so does their complement
    {"[A-C]x", "bX", true},
    {"[-a]", "-", true},  // a - first or last is itself
    {"[a-]", "-", true},
    {"[a\\]]", "]", true},
    {"(VXI|GPIB-VXI)0::?*", "GPIB-VXI0::1::INSTR", true},
    {"(VXI|GPIB-VXI)0::?*", "GPIB0::1::INSTR", false},
    {"VXI0::1::INSTR|VXI0::2::INSTR", "VXI0::2::INSTR", true},
    {"VXI0::1::INSTR|VXI0::2::INSTR", "VXI0::3::INSTR", false},
    {"(ab)+", "ababab", true},
    {"(ab)+", "ababa", false},
    {"(ab)*c", "c", true},
    {"a**", "aaa", true},
    {"a*+", "", true},
    {"\\?", "?", true},
    {"\\?", "x", false},
    {"a\\*", "a*", true},
    {"a\\*", "aaa", false},
    {"((((a))))", "A", true},
    {"(a*)*b", "aaaab", true},
    {"(a*)*b", "aaaa", false},
    {"(a|a)*b", "aab", true},
};

TEST(ResourceExpressionTest, PatternsMatchWholeNamesIgnoringCase) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        ResourceExpression expression;
        // A failed assertion leaves the whole test, so rows after a pattern that doesn't parse are
        // not run.
        ASSERT_TRUE(expression.Parse(c.pattern));
        EXPECT_EQ(expression.MatchesName(c.name), c.matches);
    }
}

// The same, with patterns too long to run as bit masks: the state sets
// must answer as they do.
TEST(ResourceExpressionTest, LongPatternsMatchAsShortOnesDo) {
    // The same seventy characters go before the pattern and before the name, so they use each
    // other up and the expected answer of the row stays the same.
    const std::string prefix(70, 'z');
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        ResourceExpression expression;
        // The parentheses keep a top-level | inside the prefixed part. Without them, prefix +
        // "A|B" would mean either prefix and A, or B alone.
        ASSERT_TRUE(expression.Parse(prefix + "(" + c.pattern + ")"));
        EXPECT_EQ(expression.MatchesName(prefix + c.name), c.matches);
        // No name in the table starts with the prefix, so this must fail even in rows that
        // otherwise match.
        EXPECT_FALSE(expression.MatchesName(c.name));
    }
}

// Each text breaks one rule of the syntax: a repetition with nothing before it, an empty
// alternative or group, a range that runs backwards, an unmatched bracket, a single = for a
// comparison, a number too large for 64 bits, or a value on the left where the attribute belongs.
const char* const kMalformed[] = {
    "",
    "*",
    "+a",
    "a|",
    "|a",
    "a||b",
    "(",
    "(a",
    "a)",
    "()",
    "(|a)",
    "[",
    "[]",
    "[^]",
    "[a",
    "[z-a]",
    "a]",
    "a}",
    "\\",
    "{VI_ATTR_SLOT==1}",  // no pattern
    "?*{",
    "?*{}",
    "?*{VI_ATTR_SLOT}",
    "?*{VI_ATTR_SLOT=1}",
    "?*{VI_ATTR_SLOT==}",
    "?*{VI_ATTR_SLOT==1",
    "?*{VI_ATTR_SLOT==1}x",
    "?*{VI_ATTR_SLOT==1 &&}",
    "?*{&& VI_ATTR_SLOT==1}",
    "?*{VI_ATTR_SLOT==1 || }",
    "?*{(VI_ATTR_SLOT==1}",
    "?*{VI_ATTR_SLOT==1)}",
    "?*{VI_ATTR_SLOT==0x}",
    "?*{VI_ATTR_SLOT==12AB}",
    "?*{VI_ATTR_SLOT==-0x1}",
    "?*{VI_ATTR_SLOT==99999999999999999999}",
    "?*{VI_ATTR_MODEL_NAME==\"open}",
    "?*{1==VI_ATTR_SLOT}",
    "?*{VI_ATTR_SLOT==1 VI_ATTR_MANF_ID==2}",
    "?*{!}",
};

TEST(ResourceExpressionTest, MalformedExpressionsAreRefused) {
    for (const char* text : kMalformed) {
        SCOPED_TRACE(text);
        ResourceExpression expression;
        EXPECT_FALSE(expression.Parse(text));
        // After a refusal the object must match nothing, rather than use whatever was read before
        // the error.
        EXPECT_FALSE(expression.MatchesName("x"));
    }
}

TEST(ResourceExpressionTest, NestingBeyondTheLimitIsRefusedNotFollowed) {
    ResourceExpression expression;
    EXPECT_FALSE(expression.Parse(std::string(5000, '(') + "a" + std::string(5000, ')')));
    // The limit covers repeated negation in a condition as well as parentheses in a pattern.
    EXPECT_FALSE(expression.Parse("?*{" + std::string(5000, '!') + "VI_ATTR_SLOT==1}"));
    // Fifty levels must still parse, so the limit lies somewhere from 50 up to below 5000. Reusing
    // the object also shows that a refused parse doesn't spoil the next one.
    EXPECT_TRUE(expression.Parse(std::string(50, '(') + "a" + std::string(50, ')')));
}

class Attributes : public AttributeSource {
public:
    // Returns the object itself so that calls can be chained. Adding a name a second time replaces
    // its value, whichever type it had.
    Attributes& Number(const std::string& name, int64_t value) {
        ExpressionValue v;
        v.number = value;
        values_[name] = v;
        return *this;
    }
    Attributes& Text(const std::string& name, const std::string& value) {
        ExpressionValue v;
        v.isText = true;
        v.text = value;
        values_[name] = v;
        return *this;
    }
    // Returning false reports the attribute as absent and leaves the output untouched. An absent
    // attribute makes both == and != false, so only a negation around the comparison turns the
    // condition true. The index argument is not used, as each name has one value here.
    bool Value(const std::string& name, size_t, ExpressionValue& value) const override {
        const auto found = values_.find(name);
        if (found == values_.end()) {
            return false;
        }
        value = found->second;
        return true;
    }

private:
    std::map<std::string, ExpressionValue> values_;
};

struct ConditionCase {
    const char* condition;
    bool holds;
};

// The attributes: VI_ATTR_MANF_ID 0x0F1A, VI_ATTR_SLOT 3, VI_ATTR_VXI_LA -1,
// VI_ATTR_MODEL_NAME "Digitizer 16"; VI_ATTR_MODEL_CODE is absent.
const ConditionCase kConditionCases[] = {
    {"VI_ATTR_MANF_ID==0x0F1A", true},
    {"VI_ATTR_MANF_ID==0x0f1a", true},
    {"VI_ATTR_MANF_ID==3866", true},
    {"VI_ATTR_MANF_ID==3867", false},
    {"VI_ATTR_MANF_ID!=3867", true},
    {"VI_ATTR_MANF_ID==0x0F1A && VI_ATTR_SLOT!=0", true},
    {"VI_ATTR_MANF_ID==0x0F1A && VI_ATTR_SLOT==0", false},
    {"VI_ATTR_MANF_ID==1 || VI_ATTR_SLOT==3", true},
    {"VI_ATTR_MANF_ID==1 || VI_ATTR_SLOT==4", false},
    {"!(VI_ATTR_SLOT==3)", false},
    {"!VI_ATTR_SLOT==4", true},
    {"!!(VI_ATTR_SLOT==3)", true},
    {"VI_ATTR_MANF_ID==1 || VI_ATTR_SLOT==3 && VI_ATTR_MANF_ID==0x0F1A", true},  // && binds tighter
    {"(VI_ATTR_MANF_ID==1 || VI_ATTR_SLOT==3) && VI_ATTR_MANF_ID==2", false},
    {"VI_ATTR_VXI_LA==-1", true},
    {"  VI_ATTR_SLOT  ==  3  ", true},
    {"VI_ATTR_MODEL_NAME==\"Digitizer 16\"", true},
    {"VI_ATTR_MODEL_NAME==\"DIGITIZER 16\"", true},  // texts ignore case too
    {"VI_ATTR_MODEL_NAME!=\"Digitizer\"", true},
    {"VI_ATTR_MODEL_NAME==16", false},    // a text is no number
    {"VI_ATTR_SLOT==\"3\"", false},       // nor a number a text
    {"VI_ATTR_MODEL_CODE==0", false},     // an attribute the resource lacks compares false
    {"VI_ATTR_MODEL_CODE!=0", false},
    {"!(VI_ATTR_MODEL_CODE==0)", true},
};

TEST(ResourceExpressionTest, ConditionsOnAttributes) {
    Attributes attributes;
    // 0x0F1A is 3866 in decimal, which is why the table can compare the attribute with either
    // spelling.
    attributes.Number("VI_ATTR_MANF_ID", 0x0F1A)
        .Number("VI_ATTR_SLOT", 3)
        .Number("VI_ATTR_VXI_LA", -1)
        .Text("VI_ATTR_MODEL_NAME", "Digitizer 16");
    for (const ConditionCase& c : kConditionCases) {
        SCOPED_TRACE(c.condition);
        ResourceExpression expression;
        ASSERT_TRUE(expression.Parse(std::string("?*INSTR{") + c.condition + "}"));
        EXPECT_EQ(expression.Matches("VXI0::1::INSTR", attributes), c.holds);
        // The name fails the pattern, so the result must be false even in the rows whose condition
        // holds.
        EXPECT_FALSE(expression.Matches("VXI0::1::BACKPLANE", attributes));
    }
}

TEST(ResourceExpressionTest, TextsMayHoldQuotesAndBraces) {
    Attributes attributes;
    attributes.Text("VI_ATTR_MANF_NAME", "A \"B\" {C}");
    ResourceExpression expression;
    // After C++ unescaping, the parser sees \" around the B and braces inside the quoted text. The
    // backslash must keep the quote from ending the text, and the } within it must not end the
    // condition.
    ASSERT_TRUE(expression.Parse("?*{VI_ATTR_MANF_NAME==\"A \\\"B\\\" {C}\"}"));
    EXPECT_TRUE(expression.Matches("x", attributes));
}

TEST(ResourceExpressionTest, ListsEachAttributeNameOnce) {
    ResourceExpression expression;
    ASSERT_TRUE(expression.Parse("?*{VI_ATTR_SLOT==1 || VI_ATTR_MANF_ID==2 && VI_ATTR_SLOT!=3}"));
    // Names come in the order of their first appearance. VI_ATTR_SLOT occurs twice and is listed
    // once.
    EXPECT_EQ(expression.AttributeNames(), (std::vector<std::string>{"VI_ATTR_SLOT", "VI_ATTR_MANF_ID"}));
    ASSERT_TRUE(expression.Parse("?*"));
    // Parsing again must drop the names collected from the previous expression.
    EXPECT_TRUE(expression.AttributeNames().empty());
}

TEST(ResourceExpressionTest, AnExpressionWithoutConditionHoldsForAnyAttributes) {
    ResourceExpression expression;
    ASSERT_TRUE(expression.Parse("VXI?*"));
    EXPECT_TRUE(expression.Matches("VXI0::1::INSTR", Attributes()));
}

// A backtracking matcher takes 2^n steps on these and never finishes (the
// test's time-out ends it); the state sets take n.
TEST(ResourceExpressionTest, NestedRepetitionsTakeLinearTime) {
    // Twenty nested stars run as bit masks, forty as state sets.
    std::string nested20 = "a";
    // Each pass wraps the pattern in one more repeated group: "a", "(a*)", "((a*)*)" and so on.
    for (int i = 0; i < 20; ++i) {
        nested20 = "(" + nested20 + "*)";
    }
    std::string nested40 = nested20;
    for (int i = 0; i < 20; ++i) {
        nested40 = "(" + nested40 + "*)";
    }
    const std::string patterns[] = {"(a*)*b", "(a+)+b", "(a|a)*b", "(a|aa)*b", "((a*)*)*b", nested20 + "b",
                                    nested40 + "b"};
    // Every pattern ends in b, so a name of only a's can't match, and a matcher must rule out
    // every way of splitting the a's among the repetitions.
    const std::string name(5000, 'a');
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        ResourceExpression expression;
        ASSERT_TRUE(expression.Parse(pattern));
        EXPECT_FALSE(expression.MatchesName(name));
        // The same length with a final b must match, so the quick refusal above can't come from
        // giving up on long names.
        EXPECT_TRUE(expression.MatchesName(name + "b"));
    }
}

}  // namespace
