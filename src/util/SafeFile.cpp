// Atomic writes and setting unreadable files aside.
#include "util/SafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

// Writes `text` into `path`.tmp, loops until every byte is written, then fsyncs and closes it, and
// only then renames it over `path`. Any failure on the way unlinks the temporary file and leaves
// `path` as it was. Because of O_TRUNC, a leftover `path`.tmp is overwritten rather than refused.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view text, std::string& error) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = temporary.string() + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // EINTR means a signal cut the call short before any data moved, so the same write is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would make no progress, so it counts as a failure like n < 0;
        // otherwise the loop could spin for ever.
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    const int writeErrno = errno;
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    // The temporary file sits beside `path` so that rename replaces the old file in one step, and
    // a reader sees either the old content or the new.
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        error = std::strerror(errno != 0 ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dirFd =
        ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    // A failure to open or sync the directory is not reported: the new content is already in place
    // under `path`, so the call still returns true.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Tries `path`.unreadable first, then `path`.unreadable.1, .2 and so on, and renames the file to
// the first name that does not exist. For example, when .unreadable and .unreadable.1 are taken,
// the file becomes .unreadable.2.
std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    std::filesystem::path aside = path;
    aside += ".unreadable";
    // The error_code form of exists returns false when the check itself fails, which also ends the
    // search at that name.
    for (int n = 1; std::filesystem::exists(aside, ec); ++n) {
        aside = path;
        aside += ".unreadable." + std::to_string(n);
    }
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    return aside;
}
