#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine, only the
# packages that are missing. Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  clang-14 libclang-rt-14-dev llvm-14 lld-14
  valgrind
  netpbm ffmpeg openimageio-tools
  g++-mingw-w64-x86-64 wine64
  hyperfine
  python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
