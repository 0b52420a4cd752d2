#!/usr/bin/env bash
# Builds the .deb with CPack, checks what it installs, unpacks it into a throwaway root and
# starts the viewer from there under Xvfb with a fixture invoice, with a screenshot.
# With --install (root only) it installs the package with dpkg, starts /usr/bin/telvaro-ebelge,
# and removes the package again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls -t "$build"/telvaro-ebelge_*.deb | head -1)"
echo "package: $deb"
dpkg-deb -I "$deb" | grep -E "Package|Version|Depends"
listing="$(dpkg-deb -c "$deb")"
for want in ./usr/bin/telvaro-ebelge ./usr/libexec/telvaro-ebelge/telvaro-ebelge-window \
            ./usr/share/applications/telvaro-ebelge.desktop \
            ./usr/share/icons/hicolor/scalable/apps/telvaro-ebelge.svg; do
  grep -q " $want\$" <<<"$listing" || { echo "package lacks $want"; exit 1; }
done
grep -q "^MimeType=.*application/xml.*application/zip" "$root/src/lib/platform/gtk/data/telvaro-ebelge.desktop"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime" && chmod 700 "$work/runtime"
if [ "${1:-}" = "--install" ]; then
  dpkg -i "$deb" >/dev/null
  program=/usr/bin/telvaro-ebelge
else
  dpkg -x "$deb" "$work/root"
  program="$work/root/usr/bin/telvaro-ebelge"
fi
invoice="$root/tests/fixtures/invoice-signed.xml"
shots="$build/desktop-screenshots"
mkdir -p "$shots"
status=0
HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
WEBKIT_DISABLE_DMABUF_RENDERER=1 \
  xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    "$1" "$2" & pid=$!
    for _ in $(seq 1 60); do xdotool search --onlyvisible --name "Telvaro e-Belge" >/dev/null 2>&1 && break; sleep 1; done
    sleep 8
    import -window root "$3/package-start.png"
    alive=0; kill -0 $pid 2>/dev/null && alive=1
    xdotool search --onlyvisible --name "Telvaro e-Belge" >/dev/null 2>&1 || alive=0
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    [ $alive = 1 ]' _ "$program" "$invoice" "$shots" || status=$?
if [ "${1:-}" = "--install" ]; then dpkg -r telvaro-ebelge >/dev/null; fi
[ $status = 0 ] && echo "the packaged viewer started (screenshot: $shots/package-start.png)" || echo "the packaged viewer did not start"
exit $status
