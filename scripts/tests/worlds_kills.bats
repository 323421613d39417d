#!/usr/bin/env bats
# A kill at any step of a world's start leaves nothing behind.
# shellcheck disable=SC2030,SC2031,SC2154 # (the helpers, loaded, set the work folders)
load world_helpers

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
