// Setting up the detailed log's destination.
#include "app/LogSetup.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "app/History.h"

namespace {

constexpr const char* LOGGER_NAME = "brackenmoor-log";
constexpr const char* LOG_PATTERN = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%s:%#] %v";
// At 5 MiB the log rotates, keeping two older files beside it.
constexpr std::size_t ROTATE_AT_BYTES = 5 * 1024 * 1024;
constexpr std::size_t ROTATED_FILES = 2;

bool logIsOnStandardError = false;

void useLogger(std::shared_ptr<spdlog::logger> logger) {
    spdlog::drop(LOGGER_NAME);
    logger->set_pattern(LOG_PATTERN);
    // Warnings and errors reach the file at once; lower levels may wait in the logger's buffer.
    logger->flush_on(spdlog::level::warn);
    spdlog::set_default_logger(std::move(logger));
}

}  // namespace

bool logOnStandardError() {
    return logIsOnStandardError;
}

void setLogOnStandardError(bool on) {
    logIsOnStandardError = on;
}

std::filesystem::path defaultLogFile() {
    const auto history = historyFilePath();
    return history ? history->parent_path() / "brackenmoor.log" : std::filesystem::path();
}

bool logToFile(const std::filesystem::path& file, bool rotate, std::string& error) {
    try {
        // An empty path means defaultLogFile found no state folder; throwing sends it down the
        // same path as an unopenable file, to the null logger.
        if (file.empty())
            throw std::runtime_error("no state folder (neither XDG_STATE_HOME nor HOME is set)");
        // spdlog refuses to create a logger under a name still registered, so an earlier call's
        // logger is dropped first.
        spdlog::drop(LOGGER_NAME);
        if (rotate) {
            useLogger(spdlog::rotating_logger_mt(LOGGER_NAME, file.string(), ROTATE_AT_BYTES, ROTATED_FILES));
        } else {
            // The true argument truncates the file, emptying it for this run.
            useLogger(spdlog::basic_logger_mt(LOGGER_NAME, file.string(), true));
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        useLogger(spdlog::null_logger_mt(LOGGER_NAME));
        return false;
    }
}

// Buffer sets no put area, so every character written arrives here one at a time.
LogLineStream::Buffer::int_type LogLineStream::Buffer::overflow(int_type c) {
    // End of file is not a character: it is acknowledged without being stored.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (traits_type::to_char_type(c) == '\n') {
        sync();
    } else {
        line_ += traits_type::to_char_type(c);
    }
    return c;
}

int LogLineStream::Buffer::sync() {
    // A flush with nothing pending, or an empty line, writes no entry.
    if (!line_.empty()) SPDLOG_DEBUG("{}", line_);
    line_.clear();
    return 0;
}
