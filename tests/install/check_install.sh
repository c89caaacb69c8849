#!/usr/bin/env bash
# Installs a built Brimlet into a staging folder, as the Debian package does (prefix /usr
# under DESTDIR), and checks what lands there: exactly the expected files, working programs,
# a valid desktop entry and AppStream metainfo that agree with each other, icons of the
# right sizes, manual pages.
#
#   check_install.sh <build folder> <examples folder>
set -euo pipefail
build=$1
examples=$2
stage=$(cd "$build" && pwd)/install-stage
id=io.github.brimlet.Brimlet
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
root=$stage/usr

# 1. Exactly these files, nothing more (no test programs, no stray headers or libraries).
expected="bin/brimlet
bin/brimlet-extract
share/applications/$id.desktop
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/brimlet-extract.1.gz
share/man/man1/brimlet.1.gz
share/metainfo/$id.metainfo.xml
share/mime/packages/$id.xml"
actual=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$(echo "$expected" | LC_ALL=C sort)" ]; then
    fail "installed files differ from the expected list:"
    diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual") >&2 || true
fi
if [ -n "$(find "$stage" -mindepth 1 -maxdepth 1 ! -name usr)" ]; then
    fail "something was installed outside the prefix: $(ls "$stage")"
fi

# 2. The programs: executable, side by side (Brimlet looks for its tool beside itself), no
# run path into the build tree, and the installed tool works on the example set, non-ASCII
# names included.
for p in brimlet brimlet-extract; do
    [ -x "$root/bin/$p" ] || fail "bin/$p is not an executable file"
    if readelf -d "$root/bin/$p" 2>/dev/null | grep -Eq 'R(UN)?PATH'; then
        fail "bin/$p carries a run path: $(readelf -d "$root/bin/$p" | grep -E 'R(UN)?PATH')"
    fi
done
version=$("$root/bin/brimlet" --version) || fail "brimlet --version failed"
[ "$version" = "brimlet 1.0" ] || fail "brimlet --version printed: $version"
"$root/bin/brimlet" --help | grep -q '^Usage: brimlet \[OPTION...\] \[FILE\]' ||
    fail "brimlet --help prints no usage line"
version=$("$root/bin/brimlet-extract" --version) || fail "brimlet-extract --version failed"
[ "$version" = "brimlet-extract 1.0" ] || fail "brimlet-extract --version printed: $version"
listing=$(cd "$examples" && "$root/bin/brimlet-extract" /A /D SAMPLE-1.CAB) ||
    fail "the installed brimlet-extract could not list the example set"
for name in README.TXT 'DOCS\LICENCE.TXT' 'DATA\Grüße.txt'; do
    grep -qF "$name" <<<"$listing" || fail "the example listing lacks $name"
done

# 3. Desktop entry and metainfo: valid, and pointing at each other, the program and the icon.
desktop=$root/share/applications/$id.desktop
metainfo=$root/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli rejects $id.metainfo.xml"
key() { sed -n "s/^$1=//p" "$desktop"; }
# One file at a time, as a path (%f): the running copy takes each further one.
[ "$(key Exec)" = "brimlet %f" ] || fail "Exec= is '$(key Exec)', not 'brimlet %f'"
[ "$(key TryExec)" = brimlet ] || fail "TryExec= is '$(key TryExec)', not brimlet"
[ "$(key Icon)" = "$id" ] || fail "Icon= is '$(key Icon)', not $id"
[ "$(key Terminal)" = false ] || fail "Terminal= is not false"
[ "$(key Categories)" = "Qt;Utility;Archiving;" ] || fail "Categories= is '$(key Categories)'"
[ "$(key MimeType)" = "application/vnd.ms-cab-compressed;application/x-brimlet-cabinet-list;" ] ||
    fail "MimeType= is '$(key MimeType)'"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"

# 4. Icons: each PNG is a PNG of the size its folder names.
for s in 16 32 48 256; do
    png=$root/share/icons/hicolor/${s}x${s}/apps/$id.png
    [ -f "$png" ] || continue
    magic=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    [ "$magic" = 89504e470d0a1a0a ] || fail "${s}x${s} icon is not a PNG"
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    w=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
    h=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
    [ "$w" = "$s" ] && [ "$h" = "$s" ] || fail "${s}x${s} icon is ${w}x${h}"
done
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

# 5. Manual pages: gzip files holding the page of their own program.
for page in brimlet brimlet-extract; do
    gz=$root/share/man/man1/$page.1.gz
    [ -f "$gz" ] || continue
    title=$(gzip -dc "$gz" | head -n 1) || fail "$page.1.gz is not gzip data"
    want=".TH ${page^^} 1"
    [ "${title#"$want"}" != "$title" ] || fail "$page.1.gz starts with '$title', not '$want'"
done

# 6. List files are a file type of their own: with the staged definition compiled, as the
# package's trigger does, the desktop's lookup (xdg-mime, through GLib as on GNOME) gives it
# to the three extensions in either case and to a list file's first line under another name,
# while a text file stays text and a cabinet a cabinet.
lists=$stage/mime-check
mkdir -p "$lists/data-home"
cp -r "$root/share/mime" "$lists/mime-share"
mkdir -p "$lists/share" && mv "$lists/mime-share" "$lists/share/mime"
update-mime-database "$lists/share/mime" || fail "update-mime-database rejects $id.xml"
printf '00002 C:\\DISKS\\SET_01.CAB\r\nCabinet SET_01.CAB\r\nreadme.txt\t0\r\n' >"$lists/SET_01.caf"
cp "$lists/SET_01.caf" "$lists/SET_01.ccf"
cp "$lists/SET_01.caf" "$lists/LEFT.CTF"
cp "$lists/SET_01.caf" "$lists/saved-listing"
echo "plain text" >"$lists/notes.txt"
cp "$examples/SAMPLE-1.CAB" "$lists/"
filetype() {
    XDG_DATA_HOME=$lists/data-home XDG_DATA_DIRS=$lists/share:/usr/share XDG_CURRENT_DESKTOP=GNOME \
        xdg-mime query filetype "$1" 2>/dev/null
}
for f in SET_01.caf SET_01.ccf LEFT.CTF saved-listing:application/x-brimlet-cabinet-list \
    notes.txt:text/plain SAMPLE-1.CAB:application/vnd.ms-cab-compressed; do
    name=${f%%:*}
    want=application/x-brimlet-cabinet-list
    [ "$name" != "$f" ] && want=${f#*:}
    got=$(filetype "$lists/$name") || fail "xdg-mime query filetype $name failed"
    [ "$got" = "$want" ] || fail "$name is detected as '$got', not $want"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; staged files in $stage" >&2
    exit 1
fi
echo "install into $stage: all checks passed"
