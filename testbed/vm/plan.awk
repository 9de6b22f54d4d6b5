# The commands that the mode "test" runs, one a line, from scenarios.list
# (its format is described there).
#   awk -f plan.awk scenarios.list            the whole sequence, in its order
#   awk -v only="NAME..." -f plan.awk ...     those scenarios, each run alone
#   awk -v check=1 -f plan.awk ...            only the problems of every needs=
# Run alone, a scenario gets the station afresh (fresh_station; not the first
# run, which has the station as it booted), then what it needs above it,
# itself, and what it needs below it, in the list's order. A name that
# another name given needs runs only within that one's run. A name or a need
# that is not in the list is a problem: one line each on stderr, exit code 2.
function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
function complain(text) { print "plan: " text | "cat 1>&2"; bad = 1 }
# The line that the need W of line M names: a scenario, or the nearest step
# above M with W as its command's first word, else the nearest below.
function resolve(w, m,   s) {
    if (w in line_of) return line_of[w]
    for (s = m - 1; s >= 1; s--) if (name[s] == "-" && word[s] == w) return s
    for (s = m + 1; s <= n; s++) if (name[s] == "-" && word[s] == w) return s
    complain(label(m) " needs " w ": no such scenario or step")
    return 0
}
function label(m) { return name[m] != "-" ? name[m] : word[m] }
# Marks in run[U, line] what unit U runs: U and all it needs, transitively.
function closure(u,   head, tail, m, k, i, t, s) {
    head = tail = 1
    queue[1] = u
    seen[u, u] = 1
    while (head <= tail) {
        m = queue[head++]
        if (owner[m] != m) {
            t = owner[m]
            if (!((u, t) in seen)) { seen[u, t] = 1; queue[++tail] = t }
            continue
        }
        run[u, m] = 1
        k = split(needs[m], parts, "+")
        for (i = 1; i <= k; i++) {
            t = resolve(parts[i], m)
            if (t && !((u, t) in seen)) { seen[u, t] = 1; queue[++tail] = t }
        }
        if (name[m] != "-")
            for (s = 1; s < m; s++)
                if (all_below[s] && !((u, s) in seen)) { seen[u, s] = 1; queue[++tail] = s }
    }
}
BEGIN { FS = "|" }
/^#/ || /^[ \t]*$/ { next }
{
    n++
    name[n] = trim($1)
    cmd[n] = trim($3)
    word[n] = cmd[n]
    sub(/[ \t].*/, "", word[n])
    # A "^" line's result comes from the command above it.
    if (cmd[n] == "^") owner[n] = last
    else { owner[n] = n; last = n }
    if (name[n] != "-") line_of[name[n]] = n
    k = split(trim($2), flag, ",")
    for (i = 1; i <= k; i++) {
        if (flag[i] ~ /^needs=/) needs[n] = substr(flag[i], 7)
        if (flag[i] == "all-below") all_below[n] = 1
    }
}
END {
    if (check) {
        for (m = 1; m <= n; m++) {
            k = split(needs[m], parts, "+")
            for (i = 1; i <= k; i++) resolve(parts[i], m)
        }
        exit bad ? 2 : 0
    }
    if (only == "") {
        for (m = 1; m <= n; m++) if (cmd[m] != "-" && cmd[m] != "^") print cmd[m]
        exit 0
    }
    k = split(only, given, " ")
    for (i = 1; i <= k; i++) {
        if (!(given[i] in line_of)) { complain("no scenario " given[i]); continue }
        u = owner[line_of[given[i]]]
        if (!(u in unit)) { unit[u] = 1; closure(u) }
    }
    if (bad) exit 2
    for (u in unit) for (v in unit) if (u != v && ((v, u) in run)) inside[u] = 1
    printed = 0
    for (u = 1; u <= n; u++) {
        if (!(u in unit) || (u in inside)) continue
        if (printed) print "fresh_station"
        for (m = 1; m <= n; m++) {
            if (!((u, m) in run) || cmd[m] == "-") continue
            print cmd[m]
            printed = 1
        }
    }
}
