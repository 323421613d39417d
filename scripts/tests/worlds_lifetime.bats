#!/usr/bin/env bats
# A world ends with what started it and with nothing else: "once" killed, a PID reused, two starts in one
# folder, two worlds side by side.
# shellcheck disable=SC2030,SC2031,SC2154 # (the helpers, loaded, set the work folders)
load world_helpers

# What a world could leave in /tmp or the build folder, but the work folders of the other world tests, which
# come and go beside this one.
leftovers() {
    find /tmp "${TMPDIR:-/tmp}" -maxdepth 1 -name '*brennow*' ! -name 'brennow-owned.*'
    find "$project/build" -maxdepth 1 ! -name 'world-tests.*'
}

@test "a killed once leaves no process and no folder" {
    local before after once
    before=$(leftovers)
    setsid "$scripts/wine-session" once cmd /c echo once-marker </dev/null >/dev/null 2>&1 3>&- &
    once=$!
    victims+=("$once")
    local init
    init=$(world_process "__once .* once-marker")
    local pidns
    pidns=$(readlink "/proc/$init/ns/pid")
    sleep 2
    kill -KILL "$once"
    wait_gone pid "$pidns"
    wait_no_process "once-marker"
    after=$(leftovers)
    [ "$(sort <<<"$before")" = "$(sort <<<"$after")" ]
}

# The world's first process dies and another process takes its number: nothing signals that process. Run in
# a PID namespace of the test's own, where ns_last_pid hands out the number.
@test "a PID reused after the world's first process died is never signalled" {
    # The folder for the world account, which cannot make one in the caller's.
    [[ $(id -u) -ne 0 ]] || { mkdir -m 700 "$work/reuse" && chown "$world_user:" "$work/reuse"; }
    # shellcheck disable=SC2016 # (expanded by the inner shell)
    run as_world_user unshare --user --map-user="$(id -u "$world_user")" --map-group="$(id -g "$world_user")" \
        --keep-caps --pid --fork --kill-child --mount --mount-proc -- bash -c '
        set -euo pipefail
        scripts=$1 dir=$2
        plain() { setpriv --inh-caps=-all --ambient-caps=-all -- "$@"; }
        plain "$scripts/wine-session" start "$dir" 3>&-
        for pid in $(pgrep -f -- "__hold $dir"); do
            [[ $(readlink /proc/$pid/ns/pid) == "$(readlink /proc/self/ns/pid)" ]] || init=$pid
        done
        kill -KILL "$init"
        while [[ -e /proc/$init ]]; do sleep 0.05; done
        echo $((init - 1)) >/proc/sys/kernel/ns_last_pid
        plain sleep 600 &
        victim=$!
        [[ $victim == "$init" ]] || { echo "PID $init not reused"; exit 3; }
        plain "$scripts/wine-session" stop "$dir"
        [[ $(ps -o stat= -p "$victim") == S* ]]
        echo survived' reuse "$scripts" "$work/reuse"
    printf '%s\n' "$output"
    [ "$status" -eq 0 ]
    [[ $output == *survived* ]]
}

@test "two starts in one folder at once: one world comes up, the other start is refused and ends nothing" {
    local first second s1=0 s2=0
    "$scripts/wine-session" start "$work/c" </dev/null >"$work/c1.log" 2>&1 3>&- &
    first=$!
    "$scripts/wine-session" start "$work/c" </dev/null >"$work/c2.log" 2>&1 3>&- &
    second=$!
    wait "$first" || s1=$?
    wait "$second" || s2=$?
    [ $((s1 == 0)) -ne $((s2 == 0)) ]
    run "$scripts/wine-session" exec "$work/c" cmd /c echo up
    [ "$status" -eq 0 ]
    [[ $output == *up* ]]
    "$scripts/wine-session" stop "$work/c"
}

# Two worlds of SCRIPT side by side: both run a program, and ending one (through its owner's death, as when
# CTest is killed) leaves the other working. The first is the world running in RUNNING when given (CTest's
# own, left running), else one started here.
two_at_once() {
    local script=$1 running=${2:-} a=$work/a b=$work/b starter='' owner init pidns
    if [[ -n $running ]]; then
        a=$running
    else
        "$script" start "$a" 3>&- &
        starter=$!
    fi
    owner=$(start_owned "$script" "$b")
    init=$(world_init "$b")
    pidns=$(readlink "/proc/$init/ns/pid")
    [[ -z $starter ]] || wait "$starter"
    # The owner runs sleep once "start" has returned.
    local _
    for _ in $(seq 1800); do
        [[ $(cat "/proc/$owner/comm" 2>/dev/null) != sleep ]] || break
        sleep 0.1
    done
    run "$script" exec "$b" cmd /c echo from b
    [ "$status" -eq 0 ]
    [[ $output == *"from b"* ]]
    run "$script" exec "$a" cmd /c echo from a
    [ "$status" -eq 0 ]
    [[ $output == *"from a"* ]]
    # Starting a world where one is up is refused and leaves it running.
    run "$script" start "$a"
    [ "$status" -ne 0 ]
    [[ $output == *"already running"* ]]
    grep -qF "== setting up the prefix" "$a/start.log"
    kill -KILL "$owner"
    wait_gone pid "$pidns"
    run "$script" exec "$a" cmd /c echo still a
    [ "$status" -eq 0 ]
    [[ $output == *"still a"* ]]
    [[ -n $running ]] || "$script" stop "$a"
}

@test "two wine sessions at once both work, and one ends with the process that started it" {
    two_at_once "$scripts/wine-session" "${BRENNOW_TEST_WINE_SESSION:-}"
}

@test "two WOW64 worlds over one tree at once both work, and one ends with the process that started it" {
    needs_tree
    two_at_once "$scripts/wow64-world" "${BRENNOW_TEST_WOW64_WORLD:-}"
    [[ -z $(host_binfmt_entries) ]]
}
