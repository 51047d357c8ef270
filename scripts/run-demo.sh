#!/usr/bin/env bash
# Installs what is missing, builds Hemora and starts it on a demo site: a local SQLite database and
# the workstation's registry file, created under build/demo on the first start.
#   HEMORA_DEMO_DIR   the demo site's folder (default: <build>/demo); delete it to start afresh
#   HEMORA_DEMO_PASSWORD  the password of the demo user "admin" when the site is created (default: demo)
#   HEMORA_BUILD_DIR  the build folder (default: <root>/build)
#   HEMORA_QUIT_AFTER_START=1  a check without a person: the program ends with 0 once its main window
#                     and log-on window are painted; a message box meanwhile goes to standard error, 1
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${HEMORA_BUILD_DIR:-$root/build}"
demo="${HEMORA_DEMO_DIR:-$build/demo}"

"$root/scripts/install-deps.sh"
# The program, the tools demo-site.sh calls (set-up, sample, delivery files) and the simulators and
# checker docs/reliability.md names.
"$root/scripts/build.sh" hemora hemora-setup hemora-sitegen hemora-deliverygen hemora-astmsim hemora-analysersim \
  hemora-diamedsim hemora-autovuesim hemora-check
HEMORA_BUILD_DIR="$build" HEMORA_DEMO_DIR="$demo" "$root/scripts/demo-site.sh"
demo=$(cd "$demo" && pwd)
build=$(cd "$build" && pwd)

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run the demo under a virtual display:  xvfb-run -a $0" >&2
  exit 1
fi

export HEMORA_REGISTRY="$demo/registry.reg"
export HEMORA_USER_REGISTRY="$demo/user.reg"
export HEMORA_HOME="$demo/home"
export ODBCINI="$demo/odbc.ini"
cd "$demo"
exec "$build/src/hemora" "$@"
