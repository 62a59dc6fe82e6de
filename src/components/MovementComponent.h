// The location an entity was placed in when it was made. Never owns the location.
#pragma once

struct MapLocation;

struct MovementComponent {
    MapLocation* currentLocation = nullptr;

    MovementComponent() = default;
    explicit MovementComponent(MapLocation& location) : currentLocation(&location) {}
};
