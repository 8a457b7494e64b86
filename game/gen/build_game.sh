#!/bin/sh
# Builds Ashen Drift's game data file: joins the description parts under
# game/data/ashen into OUT_DIR/game.json and packs it into OUT_DIR/game.ios.
#
#   game/gen/build_game.sh GAMEPACK OUT_DIR
#
# GAMEPACK is the packer binary (build/<dir>/tools/gamepack/gamepack).
set -eu

if [ "$#" -ne 2 ]; then
    echo "usage: build_game.sh GAMEPACK OUT_DIR" >&2
    exit 2
fi
gamepack=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$here/../data/ashen" && pwd)

# The parts, in the order they are joined.
PARTS="header.json code.json sprites.json objects.json rooms.json fonts.json shaders.json sounds.json"

mkdir -p "$out"
set --
for part in $PARTS; do
    set -- "$@" "$data/$part"
done
python3 "$here/gen_art.py" merge "$@" -o "$out/game.json"

# The merge rebases sprite frames and background images only: point the
# shader source files and the sound files at the data folder as well (the
# font files are absolute system paths).
python3 - "$out/game.json" "$data" <<'PY'
import json, os, sys
path, data = sys.argv[1], sys.argv[2]
with open(path) as f:
    game = json.load(f)
out_dir = os.path.dirname(os.path.abspath(path))
for shader in game.get("shaders", []):
    for key in ("vertex_file", "fragment_file"):
        name = shader.get(key)
        if isinstance(name, str) and not os.path.isabs(name):
            shader[key] = os.path.relpath(os.path.join(data, name), out_dir)
for sound in game.get("sounds", []):
    name = sound.get("file")
    if isinstance(name, str) and not os.path.isabs(name):
        sound["file"] = os.path.relpath(os.path.join(data, name), out_dir)
with open(path, "w") as f:
    json.dump(game, f, indent=1)
    f.write("\n")
PY

"$gamepack" "$out/game.json" -o "$out/game.ios"
