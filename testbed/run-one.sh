#!/usr/bin/env bash
# Runs scenarios of the test boot alone: each with the station afresh before
# it and what it needs (the needs= of vm/scenarios.list), in one boot. The
# same check as the test "testbed", on those names only.
#
# usage: run-one.sh BUILD_DIR NAME...
#   BUILD_DIR  a build configured with -DWC_TESTBED=ON and built
# The console goes to BUILD_DIR/testbed/console-only.log.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR NAME..." >&2; exit 2; }
build="$(cd "$1" && pwd)" || exit 2
shift
work="$build/testbed"
[ -x "$work/wext-probe" ] || { echo "run-one: $work/wext-probe is missing: build $build with -DWC_TESTBED=ON" >&2; exit 2; }
"$here/tables.sh" expected "$@" >/dev/null || exit 2
# The VM runs wifi-connect as the runtime package installs it, as the test does.
"$here/../scripts/make-packages" "$build" "$work/package" wifi-connect >/dev/null || { echo "run-one: making the package failed" >&2; exit 1; }
exec "$here/test.sh" "$work" "$work/package/root" "$work/wext-probe" "$@"
