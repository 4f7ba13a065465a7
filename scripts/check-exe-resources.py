#!/usr/bin/env python3
"""Reads the application manifest and the version resource back from the built Windows program
and checks them against the project version; checks the program stays small enough to copy
into every tree it parks. Usage: check-exe-resources.py <Fernwick.exe> <version>"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

MAX_SIZE = 512 * 1024
RT_VERSION, RT_MANIFEST = 16, 24
SUPPORTED_OS = {  # the compatibility identifiers Windows defines for each version
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def resources(image):
    """{(type, id): bytes} of every resource in a PE image; names given as strings are skipped."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, _ = struct.unpack_from("<II", image, directories + 2 * 8)
    if resource_rva == 0:
        return {}
    table = []
    for index in range(sections):
        header = optional + optional_size + 40 * index
        size, rva, raw_size, raw = struct.unpack_from("<IIII", image, header + 8)
        table.append((rva, max(size, raw_size), raw))

    def offset(address):
        for rva, size, raw in table:
            if rva <= address < rva + size:
                return raw + address - rva
        raise ValueError(f"address {address:#x} in no section")

    base = offset(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", image, base + directory + 12)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * index)
            if not name & 0x80000000:
                yield name, target

    found = {}
    for kind, types in entries(0):
        for ident, languages in entries(types & 0x7FFFFFFF):
            for _, leaf in entries(languages & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from("<II", image, base + leaf)
                start = offset(data_rva)
                found[(kind, ident)] = image[start:start + size]
    return found


def version_block(data, at=0):
    """One node of a version resource: (key, value, children)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + 6
    while data[end:end + 2] != b"\0\0":
        end += 2
    key = data[at + 6:end].decode("utf-16-le")
    value_at = (end + 2 + 3) & ~3
    if is_text:
        value = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        value_end = value_at + 2 * value_length
    else:
        value = data[value_at:value_at + value_length]
        value_end = value_at + value_length
    children, child = [], (value_end + 3) & ~3
    while child < at + length:
        children.append(version_block(data, child))
        child = (child + struct.unpack_from("<H", data, child)[0] + 3) & ~3
    return key, value, children


def check_version(data, version, fail):
    key, fixed, children = version_block(data)
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        return fail(f"version resource has key {key!r} and a {len(fixed)}-byte fixed part")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        fail(f"fixed version part has signature {signature:#x}")
    parts = [int(part) for part in version.split(".")] + [0]
    expected = ((parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3])
    if (file_ms, file_ls) != expected or (product_ms, product_ls) != expected:
        fail(f"binary file/product version {file_ms:#x}.{file_ls:#x}/{product_ms:#x}."
             f"{product_ls:#x}, expected {expected[0]:#x}.{expected[1]:#x}")
    strings = {}
    for block, _, tables in children:
        if block == "StringFileInfo":
            for _, _, values in tables:
                strings.update({name: text for name, text, _ in values})
    wanted = {"ProductName": "Fernwick", "FileVersion": version, "ProductVersion": version,
              "OriginalFilename": "Fernwick.exe"}
    for name, text in wanted.items():
        if strings.get(name) != text:
            fail(f"version string {name} is {strings.get(name)!r}, expected {text!r}")
    for name in ("FileDescription", "LegalCopyright"):
        if not strings.get(name):
            fail(f"version string {name} is missing")
    if "Fernwick authors" not in strings.get("LegalCopyright", ""):
        fail("the copyright does not name the Fernwick authors")
    print("version:", ", ".join(f"{name}={text}" for name, text in sorted(strings.items())))


def check_manifest(data, fail):
    root = ElementTree.fromstring(data)
    levels = [element.get("level") for element in root.iter()
              if element.tag.endswith("}requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        fail(f"requested execution levels {levels}, expected ['asInvoker']")
    systems = {element.get("Id").lower() for element in root.iter()
               if element.tag.endswith("}supportedOS")}
    for ident, name in SUPPORTED_OS.items():
        if ident not in systems:
            fail(f"manifest does not declare {name}")
    print("manifest:", ", ".join(levels + [name for i, name in SUPPORTED_OS.items() if i in systems]))


def main():
    path, version = sys.argv[1], sys.argv[2]
    failures = []
    fail = failures.append
    with open(path, "rb") as program:
        image = program.read()
    print(f"size: {len(image)} bytes (limit {MAX_SIZE})")
    if len(image) > MAX_SIZE:
        fail(f"{path} is {len(image)} bytes, over {MAX_SIZE}")
    found = resources(image)
    if (RT_VERSION, 1) in found:
        check_version(found[(RT_VERSION, 1)], version, fail)
    else:
        fail("no version resource")
    if (RT_MANIFEST, 1) in found:
        check_manifest(found[(RT_MANIFEST, 1)], fail)
    else:
        fail("no application manifest with ID 1")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
