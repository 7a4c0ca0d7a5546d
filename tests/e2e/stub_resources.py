#!/usr/bin/env python3
"""Checks the resources of a built stub: the string table equals the
built-in texts of src/common/messages.cpp, the dialogs, icon 100 and bitmap
101 are there, and the manifest asks for the expected execution level with
common controls 6.0 and DPI awareness.

Usage: stub_resources.py STUB SOURCE_DIR EXECUTION_LEVEL
"""
import re
import struct
import sys


def resources(image):
    """{(type, name): data} of a PE image; names are ints or strings."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections = struct.unpack_from("<H", image, pe + 6)[0]
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", image, directories + 2 * 8)[0]
    table = optional + optional_size
    for i in range(sections):
        _, _, virtual_address, raw_size, raw_pointer = struct.unpack_from("<8sIIII", image, table + 40 * i)
        if virtual_address <= rsrc_rva < virtual_address + raw_size:
            base = raw_pointer + rsrc_rva - virtual_address
            delta = raw_pointer - virtual_address
            break
    else:
        sys.exit("no resource section")

    def entries(offset):
        named, ids = struct.unpack_from("<HH", image, base + offset + 12)
        for i in range(named + ids):
            name, value = struct.unpack_from("<II", image, base + offset + 16 + 8 * i)
            if name & 0x80000000:
                length = struct.unpack_from("<H", image, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                name = image[start:start + 2 * length].decode("utf-16-le")
            yield name, value

    found = {}
    for kind, kind_value in entries(0):
        for name, name_value in entries(kind_value & 0x7FFFFFFF):
            for _, leaf in entries(name_value & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", image, base + leaf)
                found[(kind, name)] = image[rva + delta:rva + delta + size]
    return found


def main():
    stub, source, level = sys.argv[1:4]
    found = resources(open(stub, "rb").read())
    failures = []

    sys.dont_write_bytecode = True  # nothing written into the source tree
    sys.path.insert(0, source + "/src/res")
    import make_strings
    header = open(source + "/src/common/messages.h").read()
    ids = {name: int(value) for name, value in re.findall(r"\b(kMsg\w+)\s*=\s*(\d+)", header)}
    expected = {}
    for name, literals in re.findall(r'\{\s*(kMsg\w+)\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}',
                                     open(source + "/src/common/messages.cpp").read()):
        expected[ids[name]] = make_strings.c_string(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
    strings = {}
    for (kind, block), data in found.items():
        if kind != 6:
            continue
        position = 0
        for index in range(16):
            length = struct.unpack_from("<H", data, position)[0]
            text = data[position + 2:position + 2 + 2 * length].decode("utf-16-le")
            position += 2 + 2 * length
            if length:
                strings[(block - 1) * 16 + index] = text
    if strings != expected:
        failures.append("string table differs from the built-in texts: %r" %
                        {k: (strings.get(k), expected.get(k)) for k in set(strings) | set(expected)
                         if strings.get(k) != expected.get(k)})
    if sorted(expected) != list(range(100, 105)) + list(range(107, 122)) + list(range(123, 134)) + \
            list(range(150, 156)):
        failures.append("unexpected message ids %r" % sorted(expected))
    for dialog in ("STARTDLG", "LICENSEDLG", "GETPASSWORD1", "ASKNEXTVOL", "REPLACEFILEDLG", "RENAMEDLG"):
        if (5, dialog) not in found:
            failures.append("dialog %s missing" % dialog)
    if (14, 100) not in found:
        failures.append("icon 100 missing")
    if (2, 101) not in found:
        failures.append("bitmap 101 missing")
    manifest = found.get((24, 1), b"").decode("utf-8", "replace")
    for part in ('level="%s"' % level, "Microsoft.Windows.Common-Controls", 'version="6.0.0.0"',
                 "PerMonitorV2", ">true</dpiAware>", "supportedOS"):
        if part not in manifest:
            failures.append("manifest lacks " + part)
    for failure in failures:
        print(stub + ": " + failure)
    if not failures:
        print(stub + ": %d strings, 6 dialogs, icon, bitmap and %s manifest" % (len(strings), level))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
