#!/usr/bin/python3
"""Writes the zip archives the zip reader tests open, into the folder given as the first argument; with the
second argument "many", only the archives of 70,000 entries.

Archives come from two independent writers: Python's zipfile module and Info-ZIP's zip program.
The damaged ones are written by zipfile and then patched at known offsets.
"""
import os
import struct
import subprocess
import sys
import zipfile
import zlib

CONTENTS = {
    "a.txt": b"first entry\n",
    "folder/b.bin": bytes(range(256)) * 4,
    "folder/sub/c.txt": b"third entry, deeper\n" * 50,
}


def write_python(path, compression):
    with zipfile.ZipFile(path, "w", compression=compression) as z:
        for name, data in CONTENTS.items():
            z.writestr(name, data)
        z.writestr("empty.txt", b"")


def write_infozip(out, path, options):
    tree = os.path.join(out, "tree")
    for name, data in CONTENTS.items():
        full = os.path.join(tree, name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["zip", "-q", "-r", "-X"] + options + [path, "a.txt", "folder"], cwd=tree, check=True)


def central_directory_entries(data):
    """Offsets of every central directory header, in archive order."""
    end = data.rindex(b"PK\x05\x06")
    count, size, offset = struct.unpack_from("<HII", data, end + 10)
    result = []
    p = offset
    for _ in range(count):
        assert data[p:p + 4] == b"PK\x01\x02"
        result.append(p)
        n, e, c = struct.unpack_from("<HHH", data, p + 28)
        p += 46 + n + e + c
    return result


def write_bad_crc(path):
    """One good entry, then one whose stored data was changed after its CRC was computed."""
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_STORED) as z:
        z.writestr("good.txt", b"intact")
        z.writestr("bad.txt", b"this text was changed after its checksum was taken")
    data = bytearray(open(path, "rb").read())
    bad = data.index(b"this text was changed")
    data[bad] = ord("T")
    open(path, "wb").write(bytes(data))


def local_header_of(data, central):
    (offset,) = struct.unpack_from("<I", data, central + 42)
    assert data[offset:offset + 4] == b"PK\x03\x04"
    return offset


def write_infozip_bad_crc(out, path):
    """Info-ZIP's deflated entries, one of them with a stored CRC that does not match its data."""
    tree = os.path.join(out, "crc_tree")
    os.makedirs(tree, exist_ok=True)
    for name, data in (("good.txt", b"intact"), ("bad.txt", b"deflated text whose checksum is wrong " * 8)):
        with open(os.path.join(tree, name), "wb") as f:
            f.write(data)
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["zip", "-q", "-X", "-9", path, "good.txt", "bad.txt"], cwd=tree, check=True)
    data = bytearray(open(path, "rb").read())
    central = central_directory_entries(data)[1]
    (crc,) = struct.unpack_from("<I", data, central + 16)
    struct.pack_into("<I", data, central + 16, crc ^ 0x00010000)
    struct.pack_into("<I", data, local_header_of(data, central) + 14, crc ^ 0x00010000)
    open(path, "wb").write(bytes(data))


def write_infozip_bomb(out, path):
    """64 MiB of zeros deflated by Info-ZIP."""
    tree = os.path.join(out, "bomb_tree")
    os.makedirs(tree, exist_ok=True)
    with open(os.path.join(tree, "zeros.bin"), "wb") as f:
        f.write(b"\0" * (64 << 20))
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["zip", "-q", "-X", "-9", path, "zeros.bin"], cwd=tree, check=True)
    os.remove(os.path.join(tree, "zeros.bin"))


def write_bombs(out):
    # 64 MiB of zeros deflate to about 64 KiB.
    zeros = b"\0" * (64 << 20)
    with zipfile.ZipFile(os.path.join(out, "bomb.zip"), "w", compression=zipfile.ZIP_DEFLATED) as z:
        z.writestr("zeros.bin", zeros)

    # The same data under a central directory that declares only 1000 bytes.
    data = bytearray(open(os.path.join(out, "bomb.zip"), "rb").read())
    for p in central_directory_entries(data):
        struct.pack_into("<I", data, p + 24, 1000)
    struct.pack_into("<I", data, 22, 1000)
    open(os.path.join(out, "lying_bomb.zip"), "wb").write(bytes(data))

    # A tiny entry that declares almost 4 GiB.
    with zipfile.ZipFile(os.path.join(out, "huge_claim.zip"), "w", compression=zipfile.ZIP_DEFLATED) as z:
        z.writestr("claim.bin", b"\0" * 100)
    data = bytearray(open(os.path.join(out, "huge_claim.zip"), "rb").read())
    for p in central_directory_entries(data):
        struct.pack_into("<I", data, p + 24, 0xFFFFFFF0)
    struct.pack_into("<I", data, 22, 0xFFFFFFF0)
    open(os.path.join(out, "huge_claim.zip"), "wb").write(bytes(data))


def write_escaping(path):
    with zipfile.ZipFile(path, "w") as z:
        for name in ["../evil.txt", "/etc/abs.txt", "ok/../../up.txt", "~/home.txt", "..\\win.txt",
                     "C:/drive.txt", "fine/name..with..dots.txt"]:
            info = zipfile.ZipInfo("placeholder")
            info.filename = name  # zipfile would otherwise normalise some of these names
            z.writestr(info, b"x")


def write_many(out):
    """70,000 entries, more than the classic end record counts: zipfile adds the Zip64 end records. Two
    damaged copies: without the Zip64 records (the classic record then counts 65,535) and with a locator
    that points past the end of the file."""
    path = os.path.join(out, "many.zip")
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_STORED) as z:
        for i in range(70000):
            z.writestr("e%05d" % i, str(i).encode())
    data = open(path, "rb").read()
    record = data.rindex(b"PK\x06\x06")
    locator = data.rindex(b"PK\x06\x07")
    end = data.rindex(b"PK\x05\x06")
    assert record < locator < end
    open(os.path.join(out, "many_without_zip64.zip"), "wb").write(data[:record] + data[end:])
    bad = bytearray(data)
    struct.pack_into("<Q", bad, locator + 8, len(data) + 100)
    open(os.path.join(out, "many_bad_locator.zip"), "wb").write(bytes(bad))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if sys.argv[2:] == ["many"]:
        write_many(out)
        return
    write_python(os.path.join(out, "python_stored.zip"), zipfile.ZIP_STORED)
    write_python(os.path.join(out, "python_deflated.zip"), zipfile.ZIP_DEFLATED)
    write_infozip(out, os.path.join(out, "infozip_stored.zip"), ["-0"])
    write_infozip(out, os.path.join(out, "infozip_deflated.zip"), ["-9"])
    write_bad_crc(os.path.join(out, "bad_crc.zip"))
    write_infozip_bad_crc(out, os.path.join(out, "infozip_bad_crc.zip"))
    write_bombs(out)
    write_infozip_bomb(out, os.path.join(out, "infozip_bomb.zip"))
    write_escaping(os.path.join(out, "escaping.zip"))
    with open(os.path.join(out, "not_a_zip.bin"), "wb") as f:
        f.write(b"this is not an archive" * 10)


if __name__ == "__main__":
    main()
