#!/usr/bin/env python3
"""Runs the benchmark programs that time us beside a peer and prints one table of the comparisons.

Each program runs with its repetitions interleaved at random (so a slow spell of a loaded machine
spreads over both sides) and reports in JSON. The one-thread rows come from a run pinned to one
processor (taskset -c CPU); the all-cores rows (those whose thread count is above 1) from a run
on the processors of --cpus, by default every processor this script may use, so that ours and the
peer both get every processor the program may use (a benchmark's "all cores" is the number of
processors it may run on). A row a program gives in both runs is taken from the run it belongs to:
the all-cores run for a row of more than one thread there, the pinned run otherwise.
--threads one or --threads all does one of the two runs only. Every
benchmark of a peer that carries the counter "ours/peer" gives a row: the operation (the peer
benchmark's name, which names the case), the peer's median time, our time (the ratio times the
peer's time), the ratio and the thread count. The ratio a peer benchmark reports is that of the
medians of the repetitions run so far (bench/BenchSupport.h), so the last repetition's is the
ratio of the medians over the whole run.

Fresh memory costs a page fault per 4 KiB page on first touch, and on some machines that fault is
dear: a side that asks for huge pages and one that does not then differ by their allocations, not
their work. --pages both (the default) runs every program twice, as it is and with transparent huge
pages for both sides (GLIBC_TUNABLES=glibc.malloc.hugetlb=1, which makes malloc ask for them), and
prints each row both ways; --pages as-is or --pages huge runs one way only.

The table starts with the processor's model and ends with the vector unit each side of each
program ran on (as the programs report them), so a figure names its machine.

On a busy machine one run's medians still swing with what else runs. --rounds K runs every
program K times each way, the ways taking turns (as-is then huge, then huge then as-is, ...), and
gives each side of a row the least of its K medians: the time the work takes when the least else
was in its way, for ours and the peer alike. The ratio is then that of the two least medians; the
column "load" gives the least and the most one-minute load average seen before and after the runs
of the row, so a figure taken on a loaded machine says so.

Usage: bench/compare.py [--build DIR] [--cpu N] [--cpus LIST] [--threads both|one|all]
                        [--repetitions N] [--rounds K] [--filter REGEX] [--pages both|as-is|huge]
                        [PROGRAM...]
LIST is a taskset processor list such as 2-7 or 0,2,4.
Programs default to those below; a name is looked up in DIR/bench (default build/bench).
"""
import argparse
import json
import os
import subprocess
import sys

DEFAULT_PROGRAMS = [
    'bench_rotate', 'bench_soften', 'bench_effects_rank_geometry', 'bench_effects_point',
    'bench_effects_filters', 'bench_picture_view', 'bench_quad', 'bench_selection', 'bench_morph',
    'bench_resample', 'bench_blend', 'bench_pngtiff', 'bench_kitcodecs',
]


# The environment of each way of running a program.
PAGE_WAYS = {
    'as-is': {},
    'huge': {'GLIBC_TUNABLES': 'glibc.malloc.hugetlb=1'},
}


# The vector units a program reports it and its peers run on (bench/BenchUnits.h), by program.
UNITS = {}


def run(program, cpus, repetitions, flt, pages='as-is'):
    args = ['taskset', '-c', str(cpus), program, '--benchmark_format=json',
            f'--benchmark_repetitions={repetitions}', '--benchmark_enable_random_interleaving=true',
            '--benchmark_report_aggregates_only=false']
    if flt:
        args.append(f'--benchmark_filter={flt}')
    env = dict(os.environ)
    env.update(PAGE_WAYS[pages])
    done = subprocess.run(args, capture_output=True, text=True, env=env)
    if done.returncode != 0 or not done.stdout.strip():
        print(f'{os.path.basename(program)}: failed ({done.returncode})', file=sys.stderr)
        return []
    report = json.loads(done.stdout)
    context = report.get('context', {})
    units = {k[len('vector_'):]: v for k, v in context.items() if k.startswith('vector_')}
    if units:
        UNITS[os.path.basename(program)] = units
    return report.get('benchmarks', [])


def processor():
    """The processor's model and its widest vector extensions, from /proc/cpuinfo."""
    model, flags = '?', set()
    try:
        with open('/proc/cpuinfo') as f:
            for line in f:
                key, _, value = line.partition(':')
                key = key.strip()
                if key == 'model name' and model == '?':
                    model = value.strip()
                elif key == 'flags' and not flags:
                    flags = set(value.split())
    except OSError:
        pass
    wide = [f for f in ('avx512f', 'avx512bw', 'avx512vl', 'avx512vbmi', 'avx512_vnni', 'avx2', 'sse4_2')
            if f in flags]
    return f'{model} ({os.cpu_count()} processors; {" ".join(wide) or "no vector extensions listed"})'


def print_units():
    """One line per program: the vector unit of each side."""
    for program, units in UNITS.items():
        sides = [f'ours {units["ours"]}'] if 'ours' in units else []
        sides += [f'{peer} {unit}' for peer, unit in sorted(units.items()) if peer != 'ours']
        print(f'{program}: vector units: {"; ".join(sides)}')


def rows(benchmarks):
    # The last repetition of each peer benchmark carries the ratio of the medians; its median
    # aggregate gives the peer's median time.
    last, median = {}, {}
    for b in benchmarks:
        name = b.get('run_name', b['name'])
        if b.get('run_type') == 'aggregate':
            if b.get('aggregate_name') == 'median':
                median[name] = b
        elif 'ours/peer' in b:
            last[name] = b
    for name, b in last.items():
        peer = median.get(name, b)
        unit = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}[b.get('time_unit', 'ns')]
        peer_ms = peer['real_time'] * unit
        ratio = b['ours/peer']
        yield name, peer_ms * ratio, peer_ms, ratio, int(b.get('threads', 1))


def cpu_list(cpus):
    """The processors as a taskset list, ranges joined: {2, 3, 4, 7} gives '2-4,7'."""
    parts, cpus = [], sorted(cpus)
    i = 0
    while i < len(cpus):
        j = i
        while j + 1 < len(cpus) and cpus[j + 1] == cpus[j] + 1:
            j += 1
        parts.append(str(cpus[i]) if i == j else f'{cpus[i]}-{cpus[j]}')
        i = j + 1
    return ','.join(parts)


def program_rows(path, options, way):
    """The rows of one program run one way: the one-thread rows of the pinned run and the
    all-cores rows of the run on every processor of --cpus, one-thread rows first."""
    single, multi = {}, {}
    if options.threads in ('both', 'all'):
        for row in rows(run(path, options.cpus, options.repetitions, options.filter, way)):
            if row[4] > 1 or options.threads == 'all':
                multi[row[0]] = row
    if options.threads in ('both', 'one'):
        for row in rows(run(path, options.cpu, options.repetitions, options.filter, way)):
            if row[0] not in multi:
                single[row[0]] = row
    return list(single.values()) + list(multi.values())


def load_average():
    """The one-minute load average, or None where it cannot be read."""
    try:
        with open('/proc/loadavg') as f:
            return float(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def least_medians(results):
    """One row from the rounds of a row run one way: (ours, peer, ratio, threads, loads), each side
    the least of its medians, the ratio theirs."""
    ours = min(r[0] for r in results)
    peer = min(r[1] for r in results)
    loads = [x for r in results for x in r[3] if x is not None]
    return ours, peer, ours / peer if peer > 0 else float('nan'), results[0][2], loads


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default='build')
    parser.add_argument('--cpu', type=int, default=0)
    parser.add_argument('--cpus', default=cpu_list(os.sched_getaffinity(0)))
    parser.add_argument('--threads', choices=['both', 'one', 'all'], default='both')
    parser.add_argument('--repetitions', type=int, default=5)
    parser.add_argument('--rounds', type=int, default=1)
    parser.add_argument('--filter', default='')
    parser.add_argument('--pages', choices=['both', 'as-is', 'huge'], default='both')
    parser.add_argument('programs', nargs='*')
    options = parser.parse_args()
    programs = options.programs or DEFAULT_PROGRAMS
    ways = ['as-is', 'huge'] if options.pages == 'both' else [options.pages]
    print(f'processor: {processor()}')
    print(f'{"operation":<64} {"pages":>6} {"ours ms":>10} {"peer ms":>10} {"ours/peer":>9} {"threads":>7} '
          f'{"load":>9}')
    for p in programs:
        path = p if os.sep in p else os.path.join(options.build, 'bench', p)
        if not os.access(path, os.X_OK):
            print(f'{p}: not built', file=sys.stderr)
            continue
        # Every round runs each way once, the ways taking turns at going first.
        runs = {}  # (name, way) -> [(ours, peer, threads, (load before, load after)), ...]
        names = []
        for k in range(max(1, options.rounds)):
            for way in (ways if k % 2 == 0 else ways[::-1]):
                before = load_average()
                got = list(program_rows(path, options, way))
                after = load_average()
                for name, ours, peer, ratio, threads in got:
                    if name not in names:
                        names.append(name)
                    runs.setdefault((name, way), []).append((ours, peer, threads, (before, after)))
        # Both ways of one program are printed together, row by row.
        for name in names:
            for way in ways:
                if (name, way) not in runs:
                    continue
                ours, peer, ratio, threads, loads = least_medians(runs[(name, way)])
                load = f'{min(loads):.0f}-{max(loads):.0f}' if loads else '?'
                print(f'{os.path.basename(p) + ":" + name:<64.64} {way:>6} {ours:>10.2f} {peer:>10.2f} {ratio:>9.2f} '
                      f'{threads:>7} {load:>9}')
    print_units()
    return 0


if __name__ == '__main__':
    sys.exit(main())
