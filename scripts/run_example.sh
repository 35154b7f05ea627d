#!/usr/bin/env bash
# Builds Velsift and runs it on the bundled example (examples/run) in a fresh copy under
# out/example/, answering its questions from the script, through the end of the
# linear-algebra section. Velsift_log.txt and the screen (screen.txt) are left there.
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
bash scripts/build.sh "$build"

run_dir="$root/out/example"
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp examples/run/* "$run_dir/"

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
echo "Linear-algebra section completed; log in $run_dir/Velsift_log.txt (velsift exit status $status)."
