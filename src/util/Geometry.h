// Rectangles and 2D vectors in screen pixels.
#pragma once

struct Rectangle {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Vector2 {
    float x = 0, y = 0;
};
