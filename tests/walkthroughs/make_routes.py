#!/usr/bin/python3
"""Writes every_command.commands: a play of the shipped story that visits every location, tries
every command in each, and reaches all three endings. Routes come from the story's own exits.
usage: make_routes.py assets/raw.json > every_command.commands"""
import json
import sys
from collections import deque

story = json.load(open(sys.argv[1]))
exits = {l["id"]: {d["id"].lower(): d["destinationID"] for d in l["directions"]} for l in story["locations"]["locationArray"]}
EVERY = ["look", "think", "talk", "recall", "i", "i a", "help", "inventory b", "where am i", "xyzzy"]
ENDINGS = {"END_KEEPER", "END_DAWN", "END_MIRE"}


def route(start, goal, avoid):
    seen, queue = {start: []}, deque([start])
    while queue:
        here = queue.popleft()
        if here == goal:
            return seen[here]
        for move, there in exits[here].items():
            if there not in seen and there not in avoid:
                seen[there] = seen[here] + [move]
                queue.append(there)
    raise SystemExit(f"no way from {start} to {goal}")


lines, here, visited = list(EVERY), "CAVE_SPAWN_POINT", {"CAVE_SPAWN_POINT"}
plan = ["CAVE_MOUTH", "SHEEPFOLD", "BECK", "STEPPING_STONES", "BRACKEN_PATH", "CROSSROADS", "CHAPEL_RUIN",
        "GRAVEYARD", "PEAT_CUTTINGS", "MIRE_EDGE", "TOR_FOOT", "HIGH_MOOR", "TOR_STAIR"]
for goal in plan:
    avoid = ENDINGS | {"BEACON_TOP"} | ({"TOR_STAIR"} if goal != "TOR_STAIR" else set())
    for move in route(here, goal, avoid):
        lines.append(move)
        here = exits[here][move]
        if here not in visited:
            visited.add(here)
            lines += EVERY
    if goal == "PEAT_CUTTINGS":
        lines += ["talk", "talk"]  # the key comes on the third talk
# Three climbs to the beacon, one ending each; the beacon itself asks only for a letter.
# With the tinderbox checked and the waymark read, the options are a) beacon, b) road, c) lights.
for letter, ending in [("c", "END_MIRE"), ("a", "END_KEEPER"), ("b", "END_DAWN")]:
    lines += route(here, "BEACON_TOP", ENDINGS)
    lines.append(letter)
    lines += EVERY
    here = ending
print("\n".join(lines))
