// Where the engine's own console lines go: the vocabulary listing and the location lookups are
// written straight to standard output in the window mode; the text modes, which own standard
// output for the story, send them to standard error; tests and the fuzzer discard them.
#pragma once

#include <iostream>
#include <string_view>

class Console {
   public:
    Console() = default;
    explicit Console(std::ostream& out) : out_(&out) {}
    // A console that writes nothing.
    static Console discard() { return Console(nullptr); }

    Console& operator<<(std::string_view text) {
        if (out_ != nullptr) *out_ << text;
        return *this;
    }
    void flush() {
        if (out_ != nullptr) out_->flush();
    }

   private:
    explicit Console(std::ostream* out) : out_(out) {}
    std::ostream* out_ = &std::cout;
};
