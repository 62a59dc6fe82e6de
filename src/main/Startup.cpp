// Start-up in its fixed order; content errors are reported with their place in the file.
#include "main/Startup.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "components/InventoryComponent.h"
#include "core/Factories.h"
#include "main/GameState.h"
#include "main/GlobalFlags.h"
#include "main/SaveFile.h"
#include "systems/LocationManager.h"

using nlohmann::json;

bool findAssetsDir(const std::filesystem::path& executablePath, std::string& whereLooked) {
    std::error_code ec;
    std::vector<std::filesystem::path> candidates{std::filesystem::current_path(ec) / "assets"};
    if (!executablePath.empty()) {
        const auto exeDir = std::filesystem::absolute(executablePath, ec).parent_path();
        candidates.push_back(exeDir / "assets");
        candidates.push_back(exeDir.parent_path() / "assets");  // the build folder sits beside assets/
    }
    whereLooked.clear();
    for (const auto& candidate : candidates) {
        if (std::filesystem::exists(candidate / "raw.json", ec)) {
            assetsDir = candidate;
            return true;
        }
        whereLooked += (whereLooked.empty() ? "" : ", ") + candidate.string();
    }
    return false;
}

namespace {

std::string typeName(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::binary: return "binary data";
        case json::value_t::discarded: return "nothing";
        default: return "a number";
    }
}

// Fails unless `parent` holds `key` with a value of which `accepts` approves.
template <typename Accepts>
const json& require(const json& parent, const std::string& parentPointer, const std::string& key, Accepts accepts,
                    const char* what) {
    const std::string pointer = parentPointer + "/" + key;
    if (!parent.is_object() || !parent.contains(key)) {
        throw ContentError(fmt::format("{}: {}: required key is missing", contentFilePath().string(), pointer));
    }
    const json& value = parent.at(key);
    if (!accepts(value)) {
        throw ContentError(fmt::format("{}: {}: must be {} (found {})", contentFilePath().string(), pointer, what,
                                       typeName(value)));
    }
    return value;
}

bool isString(const json& v) { return v.is_string(); }
bool isArray(const json& v) { return v.is_array(); }
bool isObject(const json& v) { return v.is_object(); }
bool isCount(const json& v) { return v.is_number_integer() && v.get<long long>() >= 0; }

// The keys start-up reads itself, checked before anything is built from them.
void checkStartupKeys(const json& root) {
    if (!root.is_object()) {
        throw ContentError(fmt::format("{}: the content must be a JSON object (found {})", contentFilePath().string(),
                                       typeName(root)));
    }
    require(root, "", "gameStartLocation", isString, "a string");
    const json& loadout = require(root, "", "initialInventoryLoadout", isArray, "an array");
    for (std::size_t i = 0; i < loadout.size(); ++i) {
        const std::string at = fmt::format("/initialInventoryLoadout/{}", i);
        require(loadout[i], at, "id", isString, "a string");
        require(loadout[i], at, "count", isCount, "a whole number of zero or more");
    }
    require(require(root, "", "entityIDs", isObject, "an object"), "/entityIDs", "PLAYER", isString, "a string");
    require(require(root, "", "commands", isObject, "an object"), "/commands", "commandArray", isArray, "an array");
    const json& flags = require(root, "", "globalFlags", isObject, "an object");
    for (const auto& [name, value] : flags.items()) {
        if (!value.is_boolean()) {
            throw ContentError(fmt::format("{}: /globalFlags/{}: must be a boolean (found {})",
                                           contentFilePath().string(), name, typeName(value)));
        }
    }
    require(require(root, "", "locations", isObject, "an object"), "/locations", "locationArray", isArray, "an array");
}

}  // namespace

std::string describeContentException(const std::exception& e) {
    if (dynamic_cast<const ContentError*>(&e) != nullptr) return e.what();
    // With diagnostics on, the JSON library names the place as "(/pointer)" in its message.
    std::string message = e.what();
    if (const auto close = message.find("] "); message.rfind("[json.exception.", 0) == 0 && close != std::string::npos) {
        message = message.substr(close + 2);
    }
    return fmt::format("{}: {}", contentFilePath().string(), message);
}

void loadData() {
    const auto path = contentFilePath();
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw ContentError(fmt::format("{}: cannot open the content file", path.string()));
    }
    try {
        data = json::parse(stream, nullptr, true, false);
    } catch (const json::parse_error& e) {
        std::string message = e.what();
        if (const auto close = message.find("] "); close != std::string::npos) message = message.substr(close + 2);
        throw ContentError(fmt::format("{}: not valid JSON: {}", path.string(), message));
    }
    checkStartupKeys(data);
    curMapLocationString = data.at("gameStartLocation").get<std::string>();
}

void initGame() {
    spdlog::set_level(spdlog::level::trace);
    loadData();
    initGlobalFlagsFromJSON();
    commandParser = std::make_unique<CommandParser>(data);
    LocationManager::moveToLocation(data, START_LOCATION_ID, currentLocation, visitedLocationsMap, registry,
                                    globalVariablesMapFromJSON, shouldSetGameOver);
    if (currentLocation.id.empty()) {
        throw ContentError(fmt::format("{}: /locations/locationArray: no location has the id \"{}\", where every "
                                       "story starts", contentFilePath().string(), START_LOCATION_ID));
    }
    playerEntity = Factories::makePlayer(registry, currentLocation, data);
    const json inventoryLoadoutJSON = data.at("initialInventoryLoadout");
    auto& itemsInInventory = registry.get<InventoryComponent>(playerEntity).itemsInInventory;
    for (const auto& element : inventoryLoadoutJSON) {
        const std::string id = element.at("id").get<std::string>();
        const int count = element.at("count").get<int>();
        for (int i = 0; i < count; ++i) {
            SPDLOG_DEBUG("Instantiating {} of the player inventory item \"{}\"", count, id);
            itemsInInventory.push_back(Factories::makeItem(registry, id, data));
        }
    }
    readSaveRecord();
}
