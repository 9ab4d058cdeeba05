# Shared by scripts/run, scripts/test and scripts/fuzz: install what is
# missing, then build.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# How many compile and test jobs to run at once: JOBS, or one per CPU.
jobs() {
    echo "${JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# The packages of the lists given (scripts/packages when none) that are not
# installed.
missing_packages() {
    local pkg list
    [ $# -gt 0 ] || set -- "$ROOT/scripts/packages"
    for list in "$@"; do
        while read -r pkg; do
            pkg="${pkg%%#*}"
            pkg="${pkg//[[:space:]]/}"
            [ -z "$pkg" ] && continue
            if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
                echo "$pkg"
            fi
        done <"$list"
    done
}

# Installs whichever packages of the lists given (scripts/packages when none)
# are missing, with apt-get. PLIM_SKIP_PACKAGES=1 skips this step, for a
# system whose packages come by other means.
ensure_packages() {
    if [ -n "${PLIM_SKIP_PACKAGES:-}" ] && [ "$PLIM_SKIP_PACKAGES" != 0 ]; then
        return 0
    fi
    local skip="set PLIM_SKIP_PACKAGES=1 to skip this step if the packages are installed by other means"
    if ! command -v dpkg-query >/dev/null 2>&1; then
        local lists=("${@:-$ROOT/scripts/packages}")
        echo "error: no dpkg-query to check for the packages in ${lists[*]#"$ROOT"/}; $skip" >&2
        return 1
    fi
    local missing=()
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "error: missing packages (${missing[*]}) and no apt-get to install them; $skip" >&2
        return 1
    fi
    local as_root=(env)
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "error: missing packages (${missing[*]}); run as root or install sudo, or $skip" >&2
            return 1
        fi
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -q
    # Given to sudo itself, whose env_reset drops it from the environment:
    # no debconf question can stop the install.
    "${as_root[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

# Configures and builds BUILD_DIR: everything, or the targets that
# BUILD_TARGETS names; the arguments go to the configure step. GENERATOR
# names CMake's generator (CMake's default, Make, when unset); a folder made
# with another one is configured afresh, its built files left for the new
# generator to overwrite.
build() {
    local targets=() generator=()
    [ -n "${BUILD_TARGETS:-}" ] && read -ra targets <<<"$BUILD_TARGETS"
    if [ -n "${GENERATOR:-}" ]; then
        generator=(-G "$GENERATOR")
        local cache="$BUILD_DIR/CMakeCache.txt"
        if [ -f "$cache" ] && ! grep -qxF "CMAKE_GENERATOR:INTERNAL=$GENERATOR" "$cache"; then
            echo "${BUILD_DIR#"$ROOT"/}/ was made with another generator: configuring it afresh for $GENERATOR"
            rm -rf "$cache" "$BUILD_DIR/CMakeFiles"
        fi
    fi
    cmake -S "$ROOT" -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
        "$@" >/dev/null
    cmake --build "$BUILD_DIR" --parallel "$(jobs)" ${targets[@]:+--target "${targets[@]}"}
}

# Writes the screenshots' sample to FILE, short enough to be seen whole: a
# line of text, the bytes 0 to 127, and a Japanese word in UTF-8.
write_sample() {
    local i
    {
        printf 'Plim: a hex viewer\r\n'
        for ((i = 0; i < 128; i++)); do
            printf %b "\\x$(printf %02x "$i")"
        done
        printf 'こんにちは'
    } >"$1"
}

# Prints each test of ctest's last run in BUILD_DIR that was skipped, with
# the reason that its output gives: GoogleTest's message after "Skipped",
# Qt Test's "SKIP" lines, a script's "SKIPPED:" line. Prints nothing when no
# test was skipped.
skipped_tests() {
    local log="$BUILD_DIR/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || return 0
    LC_ALL=C awk '
        / Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); reasons = ""; skipped = 0; gtest = 0 }
        /^\[  SKIPPED \] / { gtest = 0 }
        gtest { reasons = reasons "    " $0 "\n" }
        /: Skipped$/ { gtest = 1 }
        /^SKIP +: / { line = $0; sub(/^SKIP +: /, "", line); reasons = reasons "    " line "\n" }
        /^SKIPPED: / { line = $0; sub(/^SKIPPED: /, "", line); reasons = reasons "    " line "\n" }
        /^Skip regular expression found in output|^Test Skipped|SKIP_RETURN_CODE/ { skipped = 1 }
        / end time: / && skipped {
            if (!count++) print "\nSkipped tests and their reasons:"
            printf "  %s\n%s", name, (reasons == "" ? "    (no reason given)\n" : reasons)
            skipped = 0
        }' "$log"
}
