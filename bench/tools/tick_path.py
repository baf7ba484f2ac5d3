# SPDX-License-Identifier: MIT
# Reads a call trace (bench/tools/call_trace.c) and prints the files one tick
# of the clock passes through: from the timer's callback to the next one,
# the paint it asked for included. A hop is a call from one file into
# another; inside the frame's drawing (below DrawFrame) each pair of files
# counts once, not once per GL call.
#   tick_path.py EXECUTABLE TRACE SOURCE_DIR [-v]
import collections
import os
import subprocess
import sys

exe, trace, source = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3])
events = [line.split() for line in open(trace) if line.count(' ') == 1]
offsets = sorted({offset for _, offset in events})
lines = subprocess.run(['addr2line', '-f', '-C', '-e', exe] + ['0x' + o for o in offsets],
                       capture_output=True, text=True, check=True).stdout.splitlines()
where = {}
for i, offset in enumerate(offsets):
    function, location = lines[2 * i], lines[2 * i + 1].split(':')[0]
    path = os.path.realpath(location)
    # Headers exposed through the build tree stand for their sources.
    if '/exposed_headers/' in path:
        path = os.path.join(source, 'src', path.split('/exposed_headers/', 1)[1].split('/', 1)[1])
    where[offset] = (os.path.relpath(path, source) if path.startswith(source) else path, function)

ticks = [i for i, (kind, o) in enumerate(events)
         if kind == 'E' and where[o][0].endswith('qt/timer.cpp') and 'lambda' in where[o][1]]
if len(ticks) < 3:
    sys.exit('tick_path: fewer than three ticks in the trace')
middle = len(ticks) - 3  # late in the run: steady, start-up done
start, end = ticks[middle], ticks[middle + 1]

stack, hops, drawn_pairs = [], [], set()
for kind, offset in events[start:end]:
    path, function = where[offset]
    if kind == 'X':
        if stack: stack.pop()
        continue
    caller = stack[-1] if stack else None
    drawing = any(f == 'DrawFrame' for _, f in stack if f)
    stack.append((path, function.split('(')[0]))
    if caller and caller[0] == path:
        continue
    if drawing:
        if (caller[0], path) in drawn_pairs: continue
        drawn_pairs.add((caller[0], path))
    hops.append((caller[0] if caller else '(event loop)', path, function))

entered = collections.Counter(path for _, path, _ in hops)
sources = [p for p in entered if p.endswith('.cpp')]
print(f'one tick: {len(sources)} .cpp files ({len(entered)} with headers), {len(hops)} hops '
      f'(from the event loop: {sum(1 for c, _, _ in hops if c == "(event loop)")})')
for path, count in sorted(entered.items(), key=lambda item: (-item[1], item[0])):
    print(f'  entered {count}x  {path}')
if '-v' in sys.argv:
    for caller, path, function in hops:
        print(f'  {caller} -> {path}  {function[:90]}')
