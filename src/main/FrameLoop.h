// One frame of the game: game over or input, the narration's reveal, and the screen.
#pragma once

#include <string>

#include "platform/Platform.h"

struct FrameInput {
    bool enterPressed = false;  // Enter went down in this frame
    bool spaceDown = false;     // the space bar is held
    std::string typed;          // characters typed in this frame
    int backspaces = 0;
    platform::ScrollPanelInput mouse;
};

inline constexpr int TEXT_ANIM_SLOW_FACTOR = 10;
inline constexpr float PANEL_CONTENT_START_HEIGHT = 2400;

// Runs one frame. Draws onto `textCanvas` with `font` when they are set; without a font the
// screen is not laid out, which is how the terminal modes run the same frames.
void runFrame(const FrameInput& input);

// The reveal counter of the current narration entry (characters shown = counter / 10).
int revealCounter();

// Whether a frame with this input would draw exactly the picture of the last drawn frame: no
// input at all, the narration complete, and nothing on screen changed since. The window then
// runs the frame without drawing it, so a player who is only reading costs almost nothing.
bool frameWouldLookTheSame(const FrameInput& input);

// Records the state just drawn, for frameWouldLookTheSame.
void noteFrameDrawn();

// Whether finished entries keep their layout between frames (the default). Without, every frame
// lays out and draws every entry afresh; tests compare the two.
void setKeepLayouts(bool keep);

// Back to the state before the first frame (tests).
void resetFrameLoop();
