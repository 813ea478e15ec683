#!/usr/bin/python3
"""Reads the suite's plan, as ctest prints it, for tools/check.

usage: plan.py labels SUITE
       plan.py plan PLAN SUITE STAGE SLOTS TIMES DISKS
       plan.py disk PLAN
       plan.py forbidden PLAN
       plan.py times JUNIT TIMES DISKS

SUITE is ctest's JSON of every test (ctest --show-only=json-v1), PLAN the
same of the run's selection. Each test's facts come from its properties, as
tools/suite/ declared them; nothing is read from a log.
  labels     every label, a line each: the steps, stages and kinds
  plan       what the run will do: each test with its stage, its time and
             its disk, and the line that says what it checks, the run's
             expected time here, what the commit stage leaves to the whole
             matrix and why, what is left out by design and why, and what
             this machine forbids
  disk       the largest DISK of a test that runs, and that test: "GB NAME"
  forbidden  at the run's end, what was forbidden and the tests it cost
  times      at the run's end, each test's time from ctest's JUnit report
             into TIMES, which keeps the last time of every test run here,
             and the peak of its temporary files (run-test's NAME.disk beside
             the report, in kilobytes) into DISKS, in gigabytes, which the
             suite's DISK figures take where they have them
STAGE names the run (commit, all, or a selection); SLOTS is how many test
slots ctest fills.
"""
import json
import pathlib
import sys
import xml.etree.ElementTree


def tests(path):
    with open(path, encoding="utf-8") as plan:
        for test in json.load(plan)["tests"]:
            properties = {p["name"]: p["value"] for p in test.get("properties", [])}
            environment = dict(e.split("=", 1) for e in properties.get("ENVIRONMENT", []))
            yield test["name"], properties, environment


def measured(path):
    """Each test's time the last time it ran here, in seconds."""
    try:
        with open(path, encoding="utf-8") as times:
            return json.load(times)
    except FileNotFoundError:
        return {}


def record(junit, times_path, disks_path):
    times, disks = measured(times_path), measured(disks_path)
    logs = pathlib.Path(junit).parent
    for case in xml.etree.ElementTree.parse(junit).iter("testcase"):
        if case.get("status") == "run":
            name = case.get("name")
            times[name] = float(case.get("time"))
            try:
                disks[name] = round(int((logs / f"{name}.disk").read_text()) / 1024 ** 2, 2)
            except (FileNotFoundError, ValueError):
                pass
    for path, figures in ((times_path, times), (disks_path, disks)):
        with open(path, "w", encoding="utf-8") as out:
            json.dump(figures, out, indent=1, sort_keys=True)


def expected(plan, slots, times):
    """About how long the run takes: its longest chain of fixtures and the
    tests that need them, or its processor time spread over the slots,
    whichever is longer; each test's time as measured here, else its COST
    (a small machine's)."""
    setters = {}
    for name, properties, _ in plan:
        for fixture in properties.get("FIXTURES_SETUP", []):
            setters.setdefault(fixture, []).append(name)
    time = {name: times.get(name, properties.get("COST", 60)) for name, properties, _ in plan}
    required = {name: properties.get("FIXTURES_REQUIRED", []) for name, properties, _ in plan}
    chains = {}

    def chain(name):
        if name not in chains:
            chains[name] = [name]  # a cycle ends here
            before = max(([chain(s) for f in required[name] for s in setters.get(f, []) if s != name]),
                         key=lambda c: sum(time[t] for t in c), default=[])
            chains[name] = before + [name]
        return chains[name]

    running = [(n, p) for n, p, e in plan if not p.get("DISABLED") and "GREETING_FORBIDS" not in e]
    if not running:
        return 0, [], False
    longest = max((chain(n) for n, _ in running), key=lambda c: sum(time[t] for t in c))
    spread = sum(time[n] * p.get("PROCESSORS", 1) for n, p in running) / max(slots, 1)
    guessed = any(n not in times for n, _ in running)
    return max(spread, sum(time[t] for t in longest)), [(t, time[t]) for t in longest], guessed


def minutes(seconds):
    return f"{seconds / 60:.0f} min" if seconds >= 90 else f"{seconds:.0f} s"


def show_plan(plan_path, suite_path, stage, slots, times_path, disks_path):
    plan = list(tests(plan_path))
    times, disks = measured(times_path), measured(disks_path)
    total, path, guessed = expected(plan, int(slots), times)
    running = [t for t in plan if not t[1].get("DISABLED")]
    heading = {"commit": "the commit stage", "all": "the whole matrix"}.get(stage, "the tests selected")
    source = "as declared, not yet measured here" if guessed else "as measured here"
    print(f"tools/check: {heading}, {len(running)} tests: about {minutes(total)} on {slots} slots"
          f" ({source}); its longest path: "
          + ", ".join(f"{name} {minutes(time)}" for name, time in path))
    print("  each test: its stage, its time and its disk at its peak as last measured here"
          " (~: as declared, not yet measured here), and what it checks")
    width = max((len(name) for name, _, _ in plan), default=0)
    for name, properties, environment in plan:
        labels = properties.get("LABELS", [])
        where = "commit" if "commit" in labels else "matrix"
        time = minutes(times[name]) if name in times else "~" + minutes(properties.get("COST", 60))
        disk = f"{disks[name]:.1f} GB" if name in disks else f"~{environment.get('GREETING_DISK', 1)} GB"
        print(f"  {name:<{width}}  {where:<6}  {time:>7}  {disk:>7}  {environment.get('GREETING_WHAT', '')}")
    if stage == "commit":
        reasons = {}
        for name, properties, environment in tests(suite_path):
            if "GREETING_MATRIX" in environment:
                reasons.setdefault(environment["GREETING_MATRIX"], []).append(name)
        for why, names in reasons.items():
            print(f"LEFT OUT of the commit stage, for the whole matrix (tools/check all): {' '.join(names)}: {why}")
    for name, properties, environment in plan:
        if properties.get("DISABLED"):
            print(f"LEFT OUT: {name}: {environment.get('GREETING_LEFT_OUT', '')}")
    for what, names in forbidden(plan).items():
        print(f"tools/check: this machine forbids {what}: the tests {' '.join(names)} need it, and will fail")


def forbidden(plan):
    found = {}
    for name, properties, environment in plan:
        if "GREETING_FORBIDS" in environment and not properties.get("DISABLED"):
            found.setdefault(environment["GREETING_FORBIDS"], []).append(name)
    return found


def main(what, *args):
    if what == "labels":
        print("\n".join(sorted({l for _, p, _ in tests(args[0]) for l in p.get("LABELS", [])})))
    elif what == "plan":
        show_plan(*args)
    elif what == "disk":
        running = [(int(e.get("GREETING_DISK", 1)), n) for n, p, e in tests(args[0])
                   if not p.get("DISABLED") and "GREETING_FORBIDS" not in e]
        print(*max(running, default=(0, "")))
    elif what == "times":
        record(*args)
    elif what == "forbidden":
        for forbids, names in forbidden(list(tests(args[0]))).items():
            print(f"tools/check: FAILED: this machine forbids {forbids}, which cost the tests {' '.join(names)}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(*sys.argv[1:]) if len(sys.argv) > 1 else sys.exit(__doc__)
