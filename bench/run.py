#!/usr/bin/env python3
"""Benchmarks of the console dialogue and of the whole program.

Usage: python3 bench/run.py BUILD-FOLDER [RUNS]

Runs the dialogue benchmarks (Google Benchmark), then the whole program as a
process on a generated long session, 20 rounds of: bulk entry of 100 records,
compute, listing, numbered listing with one edit, save; then exit. Beside it
runs the floor (bench/floor.c: the same input and output bytes, one write per
answer line, and as many saves of the same pay file, each flushed to disk
with its folder, as the program makes), alternating the two, and prints both medians and their ratio,
and the program's peak memory against that of a C++ program that prints one
line. It reports; it sets no exit status on the figures.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time


def session():
    lines = ["1", "100"]
    for round_ in range(20):
        lines += ["1", "1"]
        for i in range(100):
            lines += [str(1000 + i), "Last%d" % (i % 1000), "First", "%d.25" % (10 + i % 17),
                      str(35 + (i + round_) % 11), "%d.5" % (37 + i % 7)]
        lines += ["2", "3", "5", str(1 + round_ * 5 % 100),
                  "4242", "Edited", "Name", "22.75", "44", "39"]
        lines += ["7"]
    lines += ["10", "5"]
    return "".join(line + "\n" for line in lines), len(lines)


def timed(command, input_path, folder):
    """Runs command once in folder; returns its wall time in seconds."""
    with open(input_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        start = time.perf_counter()
        subprocess.run(command, stdin=stdin, stdout=stdout, cwd=folder, check=True)
        return time.perf_counter() - start


def peak(meter, command, input_path, folder):
    """The peak resident kilobytes of one run of command, measured by bench/peak.c."""
    result = subprocess.run([meter, input_path] + command, cwd=folder, check=True,
                            capture_output=True, text=True)
    return int(result.stdout)


def compare(program, floor, oneline, meter, folder, runs):
    """The whole-program figures, with the session's working folder in folder."""
    text, answers = session()
    input_path = os.path.join(folder, "session.txt")
    with open(input_path, "w") as out:
        out.write(text)
    captured = os.path.join(folder, "captured.txt")
    with open(input_path, "rb") as stdin, open(captured, "wb") as stdout:
        subprocess.run([program], stdin=stdin, stdout=stdout, cwd=folder, check=True)
    size = os.path.getsize(captured)
    payfile = os.path.join(folder, "captured-pay1.txt")
    os.replace(os.path.join(folder, "pay1.txt"), payfile)
    with open(captured, "rb") as shown:
        saves = shown.read().count(b"Data saved successfully.")

    program_times, floor_times = [], []
    for _ in range(runs):
        program_times.append(timed([program], input_path, folder))
        floor_times.append(timed([floor, captured, str(answers), payfile, str(saves)], input_path, folder))
    program_memory = [peak(meter, [program], input_path, folder) for _ in range(runs)]
    oneline_memory = [peak(meter, [oneline], input_path, folder) for _ in range(runs)]

    program_median = statistics.median(program_times)
    floor_median = statistics.median(floor_times)
    ratio = program_median / floor_median
    memory = statistics.median(program_memory)
    yardstick = statistics.median(oneline_memory)
    print("%d answer lines, %d output bytes, %d alternating runs each" % (answers, size, runs))
    print("program median  %8.2f ms" % (program_median * 1000))
    print("floor median    %8.2f ms" % (floor_median * 1000))
    print("ratio           %8.2f    (target: at most 1.5) %s" % (ratio, "met" if ratio <= 1.5 else "NOT MET"))
    print("peak memory     %8d kB (program), %d kB (one-line C++ program)" % (memory, yardstick))
    print("memory ratio    %8.2f    (target: at most 1.5) %s"
          % (memory / yardstick, "met" if memory <= 1.5 * yardstick else "NOT MET"))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = max(10, int(sys.argv[2]) if len(sys.argv) > 2 else 10)
    program = os.path.join(build, "quenmar")
    floor = os.path.join(build, "bench_floor")
    oneline = os.path.join(build, "bench_oneline")
    dialogue = os.path.join(build, "dialogue_bench")
    meter = os.path.join(build, "bench_peak")

    print("== Console dialogue ==", flush=True)
    subprocess.run([dialogue, "--benchmark_min_time=0.2"], check=True)

    # Each of the 20 saves flushes pay1.txt and its folder to disk, as the
    # floor's do; in a folder in memory those flushes cost nothing.
    print("\n== Whole program, working folder on disk ==", flush=True)
    with tempfile.TemporaryDirectory() as folder:
        compare(program, floor, oneline, meter, folder, runs)
    if os.path.isdir("/dev/shm"):
        print("\n== Whole program, working folder in memory (/dev/shm) ==", flush=True)
        with tempfile.TemporaryDirectory(dir="/dev/shm") as folder:
            compare(program, floor, oneline, meter, folder, runs)


if __name__ == "__main__":
    main()
