// Start-up in its fixed order; content errors are reported with their place in the file.
#include "main/Startup.h"

#include <fstream>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "components/InventoryComponent.h"
#include "core/Factories.h"
#include "main/ContentCheck.h"
#include "main/GameState.h"
#include "main/GlobalFlags.h"
#include "main/SaveFile.h"
#include "systems/LocationManager.h"

using nlohmann::json;

bool findAssetsDir(const std::filesystem::path& executablePath, std::string& whereLooked) {
    std::error_code ec;
    // The current folder is tried first, so its assets win over any folder found near the
    // executable.
    std::vector<std::filesystem::path> candidates{std::filesystem::current_path(ec) / "assets"};
    if (!executablePath.empty()) {
        // These calls take the error_code overloads, so a failing filesystem call does not throw
        // here.
        const auto exeDir = std::filesystem::absolute(executablePath, ec).parent_path();
        candidates.push_back(exeDir / "assets");
        candidates.push_back(exeDir.parent_path() / "assets");  // the build folder sits beside assets/
    }
    whereLooked.clear();
    for (const auto& candidate : candidates) {
        // exists() with an error_code returns false on failure, so a candidate that cannot be
        // examined is simply skipped.
        if (std::filesystem::exists(candidate / "raw.json", ec)) {
            assetsDir = candidate;
            return true;
        }
        // The places tried are joined with ", ", for example "x/assets, y/assets".
        whereLooked += (whereLooked.empty() ? "" : ", ") + candidate.string();
    }
    return false;
}


std::string jsonErrorText(const std::exception& e) {
    std::string message = e.what();
    // The prefix is stripped only when the message starts with "[json.exception." and contains "]
    // ". For example, "[json.exception.out_of_range.403] key 'x' not found" becomes "key 'x' not
    // found".
    if (const auto close = message.find("] "); message.rfind("[json.exception.", 0) == 0 && close != std::string::npos) {
        message = message.substr(close + 2);
    }
    return message;
}

std::string describeContentException(const std::exception& e) {
    // A ContentError already names the file, so its message is used as it stands.
    if (dynamic_cast<const ContentError*>(&e) != nullptr) return e.what();
    // With diagnostics on, the JSON library names the place as "(/pointer)" in its message.
    return fmt::format("{}: {}", contentFilePath().string(), jsonErrorText(e));
}

void loadData() {
    const auto path = contentFilePath();
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw ContentError(fmt::format("{}: cannot open the content file", path.string()));
    }
    try {
        // The last two arguments let a parse error throw and refuse comments, so a file with
        // comments is reported as invalid JSON.
        data = json::parse(stream, nullptr, true, false);
    } catch (const json::parse_error& e) {
        throw ContentError(fmt::format("{}: not valid JSON: {}", path.string(), jsonErrorText(e)));
    }
    const std::vector<Problem> problems = checkContent(data);
    std::string errors;
    // Errors are collected so that every one is reported together in a single exception, joined by
    // newlines. Warnings are only logged.
    for (const Problem& problem : problems) {
        const std::string line = formatProblem(path.string(), problem);
        if (problem.severity == Severity::ERROR) {
            errors += (errors.empty() ? "" : "\n") + line;
        } else {
            SPDLOG_WARN("{}", line);
        }
    }
    if (!errors.empty()) throw ContentError(errors);
    // Read only after the check passes. at() throws a JSON exception when the key is missing,
    // which describeContentException can turn into a message.
    curMapLocationString = data.at("gameStartLocation").get<std::string>();
}

void initGame() {
    // Sets the runtime level to trace, so messages of every level are let through.
    spdlog::set_level(spdlog::level::trace);
    // The order matters: the content must be loaded before the flags, the parser and the first
    // move, and the player is made after the move because makePlayer takes currentLocation.
    loadData();
    initGlobalFlagsFromJSON();
    commandParser = std::make_unique<CommandParser>(data);
    LocationManager::moveToLocation(data, START_LOCATION_ID, currentLocation, visitedLocationsMap, registry,
                                    globalVariablesMapFromJSON, shouldSetGameOver);
    playerEntity = Factories::makePlayer(registry, currentLocation, data);
    const json inventoryLoadoutJSON = data.at("initialInventoryLoadout");
    auto& itemsInInventory = registry.get<InventoryComponent>(playerEntity).itemsInInventory;
    for (const auto& element : inventoryLoadoutJSON) {
        const std::string id = element.at("id").get<std::string>();
        const int count = element.at("count").get<int>();
        // Each copy is a separate item entity, so a count of 3 adds three entries; a count of zero
        // or less adds none.
        for (int i = 0; i < count; ++i) {
            SPDLOG_DEBUG("Instantiating {} of the player inventory item \"{}\"", count, id);
            itemsInInventory.push_back(Factories::makeItem(registry, id, data));
        }
    }
    // The save record is read after the game state is built. Its problems are only logged as
    // warnings, never thrown.
    readSaveRecord();
    if (!saveRecord.is_null()) {
        for (const Problem& problem : checkSaveRecord(saveRecord, data)) {
            SPDLOG_WARN("{}", formatProblem(saveFilePath().string(), problem));
        }
    }
}
