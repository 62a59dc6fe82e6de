// Where the engine's own console lines go: the vocabulary listing and the location lookups. The
// program files them into the log as debug lines (on standard error as they are with -v); tests
// and the fuzzer discard them. A console made with no stream writes to standard output.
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
