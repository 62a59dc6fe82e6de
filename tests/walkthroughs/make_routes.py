#!/usr/bin/python3
"""Writes the generated walkthroughs of the shipped story. Routes come from the story's own exits,
and the letters typed at a forced choice from the options the story offers at that moment.

  every_command  visits every location, tries every command in each, backs away from every forced
                 choice once, then reaches all three endings and wakes in the hollow after the first
  unprepared     goes only where it must to pass the locked ways, arrives at every forced choice
                 with nothing else done, takes the one option that asks for nothing, then comes
                 back and tries the other option offered, which ends nothing yet

usage: make_routes.py assets/raw.json every_command > every_command.commands
       make_routes.py assets/raw.json unprepared > unprepared.commands"""
import json
import sys
from collections import deque

story = json.load(open(sys.argv[1]))
places = {l["id"]: l for l in story["locations"]["locationArray"]}
exits = {i: {d["id"].lower(): d["destinationID"] for d in l["directions"]} for i, l in places.items()}
items = {i["id"]: i for i in story["items"]["itemsArray"]}
EVERY = ["look", "think", "talk", "recall", "i", "i a", "help", "inventory b", "where am i", "xyzzy"]
ENDINGS = {"END_KEEPER", "END_DAWN", "END_MIRE"}
CHOICES = {i for i, l in places.items() if l.get("force_branching_choices")}


class Play:
    """The commands typed so far, and the flags, inventory and place they lead to."""

    def __init__(self):
        self.lines, self.here, self.visited = [], "CAVE_SPAWN_POINT", {"CAVE_SPAWN_POINT"}
        self.flags = dict(story["globalFlags"])
        self.inventory = [e["id"] for e in story["initialInventoryLoadout"] for _ in range(e["count"])]
        self.talks = {}

    def type(self, *lines):
        for line in lines:
            self.lines.append(line)
            word, _, arg = line.partition(" ")
            if word in ("look", "think", "talk", "recall", "i", "inventory", "x", "read", "watch"):
                command = {"i": "INVENTORY", "inventory": "INVENTORY", "x": "LOOK", "read": "LOOK",
                           "watch": "LOOK"}.get(word, word.upper())
                entry = next((e for e in places[self.here].get("location-specific-commands") or [] if e["id"] == command), None)
                if entry and "setGlobalFlag" in entry and not (command == "INVENTORY" and len(arg) > 1):
                    self.flags[entry["setGlobalFlag"]["flagID"]] = entry["setGlobalFlag"]["valueToSet"]
                if command == "INVENTORY" and len(arg) == 1 and 0 <= ord(arg) - ord("a") < len(self.inventory):
                    use = items[self.inventory[ord(arg) - ord("a")]]["setGlobalFlagOnUse"]
                    if use["actionType"] == "view":
                        self.flags[use["flagID"]] = use["valueToSet"]
                if command == "TALK" and places[self.here]["npcs"]:
                    self.talk(places[self.here]["npcs"][0]["id"])

    def talk(self, npc_id):
        npc = next(n for n in story["npcs"]["npcArray"] if n["id"] == npc_id)
        self.talks[npc_id] = self.talks.get(npc_id, 0) + 1
        gift = npc.get("grant_dialogue_gift")
        if gift and self.talks[npc_id] == gift["timesRequiredToTalk"] < len(npc["dialogue"]):
            self.inventory.append(gift["item_id"])

    def can_enter(self, place):
        need = places[place].get("accessRestriction")
        return need is None or need["itemRequiredToAccess"] in self.inventory

    def walk(self, goal, avoid=frozenset(), every=True):
        """Walks to `goal` by the shortest open way; with `every`, tries every command in each new place."""
        seen, queue = {self.here: []}, deque([self.here])
        while goal not in seen and queue:
            at = queue.popleft()
            for move, there in exits[at].items():
                if there not in seen and there not in avoid and self.can_enter(there):
                    seen[there] = seen[at] + [move]
                    queue.append(there)
        if goal not in seen:
            raise SystemExit(f"no way from {self.here} to {goal}")
        for move in seen[goal]:
            self.lines.append(move)
            self.here = exits[self.here][move]
            need = places[self.here].get("accessRestriction")
            if need:
                use = items[need["itemRequiredToAccess"]]["setGlobalFlagOnUse"]
                self.flags[use["flagID"]] = use["valueToSet"]
            if self.here not in self.visited:
                self.visited.add(self.here)
                if every and self.here not in CHOICES:
                    self.type(*EVERY)

    def offered(self):
        """The ids of the options the current place offers now, in letter order."""
        return [o["id"] for o in places[self.here]["force_branching_choices"]
                if all(self.flags.get(f) == v for c in o["conditionFlags"] for f, v in c.items())]

    def choose(self, option_id):
        offered = self.offered()
        if option_id not in offered:
            raise SystemExit(f"{option_id} is not offered at {self.here} (offered: {offered})")
        self.lines.append(chr(ord("a") + offered.index(option_id)))
        option = next(o for o in places[self.here]["force_branching_choices"] if o["id"] == option_id)
        self.here = option["force_move_to_location"]
        if self.here not in self.visited:
            self.visited.add(self.here)


def way_back(place):
    """The option of a forced choice that asks for nothing and ends nothing."""
    return next(o["id"] for o in places[place]["force_branching_choices"]
                if not o["conditionFlags"] and "save_variable_key" not in o and o["force_move_to_location"] not in ENDINGS)


def gift_giver(item_id):
    """(NPC id, talks needed, the place the NPC stands) for an item handed out in conversation."""
    for npc in story["npcs"]["npcArray"]:
        gift = npc.get("grant_dialogue_gift")
        if gift and gift["item_id"] == item_id:
            where = next(i for i, l in places.items() if any(n["id"] == npc["id"] for n in l["npcs"]))
            return npc["id"], gift["timesRequiredToTalk"], where
    raise SystemExit(f"nobody hands out {item_id}")


def every_command():
    play = Play()
    play.type(*EVERY)
    plan = ["CAVE_MOUTH", "SHEEPFOLD", "BECK", "STEPPING_STONES", "BRACKEN_PATH", "CROSSROADS", "CHAPEL_RUIN",
            "GRAVEYARD", "PEAT_CUTTINGS", "MIRE_EDGE", "HIGH_MOOR", "TOR_FOOT", "TOR_STAIR", "BEACON_TOP"]
    for goal in plan:
        play.walk(goal, ENDINGS | CHOICES)
        if goal == "SHEEPFOLD":
            play.type("talk")  # the lantern comes on the second talk; it stays unlit
        if goal == "PEAT_CUTTINGS":
            play.type("talk", "talk")  # the key comes on the third talk
    # Into every forced choice and back out once, then each ending where it happens; the hollow
    # after the first ending is a place of its own, tried with every command.
    for place in sorted(CHOICES):
        play.walk(place, ENDINGS)
        play.choose(way_back(place))
        play.type(*EVERY)
    for place, option in [("MIRE", "FOLLOW_LIGHTS"), ("BEACON", "LIGHT_WITH_FLINT"), ("SCREE_HEAD", "OLD_ROAD")]:
        play.walk(place, ENDINGS)
        play.choose(option)
        play.type(*EVERY)
        if "HOLLOW_AGAIN" not in play.visited:
            play.walk("HOLLOW_AGAIN")
    return play.lines


def unprepared():
    play = Play()
    for place in sorted(CHOICES):
        # Carry only what the locked ways on the road there ask for.
        for locked in (p for p, l in places.items() if l.get("accessRestriction")):
            item = places[locked]["accessRestriction"]["itemRequiredToAccess"]
            if item not in play.inventory:
                npc, times, where = gift_giver(item)
                play.walk(where, ENDINGS | CHOICES, every=False)
                play.type(*["talk"] * (times - play.talks.get(npc, 0)))
        play.walk(place, ENDINGS, every=False)
        play.choose(way_back(place))
        play.walk(place, ENDINGS, every=False)
        play.choose(next(o for o in play.offered() if o != way_back(place)))
        play.type("look", "think")  # the game goes on where the other option leads
    return play.lines


print("\n".join({"every_command": every_command, "unprepared": unprepared}[sys.argv[2]]()))
