// The floor of the report's start-up figure: a console program of the same toolchain and settings that does
// nothing.
int wmain() {
    return 0;
}
