#pragma once
// The structure walk under the readers of whole server answers (/sync and
// the sliding sync): values are found as text without a tree of the whole
// answer, so a bad string inside one event costs only that event.

#include "base/json_read.h"
#include "matrix_client/matrix_error.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tolm::mx::answer_text {

[[noreturn]] inline void notJson() {
    throw MatrixException::malformed(QStringLiteral("The sync answer is not valid JSON"));
}

// Walks the text of an answer: finds where each value starts and ends,
// checks the structure (brackets, strings) and leaves the reading of values
// to nlohmann, one small value at a time. Never recurses, so deep nesting
// cannot exhaust the stack.
class Scanner {
public:
    explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    char peek() {
        ws();
        return p_ < end_ ? *p_ : '\0';
    }
    bool atEnd() {
        ws();
        return p_ == end_;
    }
    bool take(char c) {
        ws();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) notJson();
    }

    // One string with its quotes.
    std::string_view string() {
        ws();
        if (p_ >= end_ || *p_ != '"') notJson();
        const char* begin = p_;
        skipString();
        return {begin, std::size_t(p_ - begin)};
    }

    // One value of any kind, as text. Scalars are not checked here.
    std::string_view value() {
        ws();
        if (p_ >= end_) notJson();
        const char* begin = p_;
        const char c = *p_;
        if (c == '"') {
            skipString();
        } else if (c == '{' || c == '[') {
            std::string open;
            while (true) {
                if (p_ >= end_) notJson();
                const char d = *p_;
                if (d == '"') {
                    skipString();
                    continue;
                }
                ++p_;
                if (d == '{' || d == '[') {
                    open.push_back(d == '{' ? '}' : ']');
                } else if (d == '}' || d == ']') {
                    if (open.empty() || open.back() != d) notJson();
                    open.pop_back();
                    if (open.empty()) break;
                }
            }
        } else {
            while (p_ < end_ && !isDelimiter(*p_)) ++p_;
            if (p_ == begin) notJson();
        }
        return {begin, std::size_t(p_ - begin)};
    }

    // A null value; false (nothing taken) when the value is something else.
    bool null() {
        if (peek() != 'n') return false;
        if (value() != "null") notJson();
        return true;
    }

    // Calls member(key) for each member of an object, the key with its
    // quotes; member must take the value.
    template <class F>
    void object(F member) {
        expect('{');
        if (take('}')) return;
        do {
            const std::string_view key = string();
            expect(':');
            member(key);
        } while (take(','));
        expect('}');
    }

    template <class F>
    void array(F item) {
        expect('[');
        if (take(']')) return;
        do {
            item();
        } while (take(','));
        expect(']');
    }

private:
    static bool isDelimiter(char c) {
        return c == ',' || c == '}' || c == ']' || c == ':' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
    }
    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    void skipString() {
        ++p_;
        while (p_ < end_) {
            const char c = *p_++;
            if (c == '"') return;
            if (c == '\\') {
                if (p_ >= end_) break;
                ++p_;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                notJson();
            }
        }
        notJson();
    }

    const char* p_;
    const char* end_;
};

// A small value read as a tree.
inline nlohmann::json smallValue(std::string_view text) {
    auto j = tolm::json::parse(text);
    if (!j) notJson();
    return std::move(*j);
}

// The text of a key (given with its quotes).
inline std::string keyText(std::string_view quoted) {
    if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
    return smallValue(quoted).get<std::string>();
}

} // namespace tolm::mx::answer_text
