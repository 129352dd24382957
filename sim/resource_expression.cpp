/*
 * Parses a resource expression, a pattern for names with an optional condition on attributes in
 * braces, and tests names and attributes against it. Parse has PatternParser build a tree, Emit
 * flatten it into a small program of steps, and ConditionParser read the rest into a tree of its
 * own. MatchesName follows all possible states of the program at once, so it never backtracks,
 * with 64-bit masks for short programs and state lists for longer ones. HoldsFor evaluates the
 * condition separately, so a caller that needs both answers asks for both.
 */
#include "sim/resource_expression.h"

#include <cctype>
#include <utility>

namespace {

// Deeper nesting than this, of groups or of conditions, is refused rather
// than followed: the parsers recurse once per level.
constexpr int kMaxDepth = 100;

// std::tolower is undefined for negative values, which a plain char above 127 may be, hence the
// inner cast.
unsigned char Lower(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Adds `c` to `set` in both cases, since matching ignores case.
void AddBothCases(std::bitset<256>& set, unsigned char c) {
    set.set(c);
    set.set(static_cast<unsigned char>(std::tolower(c)));
    set.set(static_cast<unsigned char>(std::toupper(c)));
}

// A tree node of the pattern. `set` is an index into the parser's list of character sets and
// counts only for Set; Star and Plus have exactly one child, Concat and Alternatives at least one.
struct PatternNode {
    enum Kind { Set, Concat, Alternatives, Star, Plus } kind = Set;
    int set = 0;
    std::vector<PatternNode> children;
};

// Reads the pattern part of an expression, up to its end or to the `{` of
// its condition, into a tree of nodes. Every method returns false on a
// malformed pattern.
class PatternParser {
public:
    PatternParser(const std::string& text, std::vector<std::bitset<256>>& sets) : text_(text), sets_(sets) {}

    // On success `end` is the position of the `{`, or the length of the text when there is no
    // condition.
    bool Parse(PatternNode& root, size_t& end) {
        if (!Alternatives(root, 0)) {
            return false;
        }
        // Only the end or a condition may follow; a `)` here has no `(`.
        if (at_ < text_.size() && text_[at_] != '{') {
            return false;
        }
        end = at_;
        return true;
    }

private:
    // An unescaped `{` ends the pattern even inside a group, which is then refused for want of its
    // `)`. Atom steps over `\{`, and List does not call this, so `[{]` is an ordinary list.
    bool AtEnd() const { return at_ >= text_.size() || text_[at_] == '{'; }

    // `node` becomes an Alternatives node even for a single branch; Emit adds no split for that.
    // `depth` grows only in Atom, when a group opens.
    bool Alternatives(PatternNode& node, int depth) {
        node.kind = PatternNode::Alternatives;
        for (;;) {
            PatternNode branch;
            if (!Sequence(branch, depth)) {
                return false;
            }
            node.children.push_back(std::move(branch));
            if (AtEnd() || text_[at_] != '|') {
                return true;
            }
            ++at_;
        }
    }

    // One or more repeated atoms; an empty branch is refused.
    bool Sequence(PatternNode& node, int depth) {
        node.kind = PatternNode::Concat;
        // Stops at `|` or `)` without taking it: the first is for Alternatives, the second for the
        // group in Atom.
        while (!AtEnd() && text_[at_] != '|' && text_[at_] != ')') {
            PatternNode atom;
            if (!Atom(atom, depth)) {
                return false;
            }
            // Repeats wrap what was read so far, so in `ab*` the star covers only `b`, and `a*+`
            // is a Plus around a Star.
            while (!AtEnd() && (text_[at_] == '*' || text_[at_] == '+')) {
                PatternNode repeated;
                repeated.kind = text_[at_] == '*' ? PatternNode::Star : PatternNode::Plus;
                repeated.children.push_back(std::move(atom));
                atom = std::move(repeated);
                ++at_;
            }
            node.children.push_back(std::move(atom));
        }
        // Refuses `a||b`, `a|` and `()`, each of which has a branch without atoms.
        return !node.children.empty();
    }

    // Called with `at_` on a character that is not `{`, `|` or `)`; on success `at_` is just past
    // the atom.
    bool Atom(PatternNode& node, int depth) {
        const char c = text_[at_];
        switch (c) {
        case '(':
            if (depth >= kMaxDepth) {
                return false;
            }
            ++at_;
            // Alternatives may also stop at the end of the text or at a `{`, so the `)` has to be
            // checked for.
            if (!Alternatives(node, depth + 1) || at_ >= text_.size() || text_[at_] != ')') {
                return false;
            }
            ++at_;
            return true;
        case '[':
            ++at_;
            return List(node);
        // Here `?` stands for exactly one character of any value, not for an optional one; `?*`
        // matches any name, the empty one too.
        case '?': {
            ++at_;
            std::bitset<256> any;
            any.set();
            return NewSet(node, any);
        }
        // The escaped character loses its special meaning, so `\?` matches a question mark. A
        // backslash at the end of the text is refused.
        case '\\':
            if (at_ + 1 >= text_.size()) {
                return false;
            }
            at_ += 2;
            return Literal(node, static_cast<unsigned char>(text_[at_ - 1]));
        case '*':
        case '+':  // nothing precedes it
        case ']':
        case '}':
            return false;
        default:
            ++at_;
            return Literal(node, static_cast<unsigned char>(c));
        }
    }

    bool Literal(PatternNode& node, unsigned char c) {
        std::bitset<256> set;
        AddBothCases(set, c);
        return NewSet(node, set);
    }

    // The node holds an index because the list may move its sets as it grows. The result is always
    // true, so that callers can return it directly.
    bool NewSet(PatternNode& node, const std::bitset<256>& set) {
        node.kind = PatternNode::Set;
        node.set = static_cast<int>(sets_.size());
        sets_.push_back(set);
        return true;
    }

    // One character of a list, escaped or not; false at the end of the text.
    bool ListChar(unsigned char& c) {
        if (at_ >= text_.size()) {
            return false;
        }
        // An escape lets `]`, `^` or `-` be a plain member: `[\]]` is a list of one bracket.
        if (text_[at_] == '\\') {
            if (at_ + 1 >= text_.size()) {
                return false;
            }
            ++at_;
        }
        c = static_cast<unsigned char>(text_[at_++]);
        return true;
    }

    // After the `[`: the members, ranges among them, up to the `]`.
    bool List(PatternNode& node) {
        const bool negated = at_ < text_.size() && text_[at_] == '^';
        if (negated) {
            ++at_;
        }
        std::bitset<256> set;
        bool empty = true;
        // A `]` right after the `[` closes the list, which leaves it empty and so refused.
        while (at_ < text_.size() && text_[at_] != ']') {
            unsigned char first = 0;
            if (!ListChar(first)) {
                return false;
            }
            unsigned char last = first;
            // A `-` between two members makes a range; first or last, it is itself.
            if (at_ + 1 < text_.size() && text_[at_] == '-' && text_[at_ + 1] != ']') {
                ++at_;
                // A range that runs backwards, such as `[c-a]`, is malformed.
                if (!ListChar(last) || last < first) {
                    return false;
                }
            }
            // The counter is wider than a byte: an unsigned char could never pass a `last` of 255
            // and the loop would not end.
            for (unsigned c = first; c <= last; ++c) {
                AddBothCases(set, static_cast<unsigned char>(c));
            }
            empty = false;
        }
        if (at_ >= text_.size() || empty) {
            return false;
        }
        ++at_;
        // Inverted after both cases were added, so `[^a]` shuts out `A` as well.
        return NewSet(node, negated ? ~set : set);
    }

    const std::string& text_;
    std::vector<std::bitset<256>>& sets_;
    size_t at_ = 0;
};

using Step = ResourceExpression::Step;

// Appends the steps of `node` to the program. Each piece is laid out so that a match of it ends at
// the step right after it, which is why a Concat is just its children in a row. In a Split, `a`
// and `b` are the two ways on; in a Jump, `a` is the target.
void Emit(const PatternNode& node, std::vector<Step>& program) {
    const int start = static_cast<int>(program.size());
    switch (node.kind) {
    case PatternNode::Set:
        program.push_back({Step::Char, node.set, 0});
        break;
    case PatternNode::Concat:
        for (const PatternNode& child : node.children) {
            Emit(child, program);
        }
        break;
    case PatternNode::Alternatives: {
        std::vector<size_t> jumps;
        // With `a|b` this gives 0: Split to 1 or 3, 1: Char a, 2: Jump to 4, 3: Char b, and 4 is
        // whatever follows. Targets that are not known yet are 0 until filled in, through indices,
        // since the vector may move while it grows.
        for (size_t i = 0; i + 1 < node.children.size(); ++i) {
            const size_t split = program.size();
            program.push_back({Step::Split, static_cast<int>(split + 1), 0});
            Emit(node.children[i], program);
            jumps.push_back(program.size());
            program.push_back({Step::Jump, 0, 0});
            program[split].b = static_cast<int>(program.size());
        }
        Emit(node.children.back(), program);
        for (size_t jump : jumps) {
            program[jump].a = static_cast<int>(program.size());
        }
        break;
    }
    case PatternNode::Star:
        // `a*` gives 0: Split to 1 or 3, 1: Char a, 2: Jump to 0. The split comes first so that
        // the loop can be skipped altogether.
        program.push_back({Step::Split, start + 1, 0});
        Emit(node.children[0], program);
        program.push_back({Step::Jump, start, 0});
        program[static_cast<size_t>(start)].b = static_cast<int>(program.size());
        break;
    case PatternNode::Plus:
        // `a+` gives 0: Char a, 1: Split to 0 or 2. The split comes after the child, so at least
        // one pass is needed.
        Emit(node.children[0], program);
        program.push_back({Step::Split, start, static_cast<int>(program.size() + 1)});
        break;
    }
}

// Adds state `pc` and every state reachable from it without a character to
// `states`, each once per step: `mark` holds the step that last added a state.
void AddState(const std::vector<Step>& program, int pc, uint32_t step, std::vector<uint32_t>& mark,
              std::vector<int>& stack, std::vector<int>& states) {
    // A stack of its own replaces recursion, and it is empty again on return, so callers can reuse
    // it.
    stack.push_back(pc);
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        // Besides dropping duplicates, this ends loops that take no character, as in `(a*)*`. The
        // marks start at 0, so callers must number their steps from 1.
        if (mark[static_cast<size_t>(at)] == step) {
            continue;
        }
        mark[static_cast<size_t>(at)] = step;
        const Step& s = program[static_cast<size_t>(at)];
        if (s.kind == Step::Jump) {
            stack.push_back(s.a);
        } else if (s.kind == Step::Split) {
            stack.push_back(s.b);
            stack.push_back(s.a);
        } else {
            // Only Char and Match steps are listed; splits and jumps are followed here and never
            // seen by the matching loop.
            states.push_back(at);
        }
    }
}

}  // namespace

// A node of the condition: a comparison, or !, && or || of others.
struct ResourceExpression::Condition {
    // A comparison has no children and uses `name`, `index` and `value`; Not has one child, And
    // and Or have two or more.
    enum Kind { Equal, NotEqual, Not, And, Or } kind = Equal;
    std::string name;
    size_t index = 0;  // of the name in the expression's list of names
    ExpressionValue value;
    std::vector<std::unique_ptr<Condition>> children;

    // And and Or stop at the first child that settles the answer, so the attributes of later
    // children may not be asked for.
    bool Holds(const AttributeSource& attributes) const {
        switch (kind) {
        case Not:
            return !children[0]->Holds(attributes);
        case And:
            for (const auto& child : children) {
                if (!child->Holds(attributes)) {
                    return false;
                }
            }
            return true;
        case Or:
            for (const auto& child : children) {
                if (child->Holds(attributes)) {
                    return true;
                }
            }
            return false;
        default:
            break;
        }
        ExpressionValue actual;
        // An attribute that is absent or of the other type fails both comparisons. For a missing
        // A, `A != 1` is therefore false while `!(A == 1)` is true.
        if (!attributes.Value(name, index, actual) || actual.isText != value.isText) {
            return false;
        }
        const bool same = value.isText ? SameTextIgnoringCase(actual.text, value.text) : actual.number == value.number;
        return kind == Equal ? same : !same;
    }
};

namespace {

using Condition = ResourceExpression::Condition;

// Reads the condition between the braces. Every method returns false on a
// malformed condition.
class ConditionParser {
public:
    // `at` is the position after the `{` and `end` that of the closing `}`, which the parser never
    // reads.
    ConditionParser(const std::string& text, size_t at, size_t end, std::vector<std::string>& names)
        : text_(text), at_(at), end_(end), names_(names) {}

    bool Parse(std::unique_ptr<Condition>& root) {
        if (!Or(root, 0)) {
            return false;
        }
        SkipBlanks();
        // Anything left over, such as a stray `)`, makes the condition malformed.
        return at_ == end_;
    }

private:
    void SkipBlanks() {
        while (at_ < end_ && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            ++at_;
        }
    }
    // Moves past the token only when all of it is there; otherwise only the blanks before it are
    // skipped, so another token can be tried at the same place.
    bool Take(const char* token) {
        SkipBlanks();
        size_t i = 0;
        while (token[i] != '\0' && at_ + i < end_ && text_[at_ + i] == token[i]) {
            ++i;
        }
        if (token[i] != '\0') {
            return false;
        }
        at_ += i;
        return true;
    }

    // `kind` of one or more operands joined by `token`.
    bool Joined(std::unique_ptr<Condition>& node, int depth, const char* token, Condition::Kind kind,
                bool (ConditionParser::*operand)(std::unique_ptr<Condition>&, int)) {
        // `operand` is the method for the next tighter level. A single operand is handed up
        // without a node around it, while `A==1 && B==2 && C==3` becomes one And with three
        // children.
        std::unique_ptr<Condition> first;
        if (!(this->*operand)(first, depth)) {
            return false;
        }
        if (!Take(token)) {
            node = std::move(first);
            return true;
        }
        node.reset(new Condition);
        node->kind = kind;
        node->children.push_back(std::move(first));
        do {
            std::unique_ptr<Condition> next;
            if (!(this->*operand)(next, depth)) {
                return false;
            }
            node->children.push_back(std::move(next));
        } while (Take(token));
        return true;
    }

    // Built on And, so `&&` binds tighter: `A==1 || B==2 && C==3` holds when A is 1, whatever B
    // and C are.
    bool Or(std::unique_ptr<Condition>& node, int depth) {
        return Joined(node, depth, "||", Condition::Or, &ConditionParser::And);
    }
    bool And(std::unique_ptr<Condition>& node, int depth) {
        return Joined(node, depth, "&&", Condition::And, &ConditionParser::Unary);
    }

    // Both `!` and `(` add a level to `depth`, which bounds the recursion through Or, And and
    // Unary. A `!` covers the whole comparison after it: `!A == 1` means `!(A == 1)`.
    bool Unary(std::unique_ptr<Condition>& node, int depth) {
        if (depth >= kMaxDepth) {
            return false;
        }
        if (Take("!")) {
            // "!=" cannot start an operand; a lone "!" negates.
            node.reset(new Condition);
            node->kind = Condition::Not;
            // Adds an empty pointer for the recursive call to fill.
            node->children.emplace_back();
            return Unary(node->children[0], depth + 1);
        }
        if (Take("(")) {
            return Or(node, depth + 1) && Take(")");
        }
        return Comparison(node);
    }

    // The name must stand on the left and the constant on the right; two names cannot be compared.
    bool Comparison(std::unique_ptr<Condition>& node) {
        node.reset(new Condition);
        if (!Name(node->name, node->index)) {
            return false;
        }
        if (Take("==")) {
            node->kind = Condition::Equal;
        } else if (Take("!=")) {
            node->kind = Condition::NotEqual;
        } else {
            return false;
        }
        SkipBlanks();
        // Without an opening quote the value must be a number; a missing value fails there for
        // lack of digits.
        return at_ < end_ && text_[at_] == '"' ? Text(node->value) : Number(node->value);
    }

    // Gives each distinct name one index, shared by all its uses, so `index` can stand for the
    // name. Names are compared with case, unlike text values, and may not begin with a digit.
    bool Name(std::string& name, size_t& index) {
        SkipBlanks();
        const size_t start = at_;
        while (at_ < end_ && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) {
            ++at_;
        }
        if (at_ == start || std::isdigit(static_cast<unsigned char>(text_[start]))) {
            return false;
        }
        name = text_.substr(start, at_ - start);
        for (index = 0; index < names_.size(); ++index) {
            if (names_[index] == name) {
                return true;
            }
        }
        // The loop ended with `index` equal to the size of the list, which is the very place the
        // new name takes.
        names_.push_back(name);
        return true;
    }

    // "text", with \" and \\ for a quote and a backslash.
    bool Text(ExpressionValue& value) {
        value.isText = true;
        ++at_;
        while (at_ < end_ && text_[at_] != '"') {
            // A backslash takes the next character as it is, so an escaped quote does not end the
            // text.
            if (text_[at_] == '\\' && at_ + 1 < end_) {
                ++at_;
            }
            value.text += text_[at_++];
        }
        if (at_ >= end_) {
            return false;
        }
        ++at_;
        return true;
    }

    // Decimal, with a sign if need be, or hex with 0x; at most 63 bits.
    bool Number(ExpressionValue& value) {
        const bool negative = at_ < end_ && text_[at_] == '-';
        if (negative) {
            ++at_;
        }
        int base = 10;
        if (at_ + 1 < end_ && text_[at_] == '0' && (text_[at_ + 1] == 'x' || text_[at_ + 1] == 'X')) {
            base = 16;
            at_ += 2;
        }
        const size_t start = at_;
        uint64_t number = 0;
        // Hex digits are read in decimal numbers too, so that the check against `base` refuses
        // `12AB` at the `A`.
        while (at_ < end_ && std::isxdigit(static_cast<unsigned char>(text_[at_]))) {
            const unsigned char c = static_cast<unsigned char>(text_[at_]);
            const int digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
            // Tests for overflow before multiplying, when nothing has wrapped yet. After
            // 922337203685477580 a decimal 7 still fits, giving INT64_MAX, but an 8 is refused.
            // The limit applies to the digits without their sign, so INT64_MIN cannot be written.
            if (digit >= base || number > (static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(digit)) /
                                              static_cast<uint64_t>(base)) {
                return false;
            }
            number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
            ++at_;
        }
        // Refuses a lone `-`, `0x` without digits, and negative hex such as `-0x10`.
        if (at_ == start || (negative && base == 16)) {
            return false;
        }
        value.number = negative ? -static_cast<int64_t>(number) : static_cast<int64_t>(number);
        // A number runs into no name: 12AB is malformed, not 12 then AB.
        return at_ >= end_ || !(std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_');
    }

    const std::string& text_;
    size_t at_;
    size_t end_;
    std::vector<std::string>& names_;
};

}  // namespace

// These are defaulted here, after Condition is defined, because deleting one through its
// unique_ptr needs the complete type.
ResourceExpression::ResourceExpression() = default;
ResourceExpression::~ResourceExpression() = default;
ResourceExpression::ResourceExpression(ResourceExpression&&) noexcept = default;
ResourceExpression& ResourceExpression::operator=(ResourceExpression&&) noexcept = default;

// Replaces whatever was parsed before. On failure the program is left empty, so MatchesName then
// answers false for every name.
bool ResourceExpression::Parse(const std::string& text) {
    program_.clear();
    sets_.clear();
    condition_.reset();
    names_.clear();
    masked_ = false;
    PatternNode root;
    size_t end = 0;
    if (!PatternParser(text, sets_).Parse(root, end)) {
        sets_.clear();
        return false;
    }
    Emit(root, program_);
    // Being last, the Match step also guarantees that a step follows each Char, which the matching
    // relies on when it goes to `pc + 1`.
    program_.push_back({Step::Match, 0, 0});
    MakeMasks();
    if (end < text.size()) {
        // The condition runs from after the `{` to a `}` that ends the text.
        size_t close = text.size();
        while (close > end && std::isspace(static_cast<unsigned char>(text[close - 1]))) {
            --close;
        }
        // The first test refuses `a{`, where the last character is the opening brace itself. The
        // last `}` is the one that counts, so a text value may contain braces. An empty `{}` gets
        // past here but fails in the parser for want of a name.
        if (close <= end + 1 || text[close - 1] != '}' ||
            !ConditionParser(text, end + 1, close - 1, names_).Parse(condition_)) {
            program_.clear();
            sets_.clear();
            condition_.reset();
            names_.clear();
            masked_ = false;
            return false;
        }
    }
    return true;
}

// Works out in advance what MatchesWithSets finds as it goes. A mask has one bit per program step,
// so a program of more than 64 steps leaves `masked_` false and the masks unused.
void ResourceExpression::MakeMasks() {
    const size_t count = program_.size();
    if (count > 64) {
        return;
    }
    reach_.assign(count + 1, 0);
    std::vector<uint32_t> mark(count, 0);
    std::vector<int> stack;
    std::vector<int> states;
    for (size_t pc = 0; pc < count; ++pc) {
        states.clear();
        // Numbering the steps from `pc + 1` gives each start a mark of its own, so the marks need
        // no clearing in between. For `a*`, with its Match at 3, `reach_[0]` has bits 1 and 3: 10.
        AddState(program_, static_cast<int>(pc), static_cast<uint32_t>(pc + 1), mark, stack, states);
        for (int state : states) {
            reach_[pc] |= uint64_t{1} << state;
        }
    }
    takes_.fill(0);
    matchMask_ = 0;
    for (size_t pc = 0; pc < count; ++pc) {
        const Step& s = program_[pc];
        if (s.kind == Step::Match) {
            matchMask_ |= uint64_t{1} << pc;
        } else if (s.kind == Step::Char) {
            for (unsigned c = 0; c < 256; ++c) {
                if (sets_[static_cast<size_t>(s.a)].test(c)) {
                    // Indexed by character: the bits of the Char steps that accept it. For `a*`,
                    // `a` and `A` both get 2 and all others 0.
                    takes_[c] |= uint64_t{1} << pc;
                }
            }
        }
    }
    masked_ = true;
}

// The whole name must match, not a part of it. The two ways give the same answer; they differ only
// in how they keep the set of states.
bool ResourceExpression::MatchesName(const std::string& name) const {
    if (program_.empty()) {
        return false;
    }
    return masked_ ? MatchesWithMasks(name) : MatchesWithSets(name);
}

// A state that takes the character moves to the next one, and on to what
// that one reaches.
bool ResourceExpression::MatchesWithMasks(const std::string& name) const {
    // For `a*` and the name `aa`, the states are 10 at first; `a` leaves bit 1, which leads to
    // `reach_[2]`, again 10. At the end bit 3, the Match, is set, so the name matches.
    uint64_t current = reach_[0];
    for (char c : name) {
        uint64_t moved = current & takes_[static_cast<unsigned char>(c)];
        uint64_t next = 0;
        for (size_t pc = 0; moved != 0; ++pc, moved >>= 1) {
            if ((moved & 1) != 0) {
                next |= reach_[pc + 1];
            }
        }
        // With no state left no later character can help. This also drops a Match reached before
        // the end of the name, since that step takes no character.
        if (next == 0) {
            return false;
        }
        current = next;
    }
    return (current & matchMask_) != 0;
}

bool ResourceExpression::MatchesWithSets(const std::string& name) const {
    std::vector<uint32_t> mark(program_.size(), 0);
    std::vector<int> stack;
    std::vector<int> current;
    std::vector<int> next;
    uint32_t step = 1;
    AddState(program_, 0, step, mark, stack, current);
    for (char c : name) {
        // A new number for each character makes all marks of the one before stale at once, without
        // a pass to reset them.
        ++step;
        next.clear();
        for (int pc : current) {
            const Step& s = program_[static_cast<size_t>(pc)];
            if (s.kind == Step::Char && sets_[static_cast<size_t>(s.a)].test(static_cast<unsigned char>(c))) {
                AddState(program_, pc + 1, step, mark, stack, next);
            }
        }
        // Swapping keeps the storage of both lists in use from one character to the next.
        current.swap(next);
        if (current.empty()) {
            return false;
        }
    }
    for (int pc : current) {
        if (program_[static_cast<size_t>(pc)].kind == Step::Match) {
            return true;
        }
    }
    return false;
}

// An expression without a condition holds for any attributes. That is also the answer after a
// failed Parse, where only MatchesName says no.
bool ResourceExpression::HoldsFor(const AttributeSource& attributes) const {
    return condition_ == nullptr || condition_->Holds(attributes);
}
