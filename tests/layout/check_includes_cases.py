#!/usr/bin/env python3
"""Runs scripts/check-includes.py on small trees built here and checks what it reports.

Usage: check_includes_cases.py PATH-TO-check-includes.py
"""

import os
import subprocess
import sys
import tempfile

# Each case: name, files (path under src/ -> text), graph lines (name, folder, links, sources),
# the faults expected (substrings, each must appear) and whether the check must pass.
CASES = [
    ("upward include is reported",
     {"core/Core.h": "", "host/Host.cpp": '#include "core/Core.h"\n#include "app/App.h"\n',
      "app/App.h": '#include "host/Host.h"\n', "host/Host.h": ""},
     [("core_t", "core", "", "core/Core.h"),
      ("host_t", "host", "core_t", "host/Host.cpp;host/Host.h"),
      ("app_t", "app", "host_t;Qt6::Gui", "app/App.h")],
     ["host/Host.cpp:2: includes app/App.h of app_t, which host_t does not link"], False),
    ("links reach through other targets; own folder and generated includes are fine",
     {"core/Core.h": "", "host/Host.h": "", "app/App.cpp": '#include "core/Core.h"\n'
      '#include "App.h"\n#include "App.moc"\n#include <QString>\n', "app/App.h": ""},
     [("core_t", "core", "", "core/Core.h"),
      ("host_t", "host", "$<LINK_ONLY:core_t>", "host/Host.h"),
      ("app_t", "app", "host_t", "app/App.cpp;app/App.h")],
     [], True),
    ("a source in no target, or listed from another folder",
     {"core/Core.h": "", "core/Stray.cpp": "", "app/App.cpp": ""},
     [("core_t", "core", "", "core/Core.h;app/App.cpp")],
     ["core/Stray.cpp: in no target's sources",
      "app/App.cpp: listed by core_t outside its folder core"], False),
    ("a link cycle",
     {"a/A.h": "", "b/B.h": ""},
     [("a_t", "a", "b_t", "a/A.h"), ("b_t", "b", "a_t", "b/B.h")],
     ["link cycle: a_t -> b_t -> a_t"], False),
]


def run_case(checker, files, graph):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        for path, text in files.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        with open(os.path.join(tmp, "graph.txt"), "w", encoding="utf-8") as f:
            for name, folder, links, sources in graph:
                srcs = ";".join("src/" + s for s in sources.split(";") if s)
                f.write(f"{name}\tsrc/{folder}\t{links}\t{srcs}\n")
        done = subprocess.run([sys.executable, checker, os.path.join(tmp, "graph.txt"), src],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def main():
    checker = sys.argv[1]
    failed = 0
    for name, files, graph, expected, passes in CASES:
        code, out = run_case(checker, files, graph)
        problems = [f"missing: {e}" for e in expected if e not in out]
        if (code == 0) != passes:
            problems.append(f"exit status {code}")
        if problems:
            failed += 1
            print(f"FAIL {name}: " + "; ".join(problems) + "\n" + out)
        else:
            print(f"ok   {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
