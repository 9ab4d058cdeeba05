#!/usr/bin/env bash
# plim driven as a person drives it, on a real X display: plim on a virtual
# X server (Xvfb), once without a window manager and once with one
# (openbox), the keys given through the X server as a keyboard gives them
# (xdotool). 参照 (Alt+B), a path typed into the open dialog, Return: the
# first Alt+N after it lists the second page. ファイル → 保存 (Alt+F, S),
# Return in the save dialog, which offers the listed file's own name, and
# Return in the question: the listed file is kept as it was.
#
#   tests/qt/as_a_person_x11_test.sh PLIM
#
# Exits 77 (skipped) where Xvfb or xdotool is missing; a case whose window
# manager is missing is skipped with a word, the other still runs.
set -euo pipefail
plim="$1"

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: no $tool here (scripts/packages lists it)"
        exit 77
    fi
done

work="$(mktemp -d)"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# 2,000 bytes: eight pages.
file="$work/data.bin"
for _ in $(seq 250); do printf 'abcdefgh'; done >"$file"
cp "$file" "$work/original"

fail() {
    echo "FAIL ($case): $*" >&2
    exit 1
}

# Waits up to 20 s for the caption of window $1 to be $2 (or to start with
# it, with $3 given).
wait_for_caption() {
    local _ caption
    for _ in $(seq 200); do
        caption="$(xdotool getwindowname "$1" 2>/dev/null)"
        [ "$caption" = "$2" ] && return 0
        [ -n "${3:-}" ] && [[ "$caption" == "$2"* ]] && return 0
        sleep 0.1
    done
    return 1
}
# Waits up to 20 s for a shown window named as $1 (a pattern) and prints its
# id. Searched again and again rather than with --sync: a window that goes
# while xdotool looks at the others (a dialog closing) makes a search fail
# with BadWindow.
wait_for_window() {
    local _ found
    for _ in $(seq 200); do
        found="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" || true
        [ -n "$found" ] && echo "$found" && return 0
        sleep 0.1
    done
    return 1
}
summary() {
    echo "$file  $1 / 2000 Bytes - PLIM"
}

run_case() {
    case="$1"
    local manager="$2"
    # A display of its own: Xvfb picks a free number and writes it to fd 3.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display.$case" \
        >/dev/null 2>&1 &
    pids+=("$!")
    local _
    for _ in $(seq 100); do
        [ -s "$work/display.$case" ] && break
        sleep 0.1
    done
    [ -s "$work/display.$case" ] || fail "Xvfb did not start"
    DISPLAY=":$(head -n 1 "$work/display.$case")"
    export DISPLAY
    if [ -n "$manager" ]; then
        "$manager" >/dev/null 2>&1 &
        pids+=("$!")
        sleep 1
    fi
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 "$plim" >/dev/null 2>&1 &
    pids+=("$!")
    local window
    window="$(wait_for_window '^Plim$')" || fail "plim's window did not show"
    if [ -n "$manager" ]; then
        xdotool windowactivate --sync "$window"
    else
        xdotool windowfocus --sync "$window"
    fi
    # Where a person's pointer would be: on the window.
    xdotool mousemove --window "$window" 300 300

    xdotool key alt+b
    wait_for_window 'ファイルを選択' >/dev/null || fail "the open dialog did not show"
    sleep 0.5
    # Typed as a person types it: the dialog's completions show meanwhile.
    xdotool type --delay 30 "$file"
    sleep 0.5
    xdotool key Return
    wait_for_caption "$window" "$(summary 256)" || fail "the file was not listed after Return"
    sleep 0.5 # a person reads the page
    xdotool key alt+n
    wait_for_caption "$window" "$(summary 512)" ||
        fail "the first Alt+N after the dialog did nothing (caption: $(xdotool getwindowname "$window"))"
    xdotool key alt+n
    wait_for_caption "$window" "$(summary 768)" || fail "the second Alt+N did nothing"

    xdotool key alt+f
    sleep 0.5
    xdotool key s
    wait_for_window 'ファイルを選択' >/dev/null || fail "the save dialog did not show"
    sleep 0.5
    xdotool key Return
    wait_for_window '上書きの確認' >/dev/null || fail "the question did not show"
    sleep 0.5
    xdotool key Return
    sleep 0.5
    # The commands run one at a time: once Alt+N has listed its page, the
    # save has ended.
    xdotool key alt+n
    wait_for_caption "$window" "$file  1024 / " prefix || fail "Alt+N after the save did nothing"
    cmp -s "$file" "$work/original" || fail "Return, Return replaced the listed file"
    echo "ok ($case)"

    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    pids=()
}

run_case "no window manager" ""
if command -v openbox >/dev/null 2>&1; then
    run_case "openbox" openbox
else
    echo "skipped (openbox): no openbox here (scripts/packages lists it)"
fi
