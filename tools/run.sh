#!/usr/bin/env bash
# Sets up, builds and runs Nubrel. Until the program itself is ready this writes the
# converter's default configuration image with the command-line tool.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/tools/setup.sh"
build="${NUBREL_BUILD_DIR:-$top/build}"
"$build/tools/nubrelctl" default-image "${1:-default-image.bin}"
