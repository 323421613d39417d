# Shell functions shared by wine-session and wow64-world (sourced; not run on its own).
#
# A world is a set of processes in namespaces of their own: user (with the world's own binfmt_misc
# instance), mount (every bind, /proc and tmpfs of the world is private and goes with it), PID (every
# process of the world dies with its first one), IPC, UTS and, mostly, network (its own abstract X sockets). Nothing
# a world does needs undoing afterwards; ending it is ending its first process.
#
# A world that outlives the command starting it (start DIR, for CTest) is kept by a keeper process outside
# the namespaces. The keeper holds DIR/lock while it lives, ends the world when "stop" is written to the
# DIR/control FIFO or when the process that started the world (CTest, a script) is gone, and is the parent
# of the namespaces' first process, which gets a parent-death SIGKILL. DIR/world names the first process's
# PID; it is parsed, and trusted only when that process holds DIR/lock open. No PID from a file is ever
# signalled.
#
# The sourcing script sets world_name (for messages) and world_script (its own path), and defines
# world_hold DIR ARGS...: run as the namespaces' first process, its standard error going to DIR/start.log,
# it sets the world up, calls world_ready and then world_idle. The script's own verbs "start DIR" and
# "exec DIR PROG ARGS..." are what world_once runs. Every function this file defines, and every variable it
# sets for its callers, is named world_*.

# (Set by the sourcing script.)
# shellcheck disable=SC2154
world_stamp=.brennow-world

world_fail() {
    echo "$world_name: $*" >&2
    exit 1
}

# Runs one step with its output in LOG; on failure says which step it was.
world_step() {
    local log=$1 what=$2
    shift 2
    echo "== $what" >>"$log"
    local status=0
    # Not the world's lock and control FIFO: only the world's first process holds those.
    "$@" </dev/null >>"$log" 2>&1 8>&- 9>&- || status=$?
    if [[ $status -ne 0 ]]; then
        echo "$world_name: $what failed (exit $status)" >>"$log"
        return 1
    fi
}

# A process's start time (clock ticks since boot), empty when there is no such process: a PID together
# with its start time names one process, even after the PID is reused.
world_pid_start_time() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    local fields
    read -ra fields <<<"$stat"
    echo "${fields[19]}"
}

# Whether PID runs (a zombie does not).
world_pid_alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}

# Root maps every ID to itself (chroots hold files of many owners); another user maps only itself, as root
# of the namespace, so that it keeps its capabilities there.
world_map_ids() {
    local pid=$1 mine
    mine=$(readlink /proc/self/ns/user)
    until [[ $(readlink "/proc/$pid/ns/user" 2>/dev/null) != "$mine" ]]; do
        [[ -e /proc/$pid ]] || return 1
        sleep 0.01
    done
    if [[ $(id -u) -eq 0 ]]; then
        echo '0 0 4294967295' >"/proc/$pid/uid_map"
        echo '0 0 4294967295' >"/proc/$pid/gid_map"
    else
        echo "0 $(id -u) 1" >"/proc/$pid/uid_map"
        echo deny >"/proc/$pid/setgroups"
        echo "0 $(id -g) 1" >"/proc/$pid/gid_map"
    fi
}

# Starts CMD as the first process of new namespaces, in the background; sets world_ns_pid to the process
# that owns them (its parent, this shell's child). NET is "net" for a network namespace of its own.
#
# The parent-death signal is set only after the ID map is written: gaining root in the namespace on the
# next exec would clear it. Until then the waiting process ends by itself when this shell is gone.
world_ns_start() {
    local net=$1
    shift
    local flags=(--mount --pid --ipc --uts --fork --kill-child --mount-proc --propagation private)
    [[ $net != net ]] || flags+=(--net)
    # shellcheck disable=SC2016 # (expanded by the inner shell)
    unshare --user -- bash -c '
        read -r _ _ _ parent _ </proc/$$/stat
        until read -r line </proc/self/uid_map && [[ -n $line ]]; do
            read -r _ _ _ now _ </proc/$$/stat
            [[ $now == "$parent" ]] || exit 1
            sleep 0.01
        done
        exec setpriv --pdeathsig KILL -- unshare "$@"' ns "${flags[@]}" -- "$@" &
    world_ns_pid=$!
    world_map_ids "$world_ns_pid"
}

# Runs CMD in new namespaces and waits for it; everything it started ends with it.
world_ns_run() {
    local world_ns_pid status=0
    world_ns_start "$@" || return 1
    wait "$world_ns_pid" || status=$?
    return $status
}

# The PID (as seen here) of the first process of the world in DIR, checked: it must hold DIR/lock open.
world_pid() {
    local dir=$1 key pid fd
    [[ -f $dir/world ]] || return 1
    read -r key pid <"$dir/world" || return 1
    [[ $key == pid && $pid =~ ^[1-9][0-9]{0,9}$ ]] || return 1
    for fd in /proc/"$pid"/fd/*; do
        [[ $fd -ef $dir/lock ]] && { echo "$pid"; return 0; }
    done
    return 1
}

# Runs CMD inside the world in DIR, in the caller's directory where the world has it, with the world's
# display (which its first process wrote into DIR, out of reach of what runs in the world). The caller's IDs
# are kept: they are what the world's own processes run as (root of the namespace), and a user's world may
# not set groups.
world_enter() {
    local dir=$1 pid display='' none="no world in $1 (start one with: $world_script start $1)"
    shift
    [[ -e $dir || -L $dir ]] || world_fail "$none"
    world_check_dir "$dir"
    pid=$(world_pid "$dir") || world_fail "$none"
    read -r display <"$dir/display" || true
    # shellcheck disable=SC2016 # (expanded by the inner shell)
    exec nsenter --target "$pid" --user --mount --pid --ipc --uts --net --preserve-credentials -- /bin/sh -c '
        cd "$1" 2>/dev/null || cd /
        [ -z "$2" ] || export DISPLAY="$2"
        shift 2
        exec "$@"' sh "$PWD" "$display" "$@"
}

# DIR must be a folder of this user's, mode 700, that a world of these scripts made: checked before anything
# in it is read, written or signalled.
world_check_dir() {
    local dir=$1
    [[ ! -L $dir ]] || world_fail "$dir is a symbolic link; not using it"
    [[ -d $dir && $(stat -c %u:%a "$dir") == "$(id -u):700" ]] ||
        world_fail "$dir is not a folder of this user's with mode 700; not using it"
    [[ -f $dir/$world_stamp ]] || world_fail "$dir was not made by $world_name; not touching it"
}

# DIR holds a world's lock, control FIFO, record, display and start-up log. It is made here (mode 700) or
# must be one made here before; anything else, an empty folder too, is refused and kept as it is.
world_claim_dir() {
    local dir=$1
    [[ -n $dir ]] || world_fail "no folder given"
    [[ ! -L $dir ]] || world_fail "$dir is a symbolic link; not using it"
    if [[ -e $dir ]]; then
        [[ -d $dir && -f $dir/$world_stamp ]] || world_fail "$dir exists and was not made by $world_name; not using it"
        world_check_dir "$dir"
        return 0
    fi
    mkdir -p "$(dirname "$dir")" 2>/dev/null || world_fail "cannot make the folder holding $dir"
    mkdir -m 700 "$dir" 2>/dev/null || world_fail "cannot make $dir"
    touch "$dir/$world_stamp"
}

# Ends the world in DIR, if one is up, and removes the files a world leaves there.
world_stop() {
    local dir=$1
    [[ -e $dir || -L $dir ]] || return 0
    world_check_dir "$dir"
    world_end "$dir"
    rm -f "$dir/lock" "$dir/control" "$dir/world" "$dir/display" "$dir/starting" "$dir/start.log" \
        "$dir/$world_stamp"
    rmdir "$dir" 2>/dev/null || true
}

# Starts a world in DIR that lives until "stop DIR" or until the process that called this script ends
# (world_owner names another one).
# Prints the start-up log and fails if the world does not come up.
world_start() {
    local dir=$1 net=$2
    shift 2
    world_claim_dir "$dir"
    dir=$(realpath "$dir")
    # One start at a time in DIR, and never over a world that is up there.
    local starting
    exec {starting}>>"$dir/starting"
    flock -n "$starting" || world_fail "another start of a world in $dir is under way"
    [[ ! -e $dir/lock ]] || flock -n "$dir/lock" true ||
        world_fail "a world is already running in $dir (end it with: $world_script stop $dir)"
    rm -f "$dir/world" "$dir/display" "$dir/start.log"
    [[ -p $dir/control ]] || { rm -f "$dir/control" && mkfifo -m 600 "$dir/control"; }
    local owner=${world_owner:-$PPID} status ready=
    # The keeper's output is this pipe only, so that CTest does not wait for it; it says "ready" on it.
    exec {status}< <(setsid "$world_script" __keep "$dir" "$owner" "$(world_pid_start_time "$owner")" "$net" \
        "$world_script" __hold "$dir" "$@" \
        </dev/null 2>>"$dir/start.log")
    read -r -u "$status" ready || true
    exec {status}<&-
    if [[ $ready == ready ]] && world_pid "$dir" >/dev/null; then
        exec {starting}>&-
        return 0
    fi
    echo "$world_name: the world in $dir did not start; its log:" >&2
    tail -n 60 "$dir/start.log" >&2
    world_stop "$dir"
    exec {starting}>&-
    return 1
}

# The "once" verb: world_once TAG PROG [ARGS...] starts a world in a folder of this run only (made under /tmp
# as TAG.XXXXXX and removed here), runs PROG in it through the script's own "exec", stops the world and exits
# with PROG's status. This process is the world's owner: the world ends with it, however it ends.
world_once() {
    local tag=$1
    shift
    # Global: the EXIT trap reads it.
    world_once_dir=$(mktemp -d "/tmp/$tag.XXXXXX")
    trap 'world_stop "$world_once_dir/world"; rmdir "$world_once_dir"' EXIT
    world_owner=$$ "$world_script" start "$world_once_dir/world"
    local status=0
    "$world_script" exec "$world_once_dir/world" "$@" || status=$?
    exit $status
}

# Asks the keeper of the world in DIR, if one is up, to end it, and waits until all of it is gone.
world_end() {
    local dir=$1 control
    [[ -e $dir/lock ]] && ! flock -n "$dir/lock" true || return 0
    # Opened for reading too, so that this never waits for a reader.
    exec {control}<>"$dir/control"
    echo stop >&"$control"
    exec {control}>&-
    # Killed processes in the middle of disk work end only when that work does, which a busy disk delays:
    # the bound is generous.
    flock -w 180 "$dir/lock" true || world_fail "the world in $dir did not end within 180 s"
}

# The keeper (see the top of this file): __keep DIR OWNER OWNER_START NET CMD...
world_keep() {
    local dir=$1 owner=$2 since=$3 net=$4
    shift 4
    world_close_inherited
    exec 9>>"$dir/lock"
    flock -n 9 || world_fail "a world is already running in $dir"
    exec 8<>"$dir/control"
    local world_ns_pid first line
    world_ns_start "$net" "$@" >/dev/null
    while world_pid_alive "$world_ns_pid" && [[ -n $since && $(world_pid_start_time "$owner") == "$since" ]]; do
        read -r -t 1 -u 8 line || continue
        [[ $line != stop ]] || break
        if [[ $line == ready ]]; then
            first=$(pgrep -P "$world_ns_pid" | head -n 1) || true
            [[ -n $first ]] || break
            printf 'pid %s\n' "$first" >"$dir/world.new"
            mv "$dir/world.new" "$dir/world"
            # "start" returns now.
            echo ready
            exec >/dev/null
        fi
    done
    # The namespaces' owner is this shell's own child, not yet waited for: its PID cannot have been reused.
    kill -KILL "$world_ns_pid" 2>/dev/null || true
    wait "$world_ns_pid" 2>/dev/null || true
    rm -f "$dir/world"
}

# A keeper keeps none of the descriptors it was given but its standard ones: a pipe CTest reads to its end
# must not stay open for the world's lifetime.
world_close_inherited() {
    local fd
    for fd in "/proc/$$/fd/"*; do
        fd=${fd##*/}
        [[ $fd -le 2 || $fd -eq 255 ]] || eval "exec $fd>&-" 2>/dev/null || true
    done
}

# Tells the keeper that the world is ready (from the world's first process or its children: they hold the
# control FIFO on descriptor 8).
world_ready() {
    echo ready >&8
}

# The world's first process, once set up: it stays, reaping whatever is left to it, until it is killed.
world_idle() {
    exec >/dev/null 2>&1 </dev/null 8>&-
    while :; do
        sleep 3600 &
        wait || true
    done
}

# Dispatches the verbs the scripts use internally; returns when VERB is not one of them.
world_internal() {
    case ${1:-} in
    __keep)
        shift
        world_keep "$@"
        exit
        ;;
    __hold)
        shift
        world_hold "$@"
        exit
        ;;
    esac
}

# world_cover_tmp MODE PATH...: covers /tmp with the world's own tmpfs, keeping in sight each PATH that lies
# under /tmp (a project cloned there, a world's folder made there), bound back at the same place.
world_cover_tmp() {
    local mode=$1 path fd i
    shift
    local kept=() fds=()
    for path in "$@"; do
        path=$(realpath -m "$path")
        [[ $path == /tmp/* && -d $path ]] || continue
        exec {fd}<"$path"
        kept+=("$path")
        fds+=("$fd")
    done
    mount -t tmpfs -o "mode=$mode" tmpfs /tmp
    for i in "${!kept[@]}"; do
        mkdir -p "${kept[$i]}"
        # mount(8) would otherwise resolve the descriptor's link to its path, now under the new tmpfs.
        mount --no-canonicalize --bind "/proc/self/fd/${fds[$i]}" "${kept[$i]}"
        eval "exec ${fds[$i]}<&-"
    done
}
