#!/usr/bin/env python3
"""Reads the icon, the version information and the manifest back from a
built Windows program with wrestool (Debian package icoutils) and checks each.
    tests/windows/check-resources.py PROGRAM.exe VERSION
VERSION is the project's version (1.2.3); the file and product versions must
be it, and the manifest's assembly version its four-number form."""

import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

program, version = sys.argv[1], sys.argv[2]
numbers = [int(n) for n in version.split(".")] + [0] * (4 - len(version.split(".")))
problems = []


def resource(kind):
    """The raw bytes of the program's resource of that type (a number)."""
    result = subprocess.run(["wrestool", "--extract", "--raw", f"--type={kind}", program],
                            capture_output=True, check=False)
    if result.returncode != 0 or not result.stdout:
        problems.append(f"no resource of type {kind} in {program}: {result.stderr.decode().strip()}")
    return result.stdout


def icon_sizes():
    """The pixel sizes of the icon, read from the .ico wrestool rebuilds."""
    result = subprocess.run(["wrestool", "--extract", "--type=14", program], capture_output=True, check=False)
    data = result.stdout
    if result.returncode != 0 or len(data) < 6:
        problems.append(f"no icon in {program}")
        return {}
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        problems.append("the icon is not an .ico")
        return {}
    sizes = {}
    for index in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        image = data[offset:offset + size]
        form = "png" if image.startswith(b"\x89PNG") else "bmp"
        sizes[width or 256] = (height or 256, bits, form)
    return sizes


def version_info(data):
    """The fixed file information and the string table of a VS_VERSIONINFO."""
    def block(offset):
        length, value_length, text = struct.unpack_from("<HHH", data, offset)
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if text else value_length
        value = data[value_start:value_start + value_size]
        children = []
        child = (value_start + value_size + 3) & ~3
        while child < offset + length:
            children.append(block(child))
            child = (child + children[-1][3] + 3) & ~3
        return key, value, children, length

    key, fixed, children, _ = block(0)
    strings = {}

    def collect(entries):
        for name, value, grandchildren, _ in entries:
            if grandchildren:
                collect(grandchildren)
            elif value:
                strings[name] = value.decode("utf-16-le").rstrip("\0")
    collect(children)
    return key, fixed, strings


sizes = icon_sizes()
for size in (16, 20, 24, 32, 40, 48, 64, 128, 256) if sizes else ():
    if size not in sizes:
        problems.append(f"the icon has no {size}x{size} image (it has {sorted(sizes)})")
    elif sizes[size][:2] != (size, 32):
        problems.append(f"the {size} icon is {sizes[size]}, expected {size} pixels high in 32-bit colour")
if 256 in sizes and sizes[256][2] != "png":
    problems.append("the 256 icon is not kept as PNG")

data = resource(16)
if data:
    key, fixed, strings = version_info(data)
    if key != "VS_VERSION_INFO":
        problems.append(f"the version resource is {key!r}, not VS_VERSION_INFO")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
    expected_ms, expected_ls = numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3]
    if signature != 0xFEEF04BD:
        problems.append("the version resource has no fixed file information")
    if (file_ms, file_ls, product_ms, product_ls) != (expected_ms, expected_ls, expected_ms, expected_ls):
        problems.append(f"the fixed file and product versions are not {version}")
    expected = {
        "ProductName": "Paperloom",
        "FileVersion": version,
        "ProductVersion": version,
        "OriginalFilename": "Paperloom.exe",
        "LegalCopyright": "Copyright (c) 2026-2027 The Paperloom developers",
    }
    for name, value in expected.items():
        if strings.get(name) != value:
            problems.append(f"the version's {name} is {strings.get(name)!r}, expected {value!r}")
    if not strings.get("FileDescription", "").startswith("Paperloom"):
        problems.append(f"the version's FileDescription is {strings.get('FileDescription')!r}")

data = resource(24)
if data:
    try:
        manifest = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        problems.append(f"the manifest is not well-formed XML: {error}")
        manifest = None
    if manifest is not None:
        v1, v3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
        settings2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
        settings2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
        compatibility = "{urn:schemas-microsoft-com:compatibility.v1}"

        def text(path):
            found = manifest.find(path)
            return None if found is None else (found.text or "").strip()

        identity = manifest.find(f"{v1}assemblyIdentity")
        quad = ".".join(str(n) for n in numbers)
        if identity is None or identity.get("version") != quad:
            problems.append(f"the manifest's assembly version is not {quad}")
        settings = f"{v3}application/{v3}windowsSettings/"
        checks = {
            "long-path awareness": (text(settings + f"{settings2016}longPathAware"), "true"),
            "per-monitor DPI awareness": (text(settings + f"{settings2016}dpiAwareness"), "PerMonitorV2, PerMonitor"),
            "DPI awareness before Windows 10 1607": (text(settings + f"{settings2005}dpiAware"), "true/pm"),
        }
        for what, (found, wanted) in checks.items():
            if found != wanted:
                problems.append(f"the manifest's {what} is {found!r}, expected {wanted!r}")
        controls = [a for a in manifest.iter(f"{v1}assemblyIdentity")
                    if a.get("name") == "Microsoft.Windows.Common-Controls"]
        if not controls or controls[0].get("version") != "6.0.0.0" or \
                controls[0].get("publicKeyToken") != "6595b64144ccf1df":
            problems.append("the manifest does not depend on Common Controls 6")
        systems = {s.get("Id") for s in manifest.iter(f"{compatibility}supportedOS")}
        if "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" not in systems:
            problems.append(f"the manifest does not name Windows 10 and 11 as supported (it names {systems})")
        level = manifest.find(f".//{v3}requestedExecutionLevel")
        if level is None or level.get("level") != "asInvoker":
            problems.append("the manifest does not ask to run with the user's own rights")

for problem in problems:
    print(problem)
if not problems:
    print(f"{program}: icon {sorted(sizes)}, version {version}, manifest checked")
sys.exit(1 if problems else 0)
