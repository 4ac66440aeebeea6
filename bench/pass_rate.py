"""The measurements of bench/pass_rate.sh, which checks the build and starts this file:
python3 bench/pass_rate.py TAV49 REPLAY PASSES (see pass_rate.sh for what it prints and
the environment it reads)."""
import fcntl, os, select, shutil, statistics, struct, sys, tempfile, termios, threading, time

tav49, replay, passes = sys.argv[1], sys.argv[2], int(sys.argv[3])
places = [("tmpfs", os.environ.get("TAV49_BENCH_TMPFS", "/dev/shm"), passes),
          ("disk", os.environ.get("TAV49_BENCH_DISK", "/var/tmp"),
           int(os.environ.get("DISK_PASSES", "1000")))]
runs = int(os.environ.get("RUNS", "5"))
start_runs = int(os.environ.get("START_RUNS", "30"))
NAME = "WS"
# Both programs run on one CPU (the last one this script may use, or PIN_CPU; "none" lets
# them float): CPUs of a shared machine differ in speed, and a pair must not.
pin_setting = os.environ.get("PIN_CPU", str(max(os.sched_getaffinity(0))))
pin = None if pin_setting == "none" else int(pin_setting)


def feed(fd, data):
    """Writes the keys into the pipe from a thread, so no pipe size limits the run."""
    def writer():
        view = memoryview(data)
        try:
            while view:
                view = view[os.write(fd, view):]
        except BrokenPipeError:
            pass
        finally:
            os.close(fd)
    thread = threading.Thread(target=writer, daemon=True)
    thread.start()
    return thread


def peak_rss(pid, peak):
    """The largest VmHWM seen of the running program: its own peak, not the launcher's."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return max(peak, int(line.split()[1]))
    except OSError:
        pass
    return peak


def run(argv, cwd, keys, to_pty, sample=True):
    """Runs argv in cwd with the keys on a pipe and the output to /dev/null or a
    pseudo-terminal. Returns (seconds, exit status, peak RSS in KiB, bytes sent to the
    terminal). posix_spawn (vfork and exec) keeps the launcher's own cost small."""
    read_end, write_end = os.pipe()
    null = os.open(os.devnull, os.O_RDWR)
    master = slave = None
    if to_pty:
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    out = slave if to_pty else null
    actions = [(os.POSIX_SPAWN_DUP2, read_end, 0), (os.POSIX_SPAWN_DUP2, out, 1),
               (os.POSIX_SPAWN_DUP2, null, 2)]
    for fd in {read_end, write_end, null, master, slave} - {None}:
        actions.append((os.POSIX_SPAWN_CLOSE, fd))
    here = os.getcwd()
    os.chdir(cwd)
    begin = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    os.chdir(here)
    if pin is not None:
        os.sched_setaffinity(pid, {pin})
    os.close(read_end)
    writer = feed(write_end, keys)
    shown = 0
    peak = 0
    if to_pty:
        os.close(slave)
        while True:
            ready, _, _ = select.select([master], [], [], 0.005)
            peak = peak_rss(pid, peak)
            if not ready:
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: the program has closed the terminal
                break
            if not chunk:
                break
            shown += len(chunk)
    while sample:
        done, status, _ = os.wait4(pid, os.WNOHANG)
        if done:
            break
        peak = peak_rss(pid, peak)
        time.sleep(0.002)
    if not sample:
        _, status, _ = os.wait4(pid, 0)
    seconds = time.perf_counter() - begin
    if to_pty:
        os.close(master)
    os.close(null)
    writer.join()
    return seconds, os.waitstatus_to_exitcode(status), peak, shown


def fresh(base):
    return tempfile.mkdtemp(prefix="tav49-rate-", dir=base)


def remove(directory):
    for root, dirs, files in os.walk(directory, topdown=False):
        for name in files:
            os.unlink(os.path.join(root, name))
        for name in dirs:
            os.rmdir(os.path.join(root, name))
    os.rmdir(directory)


def once(argv, base, n, to_pty):
    directory = fresh(base)
    try:
        seconds, code, peak, sent = run(argv, directory, b"x" * (n - 1) + b"q", to_pty)
    finally:
        remove(directory)
    if code != 0:
        sys.exit(f"pass_rate: {argv[0]} ended with status {code}")
    return seconds, peak, sent


def measure(base, n, to_pty):
    """RUNS runs of each, alternating which goes first, so that a change of the machine's
    load falls on both. Medians of the times, the largest peak RSS, tav49's terminal bytes
    per pass."""
    real, bare, rss_real, rss_bare, shown = [], [], 0, 0, 0
    for i in range(runs):
        order = [("tav49", [tav49, NAME]), ("replay", [replay, str(n), NAME])]
        for name, argv in order if i % 2 == 0 else reversed(order):
            seconds, peak, sent = once(argv, base, n, to_pty)
            if name == "tav49":
                real.append(seconds)
                rss_real = max(rss_real, peak)
                shown = sent
            else:
                bare.append(seconds)
                rss_bare = max(rss_bare, peak)
    return statistics.median(real), statistics.median(bare), rss_real, rss_bare, shown / n


print(f"{runs} runs each, the median counts; ratio = tav49 time / replay time; "
      + (f"pinned to CPU {pin}" if pin is not None else "not pinned"))
for label, base, n in places:
    if not os.path.isdir(base):
        print(f"{label}: {base} is not a directory, skipped")
        continue
    for to_pty in (False, True):
        output = "a pseudo-terminal" if to_pty else "/dev/null"
        t_real, t_bare, rss_real, rss_bare, per_pass = measure(base, n, to_pty)
        line = (f"{label} ({base}), output to {output}, {n} passes: "
                f"tav49 {n / t_real:.0f} passes/s, replay {n / t_bare:.0f} passes/s, "
                f"ratio {t_real / t_bare:.3f}")
        if to_pty:
            line += f"; {per_pass:.1f} terminal bytes per pass (panel included)"
        print(line, flush=True)
        if not to_pty:
            print(f"  peak RSS: tav49 {rss_real} KiB, replay {rss_bare} KiB", flush=True)

# Start to the end of the first pass: one pass then the quit, against the replay of one
# pass and a process that does nothing (the cost of starting any process).
label, base, _ = places[0]
starts = {}
for name, argv in (("tav49", [tav49, NAME]), ("replay", [replay, "1", NAME]),
                   ("/bin/true", ["/bin/true"])):
    times = []
    for _ in range(start_runs):
        directory = fresh(base)
        try:
            seconds, code, _, _ = run(argv, directory, b"q", False, sample=False)
        finally:
            remove(directory)
        times.append(seconds)
    starts[name] = statistics.median(times) * 1000
print(f"start to exit after one pass and the quit ({label}, median of {start_runs}): "
      + ", ".join(f"{name} {ms:.2f} ms" for name, ms in starts.items()))

# Start to the first create of the first pass, from the program's own system calls. perf
# trace records them in the kernel without stopping the program; its times count from the
# exec. Without perf, strace stops the program only at execve and openat (seccomp-bpf lets
# every other call run at full speed), and its stops add to the figure.
def first_create_perf(directory):
    trace = os.path.join(directory, "trace")
    run(["/usr/bin/env", "perf", "trace", "-e", "openat", "-o", trace, tav49, NAME], directory,
        b"q", False, sample=False)
    with open(trace) as lines:
        return next(float(line.split()[0]) for line in lines if "CREAT" in line)


def first_create_strace(directory):
    trace = os.path.join(directory, "trace")
    run([shutil.which("strace"), "-f", "--seccomp-bpf", "-ttt", "-e", "trace=execve,openat",
         "-o", trace, tav49, NAME], directory, b"q", False, sample=False)
    with open(trace) as lines:
        stamps = [line.split(None, 2) for line in lines]
    began = next(float(s[1]) for s in stamps if s[2].startswith("execve("))
    first = next(float(s[1]) for s in stamps if f'"{NAME}1"' in s[2])
    return (first - began) * 1000


for tool, measure_first in (("perf trace", first_create_perf),
                            ("strace -ttt", first_create_strace)):
    if not shutil.which(tool.split()[0]):
        continue
    firsts = []
    try:
        for _ in range(start_runs):
            directory = fresh(base)
            try:
                firsts.append(measure_first(directory))
            finally:
                remove(directory)
    except (OSError, StopIteration):
        continue  # the tool cannot trace here
    print(f"exec to the first create of pass 1 ({tool}, median of {start_runs}): "
          f"{statistics.median(firsts):.2f} ms")
    break
