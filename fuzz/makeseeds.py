#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz harnesses into fuzz/corpus/<harness>.

The cabinets are laid out here field by field, like the tests' own crafted
ones: stored and MSZIP folders, several folders, names with folders and
traversal, neighbouring-cabinet names, reserve areas and continued files.
Run it again only to change the seeds; the files it writes are kept in the
repository.
"""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def checksum(data, seed=0):
    s = seed
    n = len(data) // 4 * 4
    for i in range(0, n, 4):
        s ^= struct.unpack_from("<I", data, i)[0]
    tail = 0
    rest = data[n:]
    for b in rest:
        tail = (tail << 8) | b
    return s ^ tail


def block(payload, out_size, reserve=b""):
    sizes = struct.pack("<HH", len(payload), out_size)
    return struct.pack("<I", checksum(sizes, checksum(payload))) + sizes + reserve + payload


def mszip(stream, start, size):
    comp = zlib.compressobj(6, zlib.DEFLATED, -15)
    if start:
        comp = zlib.compressobj(6, zlib.DEFLATED, -15, zdict=stream[max(0, start - 32768):start])
    return b"CK" + comp.compress(stream[start:start + size]) + comp.flush()


def cabinet(folders, files, flags=0, prev=None, nxt=None, reserve=None, block_size=32768):
    """folders: list of compression codes; files: (name, data, folder[, stored index])."""
    streams = [b""] * len(folders)
    offsets = []
    for f in files:
        offsets.append(len(streams[f[2]]))
        streams[f[2]] += f[1]
    data_reserve = b"" if reserve is None else b"\xaa" * reserve[2]
    blocks = []
    for kind, s in zip(folders, streams):
        out = []
        for at in range(0, len(s), block_size):
            n = min(block_size, len(s) - at)
            payload = s[at:at + n] if kind == 0 else mszip(s, at, n)
            out.append(block(payload, n, data_reserve))
        blocks.append(out)
    head_extra = b""
    if reserve is not None:
        flags |= 4
        head_extra += struct.pack("<HBB", reserve[0], reserve[1], reserve[2]) + b"h" * reserve[0]
    if prev:
        flags |= 1
        head_extra += prev[0] + b"\0" + prev[1] + b"\0"
    if nxt:
        flags |= 2
        head_extra += nxt[0] + b"\0" + nxt[1] + b"\0"
    folder_reserve = 0 if reserve is None else reserve[1]
    header_size = 36 + len(head_extra)
    folders_size = len(folders) * (8 + folder_reserve)
    files_at = header_size + folders_size
    file_recs = b""
    for f, off in zip(files, offsets):
        index = f[3] if len(f) > 3 else f[2]
        file_recs += struct.pack("<IIHHHH", len(f[1]), off, index, 0x30D5, 0x4BC0, 0x20) + f[0] + b"\0"
    data_at = files_at + len(file_recs)
    folder_recs = b""
    body = b""
    for kind, out in zip(folders, blocks):
        folder_recs += struct.pack("<IHH", data_at + len(body), len(out), kind) + b"f" * folder_reserve
        body += b"".join(out)
    total = data_at + len(body)
    header = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, total, 0, files_at, 0, 3, 1, len(folders), len(files),
                                   flags, 4242, 0)
    return header + head_extra + folder_recs + file_recs + body


def text(n, seed):
    words = [b"tulip", b"sky", b"spring", b"<p>", b"Flavor", b"~1", b"\r\n", b"IncrediMail"]
    out = b""
    i = seed
    while len(out) < n:
        i = (i * 1103515245 + 12345) & 0x7FFFFFFF
        out += words[i % len(words)] + b" "
    return out[:n]


def write(harness, name, data):
    folder = os.path.join(ROOT, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def cabinets():
    yield "stored", cabinet([0], [(b"Content.ini", b"[General]\r\nDisplay=Tulips\r\n", 0)])
    yield "mszip", cabinet([1], [(b"Flavor.htm", text(3000, 1), 0), (b"Sky~1.jpg", bytes(range(256)) * 4, 0)])
    yield "two_folders", cabinet([1, 0], [(b"a.htm", text(700, 2), 0), (b"b.bin", b"\x00\xff" * 300, 1),
                                          (b"c.txt", b"tail", 0)])
    yield "blocks", cabinet([1], [(b"big.txt", text(70000, 3), 0)], block_size=32768)
    yield "small_blocks", cabinet([0], [(b"x.txt", text(900, 4), 0)], block_size=100)
    yield "names", cabinet([0], [(b"..\\..\\evil.txt", b"x", 0), (b"/abs.txt", b"y", 0), (b"sub\\deep\\ok.txt", b"z", 0),
                                 (b"C:\\drive.txt", b"w", 0), (b"\xc9t\xe9.txt", b"1252", 0), (b"CASE.txt", b"1", 0),
                                 (b"case.TXT", b"2", 0), (b"dup.txt", b"a", 0), (b"dup.txt", b"b", 0)])
    yield "reserve", cabinet([1], [(b"r.txt", text(500, 5), 0)], reserve=(8, 4, 2))
    yield "neighbours", cabinet([0], [(b"cont.txt", b"part", 0, 0xFFFE), (b"own.txt", b"own", 0)],
                                prev=(b"prev.cab", b"disk1"), nxt=(b"next.cab", b"disk3"))
    yield "empty_file", cabinet([0], [(b"empty.txt", b"", 0), (b"one.txt", b"1", 0)])
    yield "lzx_header", cabinet([0x1503], [(b"l.txt", b"", 0)])


def main():
    for name, cab in cabinets():
        write("fdi", name + ".cab", cab)
        write("component", name + ".imf", cab)
    write("fdi", "not_a_cabinet", b"<html>no cabinet</html>")
    write("component", "truncated.imf", dict(cabinets())["mszip"][:400])

    # FCI round trip: choices byte, then (name length, name, data length, data) records.
    def rec(name, data):
        return bytes([len(name)]) + name + struct.pack("<H", len(data)) + data
    write("fci_roundtrip", "stored", b"\x00" + rec(b"Content.ini", b"[General]\r\n") + rec(b"a\\b.txt", text(900, 6)))
    write("fci_roundtrip", "mszip", b"\x01" + rec(b"Flavor.htm", text(5000, 7)) + rec(b"e", b""))
    write("fci_roundtrip", "folders", b"\x11" + rec(b"one", text(300, 8)) + rec(b"two", bytes(range(256))))
    write("fci_roundtrip", "lzx", b"\x02" + rec(b"x", text(2000, 9)))

    ini = (b"; made by the mail client\r\n[General]\r\nCollection = Old \xc9t\xe9  \r\nDisplay=Old Title\r\n\r\n"
           b"[Media]\r\nReplace=Sky~1.jpg\r\n[$\\]\r\nReplace=a.jpg\r\n")
    write("profile", "ascii_value", bytes([0 | (6 << 2)]) + "Ã©x".encode() + b"[General]\r\nA=plain\r\n")
    write("profile", "1252_file", bytes([1 | (5 << 2)]) + b"Cr\xc3\xa8me" + ini)
    write("profile", "mixed_1252", bytes([0 | (1 << 2)]) + b"x" + b"[General]\r\nS=\xc3\xa9t\xc3\xa9\r\nDisplay=\xfc\r\n")
    write("profile", "utf16", bytes([2 | (3 << 2)]) + b"abc" + b"\xff\xfe" + "[General]\r\nCollection=É\r\n".encode("utf-16-le") + b"Z")
    write("profile", "bom", bytes([3 | (2 << 2)]) + b"q\n" + b"\xef\xbb\xbf[General]\nDisplay=\xc3\x89t\xc3\xa9\n")

    reg = (b"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Test]\r\n\"CommonDataPath\"=\"D:\\\\Common\"\r\n"
           b"\"Blob\"=hex:01,02,\\\r\n  03\r\n\r\n[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n\"Display\"=\"Old\"\r\n"
           b"\"Count\"=dword:00000002\r\n\"Expand\"=hex(2):25,41,00\r\n@=\"default\"\r\n")
    write("registry", "regedit4", bytes([0 | (4 << 2)]) + b"T\"\\x" + reg)
    write("registry", "cut_off", bytes([0 | (1 << 2)]) + b"v" + reg + b"\"Tail\"=hex:01,\\\r\n")
    write("registry", "later_format", bytes([1 | (2 << 2)]) + b"\xc3\xa9" + b"Windows Registry Editor Version 5.00\r\n\r\n"
          b"[HKEY_CURRENT_USER\\Software\\IncrediMail]\r\n\"A\"=hex(2):25,00,41,00,c9,00,00,00\r\n")
    write("registry", "1252", bytes([3 | (1 << 2)]) + b"x" + b"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\New]\n\"S\"=\"\xc3\xa9\"\n\"U\"=\"\xfc\"\n")
    write("registry", "not_registry", bytes([0 | (1 << 2)]) + b"x" + b"[General]\r\nA=1\r\n")

    flavor = b"<html><body background=\"Sky~1.jpg\">\r\n<img src=\"~2.gif\">\r\n\x1a after\r\n</body></html>"
    write("rewrite", "flavor_tildes", b"\x03" + flavor)
    write("rewrite", "flavor_names", b"\x01" + flavor)
    write("rewrite", "content_ini", b"\x06" + ini)
    write("rewrite", "cr_only", b"\x02" + b"a~\rb~\r\nc\n\r\n")
    write("rewrite", "utf16", b"\x03" + b"\xff\xfe" + "~x\r\n".encode("utf-16-le"))


if __name__ == "__main__":
    main()
