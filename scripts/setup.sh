#!/usr/bin/env bash
# Installs what the build and the tests need: Debian packages listed in scripts/deps/apt-*.txt
# and the interface's npm packages. Packages already present are skipped.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

missing=()
for pkg in $(cat "$root"/scripts/deps/apt-*.txt | sed 's/#.*//' | tr -s ' \n' '\n' | sort -u); do
  # node may come from elsewhere (nodesource, nvm); accept any node/npm on PATH.
  case "$pkg" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interface's build tools (Vite, Vitest, ESLint) need Node.js 20.19 or newer, and its lock file
# an npm that installs each platform's optional packages (npm 10 or newer). Debian 12's own nodejs
# is 18 with npm 9: then Node.js 20 and npm 11 come from the npm registry (node-linux-<arch> ships
# the binary inside it) into .tools/node, which scripts/node-path.sh puts first on PATH.
node_is_new_enough() {
  node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)' 2>/dev/null &&
    [ "$(npm -v 2>/dev/null | cut -d. -f1)" -ge 10 ] 2>/dev/null
}
. "$root/scripts/node-path.sh"
if ! node_is_new_enough; then
  case "$(uname -m)" in
    x86_64) node_arch=x64 ;;
    aarch64) node_arch=arm64 ;;
    *) echo "setup: the interface needs Node.js 20.19 or newer; install it for $(uname -m), then run this again." >&2; exit 1 ;;
  esac
  echo "setup: Node.js $(node -v 2>/dev/null || echo none) with npm $(npm -v 2>/dev/null || echo none) is too old for the interface's tools; adding Node.js 20 and npm 11 in .tools/node"
  rm -rf "$root/.tools/node" "$root/.tools/node.part"
  mkdir -p "$root/.tools/node.part/bin"
  npm install --no-save --no-audit --no-fund --prefix "$root/.tools/node.part" "node-linux-$node_arch@20.20.2" npm@11.6.2
  ln -s "../node_modules/node-linux-$node_arch/bin/node" "$root/.tools/node.part/bin/node"
  ln -s ../node_modules/npm/bin/npm-cli.js "$root/.tools/node.part/bin/npm"
  ln -s ../node_modules/npm/bin/npx-cli.js "$root/.tools/node.part/bin/npx"
  mv "$root/.tools/node.part" "$root/.tools/node"
  . "$root/scripts/node-path.sh"
  node_is_new_enough || { echo "setup: the added Node.js does not run here: $(node -v 2>&1)" >&2; exit 1; }
fi

if [ -f "$root/ui/package-lock.json" ]; then
  if [ ! -d "$root/ui/node_modules" ] || [ "$root/ui/package-lock.json" -nt "$root/ui/node_modules/.package-lock.json" ]; then
    (cd "$root/ui" && npm ci --no-audit --no-fund)
  fi
fi
