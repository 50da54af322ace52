"""Running a test's body in a child process, so that a crash (or a hang) of
the SDK fails that test instead of ending the whole run."""

import functools
import multiprocessing
import traceback

import pytest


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
