#!/usr/bin/env bash
# Builds the plug-in and iffhost, then opens the bundled sample picture
# through the plug-in and saves it as sample.png in the current directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset default > /dev/null && cmake --build --preset default -j 8 --target iffhost aiff > /dev/null)
iffhost="$root/build/default/bin/iffhost"
"$iffhost" info "$root/samples/sample.iff"
"$iffhost" read "$root/samples/sample.iff" sample.png
echo "wrote $(pwd)/sample.png"
