#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. The audio tests get a real
# output: a private PulseAudio server with a null sink, started here and stopped on exit. If it
# does not start, the tests that need an output skip and the rest run as before.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# A file that differs from .clang-format fails the run before anything is built.
scripts/check-format.sh
scripts/build.sh
# The exerciser and the sanitized unit tests (label "sanitize") run from the sanitized build: only
# their targets are built there (see README.md).
asan_launcher=()
command -v ccache >/dev/null && asan_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f build-asan/build.ninja ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DBRENMOOR_SANITIZE=ON \
        "${asan_launcher[@]}"
fi
cmake --build build-asan -j"$(nproc)" --target exerciser sanitized_unit_tests

unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"

pulse_dir="$XDG_RUNTIME_DIR/pulse-server"
pulse_pid=""
pace_pid=""
stop_sound_server() {
    for pid in $pace_pid $pulse_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pace_pid=""
    pulse_pid=""
}
cleanup() {
    stop_sound_server
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Clients never start a server of their own (autospawn), so a test without this one sees none.
printf 'autospawn = no\n' >"$XDG_RUNTIME_DIR/client.conf"
export PULSE_CLIENTCONFIG="$XDG_RUNTIME_DIR/client.conf"
unset PULSE_SERVER BRENMOOR_AUDIO_OUTPUT

start_sound_server() {
    command -v pulseaudio >/dev/null && command -v pactl >/dev/null && command -v pacat >/dev/null || return 1
    mkdir -p "$pulse_dir" && chmod 700 "$pulse_dir"
    # Runs as root as well (it warns); its own runtime and home folders keep it away from any
    # server of the user's.
    XDG_RUNTIME_DIR="$pulse_dir" HOME="$pulse_dir" \
        pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/native" \
        --load="module-null-sink sink_name=nullsink" \
        >"$pulse_dir/log" 2>&1 </dev/null &
    pulse_pid=$!
    local up="" deadline=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pulse_pid" 2>/dev/null; do
        if timeout 2 pactl -s "unix:$pulse_dir/native" info >/dev/null 2>&1; then
            up=1
            break
        fi
        sleep 0.1
    done
    # With no stream asking for less, the null sink takes its input in blocks of two seconds,
    # so a sound would start up to two seconds late. A silent stream of low latency keeps it
    # at the pace of a sound card.
    if [ -n "$up" ]; then
        PULSE_SERVER="unix:$pulse_dir/native" pacat --playback --raw --format=s16le --rate=44100 \
            --channels=2 --latency-msec=20 --stream-name=pace </dev/zero >/dev/null 2>&1 &
        pace_pid=$!
        sleep 0.2
        kill -0 "$pace_pid" 2>/dev/null && return 0
    fi
    stop_sound_server
    return 1
}

if start_sound_server; then
    export PULSE_SERVER="unix:$pulse_dir/native"
    export BRENMOOR_AUDIO_OUTPUT=1
    echo "Sound server with a null sink at $PULSE_SERVER"
else
    echo "No sound server could be started: the tests that need an audio output skip" >&2
    if [ -f "$pulse_dir/log" ]; then
        sed 's/^/    /' "$pulse_dir/log" >&2
    fi
fi

ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300 </dev/null
