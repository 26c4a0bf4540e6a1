#!/usr/bin/env bash
# Sourced by the scripts that run an LLVM tool.
# llvm_tool NAME OVERRIDE prints the command to run: OVERRIDE when it is set, else NAME-14 (the
# version the style and the checks were settled with), else NAME; nothing when neither is installed.
llvm_tool() {
    local name="$1" override="$2"
    if [ -n "$override" ]; then
        echo "$override"
        return
    fi
    for candidate in "$name-14" "$name"; do
        if command -v "$candidate" >/dev/null; then
            echo "$candidate"
            return
        fi
    done
}
