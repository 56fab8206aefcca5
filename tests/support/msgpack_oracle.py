"""An independent MessagePack implementation (python3-msgpack) for the tests.

  describe FILE   prints one line per top-level value in FILE: "= " when python3-msgpack would
                  encode the decoded value to exactly the same bytes, "~ " otherwise, then the
                  value's repr.
  fixtures FILE   writes the values the reader tests expect, encoded by python3-msgpack.
"""
import sys

import msgpack


def describe(path):
    with open(path, "rb") as f:
        data = f.read()
    unpacker = msgpack.Unpacker(raw=False, strict_map_key=False)
    unpacker.feed(data)
    start = 0
    for value in unpacker:
        end = unpacker.tell()
        same = msgpack.packb(value, use_bin_type=True) == data[start:end]
        print(("= " if same else "~ ") + repr(value))
        start = end


def fixtures(path):
    values = [
        {"id": "log-monitor.log", "n": -5, "big": 2**64 - 1, "min": -(2**63), "f": 1.5,
         "b": b"\x00\x01", "t": True, "z": None, "l": [1, "two", [3.0]]},
        msgpack.ExtType(5, b"AB"),
        "\u00e9\u2713\U0001F600",
        "x" * 70000,
        {1: "a", -2: "b"},
    ]
    with open(path, "wb") as f:
        for value in values:
            f.write(msgpack.packb(value, use_bin_type=True))
        f.write(msgpack.packb(0.25, use_single_float=True))


if __name__ == "__main__":
    {"describe": describe, "fixtures": fixtures}[sys.argv[1]](sys.argv[2])
