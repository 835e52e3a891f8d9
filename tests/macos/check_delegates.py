#!/usr/bin/env python3
"""Reads clang's textual AST dump (-Xclang -ast-dump) of one Objective-C++ source on
standard input and checks the delegate methods its classes implement.

A delegate method is found by its name: Cocoa names them after the object that calls them
(webView:..., download:..., windowDidBecomeKey:, applicationDidFinishLaunching:), so a
method whose name starts like the methods of a protocol its class adopts is meant for that
protocol. Such a method must be one the protocol declares: a misspelt optional method
compiles, and the caller never sends it. The protocol NSObject gives no prefix (its
methods are not delegate callbacks).

Usage: clang++ ... -Xclang -ast-dump SOURCE | check_delegates.py SOURCE
Exits 1 with a message per such method; 2 when the dump does not show what the source
implements (so a broken dump cannot pass for a clean one).
"""
import re
import sys
from collections import defaultdict

NODE = re.compile(r"^((?:[| ] )*)[|`]-(.*)$")
DECL = re.compile(r"^(ObjCProtocolDecl|ObjCInterfaceDecl|ObjCImplementationDecl) 0x[0-9a-f]+ .* (\w+)$")
PROTOCOL_REF = re.compile(r"^ObjCProtocol 0x[0-9a-f]+ '(\w+)'$")
METHOD = re.compile(r"\s([-+])\s([A-Za-z_][\w:]*)\s'")
IMPLEMENTATION = re.compile(r"@implementation\s+(\w+)")


def prefix(selector):
    match = re.match(r"[a-z]+", selector)
    return match.group(0) if match else ""


def read_dump(lines):
    protocol_methods = defaultdict(set)  # protocol -> {"-sel", "+sel"}
    protocol_parents = defaultdict(set)
    defined_protocols = set()
    adopted = defaultdict(set)  # class -> protocols its interface names
    implemented = defaultdict(list)  # class -> ["-sel", ...]
    kind = name = None
    depth = 0
    for line in lines:
        node = NODE.match(line.rstrip("\n"))
        if not node:
            continue
        level = len(node.group(1)) // 2
        child = node.group(2)
        # Declarations may sit at any depth (inside extern "C", say); what matters is one
        # of interest and its direct children.
        if kind is None or level <= depth:
            match = DECL.match(child)
            kind, name = (match.group(1), match.group(2)) if match else (None, None)
            depth = level
            continue
        if level != depth + 1:
            continue
        if kind == "ObjCProtocolDecl":
            defined_protocols.add(name)  # a forward declaration has no children
        if child.startswith("ObjCMethodDecl "):
            methods = METHOD.findall(child)
            if not methods:
                continue
            sign, selector = methods[-1]
            if kind == "ObjCProtocolDecl":
                protocol_methods[name].add(sign + selector)
            elif kind == "ObjCImplementationDecl":
                implemented[name].append(sign + selector)
        elif child.startswith("ObjCProtocol "):
            ref = PROTOCOL_REF.match(child)
            if not ref:
                continue
            if kind == "ObjCProtocolDecl":
                protocol_parents[name].add(ref.group(1))
            elif kind == "ObjCInterfaceDecl":
                adopted[name].add(ref.group(1))
    return protocol_methods, protocol_parents, defined_protocols, adopted, implemented


def closure(protocols, parents):
    seen = set()
    stack = list(protocols)
    while stack:
        protocol = stack.pop()
        if protocol not in seen:
            seen.add(protocol)
            stack.extend(parents.get(protocol, ()))
    return seen


def main():
    source = sys.argv[1]
    with open(source, encoding="utf-8") as f:
        expected = set(IMPLEMENTATION.findall(f.read()))
    methods, parents, defined, adopted, implemented = read_dump(sys.stdin)

    missing = sorted(expected - set(implemented))
    if missing:
        print(f"{source}: the AST dump shows no implementation of {', '.join(missing)}", file=sys.stderr)
        return 2

    problems = []
    for cls in sorted(implemented):
        protocols = closure(adopted.get(cls, ()), parents)
        unseen = sorted(p for p in protocols if p not in defined and p != "NSObject")
        if unseen:
            problems.append(f"{cls} adopts {', '.join(unseen)}, whose declaration is not visible")
            continue
        declared = set().union(*(methods[p] for p in protocols)) if protocols else set()
        prefixes = {prefix(m[1:]) for p in protocols if p != "NSObject" for m in methods[p]} - {""}
        names = ", ".join(sorted(p for p in protocols if p != "NSObject"))
        for method in implemented[cls]:
            if method not in declared and prefix(method[1:]) in prefixes:
                problems.append(
                    f"{method[0]}[{cls} {method[1:]}] is not a method of {names}: nothing would call it")
    for problem in problems:
        print(f"{source}: error: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
