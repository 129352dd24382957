#include "sim/json_document.h"

namespace {

using Json = nlohmann::ordered_json;

// nlohmann's message without its own prefix and place: "syntax error while
// parsing value - invalid literal; last read: 'tru'".
std::string MessageOf(const std::string& what) {
    const size_t column = what.find("column ");
    const size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    if (colon != std::string::npos) {
        return what.substr(colon + 2);
    }
    const size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

// nlohmann's own builder of the document, told not to throw, which keeps
// the place of the refusal: the parser hands it the position that its
// exceptions leave out for a number out of range.
class DocumentBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    DocumentBuilder(Json& document, JsonRefusal& refusal)
        : json_sax_dom_parser<Json>(document, false), refusal_(refusal) {}

    template <typename Exception>
    bool parse_error(size_t position, const std::string& token, const Exception& e) {
        // `position` counts the bytes read. A syntax error is named at the
        // byte that broke it, the last one read; a number out of range at
        // its first byte, the whole number having been read.
        if (e.id == kNumberOutOfRange) {
            refusal_.offset = position >= token.size() ? position - token.size() : 0;
            refusal_.message = "the number " + token + " is out of range (the largest is about 1.8e308)";
        } else {
            refusal_.offset = position == 0 ? 0 : position - 1;
            refusal_.message = MessageOf(e.what());
        }
        return json_sax_dom_parser<Json>::parse_error(position, token, e);
    }

    bool start_object(size_t length) {
        return Deeper() && json_sax_dom_parser<Json>::start_object(length);
    }
    bool start_array(size_t length) {
        return Deeper() && json_sax_dom_parser<Json>::start_array(length);
    }
    bool end_object() {
        --depth_;
        return json_sax_dom_parser<Json>::end_object();
    }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser<Json>::end_array();
    }

    bool tooDeep() const { return tooDeep_; }

private:
    static constexpr int kNumberOutOfRange = 406;  // nlohmann's out_of_range.406

    bool Deeper() {
        tooDeep_ = ++depth_ > kMaxJsonDepth;
        return !tooDeep_;
    }

    JsonRefusal& refusal_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

// The offset of the bracket or brace that opens level `level` of nesting,
// outside strings; the text's end when none does.
size_t OffsetOfLevel(const std::string& text, int level) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                i += text[i] == '\\' ? 1 : 0;
            }
        } else if (c == '[' || c == '{') {
            if (++depth == level) {
                return i;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

}  // namespace

bool ParseJsonDocument(const std::string& text, Json& document, JsonRefusal& refusal) {
    DocumentBuilder builder(document, refusal);
    const bool parsed = Json::sax_parse(text, &builder);
    if (builder.tooDeep()) {
        refusal.offset = OffsetOfLevel(text, kMaxJsonDepth + 1);
        refusal.message = "nests deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        refusal.tooDeep = true;
        return false;
    }
    return parsed && !builder.is_errored();
}
