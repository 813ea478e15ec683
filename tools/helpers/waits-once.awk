# tools/need's filter of apt-get install's output: apt-get waits for dpkg's
# locks itself (DPkg::Lock::Timeout), saying so each second; this says it
# once, with the limit, and passes every other line on as it comes.
# usage: apt-get install ... 2>&1 | awk -v limit=SECONDS -f waits-once.awk
BEGIN { said = 0 }
/^Waiting for cache lock/ {
  if (!said++) print "tools/need: waiting up to " limit " s for apt: " substr($0, 25)
  fflush()
  next
}
{ print; fflush() }
