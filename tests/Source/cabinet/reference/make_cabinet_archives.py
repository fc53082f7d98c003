#!/usr/bin/python3
"""Writes cabinet archives for the cabinet reader tests with Python's zipfile and json and scipy's WAV
writer, into the folder given as the only argument.

The base archive is a 2 x 2 x 2 x 2 grid of 8-sample responses at 48 kHz: the response of cell (r, a, z, w)
is the float32 ramp code + k / 100 for k = 0..7 with code = ((r * 2 + a) * 2 + z) * 2 + w (the centre, r = 0,
is written once per z and w, with direction 0). Each other archive changes one thing of it.
"""
import io
import json
import os
import struct
import sys
import warnings
import zipfile
import zlib

import numpy as np
from scipy.io import wavfile

NS = 8
LOAD = {"R0": 31.0, "R1": 1.5, "R2": 60.0, "R3": 8.0, "R4": 3.5, "RP": 14000.0, "RX": 0.01,
        "C1": 0.0004, "L1": 0.0005, "L2": 0.0025, "L3": 0.0031}
RENDER = {"sdd": True, "zmin": 0.1, "zmax": 1.1, "rgl": 6.0, "zgl": 3.0, "wgl": 1.5}


def config(**changes):
    irs = {"nc": 2, "na": 2, "nd": 2, "nr": 2, "ns": NS, "sr": 48000}
    description = {"IRs": irs, "Load": dict(LOAD), "Render": dict(RENDER)}
    for key, value in changes.items():
        section, _, name = key.partition("__")
        if name:
            if value is None:
                del description[section][name]
            else:
                description[section][name] = value
        elif value is None:
            del description[section]
        else:
            description[section] = value
    return json.dumps(description)


def wav(samples, rate=48000):
    out = io.BytesIO()
    wavfile.write(out, rate, np.asarray(samples, dtype=np.float32))
    return out.getvalue()


def response(code):
    return [code + k / 100.0 for k in range(NS)]


def name(r, a, z, w):
    letter = "C" if r == 0 else ("R" if a == 0 else "L")
    return "PZ_%02d_D%s%02d_W%02d.wav" % (z, letter, r, w)


def cells():
    for z in range(2):
        for w in range(2):
            for r in range(2):
                for a in range(1 if r == 0 else 2):
                    yield r, a, z, w


def entries(text=None):
    result = [("Config.json", (text if text is not None else config()).encode("utf-8"))]
    for r, a, z, w in cells():
        result.append((name(r, a, z, w), wav(response(((r * 2 + a) * 2 + z) * 2 + w))))
    return result


def write(folder, file_name, items):
    with zipfile.ZipFile(os.path.join(folder, file_name), "w", compression=zipfile.ZIP_DEFLATED) as z:
        for entry_name, data in items:
            z.writestr(entry_name, data)


def corrupt_crc(path, entry_name):
    """Changes the stored CRC of an entry in both its headers, so that it no longer inflates cleanly."""
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        info = z.getinfo(entry_name)
    bad = info.CRC ^ 0x5A5A5A5A
    struct.pack_into("<I", data, info.header_offset + 14, bad)
    end = data.rindex(b"PK\x05\x06")
    (offset,) = struct.unpack_from("<I", data, end + 16)
    p = offset
    while data[p:p + 4] == b"PK\x01\x02":
        n, e, c = struct.unpack_from("<HHH", data, p + 28)
        if data[p + 46:p + 46 + n].decode() == entry_name:
            struct.pack_into("<I", data, p + 16, bad)
        p += 46 + n + e + c
    open(path, "wb").write(bytes(data))


def wav_with_chunk_after(samples, extra_bytes, rate=48000):
    """A WAV file whose samples are followed by an unknown chunk of extra_bytes zeros."""
    data = bytearray(wav(samples, rate))
    data += b"junk" + struct.pack("<I", extra_bytes) + bytes(extra_bytes)
    struct.pack_into("<I", data, 4, len(data) - 8)
    return bytes(data)


def write_hostile(out):
    """Archives that once exhausted memory or time, or played non-finite output: each must be refused."""
    def with_config(**changes):
        return entries(config(**changes))[:1]  # refused before any entry is looked at

    write(out, "counts_thousand.kvc", with_config(IRs__nc=1000, IRs__nd=1000, IRs__nr=1000))
    write(out, "counts_near_2_31.kvc", with_config(IRs__nc=2147483647, IRs__nd=2147483647, IRs__nr=2))
    write(out, "counts_wrapping.kvc", with_config(IRs__nc=65536, IRs__na=2, IRs__nd=65536, IRs__nr=65536))
    write(out, "cells_beyond_limit.kvc", with_config(IRs__nc=256, IRs__nd=256, IRs__nr=2))
    write(out, "axis_beyond_limit.kvc", with_config(IRs__nc=257))
    write(out, "length_near_2_31.kvc", with_config(IRs__ns=2147483647))
    write(out, "length_beyond_2s.kvc", with_config(IRs__ns=96001))
    write(out, "negative_counts.kvc", with_config(IRs__nc=-2, IRs__nd=-2))
    for label, rate in (("rate_milli", 0.001), ("rate_20", 20), ("rate_7999", 7999), ("rate_384001", 384001),
                        ("rate_1e30", 1e30), ("rate_negative", -48000)):
        write(out, label + ".kvc", with_config(IRs__sr=rate))
    write(out, "load_beyond_double.kvc", entries(config().replace('"R0": 31.0', '"R0": 1e400'))[:1])
    write(out, "render_beyond_float.kvc", with_config(Render__zmax=1e39))
    write(out, "ir_huge_values.kvc", entries()[:-1] + [(name(1, 1, 1, 1), wav([3e38] * NS))])
    write(out, "ir_beyond_1000.kvc", entries()[:-1] + [(name(1, 1, 1, 1), wav([0.5, 1001.0] + [0.0] * (NS - 2)))])
    config_bomb = config()[:-1] + " " * (2 << 20) + "}"
    write(out, "config_bomb.kvc", entries(config_bomb))
    write(out, "entry_bomb.kvc", entries() + [(name(1, 1, 1, 1), wav_with_chunk_after(response(1), 2 << 20))])
    many = [(name(1, 1, 1, 1), wav_with_chunk_after(response(1), 1000000))] * 300
    write(out, "entries_bomb.kvc", entries() + many)


def main():
    warnings.simplefilter("ignore")  # entries written twice for one name are meant
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if len(sys.argv) > 2 and sys.argv[2] == "hostile":
        write_hostile(out)
        return
    base = entries()
    write(out, "good.kvc", base)
    # Extra entries that are not impulse responses by their names, and a later entry for a cell that wins.
    write(out, "extras.kvc", base + [("pZ_00_DR01_W00.wav", b"ignored"), ("PZ_00_DR01_W00.WAV", b"ignored"),
                                     ("notes.txt", b"ignored"), ("PZ_01_DL01_W01.wav", wav(response(100)))])
    write(out, "load_without_rp.kvc", entries(config(Load__RP=None)))
    write(out, "rate_with_point.kvc", entries(config(IRs__sr=48000.0)))
    write(out, "no_config.kvc", base[1:])
    write(out, "config_in_folder.kvc", [("dir/Config.json", base[0][1])] + base[1:])
    with open(os.path.join(out, "not_zip.kvc"), "wb") as f:
        f.write(b"this is not a zip archive" * 20)
    write(out, "config_bad_crc.kvc", base)
    corrupt_crc(os.path.join(out, "config_bad_crc.kvc"), "Config.json")
    write(out, "config_empty.kvc", entries(""))
    write(out, "config_blank.kvc", entries("  \n\t "))
    write(out, "config_array.kvc", entries("[1, 2, 3]"))
    write(out, "config_broken.kvc", entries('{"IRs": {'))
    write(out, "count_as_double.kvc", entries(config(IRs__nc=2.0)))
    write(out, "no_render.kvc", entries(config(Render=None)))
    write(out, "irs_not_object.kvc", entries(config(IRs=[2, 2, 2, 2])))
    write(out, "one_radius.kvc", entries(config(IRs__nc=1)))
    write(out, "three_directions.kvc", entries(config(IRs__na=3)))
    write(out, "no_length.kvc", entries(config(IRs__ns=None)))
    write(out, "rate_as_text.kvc", entries(config(IRs__sr="48000")))
    write(out, "ir_bad_crc.kvc", base)
    corrupt_crc(os.path.join(out, "ir_bad_crc.kvc"), name(1, 1, 0, 1))
    write(out, "ir_not_audio.kvc", base + [(name(1, 0, 1, 1), b"RIFF....not a wave file")])
    write(out, "ir_too_short.kvc", base + [(name(1, 0, 1, 1), wav(response(5)[:NS - 1]))])
    write(out, "ir_not_finite.kvc", base + [(name(1, 0, 1, 1), wav([0.0, float("nan")] + [0.0] * (NS - 2)))])
    write(out, "index_outside.kvc", base + [("PZ_00_DR02_W00.wav", wav(response(7)))])
    write(out, "index_negative.kvc", base + [("PZ_-1_DR01_W00.wav", wav(response(7)))])
    write(out, "name_too_short.kvc", base + [("P01.wav", wav(response(7)))])
    write(out, "direction_beyond_count.kvc", entries(config(IRs__na=1)))
    write(out, "cell_missing.kvc", [e for e in base if e[0] != name(1, 1, 1, 0)])
    # The edges of the accepted rates.
    write(out, "rate_8000.kvc", entries(config(IRs__sr=8000)))
    write(out, "rate_384000.kvc", entries(config(IRs__sr=384000)))
    write(out, "ir_of_1000.kvc", base + [(name(1, 0, 1, 1), wav([1000.0, -1000.0] + [0.0] * (NS - 2)))])


main()
