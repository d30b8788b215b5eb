#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a higher layer, or of a
# different folder on its own layer. The layers, lowest first, are described in
# docs/architecture.md; a folder not listed here fails too, so a new one gets a
# place before it gets code.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder rank: a file may include its own folder and any folder of a lower rank.
layers='
base 0
config 1
db 1
dispatch 1
logging 1
shell 1
state 1
repositories 2
services 3
tray 4
backup 4
commands 5
app 6
app/desktop 8
shell/gtk 7
tools 7
'

git ls-files -co --exclude-standard -- 'src/*.h' 'src/*.cpp' 'src/*.h.in' |
  xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' |
  awk -v layers="$layers" '
    BEGIN {
      n = split(layers, rows, "\n")
      for (i = 1; i <= n; i++) if (split(rows[i], f, " ") == 2) rank[f[1]] = f[2]
      bad = 0
    }
    # The layer of a path below src/: the longest listed folder it lies in.
    function layer(path,   best, name) {
      best = ""
      for (name in rank)
        if (index(path, name "/") == 1 && length(name) > length(best)) best = name
      return best
    }
    {
      file = $0; sub(/:.*/, "", file)
      line = $0; sub(/^[^:]*:/, "", line); num = line; sub(/:.*/, "", num)
      target = line; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      from = layer(substr(file, 5))
      if (from == "") { printf "%s: folder has no layer in scripts/check-layers.sh\n", file; bad = 1; next }
      if (target !~ /\//) next          # a header beside the file, or a generated one
      to = layer(target)
      if (to == "") next                 # not one of ours (generated headers live in build/)
      if (to == from) next
      if (rank[to] < rank[from]) next
      printf "%s:%s: %s (layer %s) must not include %s (layer %s)\n", file, num, from, rank[from], target, rank[to]
      bad = 1
    }
    END { exit bad }
  '
echo "layers: every include points down"
