#!/usr/bin/env bash
# The test launcher of a sanitizer build (CMake runs every test program
# through it there): run-test.sh LOG_FOLDER COMMAND [ARGUMENT...].
# The sanitizers' options come from this folder. Their reports, from the test
# and from every process it starts (players, hosts and services whose
# standard error the test swallows), go to a log folder of this run; any
# report fails the test and is shown.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
log_root="$1"
shift

# shellcheck source=environment.sh
source "$here/environment.sh"
mkdir -p "$log_root"
logs="$(mktemp -d "$log_root/run.XXXXXX")"
nivex_sanitizer_environment "$logs/report"

"$@"
status=$?

reports=("$logs"/report.*)
if [ -e "${reports[0]}" ]; then
    if grep -q -E 'runtime error:|ERROR: AddressSanitizer|WARNING: ThreadSanitizer|ERROR: ThreadSanitizer' \
        "${reports[@]}"; then
        cat "${reports[@]}" >&2
        echo "run-test.sh: sanitizer reports above (logs in $logs)" >&2
        [ "$status" -eq 0 ] && status=1
        exit "$status"
    fi
fi
rm -rf "$logs"
exit "$status"
