# shellcheck shell=bash
# What the .deb tests share (sourced): fail, and make_deb, which runs cpack on a build tree's CPack
# configuration into a scratch folder of its own, removed when the test exits, and sets deb to the package.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# make_deb CPACK_CONFIG: sets scratch (the folder) and deb (the .deb in it).
make_deb() {
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/brennow-deb-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    cpack --config "$1" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
        cat "$scratch/cpack.log" >&2
        fail "cpack could not make the package"
    }
    local debs=("$scratch"/out/brennow-offline_*.deb)
    [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack wrote no single .deb: ${debs[*]}"
    # shellcheck disable=SC2034 # the result, read by the test that sourced this file
    deb=${debs[0]}
}
