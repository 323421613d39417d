#!/usr/bin/env bats
# What runs in a world reaches nothing of the machine's, the world's services work, and the scripts use
# nothing they did not make.
# shellcheck disable=SC2030,SC2031,SC2154 # (the helpers, loaded, set the work folders)
load world_helpers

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

# Runs CHECK SCRIPT DIR in a world of NAME (wine-session, wow64-world): the run's own when
# BRENNOW_TEST_WINE_SESSION or BRENNOW_TEST_WOW64_WORLD names it (CTest's, already up, saving a start), else
# one started here and stopped after.
in_world() {
    local name=$1 check=$2 running
    case $name in
    wine-session) running=${BRENNOW_TEST_WINE_SESSION:-} ;;
    wow64-world)
        needs_tree
        running=${BRENNOW_TEST_WOW64_WORLD:-}
        ;;
    esac
    local script=$scripts/$name dir=${running:-$work/$name}
    [[ -n $running ]] || "$script" start "$dir" 3>&-
    "$check" "$script" "$dir"
    [[ -n $running ]] || "$script" stop "$dir"
}

# contained, and the tree the WOW64 world in DIR runs on stays as it is.
contained_over_the_tree() {
    local script=$1 dir=$2
    contained "$script" "$dir"
    run "$script" exec "$dir" cmd /c 'echo x > Z:\usr\bin\brennow-planted'
    [ ! -e "$tree_folder/root/usr/bin/brennow-planted" ]
    run "$script" run "$dir" sh -c 'echo x >/etc/brennow-planted'
    [ "$status" -ne 0 ]
    [ ! -e "$tree_folder/root/etc/brennow-planted" ]
    [[ -z $(host_binfmt_entries) ]]
}

@test "a program in a wine session reaches nothing of the machine's" {
    in_world wine-session contained
}

@test "a program in a WOW64 world reaches nothing of the machine's, nor changes its tree" {
    in_world wow64-world contained_over_the_tree
}

# A new prefix has one service manager, which starts a service when asked. (With two, the service database
# stays locked: RpcSs never starts, and every program that uses COM waits for it until it times out.)
services_start() {
    local script=$1 dir=$2
    local _
    run "$script" exec "$dir" sc start RpcSs
    # (A start returns once the service's process runs, before the service says it is running.)
    for _ in $(seq 100); do
        run "$script" exec "$dir" sc query RpcSs
        [[ $output != *RUNNING* ]] || break
        sleep 0.1
    done
    [[ $output == *RUNNING* ]] || { printf '%s\n' "$output"; false; }
    # (The WOW64 world's system has no pgrep.)
    run "$script" run "$dir" sh -c 'cat /proc/[0-9]*/comm'
    [ "$(grep -cx services.exe <<<"$output")" = 1 ]
}

@test "a wine session's services start when asked" {
    in_world wine-session services_start
}

@test "a WOW64 world's services start when asked" {
    in_world wow64-world services_start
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
