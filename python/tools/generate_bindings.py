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
   they are (enumeration class only).
2. Run SIP's code generator as a standalone project (its runtime is compiled
   into the module, ABI 13.0).
3. Mend faults of the generated runtime:
   - its second argument pass read the keyword-name list without checking
     it exists (with keyword arguments disabled, a constructor with
     optional parameters called with a keyword crashed instead of
     reporting the unknown keyword);
   - deleting an attribute handed a null value to setters that do not
     expect one;
   - looking for the enums of a class read the type table at index -1 for
     every module-level enum;
   - assign() copied a value without what its wrapper keeps alive for it
     (the strings of an OzmStringArray): it now hands both wrappers to
     ozmAfterAssign(), which the module defines;
   - assigning an instance attribute through its class replaced the
     attribute for every instance: the descriptor now refuses it;
   - a text argument given as a buffer other than bytes was used in place
     and read up to a NUL its memory need not hold: it is now copied into
     bytes;
   - a one-character str refused as a char argument because its UTF-8 form
     is longer than one byte failed without an exception (SystemError): it
     now raises the same TypeError as any other refused char.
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
import tempfile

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
                f.write(expand_enum_pairs(text))
    family = os.path.join(target, "objects", "property_family.sip")
    os.makedirs(os.path.dirname(family), exist_ok=True)
    with open(family, "w", encoding="utf-8") as f:
        f.write(property_family.generate(texts))


RUNTIME_MENDS = [
    ("sip_core.c",
     "        else if (sipKwdArgs != NULL)\n        {\n            const char *name = kwdlist[a - selfarg];",
     "        else if (sipKwdArgs != NULL && kwdlist != NULL)\n        {\n            const char *name = kwdlist[a - selfarg];"),
    ("sip_descriptors.c",
     "    /* Check that the value isn't const. */\n    if (vd->vd->vd_setter == NULL)",
     "    /* Attributes cannot be deleted. */\n"
     "    if (value == NULL)\n"
     "    {\n"
     "        PyErr_Format(PyExc_AttributeError,\n"
     "                \"'%s' object attribute '%s' cannot be deleted\",\n"
     "                sipPyNameOfContainer(vd->cod, vd->td), vd->vd->vd_name);\n"
     "\n"
     "        return -1;\n"
     "    }\n"
     "\n"
     "    /* Check that the value isn't const. */\n    if (vd->vd->vd_setter == NULL)"),
    ("sip_core.c",
     "                if (module->em_types[etd->etd_scope] == td)",
     "                if (etd->etd_scope >= 0 && module->em_types[etd->etd_scope] == td)"),
    ("sip_core.c",
     "    /* Do the assignment. */\n    assign_helper(dst_addr, 0, src_addr);\n",
     "    /* Do the assignment. */\n    assign_helper(dst_addr, 0, src_addr);\n"
     "\n"
     "    /* Let the module carry over what the source keeps alive. */\n"
     "    {\n"
     "        extern int ozmAfterAssign(PyObject *, PyObject *);\n"
     "\n"
     "        if (ozmAfterAssign((PyObject *)dst, (PyObject *)src) < 0)\n"
     "            return NULL;\n"
     "    }\n"),
    ("sip_descriptors.c",
     "} sipVariableDescr;\n",
     "} sipVariableDescr;\n"
     "\n"
     "\n"
     "/*\n"
     " * True when an object describes an instance attribute.\n"
     " */\n"
     "int sipVariableDescr_IsInstance(PyObject *obj)\n"
     "{\n"
     "    return PyObject_TypeCheck(obj, &sipVariableDescr_Type) &&\n"
     "            ((sipVariableDescr *)obj)->vd->vd_type == InstanceVariable;\n"
     "}\n"),
    ("sip_core.c",
     "        return -1;\n\n    return PyType_Type.tp_setattro(self, name, value);\n",
     "        return -1;\n"
     "\n"
     "    /* An instance attribute is set through an instance: through the class\n"
     "     * its descriptor refuses, instead of being replaced. */\n"
     "    {\n"
     "        extern int sipVariableDescr_IsInstance(PyObject *);\n"
     "        PyObject *descr = _PyType_Lookup((PyTypeObject *)self, name);\n"
     "\n"
     "        if (descr != NULL && sipVariableDescr_IsInstance(descr))\n"
     "            return Py_TYPE(descr)->tp_descr_set(descr, NULL, value);\n"
     "    }\n"
     "\n"
     "    return PyType_Type.tp_setattro(self, name, value);\n"),
    ("sip_core.c",
     "    PyErr_Clear();\n\n    if (parseBytes_AsString(obj, ap) < 0)\n        return NULL;\n\n"
     "    Py_INCREF(obj);\n\n    return obj;\n",
     "    PyErr_Clear();\n"
     "\n"
     "    /* Bytes and None as they are; any other buffer is copied into bytes,\n"
     "     * which end in a NUL that its own memory need not have. */\n"
     "    if (obj != Py_None && !PyBytes_Check(obj) && PyObject_CheckBuffer(obj))\n"
     "    {\n"
     "        if ((bytes = PyBytes_FromObject(obj)) == NULL)\n"
     "            return NULL;\n"
     "\n"
     "        *ap = PyBytes_AS_STRING(bytes);\n"
     "\n"
     "        return bytes;\n"
     "    }\n"
     "\n"
     "    if (parseBytes_AsString(obj, ap) < 0)\n        return NULL;\n\n"
     "    Py_INCREF(obj);\n\n    return obj;\n"),
]


RUNTIME_MENDS.append(
    ("sip_core.c",
     "    if (parseString_AsEncodedChar(PyUnicode_AsUTF8String(obj), obj, ap) < 0)\n    {\n"
     "        /* Use the exception set if it was an encoding error. */\n"
     "        if (!PyUnicode_Check(obj) || PyUnicode_GET_LENGTH(obj) != 1)\n",
     "    if (parseString_AsEncodedChar(PyUnicode_AsUTF8String(obj), obj, ap) < 0)\n    {\n"
     "        /* Use the exception set if it was an encoding error. */\n"
     "        if (!PyErr_Occurred() || !PyUnicode_Check(obj) || PyUnicode_GET_LENGTH(obj) != 1)\n"))


def patch_runtime(generated):
    for name, old, new in RUNTIME_MENDS:
        path = os.path.join(generated, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if text.count(old) != 1:
            sys.exit(f"generate_bindings.py: the SIP runtime's {name} changed; review the mends")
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

    with tempfile.TemporaryDirectory(prefix="ozm-sip-") as work:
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
