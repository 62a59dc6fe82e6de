// Where an installed game's files are, relative to the folder its program is in. The build sets
// these from the install folders chosen at configure time (cmake/Install.cmake); the values here
// are that file's defaults, for a build that does not (the page's).
#pragma once

// The story, the shipped endings record and the fonts.
#ifndef BRACKENMOOR_STORY_FROM_PROGRAM
#define BRACKENMOOR_STORY_FROM_PROGRAM "../share/brackenmoor"
#endif

// The modules: the window's and the map's.
#ifndef BRACKENMOOR_PRIVATE_FROM_PROGRAM
#define BRACKENMOOR_PRIVATE_FROM_PROGRAM "../lib/brackenmoor"
#endif
