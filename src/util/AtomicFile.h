// Writing a file so that it is either the old file or the whole new one, never a part.
#pragma once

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
// (nothing is left behind then and the old file is untouched).
bool replaceAtomically(const std::filesystem::path& target, const std::string& text, std::string& why);

// The fallback where no file can be made beside `target` (a folder that cannot be written): the
// file itself rewritten from its start, cut to the new length and flushed. Only a regular file.
bool rewriteInPlace(const std::filesystem::path& target, const std::string& text, std::string& why);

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
