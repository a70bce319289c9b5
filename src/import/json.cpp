// A small JSON reader for files from other trackers: values with the line each began on.
#include "import/json.h"

#include <fmt/format.h>

#include "exports/utf8.h"

namespace quorvin::json {

// Parses JSON text by recursive descent into a tree of Value nodes, each tagged with the line it
// began on. parse builds one Parser, whose document() reads a single value and refuses any
// trailing text. value() dispatches on the first character to object, array, string, number or a
// literal, and passes a depth counter down so nesting is bounded. All methods share one position
// and one line counter, which only skip_space advances. Every error goes through fail, which
// throws ParseError with the current line.
const Value* Value::find(std::string_view name) const noexcept {
    // Scanning from the back returns the last of repeated names: for {"a":1,"a":2}, find("a")
    // gives the 2.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->name == name) return &it->value;
    }
    return nullptr;
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {
        // A leading byte-order mark is skipped before anything else is read; anywhere else it is
        // not JSON whitespace and fails.
        if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    }

    Value document() {
        Value value = this->value(0);
        skip_space();
        // Only whitespace may follow the value, so "1 2" fails here.
        if (pos_ != text_.size()) fail("unexpected text after the end of the JSON value");
        return value;
    }

private:
    [[noreturn]] void fail(std::string_view what) const {
        // The line is where reading stopped, which may lie after the line where the faulty value
        // began.
        throw ParseError(line_, fmt::format("line {}: {}", line_, what));
    }

    void skip_space() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                // Lines are counted only here. Strings refuse raw control characters, so in valid
                // JSON every newline passes through this loop.
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    Value value(int depth) {
        skip_space();
        if (pos_ >= text_.size()) fail("the JSON text ends where a value was expected");
        Value value;
        value.line = line_;
        const char c = text_[pos_];
        if (c == '{' || c == '[') {
            // The check comes before the bracket is taken and children get depth + 1, so the top
            // value sits at 0 and 64 nested containers pass; a 65th opening bracket fails.
            if (depth >= MAX_DEPTH) fail("the JSON values are nested too deeply");
            ++pos_;
            if (c == '{') {
                value.kind = Value::Kind::object;
                object(value, depth + 1);
            } else {
                value.kind = Value::Kind::array;
                array(value, depth + 1);
            }
        } else if (c == '"') {
            value.kind = Value::Kind::string;
            value.text = string();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            value.kind = Value::Kind::number;
            value.text = number();
        } else if (literal("true")) {
            value.kind = Value::Kind::boolean;
            value.boolean = true;
        } else if (literal("false")) {
            // A Value starts with boolean false, so false only sets the kind.
            value.kind = Value::Kind::boolean;
        } else if (literal("null")) {
            value.kind = Value::Kind::null;
        } else {
            fail("a JSON value was expected");
        }
        return value;
    }

    bool literal(std::string_view word) {
        // substr stops at the end of the text, so a cut-off "tru" compares unequal and falls
        // through to the error.
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    void object(Value& value, int depth) {
        skip_space();
        if (take('}')) return;
        for (;;) {
            skip_space();
            if (pos_ >= text_.size() || text_[pos_] != '"')
                fail("a member name in double quotes was expected");
            std::string name = string();
            skip_space();
            if (!take(':')) fail("a colon was expected after a member name");
            // Repeated names are all kept in file order; find decides which one wins.
            value.members.push_back({std::move(name), this->value(depth)});
            skip_space();
            if (take('}')) return;
            if (!take(',')) fail("a comma or a closing brace was expected");
        }
    }

    void array(Value& value, int depth) {
        skip_space();
        if (take(']')) return;
        for (;;) {
            value.items.push_back(this->value(depth));
            skip_space();
            if (take(']')) return;
            if (!take(',')) fail("a comma or a closing bracket was expected");
        }
    }

    std::string number() {
        const std::size_t start = pos_;
        take('-');
        const auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
                ++pos_;
            return pos_ - from;
        };
        // A leading zero ends the integer part, so "012" returns "0" and the "1" then fails in
        // whichever caller reads next.
        if (take('0')) {
            // no further digits may follow a leading zero
        } else if (digits() == 0) {
            fail("a number was expected");
        }
        // A fraction or an exponent needs at least one digit: "1." and "1e" fail, while "1.5e+3"
        // passes.
        if (take('.') && digits() == 0) fail("a digit was expected after the decimal point");
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (digits() == 0) fail("a digit was expected in the exponent");
        }
        // The number is kept as written, not converted, so range and precision are left to whoever
        // reads Value::text.
        return std::string(text_.substr(start, pos_ - start));
    }

    unsigned hex4() {
        // The length check comes first, so the loop never reads past the text.
        if (pos_ + 4 > text_.size()) fail("a \\u escape needs four hexadecimal digits");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                fail("a \\u escape needs four hexadecimal digits");
            }
        }
        return value;
    }

    std::string string() {
        ++pos_;  // the opening quote
        std::string result;
        for (;;) {
            if (pos_ >= text_.size()) fail("a string is not closed");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                break;
            }
            // Bytes from 0x80 up pass here unchecked; they are checked as UTF-8 only once the
            // whole string is built.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("a control character stands unescaped in a string");
            if (c != '\\') {
                result.push_back(c);
                ++pos_;
                continue;
            }
            ++pos_;
            if (pos_ >= text_.size()) fail("a string is not closed");
            const char escape = text_[pos_++];
            switch (escape) {
                case '"':
                    result.push_back('"');
                    break;
                case '\\':
                    result.push_back('\\');
                    break;
                case '/':
                    result.push_back('/');
                    break;
                case 'b':
                    result.push_back('\b');
                    break;
                case 'f':
                    result.push_back('\f');
                    break;
                case 'n':
                    result.push_back('\n');
                    break;
                case 'r':
                    result.push_back('\r');
                    break;
                case 't':
                    result.push_back('\t');
                    break;
                case 'u': {
                    char32_t code = hex4();
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (!literal("\\u")) fail("a high surrogate is not followed by a low surrogate");
                        const char32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF)
                            fail("a high surrogate is not followed by a low surrogate");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        fail("a low surrogate stands alone");
                    }
                    append_utf8(result, code);
                    break;
                }
                default:
                    fail("an unknown escape stands in a string");
            }
        }
        // Raw bytes were copied unchecked, so malformed UTF-8 in the file is caught here for the
        // whole string.
        if (!is_valid_utf8(result)) fail("a string is not valid UTF-8");
        return result;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    // Starts at 1 to match Value::line.
    std::size_t line_ = 1;
};

}  // namespace

Value parse(std::string_view text) {
    return Parser(text).document();
}

}  // namespace quorvin::json
