#include "tools/suitecfg/backup_json.h"

#include <set>
#include <utility>

#include "tools/suitecfg/registry_names.h"
#include "tools/suitecfg/safe_text.h"
#include "tools/suitecfg/text_encoding.h"

using Json = nlohmann::ordered_json;

namespace {

// Longest library message a problem quotes.
const size_t kShownMessageChars = 300;

// The offset of the first bracket that opens one container more than the
// limit allows, outside strings; npos when there is none. Linear, and
// without recursion, so that any depth is measured safely.
size_t TooDeepAt(const std::string& content) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxBackupNesting) {
                return i;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string::npos;
}

// The library's message without its own prefix and place: "[json.exception.
// parse_error.101] parse error at line 1, column 5: syntax error ..." gives
// "syntax error ...".
std::string MessageOf(const std::string& what) {
    size_t start = what.find("] ");
    start = start == std::string::npos ? 0 : start + 2;
    const size_t column = what.find(", column ", start);
    if (column != std::string::npos) {
        const size_t colon = what.find(": ", column);
        if (colon != std::string::npos) {
            start = colon + 2;
        }
    }
    return CutText(what.substr(start), kShownMessageChars);
}

// Builds the document as the parser reads it. Each object's names are
// compared as the registry compares them; a name given again is noted.
class BackupBuilder : public Json::json_sax_t {
public:
    BackupBuilder(const std::string& content, Json* root, std::vector<std::string>* problems)
        : content_(content), root_(root), problems_(problems) {}

    bool failed() const { return failed_; }

    bool null() override { return Add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) override { return Add(Json(value)) != nullptr; }
    bool number_integer(number_integer_t value) override { return Add(Json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) override { return Add(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&) override { return Add(Json(value)) != nullptr; }
    bool string(string_t& value) override { return Add(Json(std::move(value))) != nullptr; }
    bool binary(binary_t& value) override { return Add(Json::binary(std::move(value))) != nullptr; }

    bool start_object(std::size_t) override {
        open_.push_back(Add(Json::object()));
        names_.emplace_back();
        return true;
    }

    bool key(string_t& name) override {
        Json::object_t* members = open_.back()->get_ptr<Json::object_t*>();
        if (names_.back().insert(Utf8ToWide(name)).second) {
            // A name new to the registry is new to JSON too: no search.
            members->emplace_back(std::move(name), nullptr);
            member_ = &members->back().second;
        } else {
            problems_->push_back(Quoted(name) + " is named more than once (case ignored)");
            member_ = &(*open_.back())[name];
        }
        return true;
    }

    bool end_object() override {
        open_.pop_back();
        names_.pop_back();
        return true;
    }

    bool start_array(std::size_t) override {
        open_.push_back(Add(Json::array()));
        return true;
    }

    bool end_array() override {
        open_.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& error) override {
        failed_ = true;
        if (error.id == 406) {
            // A number beyond the range of a double: the position is its end.
            const size_t start = position >= lastToken.size() ? position - lastToken.size() : 0;
            problems_->push_back("not valid JSON at " + TextPlace(content_, start) + ": the number " +
                                 CutText(lastToken, 40) + " is beyond the range of a number");
        } else {
            const size_t at = position > 0 ? position - 1 : 0;
            problems_->push_back("not valid JSON at " + TextPlace(content_, at) + ": " + MessageOf(error.what()));
        }
        return false;
    }

private:
    // Places a value where the parser is, and returns where it now lives.
    Json* Add(Json value) {
        if (open_.empty()) {
            *root_ = std::move(value);
            return root_;
        }
        Json* container = open_.back();
        if (container->is_array()) {
            container->push_back(std::move(value));
            return &container->back();
        }
        *member_ = std::move(value);
        return member_;
    }

    const std::string& content_;
    Json* root_;
    std::vector<std::string>* problems_;
    std::vector<Json*> open_;
    std::vector<std::set<std::wstring, RegistryNameLess>> names_;
    Json* member_ = nullptr;
    bool failed_ = false;
};

}  // namespace

std::string TextPlace(const std::string& content, size_t offset) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset && i < content.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(content[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;  // a character begins here; UTF-8 continuation bytes do not count
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool ParseBackupJson(const std::string& content, Json* parsed, std::vector<std::string>* problems) {
    const size_t tooDeep = TooDeepAt(content);
    if (tooDeep != std::string::npos) {
        problems->push_back("the file nests deeper than " + std::to_string(kMaxBackupNesting) + " levels at " +
                            TextPlace(content, tooDeep) + "; no backup does");
        return false;
    }
    BackupBuilder builder(content, parsed, problems);
    const bool parsedWhole = Json::sax_parse(content, &builder);
    return parsedWhole && !builder.failed();
}
