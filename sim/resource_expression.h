#pragma once
// The expression that viFindRsrc matches resource names with: a pattern, and
// an optional condition on attributes in braces.
//
//   pattern    ?  any one character        [list] [^list]  one of / none of, with ranges a-z
//              *  zero or more of what precedes it   +  one or more
//              (...) grouping   a|b  either   \c  the character c itself
//   condition  {VI_ATTR_MANF_ID==0x0F1A && (VI_ATTR_SLOT!=0 || !(VI_ATTR_MODEL_NAME=="DMM"))}
//              == and != between an attribute and a number (decimal, or hex
//              with 0x) or a quoted text; &&, ||, ! and parentheses
//
// The pattern matches the whole name, ignoring case, as do text comparisons.
// It is run as a set of states stepped over the name once, never by
// backtracking, so a pattern such as (a*)*b takes time linear in the name.
// The model knows nothing of VISA: the attribute names are looked up by the
// caller, through AttributeSource.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ExpressionValue {
    bool isText = false;
    int64_t number = 0;
    std::string text;
};

class AttributeSource {
public:
    // False when the resource has no attribute of that name: every
    // comparison with it is false. `index` is the name's place in the
    // expression's AttributeNames(), for a source that looked them up once.
    virtual bool Value(const std::string& name, size_t index, ExpressionValue& value) const = 0;

protected:
    ~AttributeSource() = default;
};

class ResourceExpression {
public:
    ResourceExpression();
    ~ResourceExpression();
    ResourceExpression(ResourceExpression&&) noexcept;
    ResourceExpression& operator=(ResourceExpression&&) noexcept;

    // False when `text` is not a well-formed expression.
    bool Parse(const std::string& text);

    // Whether the pattern matches all of `name`, ignoring case.
    bool MatchesName(const std::string& name) const;
    // Whether the condition holds (true when there is none).
    bool HoldsFor(const AttributeSource& attributes) const;
    bool Matches(const std::string& name, const AttributeSource& attributes) const {
        return MatchesName(name) && HoldsFor(attributes);
    }

    // Every attribute name the condition compares, once each, as written.
    const std::vector<std::string>& AttributeNames() const { return names_; }

    // The compiled pattern: one state per instruction.
    struct Step {
        enum Kind { Char, Split, Jump, Match } kind;
        int a = 0;  // Char: index into sets_; Split, Jump: the next state
        int b = 0;  // Split: the other next state
    };
    struct Condition;

private:
    bool MatchesWithSets(const std::string& name) const;
    bool MatchesWithMasks(const std::string& name) const;
    void MakeMasks();

    std::vector<Step> program_;
    // A program of at most 64 states also runs as bit masks, one bit a
    // state: what each state reaches without a character, and which states
    // take each character.
    bool masked_ = false;
    std::vector<uint64_t> reach_;
    std::array<uint64_t, 256> takes_{};
    uint64_t matchMask_ = 0;
    std::vector<std::bitset<256>> sets_;
    std::unique_ptr<Condition> condition_;
    std::vector<std::string> names_;
};
