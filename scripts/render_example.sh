#!/usr/bin/env bash
# Renders the maps of the example run (the .ai files that scripts/run_example.sh leaves in
# out/example/, or in the folder given as $1) to PNG with Ghostscript, one PNG beside each
# .ai file, on the paper size that the file records. Resolution: $2 dots per inch (100).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-out/example}
dpi=${2:-100}
command -v gs >/dev/null || { echo "render_example.sh: Ghostscript (gs) is not installed" >&2; exit 1; }
shopt -s nullglob
maps=("$dir"/*.ai)
rendered=0
for ai in "${maps[@]}"; do
  # The model template copied into the run folder is not a map.
  case $(basename "$ai") in AI[0-9]Frame.ai) continue ;; esac
  # "%%AI3_PaperRect:0 612 792 0" holds the paper's height and width in points.
  read -r height width < <(sed -n 's/^%%AI3_PaperRect: *[-0-9.]* *\([0-9.]*\) *\([0-9.]*\).*/\1 \2/p' "$ai" | head -n 1)
  height=${height:-612}
  width=${width:-792}
  png=${ai%.ai}.png
  if ! gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r"$dpi" -dDEVICEWIDTHPOINTS="$width" \
    -dDEVICEHEIGHTPOINTS="$height" -dFIXEDMEDIA -dTextAlphaBits=4 -dGraphicsAlphaBits=4 \
    -sOutputFile="$png" "$ai"; then
    echo "render_example.sh: Ghostscript failed on $ai" >&2
    exit 1
  fi
  echo "$png"
  rendered=$((rendered + 1))
done
if ((rendered == 0)); then
  echo "render_example.sh: no .ai maps in $dir (run scripts/run_example.sh first)" >&2
  exit 1
fi
