// The item's own record in the game's story, or null when it has none.
#pragma once

#include "content/Story.h"

struct ItemRecordComponent {
    const StoryItem* record = nullptr;
};
