#!/usr/bin/env python3
"""Finds calls made while the upper halves of the vector registers are dirty.

Code compiled for AVX that calls code compiled without it, with a ymm or zmm register written
since the last vzeroupper, makes the processor pay a state transition (or a false dependency on
every following SSE instruction) at each such call; in a per-pixel loop that multiplies the time.
The check disassembles the given libraries or programs with their relocations and walks each
function in address order: an instruction naming a ymm or zmm register marks the upper halves
dirty, vzeroupper or vzeroall clears them, and a call or a jump to another function made while
they are dirty is reported unless its target itself uses ymm or zmm registers (compiled for AVX:
no transition). The walk ignores branches, so it errs towards reporting.

Usage: AvxTransitionCheck.py FILE...   Exit status 1 when something is reported or a file is
missing. Every binary the build makes with code of its own is given, the program, KVNFCHost, the
platform library and the stand-ins: a transition in any of them costs the same.
"""
import os
import re
import subprocess
import sys

FUNC = re.compile(r'^[0-9a-f]+ <(.*)>:$')
INSN = re.compile(r'^\s+[0-9a-f]+:\s+(.*)$')
RELOC = re.compile(r'^\s+[0-9a-f]+: R_X86_64_\w+\s+(.*?)(?:[-+]0x[0-9a-f]+)?$')
BRANCH = re.compile(r'^(call|jmp)\s+[0-9a-f]+ <(.*)>')
OFFSET = re.compile(r'\+0x[0-9a-f]+$')
VECTOR = re.compile(r'%[yz]mm')
# The C library's block moves pick a variant for the processor at load time and clear the upper
# halves themselves.
VECTOR_AWARE = {'memset@plt', 'memcpy@plt', 'memmove@plt', 'memset', 'memcpy', 'memmove'}


def functions(path):
    text = subprocess.run(['objdump', '-dr', '--no-show-raw-insn', '-C', '-w', path],
                          capture_output=True, text=True, check=True).stdout
    funcs = {}
    current = None
    for line in text.splitlines():
        m = FUNC.match(line)
        if m:
            current = funcs.setdefault(m.group(1), [])
            continue
        if current is None:
            continue
        m = RELOC.match(line)
        if m and current:
            # The call's real target in an object file: its relocation.
            current[-1] = (current[-1][0], m.group(1))
            continue
        m = INSN.match(line)
        if m:
            current.append((m.group(1), None))
    return funcs


def hits(path):
    funcs = functions(path)
    vector = {name for name, body in funcs.items() if any(VECTOR.search(i) for i, _ in body)}
    found = set()
    for name in vector:
        dirty = False
        for insn, reloc in funcs[name]:
            if insn.startswith(('vzeroupper', 'vzeroall')):
                dirty = False
            elif VECTOR.search(insn):
                dirty = True
            elif dirty:
                m = BRANCH.match(insn)
                if not m:
                    continue
                target = reloc if reloc and not reloc.startswith('.') else OFFSET.sub('', m.group(2))
                if target == name or target.startswith(name + ' [clone .cold'):
                    continue  # a branch within the function, or to its cold part
                if target in vector or target in VECTOR_AWARE:
                    continue
                found.add((name, target))
    return sorted(found), vector


def main():
    bad = 0
    vector_files = 0
    for path in sys.argv[1:]:
        if not os.path.isfile(path):
            print(f'{path}: missing (not built)')
            bad += 1
            continue
        found, vector = hits(path)
        vector_files += 1 if vector else 0
        for caller, callee in found:
            print(f'{path}: {caller} calls {callee} with dirty upper vector halves')
            bad += 1
    print(f'{len(sys.argv) - 1} files checked, {vector_files} with vector code, {bad} findings')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
