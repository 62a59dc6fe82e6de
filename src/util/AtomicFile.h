// Writing a file so that it is either the old file or the whole new one, never a part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The file a path names once symbolic links are followed (as far as they lead: the last link of a
// dangling chain gives the path of the file it would name).
std::filesystem::path followLinks(std::filesystem::path path);

// The folder a file lies in ("." for a bare name).
std::filesystem::path folderOf(const std::filesystem::path& file);

// The atomic way: a new file made exclusively beside `target` under a unique name (never through
// a link planted there), written, flushed, given the old file's owner and permissions and renamed
// over it; the rename is made durable. False with the system's reason in `why` when it failed
// (nothing is left behind then and the old file is untouched); `folderRefused`, when given, tells
// whether it failed because the folder refused the new file (no permission), the one case where
// rewriting the file in place may be tried.
bool replaceAtomically(const std::filesystem::path& target, const std::string& text, std::string& why,
                       bool* folderRefused = nullptr);

// The fallback where no file can be made beside `target` (a folder that cannot be written): the
// file itself rewritten from its start, cut to the new length and flushed. Only a regular file,
// and only once the space for the whole new text is reserved: when it cannot be (a full disk, a
// quota), the file is left byte for byte as it was.
bool rewriteInPlace(const std::filesystem::path& target, const std::string& text, std::string& why);

// Reads the regular file at `path` (through links) without ever blocking on it: a FIFO or a
// device is not opened for reading but reported as NOT_REGULAR. A file larger than `limit`
// bytes is TOO_LARGE; a path through a file is MISSING. `why` holds the system's reason for FAILED.
enum class FileRead { READ, MISSING, NOT_REGULAR, TOO_LARGE, FAILED };
FileRead readRegularFile(const std::filesystem::path& path, std::string& text, std::string& why,
                         std::size_t limit = SIZE_MAX);

// Why the file at `path` cannot be read, for a message: the system's reason when it cannot be
// opened, "it is a folder", and with `regularOnly` "it is not a regular file" for a FIFO or a
// device; nothing when it can be read. Never blocks (a FIFO is not waited for).
std::optional<std::string> whyNotReadable(const std::filesystem::path& path, bool regularOnly);

// For tests: from now on the disk holds only `bytesLeft` more bytes of what the functions above
// write (a write past it fails with "No space left on device" after writing what fits, as a full
// disk does); nothing, as by default, for no limit.
void setDiskSpaceForTesting(std::optional<std::size_t> bytesLeft);

// Removes the temporary files that writes killed midway left beside `target`
// ("<name>.tmp-XXXXXXXXXX", and "<name>.tmp" of earlier versions); returns what was removed. Call
// it only while no other write of the same file can be running.
std::vector<std::filesystem::path> removeStaleTemporaryFiles(const std::filesystem::path& target);

// replaceAtomically on the file `path` names once links are followed.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& error);

// Renames `path` to the first of `path`.REASON, `path`.REASON.1, … that does not exist (a
// dangling link counts as existing). Returns the new name, or nothing with the reason in `error`.
std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& path, std::string& error,
                                                  const std::string& reason = "unreadable");
