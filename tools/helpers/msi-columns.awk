# Reads a Windows installer's table by its columns, for tools/steps/packages:
# msiinfo export's output on standard input (a line of the column names, one
# of their types, one of the table's name and keys, then a row a line,
# tab-separated, with CR LF ends). Prints the rows whose columns hold the
# values given (COLUMN=VALUE, the others free), each whole or, with columns
# named bare, those alone. A column the table lacks stops it (status 2), so
# that a misnamed one fails its check.
# usage: msiinfo export PACKAGE TABLE | awk -F'\t' -v table=TABLE -f msi-columns.awk COLUMN[=VALUE]...
BEGIN { for (i = 1; i < ARGC; i++) { arg[i] = ARGV[i]; delete ARGV[i] }; n = ARGC - 1 }
{ sub(/\r$/, "") }
NR == 1 {
  for (i = 1; i <= NF; i++) at[$i] = i
  for (i = 1; i <= n; i++) {
    c = arg[i]; eq = index(c, "=")
    if (eq) { c = substr(arg[i], 1, eq - 1); want[c] = substr(arg[i], eq + 1) } else shown[++bare] = c
    if (!(c in at)) { print "tools/steps/packages: table " table " has no column " c > "/dev/stderr"; exit 2 }
  }
}
NR == 3 && $1 != table { print "tools/steps/packages: not an export of " table ": " $0 > "/dev/stderr"; exit 2 }
NR <= 3 { next }
{ for (c in want) if ($(at[c]) != want[c]) next }
!bare { print; next }
{ line = $(at[shown[1]]); for (i = 2; i <= bare; i++) line = line "\t" $(at[shown[i]]); print line }
END { if (NR < 3) exit 2 }
