# Sourced by the scripts: puts the project's own Node.js first on PATH when set-up had to add one
# (the interface's tools need Node.js 20.19 or newer; Debian 12's nodejs is 18). Needs $root.
if [ -x "$root/.tools/node/bin/node" ]; then
  export PATH="$root/.tools/node/bin:$PATH"
  # That Node.js carries its own certificate list; Debian's trusts the system's, and so should it.
  if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r /etc/ssl/certs/ca-certificates.crt ]; then
    export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
  fi
fi
