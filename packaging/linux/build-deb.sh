#!/usr/bin/env bash
# Assembles the launcher's Debian package from named inputs only (the build's
# `deb` target passes them; scripts/package is the way to run it):
#
#   build-deb.sh --profile=development|release --version=V --maintainer=TEXT
#                --launcher=FILE --bundle-check=PROGRAM --jre=DIR --client=DIR
#                --icon=PNG --release-key-id=ID --runtime-sha256=HEX
#                --work=DIR --out=FILE.deb
#
# Nothing else reaches the package: the tree is built in WORK from these
# inputs and this folder's files, and checked against the list of what a
# package may hold before dpkg-deb packs it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=talvo-launcher

fail() { echo "package: $*" >&2; exit 1; }

declare -A arg=()
for word in "$@"; do
  [[ $word =~ ^--([a-z0-9-]+)=(.*)$ ]] || fail "unexpected argument: $word"
  arg[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
done
for key in profile version maintainer launcher bundle-check jre client icon work out; do
  [[ -n ${arg[$key]:-} ]] || fail "missing --$key"
done
profile=${arg[profile]}
case $profile in
  development | release) ;;
  *) fail "profile must be development or release, not '$profile'" ;;
esac
if [[ $profile == release ]]; then
  [[ -n ${arg[release-key-id]:-} ]] || fail "a release package needs the release key (TALVO_RELEASE_KEY_ID, TALVO_RELEASE_PUBLIC_KEY)"
  [[ ${arg[runtime-sha256]:-} =~ ^[0-9a-fA-F]{64}$ ]] || fail "a release package needs the runtime digest (TALVO_JRE_SHA256_LINUX_X64)"
fi

jre=${arg[jre]}
client=${arg[client]}
# The runtime must be one the launcher accepts as complete.
[[ -e $jre/bin/java && -e $jre/lib/jvm.cfg ]] || fail "the runtime in $jre is incomplete (bin/java, lib/jvm.cfg)"
# The client directory holds the four bundle files and nothing else (no key,
# no notes), and the bundle verifies with this build's own release trust.
bundle_files=(Talvo.jar Talvo.jar.ed25519 Talvo.jar.release.json Talvo.jar.release.json.ed25519)
[[ -d $client ]] || fail "no client bundle directory at $client"
extra=$(find "$client" -mindepth 1 -maxdepth 1 \
  ! \( -type f \( -name Talvo.jar -o -name Talvo.jar.ed25519 -o -name Talvo.jar.release.json -o -name Talvo.jar.release.json.ed25519 \) \) \
  -printf '%f ')
[[ -z $extra ]] || fail "the client bundle directory holds more than the four bundle files: $extra"
client_version=$("${arg[bundle-check]}" "$client") || fail "the client bundle in $client does not verify with this build's release key"

work=${arg[work]}
out=${arg[out]}
rm -rf "$work"
root=$work/debian/$name
lib=$root/usr/lib/$name
share=$root/usr/share
doc=$share/doc/$name
install -d -m 0755 "$lib/payload" "$root/usr/bin" "$root/DEBIAN" "$share/applications" \
  "$share/icons/hicolor/512x512/apps" "$share/metainfo" "$share/man/man1" "$doc" "$share/lintian/overrides"

# The launcher (stripped below with the runtime); /usr/bin names it by a link, so
# the launcher still finds the payload beside its own file.
install -m 0755 "${arg[launcher]}" "$lib/$name"
ln -s "../lib/$name/$name" "$root/usr/bin/$name"

cp -R --no-preserve=ownership "$jre" "$lib/payload/jre"
# jlink leaves the licence notices read-only; the package's files are
# writable by their owner like any other.
chmod -R u+w,go-w "$lib/payload/jre"
install -d -m 0755 "$lib/payload/client"
for file in "${bundle_files[@]}"; do install -m 0644 "$client/$file" "$lib/payload/client/$file"; done

install -m 0644 "$here/$name.desktop" "$share/applications/$name.desktop"
install -m 0644 "${arg[icon]}" "$share/icons/hicolor/512x512/apps/talvo.png"
install -m 0644 "$here/$name.metainfo.xml" "$share/metainfo/$name.metainfo.xml"
gzip -9n <"$here/$name.1" >"$share/man/man1/$name.1.gz"
install -m 0644 "$here/copyright" "$doc/copyright"
gzip -9n <"$here/changelog" >"$doc/changelog.gz"
install -m 0644 "$here/lintian-overrides" "$share/lintian/overrides/$name"
chmod 0644 "$share/man/man1/$name.1.gz" "$doc/changelog.gz"
for script in postinst postrm; do install -m 0755 "$here/$script" "$root/DEBIAN/$script"; done

# Everything the package holds, checked against what it may hold: a stray
# file (a key, a test tool, the emulator) stops the package.
unexpected=$(cd "$root" && find . -path ./DEBIAN -prune -o \( -type f -o -type l \) -print | sed 's|^\./||' | sort |
  grep -vxE "usr/lib/$name/$name|usr/bin/$name|usr/lib/$name/payload/jre/.+|usr/lib/$name/payload/client/Talvo\.jar(\.ed25519|\.release\.json|\.release\.json\.ed25519)?|usr/share/applications/$name\.desktop|usr/share/icons/hicolor/512x512/apps/talvo\.png|usr/share/metainfo/$name\.metainfo\.xml|usr/share/man/man1/$name\.1\.gz|usr/share/doc/$name/(copyright|changelog\.gz)|usr/share/lintian/overrides/$name" || true)
[[ -z $unexpected ]] || fail "unexpected files in the package: $unexpected"
forbidden=$(cd "$root" && find . \( -iname '*emulator*' -o -iname 'private-key*' -o -iname '*.pem' -o -iname 'talvo-invoke' \
  -o -iname 'talvo-bundle-check' -o -iname '*standin*.txt' \) -print)
[[ -z $forbidden ]] || fail "the package would hold development material: $forbidden"

# Every program and library, the launcher's and the runtime's, without its
# debugging symbols.
mapfile -t elf < <(cd "$work" && find "debian/$name" -type f -exec sh -c \
  'for f; do [ "$(head -c 4 "$f" | od -An -tx1 | tr -d " ")" = 7f454c46 ] && echo "$f"; done; true' _ {} + | sort)
((${#elf[@]})) || fail "no program in the package"
(cd "$work" && strip --strip-unneeded --remove-section=.comment --remove-section=.note "${elf[@]}")

# Depends: the shared libraries of every program and library in the package
# (dpkg-shlibdeps, with the runtime's private libraries found beside it), the
# secret store's tool and xdg-open.
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/debian/control"
shlibs=$(cd "$work" && dpkg-shlibdeps -O -l"debian/$name/usr/lib/$name/payload/jre/lib" \
  -l"debian/$name/usr/lib/$name/payload/jre/lib/server" "${elf[@]}" 2>"$work/shlibdeps.log") ||
  { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed"; }
depends=${shlibs#shlibs:Depends=}
[[ -n $depends && $depends != "$shlibs" ]] || fail "dpkg-shlibdeps found no dependencies"

arch=$(dpkg --print-architecture)
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
description="launcher of the online game Talvo"
if [[ $profile == development ]]; then description="$description (development build)"; fi
cat >"$root/DEBIAN/control" <<EOF
Package: $name
Version: ${arg[version]}
Architecture: $arch
Maintainer: ${arg[maintainer]}
Installed-Size: $size
Depends: $depends, libsecret-tools, xdg-utils
Section: games
Priority: optional
Homepage: https://talvo.gg
Description: $description
 The Talvo Launcher signs players in to Talvo, keeps the game client and
 its private Java runtime up to date, verifies every client release
 before it runs, and starts the game. It also opens talvo: links from
 the web site.
 .
 The package carries a Java runtime and a signed game client, so a
 fresh installation can play without downloading them first.
 .
 Client version in this package: $client_version.
EOF

(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/md5sums"

mkdir -p "$(dirname "$out")"
rm -f "$out"
# xz for what players download; gzip, many times faster, for the development
# package that the tests make again whenever the launcher changed.
compression=-Zxz
if [[ $profile == development ]]; then compression=-Zgzip; fi
dpkg-deb --root-owner-group "$compression" --build "$root" "$out" >/dev/null
echo "package: $out"
