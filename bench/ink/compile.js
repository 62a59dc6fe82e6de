// Compiles an ink story to the JSON the ink runtime plays: node compile.js INK_FULL_JS STORY.ink OUT.json
"use strict";
const fs = require("fs");
const [inkFull, source, out] = process.argv.slice(2);
const inkjs = require(inkFull);
const story = new inkjs.Compiler(fs.readFileSync(source, "utf8")).Compile();
fs.writeFileSync(out, story.ToJson());
