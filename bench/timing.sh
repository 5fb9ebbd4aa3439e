# Sourced by the benchmark scripts: `micros COMMAND...` prints how many
# microseconds COMMAND took (its output discarded); `median` prints the
# median of the numbers on standard input, one per line.
micros() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
