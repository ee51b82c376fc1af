#!/usr/bin/env bash
# check_suppressions.sh PROBE MODE LOG_FOLDER: runs the suppression probe
# (SuppressionProbe.cpp) under the sanitizers' options and suppressions of
# tools/sanitizers, and fails unless each fault of ours is reported, and the
# library's own report that a suppression is for stays hidden.
set -uo pipefail
probe="$1"
mode="$2"
log_root="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../../tools/sanitizers/environment.sh
source "$here/../../../tools/sanitizers/environment.sh"
mkdir -p "$log_root"
logs="$(mktemp -d "$log_root/probe.XXXXXX")"
nivex_sanitizer_environment "$logs/report"
"$probe" "$mode"
echo "the probe ended with status $?"
reports="$(cat "$logs"/report.* 2>/dev/null)"
failed=0
expect() {
    if ! grep -q -F "$1" <<<"$reports"; then
        echo "check_suppressions.sh: no report names $1: a suppression hides a fault of ours" >&2
        failed=1
    fi
}
case "$mode" in
    address)
        expect OwnBadReadInAMonoCallback
        if grep -q -F mono_threads_enter_gc_unsafe_region_unbalanced <<<"$reports"; then
            echo "check_suppressions.sh: the runtime's own stack copy was reported" >&2
            failed=1
        fi
        ;;
esac
if [ "$failed" -ne 0 ]; then
    printf '%s\n' "$reports" >&2
else
    rm -rf "$logs"
fi
exit "$failed"
