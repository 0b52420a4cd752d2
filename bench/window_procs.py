"""Shared by the window benchmarks: start the viewer in a private home under the current display,
find its processes (the viewer and everything it started: WebKit's web and network processes,
the sandbox around them, the transform helpers), and read their CPU time and resident size from
/proc."""
import os
import shutil
import signal
import subprocess
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def make_home(extra_config=None):
    root = tempfile.mkdtemp(prefix="telvaro-bench-")
    dirs = {
        "HOME": "home",
        "XDG_RUNTIME_DIR": "runtime",
        "XDG_DATA_HOME": "data",
        "XDG_CONFIG_HOME": "config",
        "XDG_CACHE_HOME": "cache",
    }
    env = dict(os.environ)
    for key, sub in dirs.items():
        path = os.path.join(root, sub)
        os.makedirs(path, mode=0o700)
        env[key] = path
    env.update({"GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1", "WEBKIT_DISABLE_DMABUF_RENDERER": "1"})
    for name, text in (extra_config or {}).items():
        path = os.path.join(env["XDG_CONFIG_HOME"], name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return root, env


def stat_fields(pid):
    with open(f"/proc/{pid}/stat", encoding="latin1") as f:
        text = f.read()
    # The name sits in parentheses and may hold spaces; the fields after it are plain.
    name = text[text.index("(") + 1 : text.rindex(")")]
    rest = text[text.rindex(")") + 2 :].split()
    return name, rest


def descendants(root_pid):
    """root_pid and every process below it, as {pid: name}."""
    children = {}
    names = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            name, rest = stat_fields(int(entry))
        except (FileNotFoundError, ProcessLookupError, ValueError):
            continue
        names[int(entry)] = name
        children.setdefault(int(rest[1]), []).append(int(entry))
    found, todo = {}, [root_pid]
    while todo:
        pid = todo.pop()
        if pid in names:
            found[pid] = names[pid]
        todo.extend(children.get(pid, []))
    return found


def cpu_ticks(pid):
    try:
        _, rest = stat_fields(pid)
    except (FileNotFoundError, ProcessLookupError):
        return 0
    # utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    return int(rest[11]) + int(rest[12])


def resident_bytes(pid):
    try:
        with open(f"/proc/{pid}/statm", encoding="ascii") as f:
            return int(f.read().split()[1]) * PAGE
    except (FileNotFoundError, ProcessLookupError):
        return 0


def role(name):
    if name.startswith("telvaro-ebelge"):
        return "window"
    if name.startswith("WebKitWeb"):
        return "web"
    if name.startswith("WebKitNetwork"):
        return "network"
    return "other"


class Viewer:
    def __init__(self, program, args=(), extra_config=None, env=None):
        self.root, self.env = make_home(extra_config)
        self.env.update(env or {})
        self.proc = subprocess.Popen([program, *args], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)

    def processes(self):
        return descendants(self.proc.pid)

    def cpu_share(self, seconds):
        """CPU of the viewer's processes over `seconds`, as a share of one core, by role."""
        procs = self.processes()
        before = {pid: cpu_ticks(pid) for pid in procs}
        start = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - start
        procs.update(self.processes())
        shares = {}
        for pid, name in procs.items():
            # A process that ended within the window (a page settler) counts for nothing.
            used = max(0, cpu_ticks(pid) - before.get(pid, 0))
            shares[role(name)] = shares.get(role(name), 0.0) + used / TICKS / elapsed
        return shares

    def cpu_series(self, seconds, every=None):
        """CPU of the viewer's processes second by second over `seconds`, as shares of one core;
        `every(i)` runs after each second (its time is not the viewer's)."""
        procs = self.processes()
        before = {pid: cpu_ticks(pid) for pid in procs}
        start = last = time.monotonic()
        series = []
        for i in range(int(seconds)):
            time.sleep(max(0.0, start + i + 1 - time.monotonic()))
            now = time.monotonic()
            procs.update(self.processes())
            after = {pid: cpu_ticks(pid) for pid in procs}
            used = sum(max(0, after[pid] - before.get(pid, 0)) for pid in procs)
            series.append(used / TICKS / (now - last))
            before, last = after, now
            if every:
                every(i)
        return series

    def keep_awake(self):
        """Focuses the window and presses Shift, as a user would: the page's loops rest after a
        minute without input (xdotool; nothing where it is missing)."""
        try:
            found = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid)], env=self.env,
                                   capture_output=True, text=True, check=False).stdout.split()
            for window in found:
                subprocess.run(["xdotool", "windowfocus", window], env=self.env, capture_output=True, check=False)
            subprocess.run(["xdotool", "key", "shift"], env=self.env, capture_output=True, check=False)
        except FileNotFoundError:
            pass

    def resident(self):
        """Resident size of the viewer's processes, by role."""
        sizes = {}
        for pid, name in self.processes().items():
            sizes[role(name)] = sizes.get(role(name), 0) + resident_bytes(pid)
        return sizes

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        # Whatever the session left (WebKit's processes end with the window).
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                os.killpg(self.proc.pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.1)
        else:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.root, ignore_errors=True)
