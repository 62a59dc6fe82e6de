#!/usr/bin/python3
"""Keeps docs/raw.schema.json honest: every story the content check accepts validates against the
schema, and broken stories that the schema can express are rejected by both the schema and the check.

usage: check_schema.py BRACKENMOOR_BINARY SCHEMA FIXTURES_DIR [MORE_STORY_FILES...]
"""
import copy
import json
import os
import subprocess
import sys
import tempfile

import fastjsonschema

binary, schema_path, fixtures = sys.argv[1:4]
stories = [os.path.join(fixtures, n) for n in ("minimal.json", "story.json", "fight.json", "replies.json", "words.json")] + sys.argv[4:]
validate = fastjsonschema.compile(json.load(open(schema_path)))
failures = 0


def check_errors(content):
    """Number of errors the game's own check finds in `content`."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "raw.json")
        json.dump(content, open(path, "w"))
        result = subprocess.run([binary, "--check", path], capture_output=True, text=True)
        return int(result.stdout.strip().splitlines()[-1].split()[0]), result.stdout


def schema_accepts(content):
    try:
        validate(content)
        return True, ""
    except fastjsonschema.JsonSchemaException as e:
        return False, e.message


def at(doc, path):
    for token in path:
        doc = doc[token]
    return doc


for story in stories:
    content = json.load(open(story))
    errors, report = check_errors(content)
    if errors != 0:
        continue  # only stories the check accepts must validate
    ok, why = schema_accepts(content)
    print(("ok  " if ok else "FAIL") + f" schema accepts {os.path.basename(story)}" + ("" if ok else f": {why}"))
    failures += 0 if ok else 1

L = ["locations", "locationArray"]
broken = [
    ("exit id not a string", "replace", L + [0, "directions", 0, "id"], 4),
    ("no gameStartLocation", "remove", ["gameStartLocation"], None),
    ("count not a number", "replace", ["initialInventoryLoadout", 0, "count"], "one"),
    ("flag not a boolean", "replace", ["globalFlags", "DOOR_OPEN"], 1),
    ("empty rebuff list", "replace", ["randomRebuff"], []),
    ("empty noExit list", "replace", ["messages_noExit"], []),
    ("noExit not strings", "replace", ["messages_noExit"], [1]),
    ("chooseAnOption not a list", "replace", ["messages_chooseAnOption"], "Choose"),
    ("valueToSet not a boolean", "replace", L + [2, "location-specific-commands", 0, "setGlobalFlag", "valueToSet"], 1),
    ("location without name", "remove", L + [0, "name"], None),
    ("choice without action_text", "remove", L + [1, "force_branching_choices", 0, "action_text"], None),
    ("npc dialogue not strings", "replace", ["npcs", "npcArray", 0, "dialogue"], [1, 2]),
    ("monster exp not a number", "replace", ["monsters", "monsterArray", 0, "exp"], "lots"),
    ("sentence with an unknown placeholder", "replace", ["messages_monsterAppears"], "A {monstr} appears."),
    ("typed word where the sentence has none", "replace", ["messages_itemUsed"], "{} used."),
    ("sentence not text", "replace", ["messages_gameOver"], 5),
    ("empty sentence list", "replace", ["messages_exits"], []),
    ("sentence list with a number", "replace", ["messages_exits"], ["Paths lead {directions}.", 3]),
    ("item nouns not a list", "replace", ["items", "itemsArray", 0, "nouns"], "bar"),
    ("item verb not a string", "replace", ["items", "itemsArray", 0, "verbs"], [4]),
]
minimal = json.load(open(os.path.join(fixtures, "minimal.json")))
for name, op, path, value in broken:
    content = copy.deepcopy(minimal)
    parent = at(content, path[:-1])
    if op == "remove":
        del parent[path[-1]]
    else:
        parent[path[-1]] = value
    accepted, _ = schema_accepts(content)
    errors, report = check_errors(content)
    ok = not accepted and errors > 0
    print(("ok  " if ok else "FAIL") + f" {name}: schema {'accepts' if accepted else 'rejects'}, check finds {errors} error(s)")
    failures += 0 if ok else 1

sys.exit(1 if failures else 0)
