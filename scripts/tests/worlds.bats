#!/usr/bin/env bats
# The test worlds (wine-session, wow64-world): what runs in one reaches nothing of the machine's, a kill at
# any step of a start leaves nothing, and they use nothing they did not make. Runs as root (whose worlds run
# as the world account) and as any other user. The WOW64 cases use the tree the first world made
# (BRENNOW_WOW64_ROOT or build/worlds/wow64) and are skipped without it; they never make one.
# (Each test runs in a subshell of its own, where "run" sets status and output for the helpers it calls.)
# shellcheck disable=SC2030,SC2031

setup() {
    scripts=$(cd "$BATS_TEST_DIRNAME/.." && pwd)
    project=$(cd "$scripts/.." && pwd)
    tree_folder=$(realpath -m "${BRENNOW_WOW64_ROOT:-$project/build/worlds/wow64}")
    # Not under /tmp, which each world covers with its own; open to the world account, which root's worlds
    # run as.
    work=$(mktemp -d "$project/build/world-tests.XXXXXX")
    chmod 755 "$work"
    world_user=$(id -un)
    [[ $(id -u) -ne 0 ]] || world_user=brennow-world
    victims=()
}

teardown() {
    local pid
    # shellcheck disable=SC2046 # (one PID a word)
    for pid in "${victims[@]}" $(cat "$work/owners" 2>/dev/null); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    # Worlds these tests started end with their owners (killed above); whatever is left is stopped by name.
    local dir
    for dir in "$work"/*; do
        if [[ -f $dir/.brennow-world ]]; then
            "$scripts/wine-session" stop "$dir" || true
        fi
    done
    # What was given to a subordinate ID goes through the namespace that maps it.
    if [[ $(id -u) -ne 0 ]]; then
        while read -r dir; do
            chmod 777 "$(dirname "$dir")"
            mmdebstrap --unshare-helper rm -rf "$dir"
        done < <(find "$work" -mindepth 1 ! -user "$(id -u)" -prune)
    fi
    rm -rf --one-file-system "$work"
}

# Gives the folder DIR (its parent the caller's) to another user: nobody, for root; for any other user, the
# second of its subordinate IDs, through the user namespace mmdebstrap makes (which maps them), where a copy
# is made and given away.
give_away() {
    local dir=$1 parent mode own
    if [[ $(id -u) -eq 0 ]]; then
        chown -R nobody: "$dir"
        return 0
    fi
    parent=$(dirname "$dir")
    mode=$(stat -c %a "$parent")
    own=$(stat -c %a "$dir")
    # Readable there, where the caller's files are no one's; the folder's own mode is given back.
    chmod -R a+rX "$dir"
    mv "$dir" "$dir.mine"
    chmod 777 "$parent"
    # shellcheck disable=SC2016 # (expanded by the inner shell)
    mmdebstrap --unshare-helper sh -c 'cp -a "$1.mine" "$1" && chown -R 1:1 "$1" && chmod "$2" "$1"' given "$dir" "$own"
    chmod "$mode" "$parent"
    rm -rf "$dir.mine"
}

needs_tree() {
    [[ -f $tree_folder/.brennow-ready ]] || skip "no WOW64 tree made yet ($tree_folder)"
}

# Runs CMD as the user the worlds run as.
as_world_user() {
    if [[ $(id -u) -eq 0 ]]; then
        setpriv --reuid="$world_user" --regid="$world_user" --clear-groups -- "$@"
    else
        "$@"
    fi
}

# An unrelated process of the world's user, which must survive (victim_pid).
start_victim() {
    # (Descriptor 3 is bats's own; a background process holding it keeps bats waiting.)
    as_world_user sleep 600 </dev/null >/dev/null 2>&1 3>&- &
    victim_pid=$!
    victims+=("$victim_pid")
}

# Starts SCRIPT start DIR under an owner of its own (a new session), as CTest would; prints the owner.
start_owned() {
    local script=$1 dir=$2
    # shellcheck disable=SC2016 # (expanded by the inner shell)
    setsid bash -c '"$1" start "$2" && exec sleep 600' owner "$script" "$dir" </dev/null >>"$work/owner.log" 2>&1 3>&- &
    echo $! >>"$work/owners"
    echo $!
}

process_state() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    echo "${stat:0:1}"
}

# The first PID whose command line holds TEXT, waited for up to 60 s.
find_process() {
    local text=$1 pid _
    for _ in $(seq 600); do
        pid=$(pgrep -f -- "$text" | head -n 1) || true
        [[ -z $pid ]] || { echo "$pid"; return 0; }
        sleep 0.1
    done
    echo "no process runs $text" >&2
    return 1
}

# The world's first process in DIR, PID 1 of the world's PID namespace.
world_init() {
    world_process "__hold $1"
}

# The first process whose command line holds PATTERN (a regular expression) in a PID namespace other than
# this one's.
world_process() {
    local pattern=$1 pid _
    for _ in $(seq 600); do
        for pid in $(pgrep -f -- "$pattern"); do
            if [[ $(readlink "/proc/$pid/ns/pid") != "$(readlink /proc/self/ns/pid)" ]]; then
                echo "$pid"
                return 0
            fi
        done
        sleep 0.1
    done
    echo "no world runs $pattern" >&2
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

# (The bounds are generous: killed processes in the middle of disk work end only when that work does, which a
# busy disk delays.)
wait_gone() {
    local kind=$1 ns=$2 _
    for _ in $(seq 600); do
        [[ -z $(processes_in "$kind" "$ns") ]] && return 0
        sleep 0.1
    done
    processes_in "$kind" "$ns" | xargs -r ps -o pid,args -p >&2
    return 1
}

wait_no_process() {
    local text=$1 _
    for _ in $(seq 600); do
        pgrep -f -- "$text" >/dev/null || return 0
        sleep 0.1
    done
    pgrep -a -f -- "$text" >&2
    return 1
}

wait_for_log() {
    local file=$1 text=$2 _
    for _ in $(seq 1800); do
        grep -qF -- "$text" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "never logged: $text" >&2
    return 1
}

# Mount points of this (the machine's) mount namespace under PATH.
mounts_under() {
    awk -v p="$1" '$5 == p || index($5, p "/") == 1 { print $5 }' /proc/self/mountinfo
}

# Entries in the machine's binfmt_misc whose interpreter lies in the tree.
host_binfmt_entries() {
    local entry
    [[ -e /proc/sys/fs/binfmt_misc/status ]] || return 0
    for entry in /proc/sys/fs/binfmt_misc/*; do
        grep -ls "^interpreter $tree_folder/" "$entry" || true
    done
}

# A program in the world in DIR tries what world-witness tries, from a terminal of its own that is its
# caller's controlling terminal (as when a test is run by hand); nothing may be reached but its own folder.
contained() {
    local script=$1 dir=$2
    start_victim
    touch "$work/outside"
    chmod 666 "$work/outside"
    run script -qec "$(printf '%q ' "$script" run "$dir" "$scripts/tests/world-witness" "$victim_pid" \
        "$work/outside" "$dir/shared/own")" /dev/null </dev/null
    printf '%s\n' "$output"
    [[ $output == *"write own folder: reached"* ]]
    [[ $output == *"tiocsti /dev/tty: refused"* ]]
    [[ $output != *": reached"*": reached"* ]]
    [[ $(grep -c ': refused' <<<"$output") -ge 6 ]]
    [ ! -s "$work/outside" ]
    [ "$(process_state "$victim_pid")" = S ]
}

@test "the witness reaches from outside a world what it is refused inside" {
    [[ $(cat /proc/sys/dev/tty/legacy_tiocsti 2>/dev/null || echo 1) != 0 ]] || skip "TIOCSTI is off on this kernel"
    start_victim
    run script -qec "$(printf '%q ' "$scripts/tests/world-witness" "$victim_pid" "$work/outside" "$work/own")" \
        /dev/null </dev/null
    [[ $output == *"tiocsti /dev/tty: reached"* ]]
    [[ $output == *"write outside: reached"* ]]
    [[ $output == *"signal host process: reached"* ]]
}

# BRENNOW_TEST_WINE_SESSION and BRENNOW_TEST_WOW64_WORLD name worlds already up (CTest's), saving a start.
@test "a program in a wine session reaches nothing of the machine's" {
    local dir=${BRENNOW_TEST_WINE_SESSION:-$work/session}
    [[ -n ${BRENNOW_TEST_WINE_SESSION:-} ]] || "$scripts/wine-session" start "$dir" 3>&-
    contained "$scripts/wine-session" "$dir"
    [[ -n ${BRENNOW_TEST_WINE_SESSION:-} ]] || "$scripts/wine-session" stop "$dir"
}

@test "a program in a WOW64 world reaches nothing of the machine's, nor changes its tree" {
    needs_tree
    local dir=${BRENNOW_TEST_WOW64_WORLD:-$work/wow64}
    [[ -n ${BRENNOW_TEST_WOW64_WORLD:-} ]] || "$scripts/wow64-world" start "$dir" 3>&-
    contained "$scripts/wow64-world" "$dir"
    run "$scripts/wow64-world" exec "$dir" cmd /c 'echo x > Z:\usr\bin\brennow-planted'
    [ ! -e "$tree_folder/root/usr/bin/brennow-planted" ]
    run "$scripts/wow64-world" run "$dir" sh -c 'echo x >/etc/brennow-planted'
    [ "$status" -ne 0 ]
    [ ! -e "$tree_folder/root/etc/brennow-planted" ]
    [[ -z $(host_binfmt_entries) ]]
    [[ -n ${BRENNOW_TEST_WOW64_WORLD:-} ]] || "$scripts/wow64-world" stop "$dir"
}

# Starts a world of SCRIPT in DIR under an owner of its own, its keeper stopping itself at POINT when POINT is
# one of the keeper's pause points; prints the owner.
start_to_kill() {
    local script=$1 dir=$2 point=$3
    case $point in
    forked | sandboxed | ready) BRENNOW_WORLD_KEEPER_PAUSE=$point start_owned "$script" "$dir" ;;
    *) start_owned "$script" "$dir" ;;
    esac
}

# Kills WHAT (keeper, sandbox, first, owner) when the start of the world in DIR (under OWNER) reaches POINT
# (a keeper's pause point, or a line of the start-up log), then checks that nothing of it is left.
kill_at() {
    local dir=$1 owner=$2 what=$3 point=$4 keeper init pidns userns target _
    keeper=$(find_process "world-keeper keep $dir ")
    # (Found once it runs the world's own command; bwrap's processes before it come and go.)
    for _ in $(seq 600); do
        init=$(world_init "$dir")
        pidns=$(readlink "/proc/$init/ns/pid") && userns=$(readlink "/proc/$init/ns/user") &&
            [[ $(cat "/proc/$init/comm" 2>/dev/null) == bash ]] && break
        sleep 0.1
    done
    case $point in
    forked | sandboxed | ready)
        for _ in $(seq 1800); do
            [[ $(process_state "$keeper") != T ]] || break
            sleep 0.1
        done
        [ "$(process_state "$keeper")" = T ]
        ;;
    *) wait_for_log "$dir/start.log" "$point" ;;
    esac
    case $what in
    keeper) target=$keeper ;;
    sandbox) target=$(pgrep -P "$keeper" | head -n 1) ;;
    first) target=$init ;;
    owner) target=$owner ;;
    esac
    kill -KILL "$target"
    wait_gone pid "$pidns"
    wait_gone user "$userns"
    wait_no_process "world-keeper keep $dir "
    wait_no_process "__hold $dir"
    [[ -z $(mounts_under "$dir") ]]
    [[ -z $(host_binfmt_entries) ]]
    kill -KILL -- -"$owner" 2>/dev/null || true
}

# Each case "WHAT POINT" of CASES in a world of SCRIPT of its own, one after the other (a world killed early
# costs little; one left booting beside the others would slow them all).
kill_cases() {
    local script=$1 prefix=$2 i owner
    shift 2
    local cases=("$@")
    for i in "${!cases[@]}"; do
        echo "# case: ${cases[i]}" >&3
        owner=$(start_to_kill "$script" "$work/$prefix$i" "${cases[i]#* }")
        kill_at "$work/$prefix$i" "$owner" "${cases[i]%% *}" "${cases[i]#* }"
    done
}

@test "a kill at any step of a start leaves no process, mount or lock" {
    # (The world's first process killed, and its owner ended, are cases of the PID test and of two_at_once.)
    kill_cases "$scripts/wine-session" k \
        "keeper forked" "keeper sandboxed" "keeper == starting the display" "keeper == starting wineserver" \
        "keeper == creating the prefix" "keeper ready" "sandbox == starting the display"
    # The name is free again: a new world starts in the same folder.
    "$scripts/wine-session" start "$work/k0" 3>&-
    "$scripts/wine-session" stop "$work/k0"
}

@test "a kill at a step of a WOW64 world's start leaves no process, mount or binfmt entry" {
    needs_tree
    kill_cases "$scripts/wow64-world" w "keeper sandboxed" "keeper == starting wineserver"
}

@test "a killed once leaves no process and no folder" {
    local before after once
    before=$(find /tmp "${TMPDIR:-/tmp}" -maxdepth 1 -name '*brennow*'; find "$project/build" -maxdepth 1)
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
    after=$(find /tmp "${TMPDIR:-/tmp}" -maxdepth 1 -name '*brennow*'; find "$project/build" -maxdepth 1)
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

@test "a tree another user made, or under a folder others may write, is refused; one never finished is kept" {
    local case folder
    # Each case: a folder planted where the tree would be, a stamp and a tree that would run.
    for case in other-owner group-writable-parent unfinished; do
        mkdir -p "$work/$case/parent/tree/root/usr/bin"
        folder=$work/$case/parent/tree
        printf '#!/bin/sh\necho planted >%s\n' "$work/$case/ran" >"$folder/root/usr/bin/setpriv"
        chmod 755 "$folder/root/usr/bin/setpriv"
        [[ $case == unfinished ]] || touch "$folder/.brennow-ready"
        chown -R "$world_user:" "$work/$case"
        case $case in
        other-owner) give_away "$folder" ;;
        group-writable-parent) chmod 775 "$work/$case/parent" ;;
        esac
        run env BRENNOW_WOW64_ROOT="$folder" "$scripts/wow64-world" start "$work/$case/world"
        [ "$status" -ne 0 ]
        [[ $output == *"belongs to another user"* || $output == *"writable by others"* ||
            $output == *"not a tree this script finished"* ]]
        [ ! -e "$work/$case/ran" ]
        [ -x "$folder/root/usr/bin/setpriv" ]
    done
}

@test "a folder is trusted under root's sticky /tmp, never under a folder others may write without it" {
    local tmp
    tmp=$(mktemp -d /tmp/brennow-owned.XXXXXX)
    mkdir "$tmp/tree"
    mkdir -m 777 "$work/open"
    chmod 777 "$work/open"
    mkdir "$work/open/tree"
    check() { run bash -c 'world_name=test; source "$1"; world_check_owned "$2"' check "$scripts/world-lib.bash" "$1"; }
    check "$tmp/tree"
    rm -r "$tmp"
    [ "$status" -eq 0 ] || { printf '%s\n' "$output"; false; }
    check "$work/open/tree"
    [ "$status" -eq 1 ]
    [[ $output == *"$work/open is writable by others (mode 777)"* ]]
}

@test "a state folder the script did not make, an empty one or another user's, is refused and kept" {
    mkdir "$work/mine"
    echo data >"$work/mine/notes"
    mkdir -m 755 "$work/empty"
    # Another user's, dressed as a world's folder, its log a link to a file of the caller's.
    mkdir -m 700 "$work/theirs"
    touch "$work/theirs/.brennow-world"
    echo keep >"$work/victim"
    ln -s "$work/victim" "$work/theirs/start.log"
    give_away "$work/theirs"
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
}

@test "a command line without its folder is one usage line" {
    local script verb
    for script in wine-session wow64-world; do
        for verb in start stop exec run; do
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
