// Identifier from the content file, display name and description of a thing.
#pragma once
#include <string>

struct IDNameDescComponent {
    std::string id;
    std::string name;
    std::string desc;
};
