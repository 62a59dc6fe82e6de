// Reading a line of bounded length from a stream: a line without end (a file of zeros, a pipe
// that never sends a line feed) takes no more memory than the bound.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

// Reads the next line of `in` into `line` (without its line feed), keeping at most `limit` bytes
// of it and reading past the rest up to the line feed or the end of the stream. Returns false
// when the stream held no more line; `cut` tells whether bytes were skipped.
inline bool readBoundedLine(std::istream& in, std::string& line, std::size_t limit, bool& cut) {
    line.clear();
    cut = false;
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr || !in.good()) return false;
    bool any = false;
    while (true) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
            return any;
        }
        any = true;
        if (c == '\n') return true;
        if (line.size() < limit) {
            line += static_cast<char>(c);
        } else {
            cut = true;
        }
    }
}
