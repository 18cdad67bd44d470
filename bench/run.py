#!/usr/bin/env python3
"""Runs the benchmarks and the measuring programs and prints one table: each
figure of Brelvon's beside its floor measured in the same run, the ratio, and
"met" or "MISSED" for its goal. Exits non-zero when a goal is missed or a
program fails.

    run.py BUILD_DIR [--smoke] [--only NAME,...] [BENCHMARK_ARGS...]

NAME is one of: blocks idle memory open midi page worst. --smoke runs each
program once, briefly, and judges no goal: it fails only when a program
fails. Other arguments go to the Google Benchmark program (blocks).

Needs an X display (the editors open in real windows): ./brelvon bench
starts Xvfb when there is none.
"""
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
NAMES = ["blocks", "idle", "memory", "open", "midi", "page", "worst"]

BLOCK_BUDGET_US = 256 / 48000 * 1e6  # one block of 256 samples at 48 kHz


class ProgramFailed(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def plugin_version():
    with open(os.path.join(SOURCE, "VERSION"), encoding="utf-8") as f:
        return f.readline().strip()


class Runner:
    """Starts the measuring programs, each with a fresh HOME of its own."""

    def __init__(self, build, smoke):
        self.build = build
        self.bench = os.path.join(build, "bench")
        self.smoke = smoke
        self.work = tempfile.mkdtemp(prefix="brelvon-bench-")
        self.cores = sorted(os.sched_getaffinity(0))
        self.brelvon = os.path.join(build, "Brelvon_artefacts", "Release", "VST3", "Brelvon.vst3")
        self.floor = os.path.join(self.bench, "BrelvonFloor_artefacts", "Release", "VST3", "BrelvonFloor.vst3")
        self.homes = 0

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def environment(self, extra=None):
        self.homes += 1
        home = os.path.join(self.work, "home-%d" % self.homes)
        os.makedirs(os.path.join(home, ".config"))
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        env.pop("BRELVON_URL", None)
        env.pop("BRELVON_FLOOR_EDITOR", None)
        env.pop("BRELVON_MEASURE_QUICK", None)
        if self.smoke:
            env["BRELVON_MEASURE_QUICK"] = "1"
        env.update(extra or {})
        return env

    def core_sets(self, count, size):
        """count disjoint sets of size cores from the end of this process's
        cores, or None when there are too few to keep them apart."""
        if len(self.cores) < count * size + 1:
            return None
        top = self.cores[-count * size:]
        return [top[i * size:(i + 1) * size] for i in range(count)]

    def start(self, command, env=None, cores=None):
        if cores:
            command = ["taskset", "-c", ",".join(map(str, cores))] + command
        return subprocess.Popen(command, env=self.environment(env), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)

    @staticmethod
    def result_of(process, what):
        output, _ = process.communicate()
        lines = [line for line in output.splitlines() if line.startswith("RESULT ")]
        if process.returncode != 0 or not lines:
            sys.stdout.write(output)
            raise ProgramFailed("%s failed (exit %s)" % (what, process.returncode))
        return json.loads(lines[-1][len("RESULT "):])

    def run(self, command, what, env=None, cores=None):
        return self.result_of(self.start(command, env, cores), what)


class Studio:
    """service/serve.py on a free port, for the editors' page, serving the
    studio the build made."""

    def __init__(self, build):
        self.process = subprocess.Popen([sys.executable, os.path.join(SOURCE, "service", "serve.py"), "--port", "0",
                                         "--root", os.path.join(build, "studio-root")],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:\d+", line)
        if not match:
            self.process.kill()
            raise ProgramFailed("the studio service did not start")
        self.address = match.group(0) + "/studio/plugin/app/?host=plugin&v=" + plugin_version()

    def close(self):
        self.process.terminate()
        self.process.wait()


# --- the measurements --------------------------------------------------------

def measure_blocks(runner, benchmark_args):
    command = [os.path.join(runner.bench, "brelvon_bench")]
    if runner.smoke:
        command.append("--benchmark_min_time=0.01")
    cores = runner.cores[-1:] if len(runner.cores) > 1 else None
    process = runner.start(command + benchmark_args, cores=cores)
    output, _ = process.communicate()
    sys.stdout.write(output)
    lines = [line for line in output.splitlines() if line.startswith("RESULT ")]
    if not lines:
        raise ProgramFailed("brelvon_bench failed (exit %s)" % process.returncode)
    return json.loads(lines[-1][len("RESULT "):])


def measure_idle(runner, studio):
    """The three editors at once, each on cores of its own, in rounds that
    swap the cores around; figures are the rounds' means."""
    targets = [("plain", runner.floor, {"BRELVON_FLOOR_EDITOR": "plain"}),
               ("web", runner.floor, {"BRELVON_FLOOR_EDITOR": "web"}),
               ("brelvon", runner.brelvon, {"BRELVON_URL": studio.address})]
    rounds, seconds, wait = (1, 2, 1) if runner.smoke else (2, 15, 15)
    sets = runner.core_sets(len(targets), 2)
    results = {name: [] for name, _, _ in targets}
    host = os.path.join(runner.bench, "brelvon_measure_host")

    for r in range(rounds):
        if sets:
            started = [(name, runner.start([host, "idle", bundle, str(seconds), str(wait)], env,
                                      sets[(i + r) % len(sets)]))
                       for i, (name, bundle, env) in enumerate(targets)]
            for name, process in started:
                results[name].append(runner.result_of(process, "idle " + name))
        else:
            for name, bundle, env in targets:
                results[name].append(runner.run([host, "idle", bundle, str(seconds), str(wait)], "idle " + name, env))

    def mean(name, key):
        return statistics.mean(result[key] for result in results[name])

    figures = {name: {key: mean(name, key) for key in ("hostCpu", "webViewCpu", "hostWakeups", "webViewWakeups")}
               for name in results}
    # What wakes up: the busiest threads of each, for the log. JUCE's threads
    # carry names longer than Linux keeps, so most show their process's name.
    for name in results:
        print("threads of the %s editor's host and web-view processes, by wake-ups:" % name)
        for thread in results[name][-1]["threads"][:10]:
            print("  %-16s %-16s %-9s %6.3f%% cpu %7.1f/s" % (thread["process"], thread["thread"],
                                                           "host" if thread["own"] else "web view",
                                                           thread["cpu"], thread["wakeups"]))
    return figures


def measure_memory(runner, studio):
    """One after the other, alone: processes that map the same libraries at
    the same time share their pages, which would lower each one's PSS."""
    host = os.path.join(runner.bench, "brelvon_measure_host")
    instances = "2" if runner.smoke else "8"
    return {name: runner.run([host, "memory", bundle, instances], "memory " + name, env)
            for name, bundle, env in [("plain", runner.floor, {"BRELVON_FLOOR_EDITOR": "plain"}),
                                      ("web", runner.floor, {"BRELVON_FLOOR_EDITOR": "web"}),
                                      ("brelvon", runner.brelvon, {"BRELVON_URL": studio.address})]}


def measure_open(runner, studio):
    """Fresh processes, alternating, one at a time; medians."""
    host = os.path.join(runner.bench, "brelvon_measure_host")
    rounds = 1 if runner.smoke else 5
    runs = {"web": [], "brelvon": []}
    for _ in range(rounds):
        runs["web"].append(runner.run([host, "open", runner.floor], "open web floor", {"BRELVON_FLOOR_EDITOR": "web"}))
        runs["brelvon"].append(runner.run([host, "open", runner.brelvon], "open brelvon", {"BRELVON_URL": studio.address}))
    keys = ("coldMs", "warmMs", "coldCreateEditorMs", "warmCreateEditorMs")
    return {name: {key: statistics.median(run[key] for run in results) for key in keys}
            for name, results in runs.items()}


def measure_midi(runner):
    command = [os.path.join(runner.bench, "brelvon_midi_timing")]
    if runner.smoke:
        command += ["--messages", "2000", "--stress-workers", "1"]
    sets = runner.core_sets(1, 4)
    return runner.run(command, "brelvon_midi_timing", cores=sets[0] if sets else None)


def measure_page(runner):
    port = free_port()
    command = [os.path.join(runner.bench, "brelvon_page_to_keyboard"), "--port", str(port),
               "--calls", "50" if runner.smoke else "1000", "--saves", "20" if runner.smoke else "200",
               "--state-kb", "100" if runner.smoke else "100,1024,4096"]
    sets = runner.core_sets(1, 4)
    return runner.run(command, "brelvon_page_to_keyboard",
                      {"BRELVON_URL": "http://127.0.0.1:%d/latency.html" % port}, sets[0] if sets else None)


def measure_worst(runner):
    arguments = ["--blocks", "20000" if runner.smoke else "1000000"]
    sets = runner.core_sets(1, 5)
    cores = sets[0] if sets else None
    plain = runner.run([os.path.join(runner.bench, "brelvon_worst_blocks")] + arguments, "brelvon_worst_blocks",
                       cores=cores)
    timed = runner.run([os.path.join(runner.bench, "brelvon_worst_blocks_locks")] + arguments,
                       "brelvon_worst_blocks_locks", cores=cores)
    return {"blocks": plain, "locks": timed}


# --- the table ---------------------------------------------------------------

class Table:
    def __init__(self, judge):
        self.rows = []
        self.judge = judge
        self.missed = []

    def add(self, figure, brelvon, floor="", ratio="", goal="", met=None):
        if met is None or not self.judge:
            verdict = "" if met is None else "-"
        else:
            verdict = "met" if met else "MISSED"
            if not met:
                self.missed.append(figure)
        self.rows.append((figure, brelvon, floor, ratio, goal, verdict))

    def section(self, title):
        self.rows.append((title,))

    def print(self):
        headings = ("Figure", "Brelvon", "Floor", "Ratio", "Goal", "Result")
        widths = [max(len(row[i]) for row in self.rows + [headings] if len(row) > 1) for i in range(6)]
        line = "  ".join("%-*s" % (w, h) for w, h in zip(widths, headings))
        print(line)
        print("-" * len(line))
        for row in self.rows:
            if len(row) == 1:
                print(row[0])
            else:
                print("  ".join("%-*s" % (w, cell) for w, cell in zip(widths, row)).rstrip())


def ms(value):
    return "%.2f ms" % value


def us(value_ns):
    return "%.2f us" % (value_ns / 1000.0)


def mb(value_kb):
    return "%.1f MB" % (value_kb / 1024.0)


def ratio(value, floor):
    return "%.2fx" % (value / floor) if floor > 0 else ""


def pct(value):
    return "%.2f%%" % value


def add_blocks(table, r):
    table.section("Audio thread, one block (Google Benchmark, fastest of 9 repetitions)")
    if "block/idle" in r and "block/baseline" in r:
        table.add("idle block", "%.1f ns" % r["block/idle"], "%.1f ns" % r["block/baseline"],
                  "%.2fx" % (r["block/idle"] / r["block/baseline"]), "information only")
    if "block/groove/100000" in r and "block/groove/16" in r:
        ratio = r["block/groove/100000"] / r["block/groove/16"]
        table.add("100,000-event groove vs 16-event groove", "%.1f ns" % r["block/groove/100000"],
                  "%.1f ns" % r["block/groove/16"], "%.2fx" % ratio, "<= 1.5x", ratio <= 1.5)


def add_idle(table, r):
    b, plain, web = r["brelvon"], r["plain"], r["web"]
    table.section("Editor open on the studio, idle, blocks at 256/48k (CPU of one core, mean of rounds;"
                  " floor: plain editor)")
    extra = b["hostCpu"] - plain["hostCpu"]
    table.add("host process CPU", pct(b["hostCpu"]), pct(plain["hostCpu"]), "+%.2f" % extra,
              "extra <= 0.30", extra <= 0.30)
    table.add("host process CPU, web-view floor", pct(web["hostCpu"]), pct(plain["hostCpu"]),
              "+%.2f" % (web["hostCpu"] - plain["hostCpu"]), "information")
    table.add("host process wake-ups", "%.0f/s" % b["hostWakeups"], "%.0f/s" % plain["hostWakeups"],
              "+%.0f/s" % (b["hostWakeups"] - plain["hostWakeups"]), "information")
    table.add("web-view processes CPU", pct(b["webViewCpu"]), pct(web["webViewCpu"]),
              "+%.2f" % (b["webViewCpu"] - web["webViewCpu"]), "information")
    # A page that does nothing wakes its processes no more than an empty one:
    # what remains is WebKit's own housekeeping, which the floor has too.
    periodic = b["webViewWakeups"] - web["webViewWakeups"]
    table.add("web-view processes wake-ups (floor: empty page)", "%.1f/s" % b["webViewWakeups"],
              "%.1f/s" % web["webViewWakeups"], "%+.1f/s" % periodic, "no periodic work (<= +1/s)",
              periodic <= 1.0)


def add_memory(table, r):
    b, plain, web = r["brelvon"], r["plain"], r["web"]
    n = b["instances"]
    table.section("Memory, PSS from smaps_rollup (floor: plain editor; %d instances, then one editor)" % n)
    ratio = b["perExtraInstanceKb"] / max(plain["perExtraInstanceKb"], 1.0)
    table.add("host, per extra instance", mb(b["perExtraInstanceKb"]), mb(plain["perExtraInstanceKb"]),
              "%.2fx" % ratio, "<= 1.2x", ratio <= 1.2)
    ratio = b["hostEditorOpenKb"] / plain["hostEditorOpenKb"]
    table.add("host with an editor open", mb(b["hostEditorOpenKb"]), mb(plain["hostEditorOpenKb"]),
              "%.2fx" % ratio, "<= 2x", ratio <= 2.0)
    opened, plain_opened = b["hostEditorOpenKb"] - b["hostAllKb"], plain["hostEditorOpenKb"] - plain["hostAllKb"]
    table.add("host, added by opening the editor", mb(opened), mb(plain_opened),
              "%.2fx" % (opened / max(plain_opened, 1)), "information")
    table.add("host with a web-view editor open (floor: empty page)", mb(b["hostEditorOpenKb"]),
              mb(web["hostEditorOpenKb"]), "%.2fx" % (b["hostEditorOpenKb"] / web["hostEditorOpenKb"]), "information")
    table.add("web-view processes, editor open (floor: empty page)", mb(b["webViewEditorOpenKb"]),
              mb(web["webViewEditorOpenKb"]), "%.2fx" % (b["webViewEditorOpenKb"] / max(web["webViewEditorOpenKb"], 1)),
              "information")
    # Closing gives the editor's memory back when a second open and close
    # leaves the host where the first close did.
    kept = b["hostAfterSecondCloseKb"] - b["hostAfterCloseKb"]
    table.add("host growth from 1st to 2nd editor close", mb(kept),
              mb(plain["hostAfterSecondCloseKb"] - plain["hostAfterCloseKb"]), "",
              "<= 2 MB (given back)", kept <= 2048)


def add_midi(table, r):
    table.section("MIDI at the keyboard's port, %d messages, blocks of 256 at 48k (floor: JUCE's"
                  " MidiOutput::sendBlockOfMessages, same sink)" % r["messages"])
    for condition, title in (("idle", "no load of ours"), ("load", "every core busy")):
        if condition not in r:
            continue
        b, j = r[condition]["brelvon"], r[condition]["juce"]
        machine, wake_ups = r[condition]["machine"], r[condition]["wakeUps"]
        table.add("%s: the machine's cores busy (steal)" % title,
                  "%.0f%% (%.1f%%)" % (machine["busyPercent"], machine["stealPercent"]), "", "", "information")
        for key in ("p50", "p99"):
            late, floor_late = b["lateness"][key], j["lateness"][key]
            error, floor_error = b["error"][key], j["error"][key]
            goal, met = "timing error <= JUCE's", error <= floor_error
            if condition == "load" and key == "p99":
                goal, met = "<= 0.3 ms, error <= JUCE's", late <= 0.3 and met
            table.add("%s: lateness %s (timing error)" % (title, key),
                      "%s (%s)" % (ms(late), ms(error)), "%s (%s)" % (ms(floor_late), ms(floor_error)), "",
                      goal, met)
        # The maxima follow the machine's scheduling, which the playing
        # thread's own wake-ups show in the same run.
        table.add("%s: lateness max (timing error)" % title,
                  "%s (%s)" % (ms(b["lateness"]["max"]), ms(b["error"]["max"])),
                  "%s (%s)" % (ms(j["lateness"]["max"]), ms(j["error"]["max"])), "", "information")
        table.add("%s: the playing thread's wake-up lateness p99 / max" % title,
                  "%s / %s" % (ms(wake_ups["p99"]), ms(wake_ups["max"])), "", "", "information")
        sent = b["sent"]
        table.add("%s: messages delivered" % title, "%d of %d" % (b["lateness"]["count"], sent),
                  "%d of %d" % (j["lateness"]["count"], sent), "", "all", b["lateness"]["count"] == sent)


def add_page(table, r):
    # The way of a call: the page to the native function, then to the next
    # block at the latest, then the direct port's offset after that block.
    hop, offset = r["toNativeFunction"], r["directOutputOffsetMs"]
    budget = BLOCK_BUDGET_US / 1000 + offset + hop["p99"]
    table.section("Page to keyboard in the real web view, %d calls (page clock to 1 ms, +-%.2f ms tie)"
                  % (r["calls"], r["clockUncertaintyMs"]))
    table.add("page to native function (bvSaveState): p50 / p99", "%s / %s" % (ms(hop["p50"]), ms(hop["p99"])), "",
              "", "information")
    for key, label in (("sendMidi", "bvSendMidi"), ("selectTone", "bvSelectTone")):
        s = r[key]
        table.add("%s: p50" % label, ms(s["p50"]), "", "", "information")
        table.add("%s: p99" % label, ms(s["p99"]), "", "",
                  "<= %.2f ms (a block + %g + that p99)" % (budget, offset), s["p99"] <= budget)
    for size in r["stateToPage"]:
        table.add("saved state back to the page (bvLoadState), %d KB: median of 3" % round(size["characters"] / 1024),
                  ms(size["ms"]), "", "", "whole", size["whole"])


def add_worst(table, r):
    blocks, locks = r["blocks"], r["locks"]
    busy, idle = blocks["busy"], blocks["idle"]
    table.section("Blocks under concurrency, %d blocks (floor: the minimal processor's block, played after each"
                  " of Brelvon's in the same run)" % busy["brelvon"]["count"])
    machine = blocks["machine"]
    table.add("the machine's cores busy (steal) meanwhile",
              "%.0f%% (%.1f%%)" % (machine["busyPercent"], machine["stealPercent"]), "", "", "information")
    brelvon, minimal = busy["brelvon"], busy["minimal"]
    table.add("block p50", us(brelvon["p50"]), us(minimal["p50"]), ratio(brelvon["p50"], minimal["p50"]),
              "information")
    table.add("block p99.99", us(brelvon["p9999"]), us(minimal["p9999"]), ratio(brelvon["p9999"], minimal["p9999"]),
              "<= 1.5x", brelvon["p9999"] <= 1.5 * minimal["p9999"])
    table.add("block p99.99, share of a block's time", "%.3f%%" % (brelvon["p9999"] / (BLOCK_BUDGET_US * 10)),
              "", "", "information")
    # The maxima follow the machine's scheduling: the minimal processor, which
    # does nothing, meets the same.
    table.add("block max", us(brelvon["max"]), us(minimal["max"]), "", "information")
    table.add("idle block (nothing else running) p99.99 / max",
              "%s / %s" % (us(idle["brelvon"]["p9999"]), us(idle["brelvon"]["max"])),
              "%s / %s" % (us(idle["minimal"]["p9999"]), us(idle["minimal"]["max"])), "", "information")
    l = locks["locks"]
    timed_minimal_max = us(locks["busy"]["minimal"]["max"])
    table.add("longest lock try on the audio thread (floor: minimal block max, same run)", us(l["longestTryNs"]),
              timed_minimal_max, "", "information")
    other = max(l["longestHoldNs"][role] for role in ("ports", "patterns", "tones", "editor"))
    table.add("longest hold by another thread (floor: minimal block max, same run)", us(other), timed_minimal_max,
              "", "information")
    table.add("tries that found the lock held / all tries", "%d / %d" % (l["failedTries"], l["tries"]), "", "",
              "information")


def add_open(table, r):
    b, web = r["brelvon"], r["web"]
    table.section("Editor open, createEditor to the page painted as it settles (median of runs; floor: empty page)")
    ratio = b["coldMs"] / web["coldMs"]
    table.add("cold (first editor in the process)", ms(b["coldMs"]), ms(web["coldMs"]), "%.2fx" % ratio, "<= 1.1x",
              ratio <= 1.1)
    ratio = b["warmMs"] / b["coldMs"]
    table.add("warm (a second editor) vs cold", ms(b["warmMs"]), ms(b["coldMs"]), "%.2fx" % ratio,
              "<= 0.5x of cold", ratio <= 0.5)
    table.add("warm, floor", ms(web["warmMs"]), ms(web["coldMs"]), "%.2fx" % (web["warmMs"] / web["coldMs"]),
              "information")
    # Included above: the host's message thread waits in createEditor while the
    # web view's process starts.
    for when in ("cold", "warm"):
        key = when + "CreateEditorMs"
        table.add("%s: createEditor holds the host's message thread" % when, ms(b[key]), ms(web[key]),
                  "%.2fx" % (b[key] / max(web[key], 0.001)), "information")


def main(argv):
    if not argv or argv[0].startswith("-"):
        sys.stderr.write(__doc__)
        return 2
    build = os.path.abspath(argv[0])
    smoke, only, benchmark_args = False, list(NAMES), []
    rest = argv[1:]
    while rest:
        arg = rest.pop(0)
        if arg == "--smoke":
            smoke = True
        elif arg == "--only" and rest:
            only = rest.pop(0).split(",")
        else:
            benchmark_args.append(arg)
    unknown = [name for name in only if name not in NAMES]
    if unknown:
        sys.stderr.write("unknown measurement: %s\n" % ", ".join(unknown))
        return 2

    runner = Runner(build, smoke)
    table = Table(judge=not smoke)
    studio = None
    failures = []
    started = time.monotonic()
    try:
        if {"idle", "memory", "open"} & set(only):
            studio = Studio(build)
        steps = [("blocks", lambda: add_blocks(table, measure_blocks(runner, benchmark_args))),
                 ("idle", lambda: add_idle(table, measure_idle(runner, studio))),
                 ("memory", lambda: add_memory(table, measure_memory(runner, studio))),
                 ("midi", lambda: add_midi(table, measure_midi(runner))),
                 ("page", lambda: add_page(table, measure_page(runner))),
                 ("worst", lambda: add_worst(table, measure_worst(runner))),
                 ("open", lambda: add_open(table, measure_open(runner, studio)))]
        for name, step in steps:
            if name in only:
                print("== %s" % name, flush=True)
                try:
                    step()
                except ProgramFailed as failure:
                    failures.append(str(failure))
    finally:
        if studio:
            studio.close()
        runner.close()

    print()
    table.print()
    print("\n%s in %.0f s on %d cores (%s). Timings depend on everything else the machine runs."
          % ("Smoke run" if smoke else "Measured", time.monotonic() - started, len(runner.cores),
             ", ".join(map(str, runner.cores)) if len(runner.cores) < 32 else "many"))
    for failure in failures:
        print("FAILED: %s" % failure)
    if table.missed:
        print("MISSED: %s" % "; ".join(table.missed))
    return 1 if failures or table.missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
