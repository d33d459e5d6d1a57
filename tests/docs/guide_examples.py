#!/usr/bin/env python3
"""Runs the examples of a markdown guide through `script` and compares what
they print with what the guide says they print.

    guide_examples.py SCRIPT GUIDE.md [--needs WORD | --without WORD]

An example is a run of fenced blocks:
  ```script file=NAME   a file the example needs (code page 1251 on disk)
  ```script [needs=WORD] [-- ARGS...]   the script run as `script example.script ARGS`
  ```shell [needs=WORD]   lines typed into `script` started without arguments
  ```output [exit=N]    what it prints (N, 0 by default, is the exit code)
  ```stderr             what it writes to standard error (else not compared)
  ```errorlog           the first lines of ErrorScript.log after the run
Every run prints "Programm Run" first and an empty line last; the output
blocks leave both out. A line "..." in an output, stderr or errorlog block
stands for any number of lines. Script texts are written in code page 1251
(a script block with encoding=utf-8: in UTF-8, as a Linux editor saves
it) and standard output and error are read in code page 866, as the
program speaks.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\S*)\s*(.*)$")


class Example:
    def __init__(self, line):
        self.line = line
        self.files = []   # (name, text, encoding)
        self.run = None   # ("script", text, args) or ("shell", text)
        self.needs = ""
        self.output = None
        self.exit = 0
        self.stderr = None
        self.errorlog = None
        self.encoding = "cp1251"


def blocks(text):
    """(line number, kind, info, body) of every fenced block."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m or not m.group(1):
            i += 1
            continue
        start, kind, info = i + 1, m.group(1), m.group(2)
        body = []
        i += 1
        while i < len(lines) and lines[i].rstrip() != "```":
            body.append(lines[i])
            i += 1
        i += 1
        yield start, kind, info, "\n".join(body) + "\n"


def options(info):
    """key=value words before "--", and the words after it."""
    words = shlex.split(info)
    args = []
    if "--" in words:
        at = words.index("--")
        words, args = words[:at], words[at + 1:]
    opts = dict(w.split("=", 1) for w in words if "=" in w)
    return opts, args


def examples(text):
    found, current = [], None
    for line, kind, info, body in blocks(text):
        if kind not in ("script", "shell", "output", "stderr", "errorlog"):
            continue
        opts, args = options(info)
        if kind in ("stderr", "errorlog"):
            if not found or current is not None:
                raise SystemExit(f"line {line}: {kind} without an output block before it")
            setattr(found[-1], kind, body)
            continue
        if current is None:
            current = Example(line)
        encoding = opts.get("encoding", "cp1251")
        if kind == "script" and "file" in opts:
            current.files.append((opts["file"], body, encoding))
        elif kind in ("script", "shell"):
            if current.run is not None:
                raise SystemExit(f"line {line}: a second script before the output of the one at {current.line}")
            current.run = (kind, body, args)
            current.needs = opts.get("needs", "")
            current.encoding = encoding
        else:
            if current.run is None:
                raise SystemExit(f"line {line}: output without a script before it")
            current.output = body
            current.exit = int(opts.get("exit", "0"))
            found.append(current)
            current = None
    if current is not None:
        raise SystemExit(f"line {current.line}: an example without its output block")
    return found


def matches(expected, actual):
    """Line by line; "..." takes any number of lines."""
    exp = expected.rstrip("\n").split("\n") if expected.strip("\n") else []
    act = actual.rstrip("\n").split("\n") if actual.strip("\n") else []

    def at(i, j):
        if i == len(exp):
            return j == len(act)
        if exp[i] == "...":
            return any(at(i + 1, k) for k in range(j, len(act) + 1))
        return j < len(act) and exp[i] == act[j] and at(i + 1, j + 1)

    return at(0, 0)


def run(example, program, work):
    """A list of the faults found; empty when the example holds."""
    folder = tempfile.mkdtemp(prefix="example-", dir=work)
    for name, text, encoding in example.files:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text.encode(encoding))
    log = os.path.join(os.path.dirname(program), "ErrorScript.log")
    if os.path.exists(log):
        os.remove(log)
    kind, text, args = example.run
    if kind == "script":
        with open(os.path.join(folder, "example.script"), "wb") as f:
            f.write(text.encode(example.encoding))
        command, stdin = [program, "example.script"] + args, b""
    else:
        command, stdin = [program], text.encode("cp1251")
    try:
        done = subprocess.run(command, cwd=folder, input=stdin, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return ["did not end within 120 seconds"]
    out = done.stdout.decode("cp866").replace("\r", "")
    faults = []
    head, tail = "Programm Run\n", "\n"
    if not out.startswith(head) or not out.endswith(tail):
        faults.append("standard output does not begin with 'Programm Run' and end with an empty line")
    else:
        out = out[len(head):-len(tail)]
    if done.returncode != example.exit:
        faults.append(f"exit code {done.returncode}, the guide says {example.exit}")
    if not matches(example.output, out):
        faults.append("standard output differs:\n--- the guide\n" + example.output + "--- the program\n" + out)
    if example.stderr is not None:
        err = done.stderr.decode("cp866").replace("\r", "")
        if not matches(example.stderr, err):
            faults.append("standard error differs:\n--- the guide\n" + example.stderr + "--- the program\n" + err)
    if example.errorlog is not None:
        if not os.path.exists(log):
            faults.append("no ErrorScript.log")
        else:
            with open(log, "rb") as f:
                text = f.read().decode("cp1251").replace("\r", "")
            if not matches(example.errorlog.rstrip("\n") + "\n...\n", text):
                faults.append("ErrorScript.log differs:\n--- the guide\n" + example.errorlog + "--- the program\n" + text)
    if done.stderr and b"Sanitizer" in done.stderr:
        faults.append("sanitizer report:\n" + done.stderr.decode("utf-8", "replace"))
    if not faults:
        shutil.rmtree(folder)
    return faults


def main():
    program, guide = sys.argv[1], sys.argv[2]
    needs = without = None
    if len(sys.argv) == 5 and sys.argv[3] == "--needs":
        needs = sys.argv[4]
    elif len(sys.argv) == 5 and sys.argv[3] == "--without":
        without = sys.argv[4]
    with open(guide, encoding="utf-8") as f:
        found = examples(f.read())
    chosen = [e for e in found
              if (needs is None or e.needs == needs) and (without is None or e.needs != without)]
    if not chosen:
        raise SystemExit("no examples found")
    work = tempfile.mkdtemp(prefix="guide-")
    # The program writes ErrorScript.log beside itself: a copy of its own
    # keeps the examples' logs apart from every other run's.
    own = os.path.join(work, "bin", "script")
    os.makedirs(os.path.dirname(own))
    try:
        os.link(program, own)
    except OSError:
        shutil.copy2(program, own)
    failed = 0
    for e in chosen:
        faults = run(e, own, work)
        if faults:
            failed += 1
            print(f"{guide}:{e.line}: the example fails")
            for fault in faults:
                print("  " + fault.replace("\n", "\n  "))
    print(f"{len(chosen)} examples, {failed} failed")
    if failed == 0:
        shutil.rmtree(work)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
