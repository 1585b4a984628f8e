"""What /proc tells of a running client: CPU time, context switches, peak
memory, summed over the process and the helpers it started."""
import os
import time

TICK = os.sysconf("SC_CLK_TCK")


def _children(pid):
    out = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                out += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return out


def tree(pid):
    """The process and its living descendants."""
    seen, todo = [], [pid]
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.append(p)
        todo += _children(p)
    return seen


def cpu_seconds(pid):
    """utime+stime of the process tree, with its children already reaped."""
    total = 0.0
    for p in tree(pid):
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # utime stime cutime cstime are fields 14-17 (1-based), 12-15 here.
        total += sum(int(v) for v in fields[11:15]) / TICK
    return total


def switches(pid):
    """Context switches so far of every thread of the process tree, by thread."""
    out = {}
    for p in tree(pid):
        try:
            tasks = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for t in tasks:
            try:
                with open(f"/proc/{p}/task/{t}/status") as f:
                    out[t] = sum(int(line.split()[1]) for line in f
                                 if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
            except OSError:
                pass
    return out


def switches_between(before, after):
    """The switches made between two readings; a thread that ended meanwhile
    took its last ones with it, a new one counts whole."""
    return sum(n - before.get(t, 0) for t, n in after.items())


def peak_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return None


def rss_by_kind(pid):
    """The resident memory (MB) by what it holds, from /proc/PID/smaps: the
    program's own library, Qt's libraries, other libraries, fonts, the heap
    and anonymous maps, shared memory; None when the process is gone."""
    kinds = {}
    kind = None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                head = line.split(None, 5)
                if len(head) >= 5 and "-" in head[0] and not head[0].endswith(":"):
                    name = head[5].strip() if len(head) > 5 else ""
                    base = os.path.basename(name)
                    if not name or name in ("[heap]", "[stack]") or name.startswith("[anon"):
                        kind = "heap and anonymous"
                    elif name.startswith("/memfd:") or name.startswith("/dev/shm") or "SYSV" in name:
                        kind = "shared memory"
                    elif base.startswith("libApp.so"):
                        kind = "the program's library"
                    elif base.startswith("libQt"):
                        kind = "Qt libraries"
                    elif base.endswith((".ttf", ".otf", ".ttc", ".pcf", ".pcf.gz")):
                        kind = "fonts"
                    elif ".so" in base:
                        kind = "other libraries"
                    else:
                        kind = "other files" if name.startswith("/") else "other"
                elif line.startswith("Rss:") and kind:
                    kinds[kind] = kinds.get(kind, 0) + int(line.split()[1]) / 1024
    except OSError:
        return None
    return kinds


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_quiet(pid, quiet=3.0, share=0.03, limit=300.0, step=0.25, also=None):
    """Waits until the tree's CPU use stays under share of a core for quiet
    seconds; returns (the time it became quiet, CPU seconds used until then).
    also() is called at every step (e.g. to dismiss a dialog)."""
    start = time.time()
    samples = [(start, cpu_seconds(pid))]
    while time.time() - start < limit and alive(pid):
        time.sleep(step)
        if also:
            also()
        samples.append((time.time(), cpu_seconds(pid)))
        now, used = samples[-1]
        old = [s for s in samples if s[0] <= now - quiet]
        if old:
            then, before = old[-1]
            if used - before <= share * (now - then):
                return then, before
    return samples[-1]
