#!/usr/bin/python3
"""Generates src/core/url/idna_tables.inc, the data of the ICU-free IDNA implementation.

From the Unicode Character Database (Debian's unicode-data, /usr/share/unicode):
canonical decompositions, combining classes, composition exclusions (for NFC), general
category (marks), bidi classes and joining types. The UTS #46 mapping table itself is
not in that package, so it is read from ICU's "uts46" normaliser (the data ICU's own
UTS #46 implementation uses: every code point mapped and NFC-composed, disallowed ones
to U+FFFD, ignored ones to nothing), through ctypes on the system's libicuuc. Both come
from the same Unicode version; the script checks that they agree on it.

Run: /usr/bin/python3 tools/idna/generate_tables.py > src/core/url/idna_tables.inc
"""
import ctypes
import ctypes.util
import glob
import os
import re
import sys

UCD = "/usr/share/unicode"


def ucd_lines(name):
    with open(os.path.join(UCD, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_range(text):
    if ".." in text:
        a, b = text.split("..")
        return int(a, 16), int(b, 16)
    return int(text, 16), int(text, 16)


def unicode_data():
    """cp -> (category, ccc, bidi, decomposition), ranges expanded."""
    out = {}
    first = None
    for f in ucd_lines("UnicodeData.txt"):
        cp = int(f[0], 16)
        record = (f[2], int(f[3]), f[4], f[5])
        if f[1].endswith("First>"):
            first = cp
            continue
        if f[1].endswith("Last>"):
            for c in range(first, cp + 1):
                out[c] = record
            continue
        out[cp] = record
    return out


def icu():
    path = sorted(glob.glob("/usr/lib/*/libicuuc.so.*[0-9]"))[0]
    lib = ctypes.CDLL(path)
    version = re.search(r"\.so\.(\d+)", path).group(1)

    def fn(name, restype, *args):
        f = getattr(lib, f"{name}_{version}")
        f.restype = restype
        f.argtypes = list(args)
        return f

    err = ctypes.c_int(0)
    get = fn("unorm2_getInstance", ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int,
             ctypes.POINTER(ctypes.c_int))
    normalize = fn("unorm2_normalize", ctypes.c_int32, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32,
                   ctypes.c_void_p, ctypes.c_int32, ctypes.POINTER(ctypes.c_int))
    uts46 = get(None, b"uts46", 0, ctypes.byref(err))
    assert err.value <= 0 and uts46, "ICU's uts46 data is missing"
    get_version = fn("u_getUnicodeVersion", None, ctypes.c_void_p)
    v = (ctypes.c_uint8 * 4)()
    get_version(v)
    src = (ctypes.c_uint16 * 2)()
    dst = (ctypes.c_uint16 * 64)()

    def mapped(cp):
        s = chr(cp).encode("utf-16-le")
        n = len(s) // 2
        ctypes.memmove(src, s, len(s))
        e = ctypes.c_int(0)
        length = normalize(uts46, src, n, dst, 64, ctypes.byref(e))
        assert e.value <= 0, (hex(cp), e.value)
        return bytes(dst)[: length * 2].decode("utf-16-le", "surrogatepass")

    return mapped, f"{v[0]}.{v[1]}.{v[2]}"


def ucd_version():
    with open(os.path.join(UCD, "ReadMe.txt"), encoding="utf-8") as f:
        m = re.search(r"Version (\d+\.\d+\.\d+)", f.read())
    return m.group(1) if m else "?"


def runs(values, default):
    """[(start, end, value)] for code points whose value differs from default."""
    out = []
    for cp in range(0x110000):
        v = values.get(cp, default)
        if v == default:
            continue
        if out and out[-1][1] == cp - 1 and out[-1][2] == v:
            out[-1] = (out[-1][0], cp, v)
        else:
            out.append((cp, cp, v))
    return out


def main():
    mapped, icu_unicode = icu()
    version = ucd_version()
    if not icu_unicode.startswith(version.rsplit(".", 1)[0]):
        sys.exit(f"ICU has Unicode {icu_unicode}, the UCD files are {version}")
    data = unicode_data()

    # --- UTS #46 mapping: status runs and mapping strings ---
    VALID, IGNORED, DISALLOWED, MAPPED = 0, 1, 2, 3
    entries = []  # (start, end, status, offset, length)
    pool = []
    pool_index = {}
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            status, text = DISALLOWED, None
        else:
            m = mapped(cp)
            if m == "":
                status, text = IGNORED, None
            elif "\ufffd" in m and cp != 0xFFFD:
                status, text = DISALLOWED, None
            elif cp == 0xFFFD:
                status, text = DISALLOWED, None
            elif m == chr(cp):
                status, text = VALID, None
            else:
                status, text = MAPPED, m
        if status == MAPPED:
            cps = [ord(c) for c in text]
            key = tuple(cps)
            if key not in pool_index:
                pool_index[key] = len(pool)
                pool.extend(cps)
            entries.append((cp, cp, status, pool_index[key], len(cps)))
        elif entries and entries[-1][2] == status and entries[-1][1] == cp - 1 and status != MAPPED:
            entries[-1] = (entries[-1][0], cp, status, 0, 0)
        else:
            entries.append((cp, cp, status, 0, 0))

    # --- NFC data ---
    exclusions = set()
    for f in ucd_lines("CompositionExclusions.txt"):
        a, b = code_range(f[0])
        exclusions.update(range(a, b + 1))
    canonical = {}
    for cp, (_, _, _, decomposition) in data.items():
        if decomposition and not decomposition.startswith("<"):
            canonical[cp] = [int(x, 16) for x in decomposition.split()]

    def full(cp):
        if cp not in canonical:
            return [cp]
        out = []
        for c in canonical[cp]:
            out.extend(full(c))
        return out

    ccc = {cp: r[1] for cp, r in data.items() if r[1] != 0}
    decomposition_entries = []
    decomposition_pool = []
    for cp in sorted(canonical):
        d = full(cp)
        decomposition_entries.append((cp, len(decomposition_pool), len(d)))
        decomposition_pool.extend(d)
    compositions = []
    for cp in sorted(canonical):
        d = canonical[cp]
        if len(d) != 2 or cp in exclusions or ccc.get(cp, 0) != 0 or ccc.get(d[0], 0) != 0:
            continue
        compositions.append((d[0], d[1], cp))
    compositions.sort()

    # --- properties for the validity checks ---
    bidi_names = ["L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS", "ON",
                  "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"]
    bidi = {cp: r[2] for cp, r in data.items()}
    marks = {cp: True for cp, r in data.items() if r[0] in ("Mn", "Mc", "Me")}
    joining = {}
    for f in ucd_lines("ArabicShaping.txt"):
        joining[int(f[0], 16)] = f[2]
    for cp, r in data.items():
        if cp not in joining and r[0] in ("Mn", "Me", "Cf"):
            joining[cp] = "T"

    w = sys.stdout.write
    w(f"// Generated by tools/idna/generate_tables.py from the Unicode Character Database {version}\n")
    w(f"// and ICU's UTS #46 mapping data (Unicode {icu_unicode}). Do not edit.\n")
    w("// NOLINTBEGIN\n")
    w("namespace brindel::url::idna::tables {\n\n")
    w(f"inline constexpr const char* kUnicodeVersion = \"{version}\";\n\n")
    w("enum Status : unsigned char { kValid = 0, kIgnored = 1, kDisallowed = 2, kMapped = 3 };\n")
    w("struct MappingRun { char32_t first, last; unsigned char status; unsigned short length; unsigned int offset; };\n")
    w("inline constexpr MappingRun kMapping[] = {\n")
    for a, b, s, off, n in entries:
        w(f"  {{0x{a:X}, 0x{b:X}, {s}, {n}, {off}}},\n")
    w("};\n")
    w("inline constexpr char32_t kMappingPool[] = {\n")
    for i in range(0, len(pool), 12):
        w("  " + ", ".join(f"0x{c:X}" for c in pool[i:i + 12]) + ",\n")
    w("};\n\n")
    w("struct Decomposition { char32_t cp; unsigned short offset; unsigned char length; };\n")
    w("inline constexpr Decomposition kDecompositions[] = {\n")
    for cp, off, n in decomposition_entries:
        w(f"  {{0x{cp:X}, {off}, {n}}},\n")
    w("};\n")
    w("inline constexpr char32_t kDecompositionPool[] = {\n")
    for i in range(0, len(decomposition_pool), 12):
        w("  " + ", ".join(f"0x{c:X}" for c in decomposition_pool[i:i + 12]) + ",\n")
    w("};\n")
    w("struct Composition { char32_t first, second, composite; };\n")
    w("inline constexpr Composition kCompositions[] = {\n")
    for a, b, c in compositions:
        w(f"  {{0x{a:X}, 0x{b:X}, 0x{c:X}}},\n")
    w("};\n\n")
    w("struct ValueRun { char32_t first, last; unsigned char value; };\n")
    w("inline constexpr ValueRun kCombiningClass[] = {\n")
    for a, b, v in runs(ccc, 0):
        w(f"  {{0x{a:X}, 0x{b:X}, {v}}},\n")
    w("};\n")
    w("enum Bidi : unsigned char { " + ", ".join(f"k{n} = {i}" for i, n in enumerate(bidi_names)) + " };\n")
    w("inline constexpr ValueRun kBidi[] = {  // code points not listed are L\n")
    for a, b, v in runs({cp: bidi_names.index(v) for cp, v in bidi.items()}, 0):
        w(f"  {{0x{a:X}, 0x{b:X}, {v}}},\n")
    w("};\n")
    w("inline constexpr ValueRun kMarks[] = {\n")
    for a, b, v in runs({cp: 1 for cp in marks}, 0):
        w(f"  {{0x{a:X}, 0x{b:X}, 1}},\n")
    w("};\n")
    join_names = ["U", "C", "D", "L", "R", "T"]
    w("enum Joining : unsigned char { " + ", ".join(f"kJoin{n} = {i}" for i, n in enumerate(join_names)) + " };\n")
    w("inline constexpr ValueRun kJoining[] = {  // code points not listed are U\n")
    for a, b, v in runs({cp: join_names.index(v) for cp, v in joining.items()}, 0):
        w(f"  {{0x{a:X}, 0x{b:X}, {v}}},\n")
    w("};\n\n")
    w("}  // namespace brindel::url::idna::tables\n")
    w("// NOLINTEND\n")


if __name__ == "__main__":
    main()
