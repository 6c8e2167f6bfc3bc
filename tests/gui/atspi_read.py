#!/usr/bin/env python3
"""Prints objects of one running program as a screen reader reads them over AT-SPI.

usage: atspi_read.py PID PATH...

PATH is a path of child indices from the program's root, "0/2/5". One JSON object per PATH: its
role, name and description, and the names of the objects that label it. Waits up to 20 s for the
program to appear on the accessibility bus; exit code 1 when it does not or a PATH leads nowhere.
"""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_program(pid):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            program = desktop.get_child_at_index(index)
            if program is not None and program.get_process_id() == pid:
                return program
        time.sleep(0.2)
    return None


def labels_of(node):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for target in range(relation.get_n_targets()):
                names.append(relation.get_target(target).get_name())
    return names


def read(program, path):
    node = program
    for index in path.split("/") if path else []:
        node = node.get_child_at_index(int(index)) if node is not None else None
    if node is None:
        print(f"no object at {path}", file=sys.stderr)
        return False
    print(json.dumps({"path": path, "role": node.get_role_name(), "name": node.get_name(),
                      "description": node.get_description(), "labelledBy": labels_of(node)},
                     ensure_ascii=False))
    return True


def main():
    program = find_program(int(sys.argv[1]))
    if program is None:
        print("the program did not appear on the accessibility bus", file=sys.stderr)
        return 1
    return 0 if all([read(program, path) for path in sys.argv[2:]]) else 1


if __name__ == "__main__":
    sys.exit(main())
