"""Runs a short script in a child interpreter, so that a fault that ends the
process fails one test instead of the whole run."""

import os
import subprocess
import sys
import textwrap

import ozm

# What every child script starts with: the module, a manager, and a way to
# make any allocation larger than a given headroom fail, on every machine
# however much memory it has or promises.
PROLOGUE = """\
import resource
import ozm
from ozm import *

manager = OzmManager.Create()


def limit_address_space(headroom):
    with open("/proc/self/status") as status:
        used = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
    resource.setrlimit(resource.RLIMIT_AS, (used + headroom, resource.RLIM_INFINITY))
"""


def run_child(script, timeout=120):
    """Runs the prologue and then `script` (dedented) in a new interpreter
    that finds the module this one imported. Returns the completed process,
    its output as text."""
    env = dict(os.environ)
    module_dir = os.path.dirname(os.path.abspath(ozm.__file__))
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [module_dir, env.get("PYTHONPATH")]))
    # Under AddressSanitizer a failed allocation then returns null, as it
    # does without it, instead of ending the process.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "allocator_may_return_null=1"]))
    return subprocess.run([sys.executable, "-c", PROLOGUE + textwrap.dedent(script)], env=env,
                          capture_output=True, text=True, timeout=timeout)


def child_output(script, timeout=120):
    """The standard output of run_child(script); a child that fails makes
    the assertion show its error output."""
    result = run_child(script, timeout)
    assert result.returncode == 0, result.stderr[-4000:]
    return result.stdout
