# Sourced by tools/run-tests.sh and run-test.sh: exports the sanitizers'
# options of this folder (asan.options, ubsan.options, tsan.options and the
# suppressions asan.supp and tsan.supp). With a path, every report goes to files that
# begin with it (one per process, the process ID appended).
nivex_sanitizer_environment() {
    local folder log=""
    folder="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
    [ $# -gt 0 ] && log=":log_path=$1"
    # The options of one file, comments and blank lines left out.
    joined() { grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$folder/$1" | paste -sd: -; }
    export ASAN_OPTIONS="$(joined asan.options):suppressions=$folder/asan.supp$log"
    export UBSAN_OPTIONS="$(joined ubsan.options)$log"
    export TSAN_OPTIONS="$(joined tsan.options):suppressions=$folder/tsan.supp$log"
}
