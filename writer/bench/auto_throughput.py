#!/usr/bin/env python3
"""Chips per hour of a production station: one operator who needs HOLD seconds to swap a chip
serves 1, 2 and 4 emulated boxes at 1 ms per report, with eVOX10 and eVOX341 images, in two ways:

  auto   each box runs `voxwriter --box S Auto IMAGE CHIP`; the operator swaps a box's chip as
         soon as its "[AU] Chip N" line says it is done, one swap at a time, first come first
  batch  today's batch of all boxes: the operator swaps every box's chip, then `voxwriter --box S
         Program IMAGE CHIP` runs on all boxes at once, and the next round starts when all ended

A swap empties the socket, waits HOLD seconds and seats a new blank chip (voxbox --control). The
rate is taken from steady cycles: per box the time between its chip completions (auto), or
between batch ends (batch), after the first. The bound is min(3600 / HOLD, boxes x 3600 /
(program time + HOLD)), the program time being that of a single box's Program run. Run by hand:

  writer/bench/auto_throughput.py [build-dir] [--hold 3] [--cycles 3] [--devices eVOX10,eVOX341]
"""
import argparse
import os
import queue
import re
import struct
import subprocess
import sys
import tempfile
import threading
import time

DEVICES = {"eVOX10": ("_Nzz10", 32768), "eVOX341": ("_Nzz341", 1048576)}


def write_image(path, family, size):
    base = 64
    header = b"_Nzz" + b"\0\0" + struct.pack("<hii", base, 16, 16) + b"\xff" * 16
    header += (family + " throughput bench").encode().ljust(base - 32, b"\xff")
    rom = bytearray((i * 31 + (i >> 9)) & 0xFF for i in range(size))
    rom[0:2] = struct.pack("<H", 8)
    rom[6:10] = b"\xff" * 4
    with open(path, "wb") as out:
        out.write(header + rom)


class Station:
    def __init__(self, build, work, boxes, family):
        self.bin = os.path.join(build, "kit", "bin")
        self.work = work
        self.family = family
        self.serials = [f"BOX-{chr(65 + i)}" for i in range(boxes)]
        self.chip_count = 0
        self.lock = threading.Lock()
        self.boxes = []
        for serial in self.serials:
            sock = os.path.join(work, serial + ".sock")
            control = os.path.join(work, serial + ".ctl")
            process = subprocess.Popen(
                [os.path.join(self.bin, "voxbox"), "--socket", sock, "--control", control,
                 "--serial", serial, "--chip", "none", "--report-us", "1000"])
            self.boxes.append((serial, sock, control, process))
        for _, sock, control, _ in self.boxes:
            for _ in range(100):
                if os.path.exists(sock) and os.path.exists(control):
                    break
                time.sleep(0.05)
        self.env = dict(os.environ, VOXBOX_SOCKET=":".join(b[1] for b in self.boxes))

    def tell(self, index, line):
        answer = subprocess.run([os.path.join(self.bin, "voxbox"), "--tell", self.boxes[index][2],
                                 line], capture_output=True, text=True)
        if answer.returncode != 0:
            raise RuntimeError(f"{line}: {answer.stdout}{answer.stderr}")

    def swap(self, index, hold):
        """The operator takes the chip out, needs `hold` seconds, and seats a new blank one."""
        self.tell(index, "empty")
        time.sleep(hold)
        with self.lock:
            self.chip_count += 1
            chip = os.path.join(self.work, f"chip-{self.chip_count:05d}.bin")
        self.tell(index, f"seat {chip} {self.family}")

    def close(self):
        for _, _, _, process in self.boxes:
            process.terminate()
            process.wait()


def run_auto(station, image, hold, cycles):
    done = queue.Queue()
    completions = {i: [] for i in range(len(station.serials))}
    program_seconds = []
    writers = []

    def follow(index, process):
        for line in process.stdout:
            found = re.match(r"\[AU\] Chip \d+: (.*), ([0-9.]+) s\.", line)
            if found:
                if found.group(1) != "PASS":
                    print(f"{station.serials[index]}: {line.strip()}", file=sys.stderr)
                completions[index].append(time.monotonic())
                program_seconds.append(float(found.group(2)))
                done.put(index)

    for index, serial in enumerate(station.serials):
        process = subprocess.Popen(
            [os.path.join(station.bin, "voxwriter"), "--box", serial, "Auto", image,
             station.family], stdout=subprocess.PIPE, text=True, env=station.env)
        writers.append(process)
        threading.Thread(target=follow, args=(index, process), daemon=True).start()
    time.sleep(1.0)  # every Auto has connected and polls
    for index in range(len(station.serials)):
        done.put(index)  # the first chips, one after another
    wanted = cycles + 1
    while min(len(c) for c in completions.values()) < wanted:
        index = done.get()
        if len(completions[index]) < wanted:
            station.swap(index, hold)
    for process in writers:
        process.send_signal(2)
    for process in writers:
        process.wait(timeout=120)
    rate = 0.0
    for times in completions.values():
        steady = times[:wanted]
        rate += 3600.0 * (len(steady) - 1) / (steady[-1] - steady[0])
    return rate, sum(program_seconds) / len(program_seconds)


def run_batch(station, image, hold, cycles):
    ends = []
    program_seconds = []
    for _ in range(cycles + 1):
        for index in range(len(station.serials)):
            station.swap(index, hold)
        started = time.monotonic()
        runs = [subprocess.Popen([os.path.join(station.bin, "voxwriter"), "--box", serial,
                                  "Program", image, station.family],
                                 stdout=subprocess.DEVNULL, env=station.env)
                for serial in station.serials]
        for run in runs:
            if run.wait(timeout=600) != 0:
                raise RuntimeError("a batch Program failed")
        ends.append(time.monotonic())
        program_seconds.append(ends[-1] - started)
    rate = len(station.serials) * 3600.0 * cycles / (ends[-1] - ends[0])
    return rate, sum(program_seconds) / len(program_seconds)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--hold", type=float, default=3.0, help="seconds the operator needs")
    parser.add_argument("--cycles", type=int, default=3, help="steady cycles per box measured")
    parser.add_argument("--devices", default="eVOX10,eVOX341")
    parser.add_argument("--boxes", default="1,2,4")
    args = parser.parse_args()
    build = os.path.realpath(args.build)
    print(f"operator hold H = {args.hold:g} s, 1 ms per report, {args.cycles} steady cycles")
    print("device   boxes  program s  bound/h  auto/h  auto/bound  batch/h  auto/batch")
    for device in args.devices.split(","):
        family, size = DEVICES[device]
        with tempfile.TemporaryDirectory() as work:
            image = os.path.join(work, device + ".dat")
            write_image(image, family, size)
            single_program = None
            for boxes in (int(b) for b in args.boxes.split(",")):
                results = {}
                for mode, run in (("batch", run_batch), ("auto", run_auto)):
                    station = Station(build, tempfile.mkdtemp(dir=work), boxes, family)
                    try:
                        results[mode] = run(station, image, args.hold, args.cycles)
                    finally:
                        station.close()
                if single_program is None:
                    single_program = results["batch"][1]
                bound = min(3600.0 / args.hold, boxes * 3600.0 / (single_program + args.hold))
                auto, batch = results["auto"][0], results["batch"][0]
                print(f"{device:8} {boxes:5}  {single_program:9.2f}  {bound:7.0f}  {auto:6.0f}  "
                      f"{auto / bound:10.3f}  {batch:7.0f}  {auto / batch:10.2f}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
