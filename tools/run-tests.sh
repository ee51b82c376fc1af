#!/usr/bin/env bash
# Sets up the machine, builds Nivex with its tests and runs every test.
#   tools/run-tests.sh                               the ordinary build, in build/
#   tools/run-tests.sh --sanitize address,undefined  in build-asan/
#   tools/run-tests.sh --sanitize thread             in build-tsan/
# A sanitizer build runs each test through tools/sanitizers/run-test.sh,
# which fails it on any report.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize=""
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitize) sanitize="${2:?--sanitize takes address,undefined or thread}"; shift 2 ;;
        --sanitize=*) sanitize="${1#--sanitize=}"; shift ;;
        *) echo "run-tests.sh: unknown option '$1'" >&2; exit 2 ;;
    esac
done
bash "$root/tools/install-deps.sh"
if [ -z "$sanitize" ]; then
    build="$root/build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
else
    case "$sanitize" in
        address,undefined|undefined,address|address|undefined) build="$root/build-asan" ;;
        thread) build="$root/build-tsan" ;;
        *) echo "run-tests.sh: --sanitize takes address,undefined or thread, not '$sanitize'" >&2; exit 2 ;;
    esac
    # The build passes the sanitizers' options (tools/sanitizers) to its own
    # tools' runs and to every test itself.
    # Line tables are all a report needs: a third less to compile and store.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVEX_SANITIZE="$sanitize" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
