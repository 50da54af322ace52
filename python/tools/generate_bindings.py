#!/usr/bin/env python3
"""Generate the C/C++ sources of the `ozm` module from the .sip declarations.

Steps:
1. Copy the .sip tree, add the typed property classes that
   property_family.py generates as objects/property_family.sip, and expand
   every plain `enum Name { ... };` into the two forms the module exposes:
   `enum class Name { ... };` (an enum.Enum class) and one int constant per
   member in the same scope. SIP refuses an anonymous enum that repeats the
   members, so the constants are declared as `const int` (module level, enum
   at column 0) or `static const int` (inside a class, enum indented). `enum class` declarations are left as
   they are (enumeration class only). Every block of hand-written wrapper
   code is put inside a try block (guard_handwritten_code).
2. Run SIP's code generator as a standalone project (its runtime is compiled
   into the module, ABI 13.0).
3. Mend faults of the generated runtime: apply the unified diffs of
   python/sip_patches/ in name order, each saying why at its top. A hunk
   applies only where the text it replaces occurs exactly once; any other
   text stops the build, so a different runtime gets its mends reviewed.
   A method with a written docstring (which begins with its signature
   line) reported a wrong argument without that signature: the wrapper now
   hands its docstring to the report as every other method does.
4. Copy the results into the output folder, touching only files whose
   content changed, so an edit to one class rebuilds one wrapper.
"""

import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import property_family  # noqa: E402

ENUM_RE = re.compile(r"^(?P<indent>[ \t]*)enum[ \t]+(?P<name>[A-Za-z_]\w*)\s*(?P<annot>/[^/\n]*/)?\s*\{(?P<body>.*?)\};",
                     re.MULTILINE | re.DOTALL)

PYPROJECT = """\
[build-system]
requires = ["sip >=6.6.2, <7"]
build-backend = "sipbuild.api"

[tool.sip.metadata]
name = "ozm"

[tool.sip.project]
abi-version = "13.0"
sip-files-dir = "sip"
build-dir = "build"

[tool.sip.bindings.ozm]
sip-file = "ozm.sip"
exceptions = true
release-gil = false
"""


MEMBER_RE = re.compile(r"^\s*([A-Za-z_]\w*)")


def enum_members(body):
    body = re.sub(r"//[^\n]*", "", body)
    body = re.sub(r"/\*.*?\*/", "", body, flags=re.DOTALL)
    names = []
    for item in body.split(","):
        match = MEMBER_RE.match(item)
        if match:
            names.append(match.group(1))
    return names


def expand_enum_pairs(text):
    def pair(match):
        indent, name, body = match.group("indent"), match.group("name"), match.group("body")
        annot = match.group("annot") or ""
        storage = "static const int" if indent else "const int"
        constants = "".join(f"\n{indent}{storage} {member};" for member in enum_members(body))
        return f"{indent}enum class {name} {annot}{{{body}}};{constants}"
    return ENUM_RE.sub(pair, text)


# SIP puts the calls it generates inside try blocks, but not the blocks of
# hand-written wrapper code: a C++ exception (a failed allocation) leaving
# one would end the interpreter. Each block that Python calls reach is
# wrapped; the catch raises the module's Python exception and then reports
# the error the way its kind of block does. Virtual catchers are left out:
# the SDK called them, and an exception from them goes back to it.
GUARDED_FAILURES = {
    "GetCode": "sipPy = SIP_NULLPTR;",
    "SetCode": "sipErr = 1;",
    "ConvertToTypeCode": "if (sipIsErr)\n            *sipIsErr = 1;\n        return 0;",
    "ConvertFromTypeCode": "return SIP_NULLPTR;",
}
DIRECTIVE_RE = re.compile(r"%(\w+)")


def method_code_failure(declaration, body):
    """How a %MethodCode block reports an error: a function that parses its
    own arguments returns null; a block may use either of SIP's flags."""
    if re.search(r"/[^/]*\bNoArgParser\b[^/]*/", declaration):
        return "return SIP_NULLPTR;"
    if re.search(r"\bsipError\b", body):
        return "sipError = sipErrorFail;"
    return "sipIsErr = 1;"


def guard_handwritten_code(text):
    """The .sip text with each guarded block inside a try block; the
    declaration before a %MethodCode block (its %Docstring skipped) says
    whether SIP parses the arguments."""
    lines = text.split("\n")
    out = []
    declaration = pending = ""
    i = 0
    while i < len(lines):
        line = lines[i]
        directive = DIRECTIVE_RE.match(line)
        kind = directive.group(1) if directive else ""
        if not (kind.endswith("Code") or kind == "Docstring"):
            out.append(line)
            code = re.sub(r"//.*", "", line).strip()
            if code:
                pending = f"{pending} {code}" if pending else code
                if code.endswith((";", "{", "}")):
                    declaration, pending = pending, ""
            i += 1
            continue
        end = i + 1
        while end < len(lines) and not lines[end].startswith("%End"):
            end += 1
        body = lines[i + 1:end]
        if kind == "MethodCode":
            failure = method_code_failure(declaration, "\n".join(body))
        else:
            failure = GUARDED_FAILURES.get(kind)
        out.append(line)
        if failure:
            out += ["    try", "    {", *body, "    }", "    catch (...)", "    {",
                    "        ozmRaiseCaughtException();", f"        {failure}", "    }"]
        else:
            out += body
        out += lines[end:end + 1]
        i = end + 1
    return "\n".join(out)


def copy_sources(sip_dir, target):
    texts = []
    for root, _, files in os.walk(sip_dir):
        for name in files:
            if not name.endswith(".sip"):
                continue
            src = os.path.join(root, name)
            dst = os.path.join(target, os.path.relpath(src, sip_dir))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            with open(src, encoding="utf-8") as f:
                text = f.read()
            texts.append(text)
            with open(dst, "w", encoding="utf-8") as f:
                f.write(guard_handwritten_code(expand_enum_pairs(text)))
    family = os.path.join(target, "objects", "property_family.sip")
    os.makedirs(os.path.dirname(family), exist_ok=True)
    try:
        family_text = property_family.generate(texts)
    except property_family.UnresolvedError as error:
        sys.exit(f"generate_bindings.py: {error}")
    with open(family, "w", encoding="utf-8") as f:
        f.write(guard_handwritten_code(family_text))


PATCH_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "sip_patches")
HUNK_RE = re.compile(r"^@@ -\d+(?:,(\d+))? \+\d+(?:,(\d+))? @@")


def read_patch(path):
    """The hunks of a unified diff as (file name, old text, new text). Text
    outside the hunks (a description, file headers) is skipped."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    hunks = []
    name = None
    old_left = new_left = 0
    for line in lines:
        if old_left > 0 or new_left > 0:
            if line.startswith("\\"):
                continue
            tag, text = (line[0], line[1:]) if line else (" ", "")
            if tag not in " -+":
                raise ValueError(f"unexpected line in a hunk: {line!r}")
            if tag in " -":
                old.append(text)
                old_left -= 1
            if tag in " +":
                new.append(text)
                new_left -= 1
            if old_left < 0 or new_left < 0:
                raise ValueError("a hunk longer than its header says")
            continue
        if line.startswith("+++ "):
            name = line[4:].split("\t")[0].strip()
            name = name[2:] if name.startswith("b/") else name
            continue
        match = HUNK_RE.match(line)
        if match:
            if name is None:
                raise ValueError("a hunk before its file header")
            old_left = int(match.group(1) or 1)
            new_left = int(match.group(2) or 1)
            old, new = [], []
            hunks.append((name, old, new))
    if old_left > 0 or new_left > 0:
        raise ValueError("the last hunk is cut short")
    return [(name, "".join(t + "\n" for t in o), "".join(t + "\n" for t in n)) for name, o, n in hunks]


def patch_runtime(generated, patch_dir=PATCH_DIR):
    for patch in sorted(f for f in os.listdir(patch_dir) if f.endswith(".patch")):
        try:
            hunks = read_patch(os.path.join(patch_dir, patch))
        except ValueError as error:
            sys.exit(f"generate_bindings.py: {patch}: {error}")
        if not hunks:
            sys.exit(f"generate_bindings.py: {patch} holds no hunk")
        for number, (name, old, new) in enumerate(hunks, 1):
            path = os.path.join(generated, name)
            if not os.path.isfile(path):
                sys.exit(f"generate_bindings.py: {patch}: the SIP runtime has no {name}")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            if text.count(old) != 1:
                sys.exit(f"generate_bindings.py: {patch}, hunk {number}: the text it patches in the SIP "
                         f"runtime's {name} changed; review the patch")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(old, new))


NO_METHOD_RE = re.compile(r"sipNoMethod\(sipParseErr, sipName_(\w+), sipName_(\w+), SIP_NULLPTR\);")


def patch_wrappers(generated):
    for name in os.listdir(generated):
        if not name.endswith(".cpp"):
            continue
        path = os.path.join(generated, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()

        def with_doc(match):
            doc = f"doc_{match.group(1)}_{match.group(2)}"
            if f"PyDoc_STRVAR({doc}," not in text:
                return match.group(0)
            return f"sipNoMethod(sipParseErr, sipName_{match.group(1)}, sipName_{match.group(2)}, {doc});"

        patched = NO_METHOD_RE.sub(with_doc, text)
        if patched != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(patched)


def sync(generated, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    wanted = set()
    for name in os.listdir(generated):
        src = os.path.join(generated, name)
        if not os.path.isfile(src) or not name.endswith((".c", ".cpp", ".h")):
            continue
        wanted.add(name)
        dst = os.path.join(out_dir, name)
        if not os.path.exists(dst) or not filecmp.cmp(src, dst, shallow=False):
            shutil.copyfile(src, dst)
    for name in os.listdir(out_dir):
        if name not in wanted:
            os.remove(os.path.join(out_dir, name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sip-dir", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    # The generated code names the .sip files it came from in #line
    # directives, so the work folder keeps one place: a changing one would
    # rewrite, and rebuild, every wrapper on every run.
    work = os.path.join(os.path.dirname(os.path.abspath(args.out)), "sipwork")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    copy_sources(os.path.abspath(args.sip_dir), os.path.join(work, "sip"))
    with open(os.path.join(work, "pyproject.toml"), "w") as f:
        f.write(PYPROJECT)
    cmd = [sys.executable, "-c", "import sys; from sipbuild.tools.build import main; sys.exit(main())",
           "--no-compile", "--quiet"]
    result = subprocess.run(cmd, cwd=work)
    if result.returncode != 0:
        sys.exit(result.returncode)
    patch_runtime(os.path.join(work, "build", "ozm"))
    patch_wrappers(os.path.join(work, "build", "ozm"))
    sync(os.path.join(work, "build", "ozm"), os.path.abspath(args.out))


if __name__ == "__main__":
    main()
