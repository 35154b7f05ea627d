#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velsift need, when
# they are missing. Safe to run again: it installs nothing that is already there.
set -euo pipefail
packages=(cmake ninja-build g++ gfortran libgtest-dev libgmock-dev libopenblas-dev
          ghostscript proj-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
