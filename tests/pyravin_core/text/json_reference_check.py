"""Reads the cases written by JSONReferenceTest: each case is two lines, the text our JSON writer made and the
value it was made from in a plain prefix notation. Python's json module must read every text to that value.

Value notation: n (null), t / f (booleans), i<decimal>; (integer), d<hex float>; (double), s<hex bytes>;
(UTF-8 string), o<count>; followed by count pairs of name string and value (object), a<count>; followed by
count values (array). Exit status 0 when every case matches."""

import json
import math
import sys


def decode(text, at):
    kind = text[at]
    at += 1
    if kind in "ntf":
        return {"n": None, "t": True, "f": False}[kind], at
    end = text.index(";", at)
    body = text[at:end]
    at = end + 1
    if kind == "i":
        return int(body), at
    if kind == "d":
        return float.fromhex(body), at
    if kind == "s":
        return bytes.fromhex(body).decode("utf-8", "surrogatepass"), at
    if kind == "o":
        members = {}
        for _ in range(int(body)):
            name, at = decode(text, at)
            members[name], at = decode(text, at)
        return members, at
    if kind == "a":
        elements = []
        for _ in range(int(body)):
            element, at = decode(text, at)
            elements.append(element)
        return elements, at
    raise ValueError("unknown kind " + kind)


def same(read, expected):
    if isinstance(expected, float):
        if not math.isfinite(expected):
            return read is None
        if expected == 0.0:
            return type(read) is int and read == 0  # a zero double is written as 0
        return type(read) is float and read == expected
    if isinstance(expected, bool) or expected is None:
        return read is expected
    if isinstance(expected, int):
        return type(read) is int and read == expected
    if isinstance(expected, str):
        return read == expected
    if isinstance(expected, dict):
        return (isinstance(read, dict) and list(read) == list(expected)
                and all(same(read[k], v) for k, v in expected.items()))
    return (isinstance(read, list) and len(read) == len(expected)
            and all(same(r, e) for r, e in zip(read, expected)))


def main(path):
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    failures = 0
    cases = 0
    for written, notation in zip(lines[0::2], lines[1::2]):
        cases += 1
        expected, _ = decode(notation.decode("ascii"), 0)
        try:
            read = json.loads(written.decode("utf-8", "surrogatepass"))
        except ValueError as error:
            failures += 1
            print("rejected:", written[:200], error)
            continue
        if not same(read, expected):
            failures += 1
            print("differs:", written[:200])
    print(cases, "cases,", failures, "failures")
    return 1 if failures or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
