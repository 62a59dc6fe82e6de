// Echoes and replies produced for the player since the last move.
#pragma once
#include <vector>

#include "util/EntryLog.h"

struct ActionLogComponent {
    EntryLog actionTextsLog;
};
