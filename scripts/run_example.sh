#!/usr/bin/env bash
# Builds Velsift and runs it on the bundled example (examples/run) in a fresh copy under
# out/example/, answering its questions from the script, through the linear-algebra section
# and all three class maps: map 1 with every overlay (coastline basemap, grid outline, fault
# traces, volcanoes), maps 2 and 3 plain. Velsift_log.txt, the screen (screen.txt), the maps
# g_unfit_residuals-class1.ai .. class3.ai and the grid's outline_of_NZ_example.feg.dig are
# left there; scripts/render_example.sh turns the maps into PNG.
# Usage: scripts/run_example.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
case $build in
  /*) exe=$build/classifier/velsift ;;
  *) exe=$root/$build/classifier/velsift ;;
esac
bash scripts/setup.sh
# The program alone: the tests and the benchmarks are not needed to run the example.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target velsift

run_dir="$root/out/example"
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp examples/run/* "$run_dir/"
cp data/AI7Frame.ai "$run_dir/"  # the model template that Map_Tools.ini names

# One answer per line, in the order the program asks.
answers=(
  ""            # banner, page 1
  ""            # banner, page 2
  ""            # banner, page 3
  "pNZex.svi"   # parameter file of the run
  ""            # the .GPS and .GP2 files are here
  ""            # the misfit file is here
  ""            # Ellipsar log-file: the default, Ellipsar_log.txt
  ""            # it is the right log file: Yes
  ""            # one null perturbation condensed out
  ""            # after the first amplitude table
  ""            # after the amplitudes of the perturbations
  ""            # after the second amplitude table
  ""            # after the ellipse table: end of the linear-algebra section
  # Graphics section (page and projection from the example's Map_Tools.ini).
  ""            # preamble, page 1
  ""            # preamble, page 2
  ""            # map 1: the note on the output name
  "g_unfit_residuals-class1.ai"
  ""            # page settings acceptable
  ""            # projection settings acceptable
  ""            # span: 10 Ma
  ""            # benchmark symbols: 4 points
  ""            # additional overlays: Yes
  ""            # one of these overlays: Yes
  "1"           # digitized basemap
  "NZ_coastline.dig"
  ""            # it is in (lon,lat): Yes
  ""            # additional overlays: Yes
  ""            # one of these: Yes
  "2"           # outline of the grid named in the parameter file
  ""            # additional overlays: Yes
  ""            # one of these: Yes
  "4"           # fault traces named in the parameter file
  ""            # dip ticks: 6 points
  ""            # additional overlays: Yes
  ""            # one of these: Yes
  "15"          # volcanoes
  ""            # from Volcanoes.dat
  ""            # symbols 7 points high
  "n"           # no more overlays
  ""            # graticule every 60 minutes
  ""            # a title: Yes
  "1"           # upper line: the model
  "2"           # lower line: the class
  ""            # map 2: the note on the output name
  "g_unfit_residuals-class2.ai"
  "" "" "" ""   # settings, settings, span, symbol size
  "n"           # no overlays
  ""            # graticule every 60 minutes
  ""            # a title: Yes
  "1" "2"       # upper and lower lines
  ""            # map 3: the note on the output name
  "g_unfit_residuals-class3.ai"
  "" "" "" ""   # settings, settings, span, symbol size
  "n"           # no overlays
  ""            # graticule every 60 minutes
  ""            # a title: Yes
  "1" "2"       # upper and lower lines
  ""            # graphics section completed
)

cd "$run_dir"
status=0
printf '%s\n' "${answers[@]}" | "$exe" >screen.txt 2>&1 || status=$?

if ((status >= 128)); then
  echo "velsift was killed by signal $((status - 128)); see $run_dir/screen.txt" >&2
  exit 1
fi
if ! tr -d '\r' <Velsift_log.txt | grep -qx "Linear-algebra section completed."; then
  echo "velsift did not complete the linear-algebra section (exit status $status):" >&2
  tail -n 20 screen.txt >&2
  exit 1
fi
if ! grep -q "Graphics section completed." screen.txt || ((status != 0)); then
  echo "velsift did not complete the graphics section (exit status $status):" >&2
  tail -n 20 screen.txt >&2
  exit 1
fi
for k in 1 2 3; do
  [ -s "g_unfit_residuals-class$k.ai" ] || { echo "map g_unfit_residuals-class$k.ai is missing" >&2; exit 1; }
done
echo "Graphics section completed; log, screen and maps in $run_dir (render them with scripts/render_example.sh)."
