# The full platform's life end to end: sourced by run-main.sh --full once everything is built and the
# throw-away Wine prefix is set up ($run, $root, $show, winpath and the wine-env.sh functions are its).
# On a machine of its own (a copy of the fresh prefix, as each test gets): the full test package
# (setup-full.exe with its stand-in payload) installed through the wizard's pages, repaired, the client
# part added and removed, set back to an earlier release and upgraded through the upgrade page, and
# removed through its uninstaller as Windows' list of programs starts it, keeping the database; on a
# second machine its first installation cancelled half way. The end-to-end driver walks the steps and
# prints what each did; status is set to the first failed machine's driver exit code.
full_exe="$root/build/win64/InstallPackage/setup/setup-full.exe"
full_driver="$root/build/win64/InstallPackage/setup/tests/e2e/setup_e2e_full_tests.exe"
results="$root/build/win64/run-main-full-results"
[ -x "$full_exe" ] && [ -f "$full_driver" ] || { echo "setup-full.exe or its end-to-end driver was not built" >&2; exit 1; }

echo
echo "The full platform's life end to end (throw-away Wine machines made from $WINEPREFIX):"
wine_prefix_create
if [ "$show" = 1 ]; then
    [ -n "${DISPLAY:-}" ] || { echo "--show needs \$DISPLAY" >&2; exit 2; }
else
    wine_display_ensure
fi
rm -rf "$results"
mkdir -p "$results"
fresh=$WINEPREFIX
status=0

# full_machine <name> <case>: the driver's case on a machine of its own, its report printed, its
# screenshots, the installer's log and the driver's output kept in $results.
full_machine() {
    local name=$1 case=$2 code=0 shot log
    wine_machine_start "$name"
    wine_exec "$full_driver" --setup "$(winpath "$full_exe")" \
        --translations "$(winpath "$root/InstallPackage/setup/res/langpack/Language")" \
        --gtest_filter="PlatformLifeE2e.$case" --gtest_brief=1 >"$results/$name-driver.log" 2>&1 || code=$?
    sed -n "s/^$case: /  /p" "$results/$name-driver.log"
    for shot in "$SCREENSHOT_DIR"/*.bmp; do
        [ -f "$shot" ] && convert "$shot" "$results/$(basename "${shot%.bmp}").png" && rm -f "$shot"
    done
    log=$(find "$WINE_MACHINE/drive_c/users/Public" -path '*install_log/log_*.log' 2>/dev/null | head -n 1)
    [ -n "$log" ] && cp "$log" "$results/$name-$(basename "$log")"
    echo "  setup-full.exe log: $results/$name-$(basename "${log:-none}")"
    echo "  screenshots: $results/${case}_*.png"
    echo "  driver output: $results/$name-driver.log"
    wine_machine_end
    unset WINE_MACHINE
    export WINEPREFIX=$fresh XDG_DATA_HOME="$run/xdg-data"
    if [ "$code" -ne 0 ]; then
        echo "  FAILED on this machine (driver exit code $code); the checks that did not hold:"
        grep -A4 -e ': Failure$' "$results/$name-driver.log" | head -n 60 | sed 's/^/    /' || true
        [ "$status" -ne 0 ] || status=$code
    fi
}

echo
echo "Machine 1: installed, repaired, modified twice, upgraded, removed"
full_machine life InstallRepairModifyUpgradeAndRemoveOnOneMachine
echo
echo "Machine 2: a first installation cancelled half way"
full_machine second SecondMachinesInstallationCancelledHalfWay
echo
if [ "$status" -ne 0 ]; then
    echo "The full platform's life FAILED; see the FAILED lines above and $results" >&2
else
    echo "The full platform's life ended as it should on both machines."
fi
