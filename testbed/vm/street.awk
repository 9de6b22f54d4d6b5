# Checks what wifi-connect showed of a scan against the supplicant's own reply
# to the same scan. Files, in this order:
#   STREET  the street's table (street.tsv): the security each access point must show
#   REPLY   the supplicant's whole table, as SCAN_RESULTS lines (table_reply)
#   JSON    wifi-connect scan --json (one line)
#   TABLE   wifi-connect scan (its table)
# The adapter reads the whole table, page by page: every line must be listed,
# with its name's exact bytes, and nothing else (-v cap=2047: what fits in the
# engine's 2048-byte reply, for an adapter that reads SCAN_RESULTS). Prints one "problem ..." line per fault and a closing "summary ..." line.
# -v what=listing|labels chooses the checks.

function hexof(s,   out, i, c, n) { # the supplicant's escaped name -> hex bytes
    out = ""
    n = length(s)
    for (i = 1; i <= n; i++) {
        c = substr(s, i, 1)
        if (c == "\\") {
            c = substr(s, ++i, 1)
            if (c == "x") { out = out tolower(substr(s, i + 1, 2)); i += 2; continue }
            else if (c == "n") out = out "0a"
            else if (c == "r") out = out "0d"
            else if (c == "t") out = out "09"
            else if (c == "e") out = out "1b"
            else out = out sprintf("%02x", ord[c])
        } else out = out sprintf("%02x", ord[c])
    }
    return out
}
function shown(hex,   out, i, b) { # hex bytes -> as a terminal shows them
    if (hex == "") return "(hidden)"
    out = ""
    for (i = 1; i < length(hex); i += 2) {
        b = val[substr(hex, i, 1)] * 16 + val[substr(hex, i + 1, 1)]
        if (b == 92) out = out "\\\\"
        else if (b >= 32 && b <= 126) out = out sprintf("%c", b)
        else out = out "\\x" substr(hex, i, 2)
    }
    return out
}
function field(part, name,   re) { # a string or bare value of one JSON entry
    re = "\"" name "\":(\"[^\"]*\"|[a-z]+)"
    if (!match(part, re)) return "?"
    v = substr(part, RSTART + length(name) + 3, RLENGTH - length(name) - 3)
    gsub(/"/, "", v)
    return v
}
function problem(text) { print "problem " text; problems++ }

BEGIN {
    FS = "\t"
    for (i = 32; i < 127; i++) ord[sprintf("%c", i)] = i
    for (i = 0; i < 16; i++) val[substr("0123456789abcdef", i + 1, 1)] = i
    if (cap == "") cap = 1000000000
}
FILENAME == ARGV[1] { if (!/^#/ && NF) label[$4] = $7; next }
FILENAME == ARGV[2] {
    bytes += length($0) + 1
    if (FNR == 1) { fitBytes = bytes; next }
    lines++
    if (bytes <= cap) {
        fitBytes = bytes
        key = $1 " " hexof($5)
        fits[key] = 1
        flags[key] = $4
        nfit++
        order[nfit] = key
    } else cut++
    next
}
FILENAME == ARGV[3] {
    n = split($0, parts, "[{]\"ssid\":")
    for (i = 2; i <= n; i++) {
        p = parts[i]
        key = field(p, "bssid") " " field(p, "ssid_hex")
        listed[key] = 1
        nlisted++
        security[key] = field(p, "security") (field(p, "infrastructure") == "false" ? ", ad hoc" : "")
        jsonName[key] = substr(p, 1, index(p, ",\"ssid_hex\":") - 1)
    }
    next
}
{ table[++rows] = $0 }

END {
    if (what == "listing") {
        if (bytes <= 2048) problem("the table has only " bytes " bytes as scan lines, not more than the engine's 2048-byte reply")
        for (k = 1; k <= nfit; k++) {
            key = order[k]
            split(key, kb, " ")
            if (!(key in listed)) {
                # The same access point under other bytes is a garbled name.
                garbled = ""
                for (l in listed) if (index(l, kb[1] " ") == 1) garbled = l
                if (garbled != "") problem("garbled " kb[1] ": listed as \"" shown(substr(garbled, 19)) "\", the supplicant says \"" shown(kb[2]) "\"")
                else problem("missing " kb[1] " \"" shown(kb[2]) "\"")
                continue
            }
            found = 0
            for (r = 1; r <= rows; r++) {
                if (index(table[r], kb[1]) && index(table[r], shown(kb[2]) " ") == 1) found = 1
            }
            if (!found) problem("the table lacks " kb[1] " as \"" shown(kb[2]) "\"")
        }
        for (key in listed) if (!(key in fits)) problem("listed but not in what fits: " key)
        printf "summary reply %d bytes, %d access points; %d in the %d bytes that fit, %d cut; %d listed\n",
            bytes, lines, nfit, fitBytes, cut, nlisted
    } else {
        checked = 0
        for (k = 1; k <= nfit; k++) {
            key = order[k]
            split(key, kb, " ")
            if (!(kb[1] in label)) { problem("no expected label for " kb[1] " (" flags[key] ")"); continue }
            if (!(key in listed)) continue
            want = label[kb[1]]
            lower = tolower(want)
            if (security[key] != lower) problem(kb[1] " \"" shown(kb[2]) "\" " flags[key] ": JSON says \"" security[key] "\", not \"" lower "\"")
            ok = 0
            for (r = 1; r <= rows; r++) {
                t = table[r]
                if (index(t, kb[1]) && substr(t, length(t) - length(want) + 1) == want && substr(t, length(t) - length(want) - 1, 2) == "  ") ok = 1
            }
            if (!ok) problem(kb[1] " \"" shown(kb[2]) "\" " flags[key] ": the table does not end its line with \"" want "\"")
            checked++
            kinds[want] = 1
        }
        list = ""
        for (w in kinds) list = list (list == "" ? "" : ", ") w
        printf "summary %d access points checked; kinds: %s\n", checked, list
    }
}
