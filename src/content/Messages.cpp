// The engine's sentences and their placeholders (see Messages.h).
#include "content/Messages.h"

#include <cctype>

std::string messageKey(const MessageInfo& info) {
    return "messages_" + std::string(info.name);
}

// Splits on single blanks. A blank at the front or a doubled blank yields an empty piece, which
// the blank != 0 test drops, and a trailing blank leaves nothing more to read. For "{item}
// {description}" the result is "{item}", "{description}".
std::vector<std::string> allowedPlaceholders(const MessageInfo& info) {
    std::vector<std::string> names;
    std::string_view rest = info.placeholders;
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        if (blank != 0) names.emplace_back(rest.substr(0, blank));
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
    return names;
}

std::vector<std::pair<std::size_t, std::string>> placeholdersIn(std::string_view text) {
    std::vector<std::pair<std::size_t, std::string>> found;
    // The search resumes one byte after each "{". So in "{{item}" the first brace fails, since its
    // next byte is "{" and not "}", and "{item}" is found at offset 1. "{}" also qualifies, with
    // no name between the braces.
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        std::size_t close = open + 1;
        while (close < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[close])) != 0 || text[close] == '_'))
            ++close;
        if (close < text.size() && text[close] == '}')
            found.emplace_back(open, std::string(text.substr(open, close - open + 1)));
    }
    return found;
}

std::string fillPlaceholders(std::string_view text,
                             const std::vector<std::pair<std::string_view, std::string>>& values) {
    std::string filled;
    std::size_t copied = 0;
    // Text is copied only up to a placeholder that has a value; an unmatched one stays in the
    // uncopied stretch and goes out with the next copy or the final append. Inserted values are
    // never scanned again, and the first pair with a matching name wins.
    for (const auto& [at, placeholder] : placeholdersIn(text)) {
        const std::string_view name = std::string_view(placeholder).substr(1, placeholder.size() - 2);
        for (const auto& [valueName, value] : values) {
            if (valueName != name) continue;
            filled.append(text.substr(copied, at - copied));
            filled += value;
            copied = at + placeholder.size();
            break;
        }
    }
    filled.append(text.substr(copied));
    return filled;
}
