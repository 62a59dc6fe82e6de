// Where the engine's own console lines go: the vocabulary listing and the location lookups. The
// program files them into the log as debug lines (on standard error as they are with -v); tests
// and the fuzzer discard them. A console made with no stream writes to standard output.
// The header names no stream type: a console writes through two plain functions made for the
// stream it was given, so code that only discards its console (the browser build) links none of
// the stream library.
#pragma once

#include <concepts>
#include <iosfwd>
#include <string_view>

class Console {
   public:
    // A console that writes to standard output (std::cout).
    Console();
    // A console that writes to `out`, which must outlive it.
    template <class Stream>
    requires std::derived_from<Stream, std::ostream>
    explicit Console(Stream& out)
        : target_(&out),
          write_([](void* target, std::string_view text) { *static_cast<Stream*>(target) << text; }),
          flush_([](void* target) { static_cast<Stream*>(target)->flush(); }) {}
    // A console that writes nothing.
    static Console discard() { return Console(nullptr, nullptr, nullptr); }

    Console& operator<<(std::string_view text) {
        if (write_ != nullptr) write_(target_, text);
        return *this;
    }
    void flush() {
        if (flush_ != nullptr) flush_(target_);
    }

   private:
    using Write = void (*)(void* target, std::string_view text);
    using Flush = void (*)(void* target);
    Console(void* target, Write write, Flush flush) : target_(target), write_(write), flush_(flush) {}
    void* target_;
    Write write_;
    Flush flush_;
};
