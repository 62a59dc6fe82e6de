// The page's stand-in for the log library: the page keeps no log, so the logging macros compile
// to nothing (their arguments are not evaluated) and the level calls the game makes do nothing.
// Only what the game's code calls is here; the page's build puts this folder first on the
// include path, so no code of the log library (or its pattern formatter, sinks and registry)
// reaches the page.
#pragma once

namespace spdlog {
// Takes what a log line would have been made of; only ever named in an unevaluated operand.
template <typename... Parts>
void unlogged(const Parts&...);
}  // namespace spdlog

// The arguments are named in sizeof, so the compiler sees them used but never evaluates them.
#define BRACKENMOOR_UNLOGGED(...) static_cast<void>(sizeof(::spdlog::unlogged(__VA_ARGS__), 0))
#define SPDLOG_TRACE(...) BRACKENMOOR_UNLOGGED(__VA_ARGS__)
#define SPDLOG_DEBUG(...) BRACKENMOOR_UNLOGGED(__VA_ARGS__)
#define SPDLOG_INFO(...) BRACKENMOOR_UNLOGGED(__VA_ARGS__)
#define SPDLOG_WARN(...) BRACKENMOOR_UNLOGGED(__VA_ARGS__)
#define SPDLOG_ERROR(...) BRACKENMOOR_UNLOGGED(__VA_ARGS__)
#define SPDLOG_CRITICAL(...) BRACKENMOOR_UNLOGGED(__VA_ARGS__)

namespace spdlog {
namespace level {
enum level_enum : int { trace, debug, info, warn, err, critical, off };
}  // namespace level

// Nothing is logged at any level.
inline void set_level(level::level_enum) {}
inline level::level_enum get_level() {
    return level::off;
}
}  // namespace spdlog
