#!/usr/bin/env python3
"""Lines and cyclomatic complexity of every function in C++ files, as lizard counts them: the
lines from the line of the opening brace's declaration to the closing brace, and 1 plus each
if, for, while, case, catch, &&, || and ?. Lambdas count within the function that holds them.

  function_size.py [--lines N] [--complexity N] PATH...   (folders are searched for *.cpp)

Prints every function over either limit and exits 1 when there is one; --all prints them all.
"""
import argparse
import pathlib
import re
import sys

TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|R"(?P<d>[^(]*)\(.*?\)(?P=d)"|"(?:\\.|[^"\\\n])*"|'
                   r"'(?:\\.|[^'\\\n])*'|\w+|->|&&|\|\||::|\S", re.S)
DECISIONS = {"if", "for", "while", "case", "catch", "&&", "||", "?"}
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype"}


def functions(text):
    tokens = [(m.group(0), text.count("\n", 0, m.start()) + 1) for m in TOKEN.finditer(text)
              if not m.group(0).startswith(("//", "/*"))]
    found = []
    depth = 0          # braces open
    body = None        # (depth at start, name, first line, decisions) of the function open
    i = 0
    while i < len(tokens):
        token, line = tokens[i]
        if body is not None:
            if token in DECISIONS:
                body[3] += 1
            if token == "{":
                depth += 1
            elif token == "}":
                depth -= 1
                if depth == body[0]:
                    found.append((body[1], body[2], line - body[2] + 1, body[3] + 1))
                    body = None
            i += 1
            continue
        if token == "{":
            # A function body: '{' after ')' with only qualifiers, a trailing return type or a
            # constructor's initialisers between.
            j = i - 1
            while j >= 0 and tokens[j][0] not in (")", ";", "{", "}"):
                j -= 1
            if j >= 0 and tokens[j][0] == ")":
                between = [t for t, _ in tokens[j + 1:i]]
                if not between or between[0] in ("const", "override", "final", "noexcept", "->",
                                                  ":", "&", "&&", "mutable"):
                    name, first = name_before(tokens, j)
                    if name and name not in NOT_FUNCTIONS:
                        body = [depth, name, first, 0]
            depth += 1
        elif token == "}":
            depth -= 1
        i += 1
    return found


def name_before(tokens, close):
    """The name in front of the parameter list that ends at tokens[close]."""
    level = 0
    for j in range(close, -1, -1):
        if tokens[j][0] == ")":
            level += 1
        elif tokens[j][0] == "(":
            level -= 1
            if level == 0:
                k = j - 1
                name = tokens[k][0] if k >= 0 else ""
                while k >= 2 and tokens[k - 1][0] == "::":
                    name = tokens[k - 2][0] + "::" + name
                    k -= 2
                return name, tokens[k][1] if k >= 0 else tokens[j][1]
    return "", 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=60)
    parser.add_argument("--complexity", type=int, default=15)
    parser.add_argument("--all", action="store_true")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    files = []
    for path in map(pathlib.Path, args.paths):
        files += sorted(path.rglob("*.cpp")) if path.is_dir() else [path]
    over = False
    for file in files:
        for name, line, lines, complexity in functions(file.read_text()):
            too_big = lines > args.lines or complexity > args.complexity
            over |= too_big
            if too_big or args.all:
                print(f"{file}:{line}: {name}: {lines} lines, complexity {complexity}")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
