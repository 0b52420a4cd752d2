# Sourced by the scripts: puts the project's own Node.js first on PATH when set-up had to add one
# (the interface's tools need Node.js 20.19 or newer; Debian 12's nodejs is 18). Needs $root.
if [ -x "$root/.tools/node/bin/node" ]; then
  export PATH="$root/.tools/node/bin:$PATH"
fi
