"""Writes random JSON texts with Python's json module for JSONReferenceTest: each case is two lines, the text
(json.dumps, ASCII-only or UTF-8, compact or spaced) and the value in the prefix notation that
json_reference_check.py describes. Usage: json_reference_make.py output-file count seed.

Strings never hold a backslash directly followed by n or r: json.dumps writes that pair as two backslashes
and the letter, which this dialect reads as a line feed or carriage return (the form its older writer used)."""

import json
import random
import struct
import sys

ALPHABET = ["a", "n", "r", "u", "0", "\\", '"', "/", " ", ":", ",", "{", "\n", "\r", "\t", "\b", "\f",
            "\x01", "\x1f", "\x7f", "\u00e9", "\u20ac", "\U0001f3b8", "\ufffd", "\u0800"]


def text(rng):
    chars = []
    for _ in range(rng.randrange(10)):
        c = rng.choice(ALPHABET)
        if chars and chars[-1] == "\\" and c in "nr":
            c = "x"
        chars.append(c)
    return "".join(chars)


def real(rng):
    kind = rng.randrange(4)
    if kind == 0:
        return rng.choice([0.0, -0.0, 5e-324, 1.7976931348623157e308, 1e-7, 0.1, 2.5])
    if kind == 1:
        while True:
            value = struct.unpack("<d", rng.getrandbits(64).to_bytes(8, "little"))[0]
            if value == value and abs(value) != float("inf"):
                return value
    if kind == 2:
        return rng.randrange(-2**31, 2**31) / 64.0
    return rng.uniform(-1, 1) * 10.0 ** rng.randrange(-60, 60)


def value(rng, depth):
    kind = rng.randrange(8 if depth < 6 else 6)
    if kind == 0:
        return None
    if kind == 1:
        return rng.random() < 0.5
    if kind == 2:
        return rng.choice([0, -1, 2**31 - 1, -2**31, 2**31, -2**31 - 1, 2**53, rng.randrange(-2**31, 2**31)])
    if kind in (3, 4):
        return real(rng)
    if kind == 5:
        return text(rng)
    return container(rng, depth)


def container(rng, depth):
    n = rng.randrange(6)
    if rng.random() < 0.5:
        return [value(rng, depth + 1) for _ in range(n)]
    members = {}
    for _ in range(n):
        members[text(rng) or "empty"] = value(rng, depth + 1)
    return members


def describe(v):
    if v is None:
        return "n"
    if v is True:
        return "t"
    if v is False:
        return "f"
    if isinstance(v, int):
        return "i%d;" % v
    if isinstance(v, float):
        return "d%s;" % v.hex()
    if isinstance(v, str):
        return "s%s;" % v.encode("utf-8").hex()
    if isinstance(v, dict):
        return "o%d;" % len(v) + "".join(describe(k) + describe(x) for k, x in v.items())
    return "a%d;" % len(v) + "".join(describe(x) for x in v)


def main(path, count, seed):
    rng = random.Random(seed)
    with open(path, "wb") as out:
        for _ in range(count):
            tree = container(rng, 0)
            separators = rng.choice([(",", ":"), (", ", ": "), (" ,\t", " :\r ")])
            written = json.dumps(tree, ensure_ascii=rng.random() < 0.5, separators=separators)
            out.write(written.encode("utf-8") + b"\n" + describe(tree).encode("ascii") + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3])))
