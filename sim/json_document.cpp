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

private:
    static constexpr int kNumberOutOfRange = 406;  // nlohmann's out_of_range.406
    JsonRefusal& refusal_;
};

}  // namespace

bool ParseJsonDocument(const std::string& text, Json& document, JsonRefusal& refusal) {
    DocumentBuilder builder(document, refusal);
    Json::sax_parse(text, &builder);
    return !builder.is_errored();
}
