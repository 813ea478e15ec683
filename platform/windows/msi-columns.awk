# Reads a Windows installer's table by its columns: the one reader of
# msiinfo export's output, for the build (installer.cmake), the installer
# cases and tools/steps/packages. On standard input, an export prints a line
# of the column names, one of their types, one of the table's name and keys,
# then a row a line, tab-separated, with CR LF ends. Prints the rows whose
# columns hold the values given (COLUMN=VALUE, the others free), each whole
# or, with columns named bare, those alone; with no column given, every row
# whole. An export of another shape (another table, a key that is not a
# column, a row without a field for each column) stops it (status 2), rather
# than giving a wrong row or count, and so does a column the table lacks, so
# that a misnamed one fails its check.
# usage: msiinfo export PACKAGE TABLE | awk -f msi-columns.awk TABLE [COLUMN[=VALUE]...]
BEGIN {
  FS = "\t"
  table = ARGV[1]
  for (i = 2; i < ARGC; i++) arg[i - 1] = ARGV[i]
  n = ARGC - 2
  for (i = 1; i < ARGC; i++) delete ARGV[i]
}
# The rest is read all the same: msiinfo, cut off, would fail too, and its
# failure would read as a table that cannot be exported.
function stop(why) {
  print "msi-columns.awk: " why > "/dev/stderr"
  while ((getline) > 0) {}
  failed = 2
  exit 2
}
{ sub(/\r$/, "") }
NR == 1 {
  columns = NF
  for (i = 1; i <= NF; i++) {
    if ($i == "") stop("table " table ": a column without a name: " $0)
    at[$i] = i
  }
  for (i = 1; i <= n; i++) {
    c = arg[i]; eq = index(c, "=")
    if (eq) { c = substr(arg[i], 1, eq - 1); want[c] = substr(arg[i], eq + 1) } else shown[++bare] = c
    if (!(c in at)) stop("table " table " has no column " c)
  }
  next
}
NR == 2 { if (NF != columns) stop("table " table ": not a type for each column: " $0); next }
NR == 3 {
  if ($1 != table || NF < 2) stop("not an export of " table ": " $0)
  for (i = 2; i <= NF; i++) if (!($i in at)) stop("table " table ": its key " $i " is not a column")
  next
}
NF != columns { stop("table " table ": a row of " NF " fields, not " columns ": " $0) }
{ for (c in want) if ($(at[c]) != want[c]) next }
!bare { print; next }
{ line = $(at[shown[1]]); for (i = 2; i <= bare; i++) line = line "\t" $(at[shown[i]]); print line }
END {
  if (!failed && NR < 3) stop("not an export of " table ": " NR " lines")
  exit failed
}
