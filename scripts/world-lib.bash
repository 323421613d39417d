# Shell functions shared by wine-session and wow64-world (sourced; not run on its own).
#
# A world is a bubblewrap sandbox run by an unprivileged user: user, mount, PID, IPC, UTS, network and
# cgroup namespaces of its own, where its root is that user and holds no capability, no new user namespace
# can be made, and no process has a controlling terminal (a new session). Its file system is built from
# nothing: the system's folders (the machine's, or a Debian tree's) and the project read-only, a fresh /dev
# (null, zero, full, random, urandom, tty, shm; no console), /proc and /tmp, and one writable folder of its
# own (DIR/shared), which the machine reads only from inside another sandbox (world_picture). Root never
# runs a world: it first becomes the world account (brennow-world, made by scripts/deps), which owns what
# worlds make.
#
# A world lives exactly as long as its keeper (scripts/world-keeper): a pipe only the keeper writes to ends
# the world's first command, and with it every process of the world, whenever the keeper ends; the keeper
# ends on "stop", when the process that started the world ends (followed through a pidfd), or when the world
# ends. Nothing is signalled by its number and no namespace is entered through a PID: "exec" gets the
# world's namespaces from the keeper as open descriptors.
#
# The sourcing script sets world_name (for messages), world_script (its own path) and world_env (the
# variables a Windows program runs with), and defines world_sandbox DIR ARGS..., which sets world_command to
# the bwrap command line (from world_bwrap) that runs "__hold DIR ARGS..." or "__once ARGS...", and
# world_serve ARGS..., which makes the Wine prefix inside the world. Every function this file defines, and
# every variable it sets for its callers, is named world_*.

# (Set by the sourcing script.)
# shellcheck disable=SC2154
world_stamp=.brennow-world
world_account=brennow-world
world_keeper=$(dirname "${BASH_SOURCE[0]}")/world-keeper

world_fail() {
    echo "$world_name: $*" >&2
    exit 1
}

# Text from inside a world (its start-up log) shown on a terminal: control characters made visible.
world_show() {
    cat -v
}

# Runs one step with its output on standard error (the start-up log); on failure says which step it was.
world_step() {
    local what=$1
    shift
    echo "== $what" >&2
    local status=0
    # Not the lifeline or the ready pipe: only the world's first commands hold those.
    "$@" </dev/null >&2 2>&1 3<&- 4>&- || status=$?
    if [[ $status -ne 0 ]]; then
        echo "$world_name: $what failed (exit $status)" >&2
        return 1
    fi
}

# Root's worlds run as the world account: runs this script's VERB ARGS... as that account (no capability,
# no group of root's), replacing this process so that its parent stays the world's owner.
world_as_account() {
    exec "${world_account_prefix[@]}" env HOME=/nonexistent USER="$world_account" LOGNAME="$world_account" \
        "$world_script" "$@"
}

# What root does before it hands a verb to the world account: DIR (for "start") made here and given to that
# account; "stop" removes DIR once that account has emptied it. Nothing else of root's is used or removed.
world_as_root() {
    getent passwd "$world_account" >/dev/null ||
        world_fail "root's worlds run as the user $world_account, which scripts/deps makes: run it first"
    # Changing the user clears a parent-death signal; it is set again, so that the verb still ends with its
    # caller (a script that started it that way, as scripts/test does).
    world_account_prefix=(setpriv --reuid="$world_account" --regid="$world_account" --clear-groups --inh-caps=-all
        --pdeathsig KILL --)
    if [[ ${1:-} == __reveal ]]; then
        shift
        world_reveal_project
    elif ! "${world_account_prefix[@]}" test -r "$world_script"; then
        exec unshare --mount --propagation private -- "$world_script" __reveal "$@"
    fi
    local verb=${1:-} dir=${2:-}
    case $verb in
    start)
        if [[ -n $dir && ! -e $dir && ! -L $dir ]]; then
            mkdir -p "$(dirname "$dir")"
            mkdir -m 700 "$dir"
            chown "$world_account:$world_account" "$dir"
        fi
        ;;
    stop)
        if [[ -n $dir && -d $dir && ! -L $dir && $(stat -c %U "$dir") == "$world_account" ]]; then
            "${world_account_prefix[@]}" env HOME=/nonexistent "$world_script" "$@"
            rmdir "$dir" 2>/dev/null || true
            exit 0
        fi
        ;;
    esac
    world_as_account "$@"
}

# A folder above the project that the world account may not enter (a clone in a folder of mode 700): in
# this mount namespace of root's own, made for this command alone, the highest such folder is covered by
# one that leads to the project only. The machine's folders are left as they are.
world_reveal_project() {
    local project closed='' path='' part fd
    project=$(realpath "$(dirname "$world_script")/..")
    local parts
    IFS=/ read -ra parts <<<"${project#/}"
    for part in "${parts[@]}"; do
        path+=/$part
        [[ $path != "$project" ]] || break
        if ! "${world_account_prefix[@]}" test -x "$path"; then
            closed=$path
            break
        fi
    done
    [[ -n $closed ]] || world_fail "the project $project is not readable by $world_account; make it readable by other users"
    exec {fd}<"$project"
    mount -t tmpfs -o mode=755 brennow-project-path "$closed"
    mkdir -p "$project"
    # mount(8) would otherwise resolve the descriptor's link to its path, now under the tmpfs.
    mount --no-canonicalize --bind "/proc/self/fd/$fd" "$project"
    eval "exec $fd<&-"
    "${world_account_prefix[@]}" test -r "$world_script" ||
        world_fail "the project $project is not readable by $world_account; make it readable by other users"
}

# PATH and every folder above it belong to this user or root and are writable by no one else, but for a folder
# above PATH that root owns with the sticky bit set (/tmp): there no one else can rename or remove what is not theirs.
world_check_owned() {
    local path me owner mode above=0
    path=$(realpath -m "$1")
    me=$(id -u)
    while :; do
        read -r owner mode < <(stat -c '%u %a' "$path") || world_fail "cannot read $path"
        [[ $owner == "$me" || $owner == 0 ]] ||
            world_fail "$path belongs to another user (uid $owner); not using $1"
        (((8#$mode & 8#022) == 0)) || ((above && owner == 0 && (8#$mode & 8#1000) != 0)) ||
            world_fail "$path is writable by others (mode $mode); not using $1"
        [[ $path != / ]] || return 0
        path=$(dirname "$path")
        above=1
    done
}

# DIR must be a folder of this user's, mode 700, that a world of these scripts made: checked before anything
# in it is read or written.
world_check_dir() {
    local dir=$1
    [[ ! -L $dir ]] || world_fail "$dir is a symbolic link; not using it"
    [[ -d $dir && $(stat -c %u:%a "$dir") == "$(id -u):700" ]] ||
        world_fail "$dir is not a folder of this user's with mode 700; not using it"
    [[ -f $dir/$world_stamp ]] || world_fail "$dir was not made by $world_name; not touching it"
}

# DIR holds a world's start-up log and its writable folder. It is made here (mode 700) or must be one made
# here before; anything else, an empty folder too, is refused and kept as it is. (Root gives the world
# account an empty one: that is taken too.)
world_claim_dir() {
    local dir=$1
    [[ -n $dir ]] || world_fail "no folder given"
    [[ ! -L $dir ]] || world_fail "$dir is a symbolic link; not using it"
    if [[ -e $dir ]]; then
        if [[ $(id -un) == "$world_account" && -d $dir && -z $(ls -A "$dir") ]]; then
            [[ $(stat -c %u:%a "$dir") == "$(id -u):700" ]] ||
                world_fail "$dir is not a folder of this user's with mode 700; not using it"
            touch "$dir/$world_stamp"
        fi
        [[ -d $dir && -f $dir/$world_stamp ]] || world_fail "$dir exists and was not made by $world_name; not using it"
        world_check_dir "$dir"
        return 0
    fi
    mkdir -p "$(dirname "$dir")" 2>/dev/null || world_fail "cannot make the folder holding $dir"
    mkdir -m 700 "$dir" 2>/dev/null || world_fail "cannot make $dir"
    touch "$dir/$world_stamp"
}

# The bwrap options every world has; the sourcing script adds the system's folders, the command and its
# writable folder.
# shellcheck disable=SC2034 # (used by the sourcing script)
world_bwrap=(bwrap --unshare-all --unshare-user --disable-userns --new-session --die-with-parent --cap-drop ALL
    --as-pid-1 --dev /dev --proc /proc --tmpfs /tmp --dir /tmp/home --chdir /)

# The system's folders under ROOT (/ for the machine's own), read-only, as options for bwrap.
world_system() {
    local root=${1%/} name
    for name in usr bin sbin lib lib32 lib64 libx32 etc var opt; do
        if [[ -L $root/$name ]]; then
            world_command+=(--symlink "$(readlink "$root/$name")" "/$name")
        elif [[ -d $root/$name ]]; then
            world_command+=(--ro-bind "$root/$name" "/$name")
        fi
    done
}

# Inside a world for DIR, as its first process (PID 1 of its namespace: when it ends, every other process of
# the world ends with it): fd 3 is the lifeline, fd 4 the ready pipe. Sets the world up in the background
# (world_dir names DIR) and lasts until the lifeline ends.
world_hold() {
    # shellcheck disable=SC2034 # (read by the sourcing script's world_serve)
    world_dir=$1
    shift
    world_up "$@" 3<&- &
    exec 4>&-
    read -r _ <&3 || true
}

# The set-up, then "ready" and the namespaces' identity to the keeper.
world_up() {
    world_serve "$@" || exit 1
    printf 'ready %s %s\n' "$(stat -L -c %i /proc/self/ns/pid)" "$(stat -L -c %i /proc/self/ns/mnt)" >&4
}

# Inside a world that runs one program, as its first process (fd 3 the lifeline): the set-up (its log shown
# only if it fails), then PROG; the world's status is the program's, and it ends early if the lifeline does.
world_once_inside() {
    local setup=$1 job watcher finished status=0
    shift
    {
        world_serve "$setup" 2>/tmp/start.log || { world_show </tmp/start.log >&2; exit 1; }
        world_confined "$@" </dev/null
    } 3<&- &
    job=$!
    { read -r _ <&3 || true; } &
    watcher=$!
    exec 3<&-
    wait -n -p finished "$job" "$watcher" || status=$?
    [[ $finished == "$job" ]] || exit 1
    exit "$status"
}

# The display: the world's own Xvfb screen on :0 (its sockets in the world's /tmp and network namespace);
# FBDIR, when given, receives the screen as an XWD file.
world_display() {
    local screen=$1 fbdir=${2:-} _
    local options=(-screen 0 "$screen" -nolisten tcp)
    [[ -z $fbdir ]] || options+=(-fbdir "$fbdir")
    echo "== starting the display" >&2
    Xvfb :0 "${options[@]}" </dev/null >&2 2>&1 3<&- 4>&- &
    for _ in $(seq 500); do
        [[ -S /tmp/.X11-unix/X0 ]] && return 0
        sleep 0.02
    done
    echo "$world_name: the display did not start" >&2
    return 1
}

# Runs CMD as every program in a world runs: without any capability, unable to gain one, in a session of
# its own (no controlling terminal), in the caller's folder where the world has it, with the world's
# variables.
world_confined() {
    # shellcheck disable=SC2016 # (expanded by the inner shell)
    setpriv --no-new-privs --inh-caps=-all -- setsid --wait env -u XAUTHORITY -u TMPDIR "${world_env[@]}" \
        /bin/sh -c 'cd "$1" 2>/dev/null || cd /; shift; exec "$@"' sh "$PWD" "$@"
}

# Runs CMD inside the world in DIR (see world_confined), standard input /dev/null. (The namespaces the keeper
# hands over arrive on descriptors 3 to 9.)
world_enter() {
    local dir=$1
    shift
    [[ -e $dir || -L $dir ]] || world_fail "no world in $dir (start one with: $world_script start $dir)"
    world_check_dir "$dir"
    # (The keeper's enter runs the rest inside the world: its setpriv, setsid and sh are the world's.)
    # shellcheck disable=SC2016 # (expanded by the inner shell)
    exec "$world_keeper" enter "$dir" -- setpriv --no-new-privs --inh-caps=-all --pdeathsig KILL -- \
        setsid --wait env -u XAUTHORITY -u TMPDIR "${world_env[@]}" /bin/sh -c '
            exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 9<&-
            cd "$1" 2>/dev/null || cd /
            shift
            exec "$@"' sh "$PWD" "$@" </dev/null
}

# Ends the world in DIR, if one is up, and removes what a world leaves there.
world_stop() {
    local dir=$1
    [[ -e $dir || -L $dir ]] || return 0
    world_check_dir "$dir"
    "$world_keeper" stop "$dir"
    rm -f "$dir/start.log" "$dir/$world_stamp"
    rm -rf --one-file-system "$dir/shared"
    rmdir "$dir" 2>/dev/null || true
}

# Starts a world in DIR that lives until "stop DIR" or until the process that called this script ends.
# Prints the start-up log and fails if the world does not come up: status 2 when its keeper ended without a
# word (it was killed: no reason to try again), else 1.
world_start() {
    local dir=$1
    shift
    world_claim_dir "$dir"
    dir=$(realpath "$dir")
    [[ -d $dir/shared ]] || mkdir -m 700 "$dir/shared"
    local world_command
    world_sandbox "$dir" "$@"
    local owner=$PPID status line=''
    # The keeper's output is this pipe only, so that CTest does not wait for it; it says "ready" on it. Its
    # log is added to the folder's, which a world already running there (refused below) keeps writing.
    exec {status}< <(setsid "$world_keeper" keep "$dir" "$owner" "$(world_start_time "$owner")" -- \
        "${world_command[@]}" </dev/null 2>>"$dir/start.log")
    read -r -u "$status" line || true
    exec {status}<&-
    [[ $line != ready ]] || return 0
    if [[ $line == "error "* ]]; then
        echo "$world_name: ${line#error }" >&2
        [[ $line != *"already running"* ]] || return 1
    fi
    echo "$world_name: the world in $dir did not start; its log:" >&2
    tail -n 60 "$dir/start.log" | world_show >&2
    [[ -n $line ]] || return 2
    return 1
}

# A process's start time (clock ticks since boot), empty when there is no such process.
world_start_time() {
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    read -ra fields <<<"$stat"
    echo "${fields[19]}"
}

# The "once" verb: a world of its own, in the foreground, that runs PROG once and ends with it (or with this
# process, however it ends); nothing of it is left on disk.
world_once() {
    local world_command
    world_sandbox "" "$@"
    exec "$world_keeper" run -- "${world_command[@]}"
}

# The screen of the world in DIR, which its Xvfb keeps in DIR/shared/Xvfb_screen0 (XWD), as PNG on standard
# output. The file is the world's to write: it is read only inside a sandbox of its own, without the world's
# home, /tmp or display.
world_picture() {
    local dir=$1
    world_check_dir "$dir"
    [[ -f $dir/shared/Xvfb_screen0 && ! -L $dir/shared/Xvfb_screen0 ]] || world_fail "$dir holds no screen"
    local world_command=("${world_bwrap[@]}")
    world_system /
    "${world_command[@]}" --ro-bind "$dir/shared/Xvfb_screen0" /tmp/screen.xwd --setenv HOME /tmp/home -- \
        convert xwd:/tmp/screen.xwd png:-
}

# Whether this user can make a world at all: one line saying what is missing when not.
world_check() {
    local output
    output=$(bwrap --unshare-all --unshare-user --disable-userns --new-session --ro-bind / / -- true 2>&1) && return 0
    output=${output%%$'\n'*}
    world_fail "cannot make a user namespace (${output%%.*}), which every test world is: the kernel refuses one inside a chroot (run outside it), and where user.max_user_namespaces is 0 or a container was started without them (allow them there)"
}

# Dispatches the verbs the scripts use inside worlds; returns when VERB is not one of them.
world_internal() {
    case ${1:-} in
    __hold)
        shift
        world_hold "$@"
        exit
        ;;
    __once)
        shift
        world_once_inside "$@"
        ;;
    esac
}
