# Sourced by scripts that run many independent programs.
# run_one_per_core JOBS FUNCTION ITEM...: FUNCTION ITEM for each item, at most JOBS at a time; non-zero when
# any of them failed.
run_one_per_core() {
    local jobs="$1" fn="$2" failed=0 running=0 item
    shift 2
    for item in "$@"; do
        if ((running >= jobs)); then
            wait -n || failed=1
            running=$((running - 1))
        fi
        "$fn" "$item" &
        running=$((running + 1))
    done
    while ((running > 0)); do
        wait -n || failed=1
        running=$((running - 1))
    done
    return "$failed"
}
