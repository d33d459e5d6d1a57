#!/usr/bin/env python3
"""Runs every script the tests keep twice, by `script` and by the same
program with its trace switched off from the start, and compares the two
runs byte for byte: standard output and error, the exit code, the error
log beside the program and every file the run leaves in its folder (the
trace files left out, a workbook package by its members and not by the
times it stamps them with). The machine takes some of its short cuts only with
the trace off, so a difference is a short cut that changed what a script
does.

    trace_on_off.py SCRIPT UNTRACED SOURCE_DIR

The scripts: those of tests/trace_files/scripts and examples/ (together in
one folder, as the trace files' test runs them, with its arguments), the
compiler's and the fuzzer's kept scripts, and the examples of
docs/language.md as tests/docs/guide_examples.py reads them (those that
need an outside driver left out).
"""
import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

ARGS = {"demo.script": ["12", "yes", "a b"], "line.script": ["label", "7"]}
TRACE = "resultTestRunVar"


class Case:
    def __init__(self, name, files, args=(), stdin=b"", script="example.script"):
        self.name = name
        self.files = files    # name -> bytes
        self.args = list(args)
        self.stdin = stdin
        self.script = script  # None: the shell, fed STDIN


def read_folder(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


def kept_cases(source):
    cases = []
    together = {}
    for sub in ("examples", os.path.join("tests", "trace_files", "scripts")):
        together.update(read_folder(os.path.join(source, sub)))
    for name in sorted(together):
        if name.endswith(".script"):
            cases.append(Case(name, together, ARGS.get(name, []), script=name))
    for sub in (os.path.join("tests", "engine", "compiler", "data"), os.path.join("fuzz", "corpus", "script_run")):
        for name, text in read_folder(os.path.join(source, sub)).items():
            if name.endswith(".script"):
                cases.append(Case(os.path.join(sub, name), {name: text}, script=name))
    return cases


def guide_cases(source):
    sys.path.insert(0, os.path.join(source, "tests", "docs"))
    import guide_examples

    guide = os.path.join(source, "docs", "language.md")
    with open(guide, encoding="utf-8") as f:
        found = guide_examples.examples(f.read())
    cases = []
    for e in found:
        # Examples that read the trace's own files cannot give the same
        # without it.
        if e.needs or "resultTestRunVar" in e.run[1]:
            continue
        files = {name: text.encode(encoding) for name, text, encoding in e.files}
        kind, text, args = e.run
        name = f"docs/language.md:{e.line}"
        if kind == "script":
            files["example.script"] = text.encode(e.encoding)
            cases.append(Case(name, files, args))
        else:
            cases.append(Case(name, files, stdin=text.encode("cp1251"), script=None))
    return cases


def run(case, program, work):
    """What one run leaves: a dict of named byte texts."""
    folder = os.path.join(work, "run")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in case.files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    # The same path for both programs, as the texts may show it.
    own = os.path.join(work, "bin", "script")
    for name in os.listdir(os.path.dirname(own)):
        os.remove(os.path.join(os.path.dirname(own), name))
    shutil.copy2(program, own)
    command = [own] + ([case.script] + case.args if case.script else [])
    try:
        done = subprocess.run(command, cwd=folder, input=case.stdin, capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        return {"timeout": b"did not end within 300 seconds"}
    left = {"exit code": str(done.returncode).encode(), "standard output": done.stdout,
            "standard error": done.stderr}
    log = os.path.join(os.path.dirname(own), "ErrorScript.log")
    if os.path.exists(log):
        with open(log, "rb") as f:
            left["ErrorScript.log"] = f.read()
    for name, data in read_folder(folder).items():
        if not name.startswith(TRACE) and case.files.get(name) != data:
            left["file " + name] = content(data)
    return left


def content(data):
    """A workbook package's members and their bytes (the times the package
    stamps its members with left out); any other file's bytes."""
    if not data.startswith(b"PK\x03\x04"):
        return data
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        return b"".join(i.filename.encode() + b"\0" + z.read(i) + b"\0" for i in z.infolist())


def first_difference(a, b):
    at = 0
    while at < len(a) and at < len(b) and a[at] == b[at]:
        at += 1
    return at


def main():
    traced, untraced, source = sys.argv[1:4]
    cases = kept_cases(source) + guide_cases(source)
    work = tempfile.mkdtemp(prefix="trace_on_off-")
    os.makedirs(os.path.join(work, "bin"))
    failed = 0
    for case in cases:
        on = run(case, traced, work)
        off = run(case, untraced, work)
        faults = []
        for what in sorted(set(on) | set(off)):
            a, b = on.get(what), off.get(what)
            if a is None or b is None:
                faults.append(f"{what}: left only by the run with the trace {'on' if b is None else 'off'}")
            elif a != b:
                at = first_difference(a, b)
                faults.append(f"{what} differs from byte {at}: on {a[max(0, at - 60):at + 60]!r}, "
                              f"off {b[max(0, at - 60):at + 60]!r}")
        if faults:
            failed += 1
            print(f"{case.name}: the runs with the trace on and off differ")
            for fault in faults:
                print("  " + fault)
    passed = len(cases) - failed
    print(f"{passed} passed, {failed} failed")
    shutil.rmtree(work)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
