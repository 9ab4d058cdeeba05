#!/usr/bin/env bash
# The Windows packages as a user gets them, under Wine: cpack makes the
# installer and the zip; the zip's programs run where it is unpacked; the
# installer installs silently (/S) into a fresh Wine prefix of its own, the
# installed programs run, and the uninstaller takes away all that the
# installer put there: the files, the Start menu entry and the registry
# keys ("Open with" among them), also after a second installation over the
# first. Between the two, what a user meets: the entry in Settings -> Apps
# with its size, a Start menu entry that starts Plim in the user's documents
# and none for the uninstaller, plain-text README and licence with CR LF,
# and plim.exe's description in Japanese and English.
#
#   tests/win32/installer_test.sh BUILD_DIR CPACK VERSION WITH_WINDOW
#
# WITH_WINDOW is 1 when the build has the window, plim.exe: then its Start
# menu entry and its "Open with" registration are checked too, and the
# installed plim.exe must list a file given on its command line (on the
# display that ctest runs under).
set -euo pipefail
build="$1" cpack="$2" version="$3" with_window="$4"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)"
wine_run="$root/scripts/wine-run"
export PLIM_WINDOWS_BUILD="$build"
export WINEPREFIX="$build/wine-installer"
package="Plim-$version-win64"

work="$(mktemp -d "$build/installer-test.XXXXXX")"
cleanup() {
    wineserver -k 2>/dev/null || true # this prefix's own processes only
    rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT
rm -rf "$WINEPREFIX"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# A path as Windows names it. Through scripts/wine-run, like every Wine
# program here: its locale decodes the Japanese names, whatever the caller's
# (without one, winepath took the UTF-8 bytes as ASCII).
windows_path() {
    "$wine_run" winepath -w "$1"
}
# The registry's software keys, machine and user, as text: the keys' names,
# and every line that names Plim. Wine's own keys are left out (fonts and
# settings that it registers again as programs start).
export_registry() {
    local key
    for key in 'HKLM\Software' 'HKCU\Software'; do
        "$wine_run" reg export "$key" "$(windows_path "$work/key.reg")" /y >"$work/reg.log" 2>&1 ||
            fail "reg export $key: $(grep -v -e 'fixme:' -e 'err:' "$work/reg.log")"
        iconv -f UTF-16 -t UTF-8 "$work/key.reg" |
            grep -v -e '^\[HKEY_[A-Z_]*\\Software\\Wine[]\\]' | grep -i -e '^\[' -e plim
    done
}
# Every file and folder of the prefix's drive C:, but for the temporary
# folder, where the uninstaller runs from a copy of itself.
list_drive() {
    (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -print | LC_ALL=C sort)
}

expected=(LICENSE.txt README.txt plim-dump.exe)
[ "$with_window" = 1 ] && expected+=(plim.exe)

echo "== the packages"
(cd "$build" && "$cpack" -G NSIS >/dev/null && "$cpack" -G ZIP >/dev/null) || fail "cpack"
installer="$build/$package.exe"
zip="$build/$package.zip"
[ -f "$installer" ] || fail "no $installer"
[ -f "$zip" ] || fail "no $zip"
listed="$(cmake -E tar tf "$zip" | LC_ALL=C sort | tr '\n' ' ')"
wanted="$(printf "$package/%s\n" "${expected[@]}" | LC_ALL=C sort | tr '\n' ' ')"
[ "$listed" = "$wanted" ] || fail "the zip holds: $listed; wanted: $wanted"

# A file with a Japanese name, and its listing as the build's plim-dump.exe writes it.
listed_file="$work/一覧表示.bin"
printf 'Hello, world!\r\n\000\177A~\377' >"$listed_file"
"$wine_run" "$build/dump/plim-dump.exe" "$(windows_path "$listed_file")" >"$work/expected" ||
    fail "the build's plim-dump.exe"

echo "== the zip, unpacked anywhere"
(cd "$work" && cmake -E tar xf "$zip")
"$wine_run" "$work/$package/plim-dump.exe" "$(windows_path "$listed_file")" >"$work/out" ||
    fail "the zip's plim-dump.exe"
cmp "$work/expected" "$work/out" || fail "the zip's plim-dump.exe writes another listing"

echo "== installed"
export_registry >"$work/registry-before"
list_drive >"$work/drive-before"
"$wine_run" "$installer" /S || fail "the installer ended with status $?"
folder="$WINEPREFIX/drive_c/Program Files/Plim"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
for file in "${expected[@]}" Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "not installed: Program Files\\Plim\\$file"
done
# Settings -> Apps uninstalls Plim: the Start menu has no entry for it.
uninstallers="$(cd "$WINEPREFIX/drive_c" && find . -ipath '*/Start Menu/*' -iname '*uninst*')"
[ -z "$uninstallers" ] || fail "a Start menu entry for the uninstaller: $uninstallers"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Plim'
"$wine_run" reg query "$uninstall_key" /v UninstallString | grep -qF 'C:\Program Files\Plim\Uninstall.exe' ||
    fail "the uninstaller is not registered"
# Its size: the installed files' bytes, in KiB rounded up.
size="$("$wine_run" reg query "$uninstall_key" /v EstimatedSize | tr -d '\r' | awk '$1 == "EstimatedSize" { print $3 }')" || true
[ -n "$size" ] || fail "no EstimatedSize in the uninstall entry"
installed_kib="$(find "$folder" -type f -printf '%s\n' | awk '{ bytes += $1 } END { print int((bytes + 1023) / 1024) }')"
[ "$((size))" = "$installed_kib" ] || fail "EstimatedSize is $((size)) KiB, the files hold $installed_kib KiB"
# Notepad's own line ends, and a README of its own rather than the Linux one.
for file in README.txt LICENSE.txt; do
    [ "$(tr -cd '\n' <"$folder/$file" | wc -c)" = "$(grep -c $'\r$' "$folder/$file")" ] ||
        fail "$file has lines that do not end in CR LF"
done
grep -q '16 進ビューア' "$folder/README.txt" && grep -q 'hex viewer' "$folder/README.txt" ||
    fail "README.txt is not in Japanese and English"
! grep -q '^```' "$folder/README.txt" || fail "README.txt is Markdown"
"$wine_run" 'C:\Program Files\Plim\plim-dump.exe' "$(windows_path "$listed_file")" >"$work/out" ||
    fail "the installed plim-dump.exe"
cmp "$work/expected" "$work/out" || fail "the installed plim-dump.exe writes another listing"

# Whether a program's version resource holds TEXT (UTF-16, as resources
# keep their strings).
has_resource_text() {
    local text
    text="$(printf '%s' "$2" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -d ' \n')"
    od -An -v -tx1 "$1" | tr -d ' \n' | grep -qF "$text"
}
if [ "$with_window" = 1 ]; then
    [ -f "$menu/Plim.lnk" ] || fail "no Start menu entry for Plim"
    # It starts Plim in the user's documents, as the shell expands it.
    strings -e l "$menu/Plim.lnk" | grep -qxF '%USERPROFILE%\Documents' ||
        fail "the Start menu entry starts Plim in: $(strings -e l "$menu/Plim.lnk" | tr '\n' ' ')"
    for description in 'Plim 16 進ビューア' 'Plim, a hex viewer'; do
        has_resource_text "$folder/plim.exe" "$description" ||
            fail "plim.exe's version resource lacks the description $description"
    done
    "$wine_run" reg query 'HKLM\Software\Classes\Applications\plim.exe\shell\open\command' /ve |
        grep -qF '"C:\Program Files\Plim\plim.exe" "%1"' || fail "no \"Open with\" command"
    "$wine_run" reg query 'HKLM\Software\Classes\*\OpenWithList\plim.exe' >/dev/null ||
        fail "Plim is not in the \"Open with\" list of every file"
    # The installed window lists the file given to it: its caption says so.
    "$wine_run" 'C:\Program Files\Plim\plim.exe' "$(windows_path "$listed_file")" &
    window=$!
    timeout 60 xdotool search --sync --name "$(basename "$work").*  20 / 20 Bytes - PLIM\$" >/dev/null ||
        fail "the installed plim.exe shows no listing of the file"
    wineserver -k
    wait "$window" || true
fi

echo "== installed again, over the first"
# The installer first removes the installation before it, without a question.
"$wine_run" "$installer" /S || fail "the second installer ended with status $?"
wineserver -w
"$wine_run" 'C:\Program Files\Plim\plim-dump.exe' "$(windows_path "$listed_file")" >"$work/out" ||
    fail "plim-dump.exe installed again"
cmp "$work/expected" "$work/out" || fail "plim-dump.exe installed again writes another listing"

echo "== uninstalled"
"$wine_run" 'C:\Program Files\Plim\Uninstall.exe' /S || fail "the uninstaller ended with status $?"
# It goes on from a copy of itself: wait for this prefix's programs to end.
wineserver -w
[ ! -e "$folder" ] || fail "left behind: $(cd "$folder" && ls -A)"
[ ! -e "$menu/Plim.lnk" ] || fail "the Start menu entry is left behind"
export_registry >"$work/registry-after"
diff -u "$work/registry-before" "$work/registry-after" >&2 || fail "registry keys are left behind"
list_drive >"$work/drive-after"
diff -u "$work/drive-before" "$work/drive-after" >&2 || fail "files are left behind"
echo "installer, zip and uninstaller: all as expected"
