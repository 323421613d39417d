#!/usr/bin/env bats
# The test worlds (wine-session, wow64-world) leave nothing on the machine and touch nothing they did not
# make. Needs root. The WOW64 cases use the chroot the first world made (BRENNOW_WOW64_ROOT or
# build/wow64-world-root) and are skipped without it; they never make one.
# (Each test runs in a subshell of its own, where "run" sets status and output for the helpers it calls.)
# shellcheck disable=SC2030,SC2031

setup_file() {
    [[ $(id -u) -eq 0 ]] || skip "needs root"
}

setup() {
    scripts=$(cd "$BATS_TEST_DIRNAME/.." && pwd)
    project=$(cd "$scripts/.." && pwd)
    root=$(realpath -m "${BRENNOW_WOW64_ROOT:-$project/build/wow64-world-root}")
    # Not under /tmp, which each world covers with its own.
    work=$(mktemp -d "$project/build/world-tests.XXXXXX")
    victims=()
}

teardown() {
    local pid since
    for pid in "${victims[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    # Owners a failed test left running (each still the process recorded, by its start time).
    while read -r pid since; do
        if [[ $(process_start "$pid") == "$since" ]]; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done < <(cat "$work/owners" 2>/dev/null)
    # Worlds these tests started end with their owners; whatever is left of them is stopped by name.
    local dir
    for dir in "$work"/*; do
        if [[ -f $dir/.brennow-world ]]; then
            "$scripts/wine-session" stop "$dir" || true
        fi
    done
    rm -rf --one-file-system "$work"
}

needs_chroot() {
    [[ -f $root/.brennow-ready ]] || skip "no WOW64 chroot made yet ($root)"
}

# An unrelated process that must survive (victim_pid): its PID is planted where the scripts might take it
# for theirs.
start_victim() {
    # (Descriptor 3 is bats's own; a background process holding it keeps bats waiting.)
    # shellcheck disable=SC2217 # (none of the test's descriptors kept)
    sleep 600 </dev/null >/dev/null 2>&1 3>&- &
    victim_pid=$!
    victims+=("$victim_pid")
}

# The first process of the world being started in DIR, once there is one: the one running "__hold DIR" as
# PID 1 of a namespace of its own.
first_process() {
    local dir=$1 pid ids _
    for _ in $(seq 300); do
        for pid in $(pgrep -f -- "__hold $dir"); do
            ids=$(awk '$1 == "NSpid:" { print $NF, NF }' "/proc/$pid/status" 2>/dev/null) || continue
            if [[ $ids == "1 3" ]]; then
                echo "$pid"
                return 0
            fi
        done
        sleep 0.05
    done
    echo "no world is being started in $dir" >&2
    return 1
}

# Processes in the namespace NS (a /proc/PID/ns link's target) of kind KIND (pid, user).
processes_in() {
    local kind=$1 ns=$2 p
    for p in /proc/[0-9]*; do
        [[ $(readlink "$p/ns/$kind" 2>/dev/null) == "$ns" ]] && echo "${p#/proc/}"
    done
    return 0
}

# Mount points of this (the machine's) mount namespace under PATH.
mounts_under() {
    awk -v p="$1" '$5 == p || index($5, p "/") == 1 { print $5 }' /proc/self/mountinfo
}

# Entries in the machine's binfmt_misc whose interpreter lies in the chroot.
host_binfmt_entries() {
    local entry
    [[ -e /proc/sys/fs/binfmt_misc/status ]] || return 0
    for entry in /proc/sys/fs/binfmt_misc/*; do
        grep -ls "^interpreter $root/" "$entry" || true
    done
}

wait_gone() {
    local kind=$1 ns=$2 _
    for _ in $(seq 100); do
        [[ -z $(processes_in "$kind" "$ns") ]] && return 0
        sleep 0.1
    done
    processes_in "$kind" "$ns" | xargs -r ps -o pid,args -p >&2
    return 1
}

# Waits until the world in DIR has come up (its record is written just before "start" returns).
wait_for_record() {
    local _
    for _ in $(seq 1200); do
        [[ -s $1/world ]] && return 0
        sleep 0.1
    done
    cat "$1/start.log" >&2
    return 1
}

wait_for_log() {
    local file=$1 text=$2 _
    for _ in $(seq 1800); do
        grep -qF -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

process_start() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    awk '{ print $20 }' <<<"$stat"
}

# Starts SCRIPT start DIR under an owner of its own (a new session), as CTest would; prints the owner.
start_owned() {
    local script=$1 dir=$2
    # shellcheck disable=SC2016 # (expanded by the inner shell)
    setsid bash -c '"$1" start "$2" && sleep 600' owner "$script" "$dir" </dev/null >"$work/owner.log" 2>&1 3>&- &
    echo "$! $(process_start $!)" >>"$work/owners"
    echo $!
}

kill_halfway() {
    local script=$1 dir=$2 mark=$3 owner first userns pidns
    owner=$(start_owned "$script" "$dir")
    first=$(first_process "$dir")
    userns=$(readlink "/proc/$first/ns/user")
    pidns=$(readlink "/proc/$first/ns/pid")
    wait_for_log "$dir/start.log" "$mark"
    # The whole run (its owner and "start" with everything they started in that session) at once.
    kill -KILL -- -"$owner"
    wait_gone pid "$pidns"
    wait_gone user "$userns"
    # The keeper is gone too: the lock is free.
    flock -n "$dir/lock" true
    [[ -z $(mounts_under "$dir") ]]
}

@test "wine-session: SIGKILL halfway through start leaves no process and no mount" {
    kill_halfway "$scripts/wine-session" "$work/session" "== creating the"
    # A later start in the same folder works.
    run "$scripts/wine-session" start "$work/session"
    [ "$status" -eq 0 ]
    "$scripts/wine-session" stop "$work/session"
    [ ! -e "$work/session" ]
}

@test "wow64-world: SIGKILL halfway through start leaves no process, mount or binfmt entry" {
    needs_chroot
    kill_halfway "$scripts/wow64-world" "$work/wow64" "== creating the"
    [[ -z $(mounts_under "$root") ]]
    [[ -z $(host_binfmt_entries) ]]
}

@test "a stale PID in a leftover record or old env file is never signalled" {
    start_victim
    local pid=$victim_pid
    # A leftover of this script's own kind, its record naming an unrelated process.
    mkdir -m 700 "$work/left"
    touch "$work/left/.brennow-world" "$work/left/lock"
    mkfifo "$work/left/control"
    echo "pid $pid" >"$work/left/world"
    run "$scripts/wine-session" exec "$work/left" cmd /c echo hi
    [ "$status" -ne 0 ]
    [[ $output == *"no world in"* ]]
    run "$scripts/wine-session" stop "$work/left"
    [ "$status" -eq 0 ]
    kill -0 "$pid"
    # A folder of the earlier scripts' kind: an env file naming it.
    mkdir "$work/old"
    printf 'WINEPREFIX=/nonexistent\nXVFB_PID=%s\n' "$pid" >"$work/old/env"
    for script in wine-session wow64-world; do
        run "$scripts/$script" stop "$work/old"
        [ "$status" -ne 0 ]
        run "$scripts/$script" start "$work/old"
        [ "$status" -ne 0 ]
        [[ $output == *"not made by"* ]]
    done
    kill -0 "$pid"
    [ -f "$work/old/env" ]
}

@test "a chroot folder without the completion stamp survives, and so does the log beside it" {
    mkdir -p "$work/root/etc"
    echo keep >"$work/root/etc/important"
    echo "earlier log" >"$work/root.log"
    run env BRENNOW_WOW64_ROOT="$work/root" "$scripts/wow64-world" start "$work/world"
    [ "$status" -ne 0 ]
    [[ $output == *"exists but is not a chroot this script finished"* ]]
    [ "$(cat "$work/root/etc/important")" = keep ]
    [ "$(cat "$work/root.log")" = "earlier log" ]
}

@test "a state folder the script did not make, an empty one or another user's, is refused and kept" {
    mkdir "$work/mine"
    echo data >"$work/mine/notes"
    mkdir -m 755 "$work/empty"
    # Another user's, dressed as a world's folder: its lock held, its record naming a process, its control
    # FIFO a link to a file of root's.
    mkdir -m 700 "$work/theirs"
    touch "$work/theirs/.brennow-world" "$work/theirs/lock"
    echo keep >"$work/victim"
    ln -s "$work/victim" "$work/theirs/control"
    start_victim
    echo "pid $victim_pid" >"$work/theirs/world"
    chown -R nobody "$work/theirs"
    flock "$work/theirs/lock" sleep 600 </dev/null >/dev/null 2>&1 3>&- &
    victims+=($!)
    local script folder
    for script in wine-session wow64-world; do
        for folder in mine empty theirs; do
            run "$scripts/$script" start "$work/$folder"
            [ "$status" -ne 0 ]
            run "$scripts/$script" stop "$work/$folder"
            [ "$status" -ne 0 ]
            run "$scripts/$script" exec "$work/$folder" cmd /c echo hi
            [ "$status" -ne 0 ]
            [[ $output == *"not a folder of this user's"* || $output == *"not made by"* ]]
        done
    done
    [ "$(cat "$work/mine/notes")" = data ]
    [ "$(stat -c %a "$work/empty")" = 755 ]
    [ "$(cat "$work/victim")" = keep ]
    kill -0 "$victim_pid"
}

@test "a command line without its folder is one usage line" {
    local script verb
    for script in wine-session wow64-world; do
        for verb in start stop exec; do
            run "$scripts/$script" "$verb"
            [ "$status" -eq 2 ]
            [[ ${#lines[@]} -eq 1 && ${lines[0]} == "usage: $script "* ]]
            run "$scripts/$script" "$verb" ""
            [ "$status" -eq 2 ]
        done
    done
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

@test "what runs in a WOW64 world can change neither its chroot nor what only root may touch" {
    needs_chroot
    [[ -n ${BRENNOW_TEST_WOW64_WORLD:-} ]] || skip "no WOW64 world up (CTest starts one for these tests)"
    run "$scripts/wow64-world" exec "$BRENNOW_TEST_WOW64_WORLD" cmd /c 'echo x > Z:\usr\bin\brennow-planted'
    [ ! -e "$root/usr/bin/brennow-planted" ]
    # A file only root may read, in the world's own /tmp, which the chroot shares.
    "$scripts/wow64-world" run "$BRENNOW_TEST_WOW64_WORLD" sh -c 'echo SECRET-42 >/tmp/root-only; chmod 600 /tmp/root-only'
    run "$scripts/wow64-world" exec "$BRENNOW_TEST_WOW64_WORLD" cmd /c 'type Z:\tmp\root-only'
    [[ $output != *SECRET-42* ]]
    run "$scripts/wow64-world" exec "$BRENNOW_TEST_WOW64_WORLD" cmd /c echo still here
    [ "$status" -eq 0 ]
}

# Two worlds of SCRIPT at once: both run a program, and ending one (through its owner's death, as when
# CTest is killed) leaves the other working. The first is the world running in RUNNING when given
# (CTest's own, left running), else one started here.
two_at_once() {
    local script=$1 running=${2:-} a=$work/a b=$work/b starter='' owner first pidns
    if [[ -n $running ]]; then
        a=$running
    else
        "$script" start "$a" 3>&- &
        starter=$!
    fi
    owner=$(start_owned "$script" "$b")
    first=$(first_process "$b")
    pidns=$(readlink "/proc/$first/ns/pid")
    [[ -z $starter ]] || wait "$starter"
    wait_for_record "$b"
    run "$script" exec "$a" cmd /c echo from a
    [ "$status" -eq 0 ]
    [[ $output == *"from a"* ]]
    run "$script" exec "$b" cmd /c echo from b
    [ "$status" -eq 0 ]
    [[ $output == *"from b"* ]]
    # Starting a world where one is up is refused and leaves it running.
    run "$script" start "$a"
    [ "$status" -ne 0 ]
    [[ $output == *"already running"* ]]
    kill -KILL "$owner"
    wait_gone pid "$pidns"
    run "$script" exec "$a" cmd /c echo still a
    [ "$status" -eq 0 ]
    [[ $output == *"still a"* ]]
    [[ -n $running ]] || "$script" stop "$a"
}

@test "two wine sessions at once both work, and one ends with the process that started it" {
    two_at_once "$scripts/wine-session"
}

# BRENNOW_TEST_WOW64_WORLD names a world already up over the chroot (CTest's), saving a start.
@test "two WOW64 worlds over one chroot at once both work, and one ends with the process that started it" {
    needs_chroot
    two_at_once "$scripts/wow64-world" "${BRENNOW_TEST_WOW64_WORLD:-}"
    [[ -n ${BRENNOW_TEST_WOW64_WORLD:-} || -z $(mounts_under "$root") ]]
    [[ -z $(host_binfmt_entries) ]]
}
