#!/usr/bin/env bash
# Fails when a C++ source of the project, tracked or new, differs from what its .clang-format makes of it.
#   bash scripts/check-format.sh [source-root]
# Another major version of clang-format formats some code differently, so the check uses the one it pins.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "check-format: $formatter is missing; bash scripts/install-deps.sh installs it" >&2
  exit 2
fi
major=$("$formatter" --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [[ "$major" != 14 ]]; then
  echo "check-format: needs clang-format 14, but $formatter says version ${major:-unknown}" >&2
  exit 2
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files and new ones that are not ignored; a tracked file deleted in the work tree is skipped.
  mapfile -t listed < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.cc' '*.h' '*.hpp')
  files=()
  for f in "${listed[@]}"; do
    [[ -f "$f" ]] && files+=("$f")
  done
else
  mapfile -t files < <(find . \( -path ./webui/node_modules -o -path './build*' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' -o -name '*.hpp' \) -print)
fi
[[ ${#files[@]} -eq 0 ]] && exit 0
"$formatter" --dry-run --Werror "${files[@]}"
