# Sourced by hardening-tests.sh and fuzz.sh: any sanitizer report ends the
# program with an error, leaks included, and nothing is suppressed. ASan's
# quarantine of freed memory is kept small so that the stress test's bound on
# resident memory still means something.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:quarantine_size_mb=16"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
