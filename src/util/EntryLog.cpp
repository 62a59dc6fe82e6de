// The numbers that tell entries and lists apart.
#include "util/EntryLog.h"

#include <atomic>

std::uint64_t EntryLog::nextNumber() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}
