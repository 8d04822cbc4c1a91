#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh), checks them with lintian and
# the freedesktop validators, installs them with apt-get on this machine and
# uses the installed programs as a user would, then removes them again. Needs
# root (apt-get); CI runs it on a fresh Debian 12 machine after the tests.
#   bash scripts/test-package.sh
# The programs run as the user "nobody" with an empty home folder, so that a
# write into the installation fails; afterwards nothing under /usr may be newer
# than the installation.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

fail() {
  echo "test-package.sh: FAILED: $*" >&2
  exit 1
}
step() { echo "== $*"; }

if [ "$(id -u)" -ne 0 ]; then
  echo "test-package.sh: run it as root (it installs and removes the package with apt-get)" >&2
  exit 2
fi
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends \
  lintian desktop-file-utils appstream shared-mime-info libfile-mimeinfo-perl xdg-utils \
  man-db bash-completion >/dev/null

step "package"
bash scripts/package.sh
shopt -s nullglob
debs=(build/packages/kestrion_*_amd64.deb)
devs=(build/packages/libtidewire-dev_*_amd64.deb)
[ "${#debs[@]}" -eq 1 ] || fail "expected one kestrion_<version>_amd64.deb in build/packages, found ${#debs[@]}"
[ "${#devs[@]}" -eq 1 ] || fail "expected one libtidewire-dev_<version>_amd64.deb in build/packages, found ${#devs[@]}"
deb=${debs[0]}
dev=${devs[0]}

step "lintian"
# Errors fail the test; the warnings kept are overridden, with the reason,
# in data/debian/lintian-overrides.
lintian --fail-on error --display-level ">=warning" --tag-display-limit 0 "$deb" "$dev" ||
  fail "lintian reported errors (above)"

step "desktop entry and metainfo"
desktop-file-validate data/desktop/example.ostrand.Kestrion.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic build/packaging/example.ostrand.Kestrion.metainfo.xml ||
  fail "appstreamcli validate"

step "install"
apt-get purge -y -qq kestrion libtidewire-dev >/dev/null 2>&1 || true   # a copy left by an earlier run
apt-get install -y -qq "./$deb" "./$dev" >/dev/null || fail "apt-get install ./$deb ./$dev"
installed_at=$(mktemp)
sleep 1   # file times have whole seconds on some file systems
touch "$installed_at"

# The user: nobody, with an empty home and no XDG settings of root's session.
user_home=$(mktemp -d)
chown nobody:nogroup "$user_home"
as_user_command=(env -i PATH=/usr/bin:/bin HOME="$user_home" LANG=C.UTF-8
                 setpriv --reuid=nobody --regid=nogroup --clear-groups --)
as_user() { "${as_user_command[@]}" "$@"; }
work=$user_home/work
as_user mkdir "$work"

step "kestrion-cli with the installed catalog"
as_user kestrion-cli --version | grep -q "^kestrion-cli 1\." || fail "kestrion-cli --version"
config=$(as_user kestrion-cli config show)
echo "$config" | grep -qx "Layout=installed" || fail "config show does not report the installed layout: $config"
echo "$config" | grep -qx "ProgramFolder=/usr/share/kestrion" || fail "config show: program folder"
echo "$config" | grep -qx "ConfigFile=$user_home/.config/kestrion/Kestrion.xml" || fail "config show: configuration file"
echo "$config" | grep -qx "LogFolder=$user_home/.local/state/kestrion/Log" || fail "config show: log folder"
echo "$config" | grep -qx "TempFolder=$user_home/.cache/kestrion/tmp" || fail "config show: temporary folder"
cmp -s "$user_home/.config/kestrion/Kestrion.xml" /usr/share/kestrion/Kestrion.xml ||
  fail "the first start did not copy the shipped Kestrion.xml"
project=$work/plant.kpj
as_user kestrion-cli new "$project" --bus tcp --na "ZX-3140:Line@127.0.0.1:1502" --io ZX-1204,ZX-3204 ||
  fail "kestrion-cli new"
as_user kestrion-cli check "$project" || fail "kestrion-cli check"

step "the desktop program opens the project"
log_folder=$user_home/.local/state/kestrion/Log
# In a session of its own, so that the program, xvfb-run and the X server end together.
setsid env -i PATH=/usr/bin:/bin HOME="$user_home" LANG=C.UTF-8 \
  setpriv --reuid=nobody --regid=nogroup --clear-groups -- xvfb-run -a kestrion "$project" \
  >"$work/kestrion.out" 2>&1 &
gui=$!
opened=0
for _ in $(seq 300); do
  if grep -qs "Open project is completed. Path: $project" "$log_folder"/*.log; then opened=1; break; fi
  kill -0 "$gui" 2>/dev/null || break
  sleep 0.1
done
kill -TERM -- "-$gui" 2>/dev/null || true
wait "$gui" 2>/dev/null || true
[ "$opened" = 1 ] || { cat "$work/kestrion.out" >&2; fail "kestrion did not log the opened project in $log_folder"; }

step "file type, manual pages, completion"
mime=$(as_user xdg-mime query filetype "$project")
[ "$mime" = "application/x-kestrion-project" ] || fail "xdg-mime names $mime for a project file"
cp "$project" "$work/renamed.xml"
chown nobody:nogroup "$work/renamed.xml"
# Without the extension the <ProjectDef root (magic) still names the type.
mime=$(as_user mimetype --brief --magic-only "$work/renamed.xml")
[ "$mime" = "application/x-kestrion-project" ] || fail "the magic names $mime for a project file without .kpj"
handler=$(as_user xdg-mime query default application/x-kestrion-project)
[ "$handler" = "example.ostrand.Kestrion.desktop" ] || fail "a double-click opens '$handler', not Kestrion"
for page in kestrion kestrion-cli stationsim pagewright; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page"
  help=$(as_user "$page" --help) || fail "$page --help"
  [ -n "$help" ] || fail "$page --help printed nothing"
done
# The completion: commands, options, --bus words, the installed catalog's
# models (also as the last of an --io list) and .kpj files.
: >"$work/site.kpj"
: >"$work/notes.txt"
chown nobody:nogroup "$work/site.kpj" "$work/notes.txt"
completes() {  # WORDS... EXPECTED: the completions of the last word must include EXPECTED
  local expected=${*: -1}
  local words=("${@:1:$#-1}")
  local offered
  offered=$(cd "$work" && as_user bash -c '
    source /usr/share/bash-completion/bash_completion
    source /usr/share/bash-completion/completions/kestrion-cli
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    _kestrion_cli kestrion-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "${words[@]}")
  echo "$offered" | grep -qx -- "$expected" ||
    fail "completing '${words[*]}' did not offer $expected (offered: $(echo $offered))"
}
completes kestrion-cli ch check
completes kestrion-cli check site.kpj --j --json
completes kestrion-cli new plant.kpj --bus rs4 rs485
completes kestrion-cli new plant.kpj --na ZX-31 ZX-3140
completes kestrion-cli new plant.kpj --na ZX-3140 --io ZX-1204,ZX-32 ZX-1204,ZX-3204
completes kestrion-cli catalog show ZR- ZR-3165
completes kestrion-cli show "" site.kpj
offered_txt=$(cd "$work" && as_user bash -c 'source /usr/share/bash-completion/bash_completion
  source /usr/share/bash-completion/completions/kestrion-cli
  COMP_WORDS=(kestrion-cli show ""); COMP_CWORD=2; _kestrion_cli kestrion-cli "" show; printf "%s\n" "${COMPREPLY[@]}"')
if echo "$offered_txt" | grep -qx notes.txt; then fail "completing a project file offered notes.txt"; fi

step "a C program built with pkg-config reads a simulated station"
# Started without as_user's function, so that $! is the simulator itself (env and
# setpriv exec it) and the kill below reaches it.
"${as_user_command[@]}" stationsim --adapter ZX-3140 --io ZX-1204,ZX-3204 --listen 127.0.0.1:0 >"$work/sim.out" 2>&1 &
sim=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^station 1 ZX-3140 listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { kill "$sim"; cat "$work/sim.out" >&2; fail "stationsim did not start"; }
# shellcheck disable=SC2046  # pkg-config prints several words
cc -o "$work/probe" tests/package/tidewire_probe.c $(pkg-config --cflags --libs tidewire) || fail "building against tidewire with pkg-config"
probe=$(as_user "$work/probe" 127.0.0.1 "$port") || { kill "$sim"; fail "drvGetIOConfig against stationsim"; }
echo "$probe"
echo "$probe" | grep -qx "adapter 0x3140" || { kill "$sim"; fail "the probe read no ZX-3140"; }
[ "$(echo "$probe" | grep -c '^slot ')" = 2 ] || { kill "$sim"; fail "the probe did not read two modules"; }
kill "$sim"; wait "$sim" 2>/dev/null || true
cmake -S tests/package -B "$work/probe-cmake" -G Ninja >/dev/null && cmake --build "$work/probe-cmake" >/dev/null ||
  fail "building against tidewire with find_package(Tidewire)"

step "nothing written under /usr"
written=$(find /usr -newer "$installed_at" 2>/dev/null | head -20)
[ -z "$written" ] || fail "the programs wrote under /usr: $written"

step "remove"
apt-get remove -y -qq kestrion libtidewire-dev >/dev/null || fail "apt-get remove"
[ ! -e /usr/share/kestrion ] || fail "files left under /usr/share/kestrion: $(find /usr/share/kestrion | head)"
for left in /usr/bin/kestrion /usr/bin/kestrion-cli /usr/lib/x86_64-linux-gnu/libtidewire.so.1 \
            /usr/lib/x86_64-linux-gnu/kestrion /usr/include/tidewire.h; do
  [ ! -e "$left" ] || fail "$left is left after removal"
done
# The maintainer scripts keep the package known to dpkg until it is purged.
apt-get purge -y -qq kestrion >/dev/null || fail "apt-get purge"
rm -rf "$user_home" "$installed_at"
echo "test-package.sh: all package checks passed"
