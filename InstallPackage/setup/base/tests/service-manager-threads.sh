#!/usr/bin/env bash
# Threads of one program that reach the service manager at once, for the first time in their
# process, can all use and close what they open (Base::OpenServiceManager). Under Wine the race is
# the first contact with a machine's freshly started manager, so each try is the helper
# ("service-manager-threads": eight threads, twenty rounds each; its exit code counts the failed
# calls) on a fresh machine of its own; eight machines at once.
#   service-manager-threads.sh <process_helper.exe>
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
run="$here/../../../../cmake/wine-run.sh"
: "${WINE_BUILD_ROOT:?set by the test}"
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for i in 1 2 3 4 5 6 7 8; do
    (WINE_TEST_NAME=service-manager-threads.$i "$run" "$1" service-manager-threads >"$results/$i" 2>&1
     echo $? >"$results/$i.status") &
done
wait
failed=0
for i in 1 2 3 4 5 6 7 8; do
    status=$(cat "$results/$i.status")
    echo "machine $i: exit $status; $(grep -m1 'failed calls' "$results/$i" || echo 'no count printed')"
    [ "$status" = 0 ] || failed=$((failed + 1))
done
if [ "$failed" -ne 0 ]; then
    echo "FAILED: on $failed of 8 machines calls to the service manager failed"
    exit 1
fi
echo "all passed"
