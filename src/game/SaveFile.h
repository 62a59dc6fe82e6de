// The record of endings reached, kept in save.json between plays, and the game-over step.
#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

class Game;

// What reading a save file found.
struct SaveFileContents {
    enum Kind { RECORD, MISSING, UNREADABLE };
    Kind kind = MISSING;
    nlohmann::json record;  // RECORD: an object of endings
    std::string problem;    // MISSING or UNREADABLE: why (without the path)
};

// Reads a save file (through symbolic links) without ever blocking. MISSING when there is no
// file; UNREADABLE when it is not a regular file (a folder, a FIFO, a device), cannot be read,
// is not valid JSON, nests too deeply or does not hold an object.
SaveFileContents readSaveFile(const std::filesystem::path& path);

// Reads the game's save file into its saveRecord. When the file is missing or unreadable (logged)
// the record starts from the story: each ending a choice names, not reached.
void readSaveRecord(Game& game);

// Marks the ending named by the variable ENDING_TYPE, records it in the save file (merged with
// what the file holds now, see recordEndings), counts the endings reached in the merged record
// and appends the game-over line to the current narration, and a line saying so when the record
// could not be written. An unreadable record kept aside is said before the count, which it
// explains.
void runGameOverStep(Game& game);

// How long a game over waits for another game's lock on the save file before it gives up.
inline constexpr std::chrono::milliseconds SAVE_LOCK_WAIT{5000};

// The save file after recording endings: the merged record, whether it was written, and where an
// unreadable file found in its place was kept aside.
struct RecordedEndings {
    nlohmann::json record;
    bool saved = false;
    std::optional<std::filesystem::path> keptAside;
};

// Records `endings` as reached in the save file at `path`, holding an exclusive lock on a lock
// file beside it (save.json.lock) so that games recording at the same time never lose each
// other's endings: the file is read again under the lock (a missing file starts from
// `freshRecord`, the story's endings none reached; an unreadable one is moved aside first, and
// nothing is written when it cannot be), the endings it lists among `endings` are set, temporary
// files left by a killed game are removed, and the record is written. A lock another game holds
// is waited for at most `lockWait` (a warning logged as the wait begins); past it nothing is
// written (saved is false, the log says why) and the endings are tried again later.
RecordedEndings recordEndings(const std::filesystem::path& path, const nlohmann::json& freshRecord,
                              const std::set<std::string>& endings,
                              std::chrono::milliseconds lockWait = SAVE_LOCK_WAIT);

// How a save file was written.
enum class SaveWrite { REPLACED, REWRITTEN_IN_PLACE, FAILED };

// Writes `record` to the save file at `path`; a symbolic link is followed to the file it names,
// which is the one written. First atomically: a new file with a unique name is created
// exclusively beside it (never through a link), written, flushed to disk, given the old file's
// permissions and renamed over it. Only when the folder refuses the new file (no permission to
// write it) is the file rewritten in place, once the space for the whole text is reserved. Logs
// which way it was saved, or an error when it was not (the old file is then byte for byte as it
// was: a full disk never cuts it short).
SaveWrite writeSaveFile(const std::filesystem::path& path, const nlohmann::json& record);

// Carries the endings `from` reached but could not save into `to` (a game replayed for undo or a
// story reload, or a new game after restart), and tries once more to record them; those saved
// leave the list, and `to`'s record is then the merged one. Nothing happens when there are none.
void carryUnsavedEndings(const Game& from, Game& to);

// The text of a save file: pretty-printed with 4 spaces, members sorted, a final newline.
std::string formatSaveRecord(const nlohmann::json& record);
