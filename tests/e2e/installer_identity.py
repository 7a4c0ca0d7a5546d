#!/usr/bin/env python3
"""Reads back the identity `vok sfx --icon --version-info` gave an installer:
the icon group holds exactly the images of the .ico file (in order, bytes
identical), the version resource has the expected strings and fixed
versions, and the program headers agree with the new resource section (the
image size, the base relocations moved behind it, the checksum over the
program image in front of the archive).

Usage: installer_identity.py INSTALLER ICON.ico FILE_VERSION PRODUCT_VERSION KEY=VALUE...
"""
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, __file__.rsplit("/", 1)[0])
from stub_resources import resources  # noqa: E402


def icon_images(ico):
    count = struct.unpack_from("<HHH", ico, 0)[2]
    images = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        images.append(((w, h, colours, planes, bits), ico[offset:offset + size]))
    return images


def version_tree(data, at=0):
    """(key, value bytes, children) of the node at `at`; its end."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[position:position + value_size]
    position = (position + value_size + 3) & ~3
    children = []
    while position < end:
        child, child_end = version_tree(data, position)
        children.append(child)
        position = (child_end + 3) & ~3
    return (key, value, children), end


def checksum(image, field):
    data = bytearray(image)
    data[field:field + 4] = b"\0\0\0\0"
    if len(data) % 2:
        data.append(0)
    total = 0
    for (word,) in struct.iter_unpack("<H", bytes(data)):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16)) + len(image)


def headers(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    count, = struct.unpack_from("<H", image, pe + 6)
    optional_size, = struct.unpack_from("<H", image, pe + 20)
    optional = pe + 24
    plus = struct.unpack_from("<H", image, optional)[0] == 0x20B
    directories = optional + (112 if plus else 96)
    sections = []
    for i in range(count):
        name, vsize, va, raw_size, raw_pointer = struct.unpack_from("<8sIIII", image, optional + optional_size + 40 * i)
        sections.append((name.rstrip(b"\0").decode(), vsize, va, raw_size, raw_pointer))
    return optional, directories, sections


def main():
    installer, icon_path, file_version, product_version = sys.argv[1:5]
    expected_strings = dict(arg.split("=", 1) for arg in sys.argv[5:])
    image = open(installer, "rb").read()
    found = resources(image)
    failures = []

    groups = [name for kind, name in found if kind == 14]
    if groups != [100]:
        failures.append("icon groups %r, expected only 100" % groups)
    else:
        group = found[(14, 100)]
        count = struct.unpack_from("<H", group, 4)[0]
        got = []
        for i in range(count):
            w, h, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            data = found.get((3, icon_id), b"")
            if len(data) != size:
                failures.append("icon %d: size %d in the group, %d in the resource" % (icon_id, size, len(data)))
            got.append(((w, h, colours, planes, bits), data))
        if got != icon_images(open(icon_path, "rb").read()):
            failures.append("the icon group's images differ from the .ico file's")
        icons = sorted(name for kind, name in found if kind == 3)
        used = sorted(struct.unpack_from("<H", group, 6 + 14 * i + 12)[0] for i in range(count))
        if icons != used:
            failures.append("icon resources %r, the group uses %r" % (icons, used))

    version = found.get((16, 1))
    if version is None:
        failures.append("no version resource")
    else:
        (key, fixed, children), _ = version_tree(version)
        if key != "VS_VERSION_INFO":
            failures.append("version resource key %r" % key)
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
        def text(ms, ls):
            return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        if signature != 0xFEEF04BD:
            failures.append("fixed version signature %08x" % signature)
        if text(file_ms, file_ls) != file_version:
            failures.append("fixed file version %s, expected %s" % (text(file_ms, file_ls), file_version))
        if text(product_ms, product_ls) != product_version:
            failures.append("fixed product version %s, expected %s" % (text(product_ms, product_ls), product_version))
        strings = {}
        translation = None
        for child_key, _, grandchildren in children:
            if child_key == "StringFileInfo":
                for table_key, _, entries in grandchildren:
                    if table_key != "040904B0":
                        failures.append("string table %r" % table_key)
                    for name, value, _ in entries:
                        strings[name] = value.decode("utf-16-le").rstrip("\0")
            elif child_key == "VarFileInfo":
                translation = grandchildren[0][1]
        if strings != expected_strings:
            failures.append("strings %r, expected %r" % (strings, expected_strings))
        if translation != struct.pack("<HH", 0x409, 1200):
            failures.append("translation %r" % translation)

    optional, directories, sections = headers(image)
    by_name = {s[0]: s for s in sections}
    rsrc, reloc = by_name.get(".rsrc"), by_name.get(".reloc")
    size_of_image = struct.unpack_from("<I", image, optional + 56)[0]
    last = max(sections, key=lambda s: s[2])
    if size_of_image != (last[2] + max(last[1], last[3]) + 0xFFF) & ~0xFFF:
        failures.append("SizeOfImage %x does not end at the last section" % size_of_image)
    resource_rva, resource_size = struct.unpack_from("<II", image, directories + 16)
    if (resource_rva, resource_size) != (rsrc[2], rsrc[1]):
        failures.append("resource directory %x+%x, section %x+%x" % (resource_rva, resource_size, rsrc[2], rsrc[1]))
    relocations_rva = struct.unpack_from("<I", image, directories + 40)[0]
    if reloc and not reloc[2] <= relocations_rva < reloc[2] + reloc[1]:
        failures.append("base relocations at %x, outside .reloc at %x" % (relocations_rva, reloc[2]))
    if reloc and reloc[2] < rsrc[2] + rsrc[1]:
        failures.append(".reloc overlaps the new resources")
    program_end = max(s[4] + s[3] for s in sections)
    stored = struct.unpack_from("<I", image, optional + 64)[0]
    if stored != checksum(image[:program_end], optional + 64):
        failures.append("checksum %08x differs from the program image's %08x" %
                        (stored, checksum(image[:program_end], optional + 64)))

    for failure in failures:
        print("FAIL: %s: %s" % (installer, failure))
    if not failures:
        print("ok: %s: %d icon images, %d version strings, versions %s / %s, headers and checksum agree" %
              (installer, count, len(strings), file_version, product_version))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
