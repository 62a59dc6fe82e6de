// Entry point: reads the options, finds the assets and starts the chosen mode.
#include <cstring>
#include <iostream>
#include <string>

#include "main/Game.h"
#include "main/GameState.h"
#include "main/Random.h"
#include "main/Startup.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // --seed takes the next argument as the seed. Given as the last argument, it falls through
        // to the unknown-option branch.
        if (option == "--seed" && i + 1 < argc) {
            seedRandom(static_cast<std::uint32_t>(std::stoul(argv[++i])));
        } else {
            std::cerr << "brackenmoor: unknown option " << option << "\n";
            // Exit status 2 marks a bad option; status 1, below, marks missing assets.
            return 2;
        }
    }
    std::string whereLooked;
    // argv[0] lets findAssetsDir look beside the executable and in the folder above it.
    if (!findAssetsDir(argv[0], whereLooked)) {
        std::cerr << "brackenmoor: no assets folder with raw.json found; looked in " << whereLooked << std::endl;
        return 1;
    }
    return runWindow();
}
