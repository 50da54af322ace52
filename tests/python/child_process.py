"""Running SDK code in a child process, so that a fault that ends the
process (a crash or a hang) fails one test instead of the whole run: a short
script in a new interpreter (run_child, child_output) or a test's whole body
in a forked child (in_child_process)."""

import functools
import multiprocessing
import os
import subprocess
import sys
import textwrap
import traceback

import pytest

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


def in_child_process(test=None, *, timeout=60):
    """Decorates a test: its body runs in a forked child; an exception there
    fails the test with the child's traceback, a signal or a hang with the
    way the child ended."""

    def decorate(body):
        @functools.wraps(body)
        def run(*args, **kwargs):
            context = multiprocessing.get_context("fork")
            receive, send = context.Pipe(duplex=False)

            def child():
                try:
                    body(*args, **kwargs)
                except BaseException:
                    send.send(traceback.format_exc())
                    raise SystemExit(1)
                send.send(None)

            process = context.Process(target=child, name=body.__name__)
            process.start()
            send.close()
            report, answered = None, False
            if receive.poll(timeout):
                try:
                    report, answered = receive.recv(), True
                except EOFError:  # the child died before it could answer
                    pass
            process.join(timeout if answered else 5)
            if process.is_alive():
                process.kill()
                process.join()
                pytest.fail(f"the child process hung for {timeout} s", pytrace=False)
            if report:
                pytest.fail(report, pytrace=False)
            if not answered or process.exitcode != 0:
                pytest.fail(f"the child process ended with {process.exitcode}", pytrace=False)

        return run

    return decorate(test) if test else decorate
