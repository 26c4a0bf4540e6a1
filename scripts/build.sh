#!/usr/bin/env bash
# Configures (once) and builds everything into build/. With CI set (or BRENMOOR_WERROR=ON) a
# compiler warning fails the build; a developer's build shows the same warnings, -Wall -Wextra.
set -euo pipefail
cd "$(dirname "$0")/.."
werror="${BRENMOOR_WERROR:-}"
if [ -z "$werror" ]; then
    werror=OFF
    [ -n "${CI:-}" ] && werror=ON
fi
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENMOOR_WERROR="$werror"
elif [ "$werror" = ON ]; then
    cmake -S . -B build -DBRENMOOR_WERROR=ON >/dev/null
fi
cmake --build build -j"$(nproc)"
