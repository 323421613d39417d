# Shared by the test worlds' tests (worlds_*.bats, each a CTest test of its own, run side by side): a work
# folder per test, and waits for what the worlds' scripts start and end. Runs as root (whose worlds run as
# the world account) and as any other user. The WOW64 cases use the tree the first world made
# (BRENNOW_WOW64_ROOT or build/worlds/wow64) and are skipped without it; they never make one.
# (Each test runs in a subshell of its own, where "run" sets status and output for the helpers it calls.)
# shellcheck shell=bash disable=SC2030,SC2031

setup() {
    scripts=$(cd "$BATS_TEST_DIRNAME/.." && pwd)
    project=$(cd "$scripts/.." && pwd)
    tree_folder=$(realpath -m "${BRENNOW_WOW64_ROOT:-$project/build/worlds/wow64}")
    # Not under /tmp, which each world covers with its own; open to the world account, which root's worlds
    # run as.
    work=$(mktemp -d "$project/build/world-tests.XXXXXX")
    chmod 755 "$work"
    world_user=$(id -un)
    # What runs a command as that user: nothing more for the user itself.
    as_world=()
    if [[ $(id -u) -eq 0 ]]; then
        world_user=brennow-world
        as_world=(setpriv --reuid="$world_user" --regid="$world_user" --clear-groups --)
    fi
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
    "${as_world[@]}" "$@"
}

# An unrelated process of the world's user, which must survive (victim_pid).
start_victim() {
    # A command, not a function, in the background: its PID is the sleep's own, not a subshell's (of root's,
    # which the world's user could not signal anyway, and whose death would leave the sleep behind).
    # (Descriptor 3 is bats's own; a background process holding it keeps bats waiting.)
    "${as_world[@]}" sleep 600 </dev/null >/dev/null 2>&1 3>&- &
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
    local kind=$1 ns=$2
    # (One find for every process: a readlink each would take a good part of a second per look. The links
    # themselves, as readlink would: another user's process may keep its ns folder from being listed.)
    find /proc/[0-9]*/ns/"$kind" -maxdepth 0 -printf '%h %l\n' 2>/dev/null |
        awk -v ns="$ns" '$2 == ns { split($1, path, "/"); print path[3] }'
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
