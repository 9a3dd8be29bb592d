#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what its .clang-format makes of it.
#   bash scripts/check-format.sh [source-root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.cc' '*.h' '*.hpp')
else
  mapfile -t files < <(find . \( -path ./webui/node_modules -o -path './build*' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' \) -print)
fi
clang-format --dry-run --Werror "${files[@]}"
