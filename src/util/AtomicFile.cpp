// Writing a file so that it is either the old file or the whole new one, never a part: a new file
// made exclusively beside it, flushed and renamed over it, or, where no file can be made beside it,
// the file rewritten in place.
#include "util/AtomicFile.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string errorText(int error) {
    return std::strerror(error);
}

// The disk space tests pretend is left (setDiskSpaceForTesting); none by default.
std::optional<std::size_t> testDiskSpace;

// pwrite, within the space tests pretend is left.
ssize_t writeSome(int fd, const char* data, std::size_t size, off_t offset) {
    if (testDiskSpace) {
        if (*testDiskSpace == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min(size, *testDiskSpace);
    }
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (testDiskSpace && n > 0) *testDiskSpace -= static_cast<std::size_t>(n);
    return n;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n =
            writeSome(fd, text.data() + written, text.size() - written, static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The names temporary save files get: "save.json.tmp-" and ten random letters or digits (and
// "save.json.tmp", the fixed name of earlier versions).
std::string temporaryPrefix(const fs::path& target) {
    return target.filename().string() + ".tmp";
}

// Creates a temporary file beside `target` under a fresh unique name, exclusively and never
// through a link; returns its descriptor (-1 and `why` on failure).
int createTemporaryBeside(const fs::path& target, fs::path& temporary, std::string& why) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryPrefix(target) + "-";
        for (int i = 0; i < 10; ++i) name += LETTERS[random() % (sizeof(LETTERS) - 1)];
        temporary = folderOf(target) / name;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            why = errorText(errno);
            return -1;
        }
    }
    why = "no unused temporary name was found";
    return -1;
}

}  // namespace

// The file a path names once symbolic links are followed (as far as they lead: the last link of a
// dangling chain gives the path of the file it would name).
fs::path followLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) break;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

fs::path folderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The atomic way: a new file beside the target, renamed over it. False with `why` when it failed
// (nothing is left behind then).
bool replaceAtomically(const fs::path& target, const std::string& text, std::string& why,
                       bool* folderRefused) {
    if (folderRefused != nullptr) *folderRefused = false;
    fs::path temporary;
    const int fd = createTemporaryBeside(target, temporary, why);
    if (fd < 0) {
        if (folderRefused != nullptr) *folderRefused = errno == EACCES || errno == EPERM;
        return false;
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Keep the file as it was: its owner and group where allowed, and its permissions.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            SPDLOG_DEBUG("File owner not kept: {}", errorText(errno));
        if (::fchmod(fd, old.st_mode & 07777) != 0) SPDLOG_WARN("File mode not kept: {}", errorText(errno));
    }
    const auto spaceBefore = testDiskSpace;
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    int error = errno;
    if (!ok && spaceBefore) testDiskSpace = spaceBefore;  // the file is removed below: its space is free
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        why = errorText(error);
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// The fallback: the target itself rewritten from its start, cut to the new length and flushed.
bool rewriteInPlace(const fs::path& target, const std::string& text, std::string& why) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errorText(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) why = "not a regular file";
    // The space for the whole new text first: a write that runs out of space midway would leave
    // the file cut short.
    if (ok) {
        const auto growth = text.size() > static_cast<std::size_t>(info.st_size)
                                ? text.size() - static_cast<std::size_t>(info.st_size)
                                : 0;
        int error = 0;
        if (testDiskSpace && growth > *testDiskSpace) {
            error = ENOSPC;
        } else if (!text.empty()) {
            error = ::posix_fallocate(fd, 0, static_cast<off_t>(text.size()));
        }
        if (error != 0) {
            ok = false;
            why = "no space for the new text: " + errorText(error);
        } else if (testDiskSpace) {
            *testDiskSpace -= growth;
            testDiskSpace = *testDiskSpace + text.size();  // the reserved space is written over
        }
    }
    if (ok &&
        !(writeAll(fd, text) && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0)) {
        ok = false;
        why = errorText(errno);
    }
    ::close(fd);
    return ok;
}

namespace {

// What a file of the mode `mode` is, where a regular file is wanted.
const char* notRegularFile(mode_t mode) {
    return S_ISDIR(mode) ? "it is a folder" : "it is not a regular file";
}

}  // namespace

std::optional<std::string> whyNotReadable(const fs::path& path, bool regularOnly) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errorText(errno);
    struct stat info {};
    std::optional<std::string> why;
    if (::fstat(fd, &info) != 0) {
        why = errorText(errno);
    } else if (S_ISDIR(info.st_mode) || (regularOnly && !S_ISREG(info.st_mode))) {
        why = notRegularFile(info.st_mode);
    }
    ::close(fd);
    return why;
}

FileRead readRegularFile(const fs::path& path, std::string& text, std::string& why, std::size_t limit) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errorText(errno);
        // A path through a file (ENOTDIR) names nothing, as a missing one does.
        return errno == ENOENT || errno == ENOTDIR ? FileRead::MISSING : FileRead::FAILED;
    }
    struct stat info {};
    FileRead result = FileRead::READ;
    if (::fstat(fd, &info) != 0) {
        why = errorText(errno);
        result = FileRead::FAILED;
    } else if (!S_ISREG(info.st_mode)) {
        why = notRegularFile(info.st_mode);
        result = FileRead::NOT_REGULAR;
    }
    char buffer[65536];
    while (result == FileRead::READ) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = errorText(errno);
            result = FileRead::FAILED;
        } else if (text.size() + static_cast<std::size_t>(n) > limit) {
            why = "it is larger than " + std::to_string(limit) + " bytes";
            result = FileRead::TOO_LARGE;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (result != FileRead::READ) text.clear();
    return result;
}

void setDiskSpaceForTesting(std::optional<std::size_t> bytesLeft) {
    testDiskSpace = bytesLeft;
}

std::vector<fs::path> removeStaleTemporaryFiles(const fs::path& target) {
    std::vector<fs::path> removed;
    const std::string prefix = temporaryPrefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != prefix && name.rfind(prefix + "-", 0) != 0) continue;
        const auto status = it->symlink_status(ec);
        if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status))) continue;
        if (::unlink(it->path().c_str()) == 0) removed.push_back(it->path());
    }
    return removed;
}

bool writeFileAtomically(const fs::path& path, const std::string& text, std::string& error) {
    return replaceAtomically(followLinks(path), text, error);
}

std::optional<fs::path> setFileAside(const fs::path& path, std::string& error, const std::string& reason) {
    std::error_code ec;
    fs::path aside = path;
    aside += "." + reason;
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = path;
        aside += "." + reason + "." + std::to_string(n);
    }
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    return aside;
}
