"""Many objects with properties through the Python module: creating them,
connecting them to one container and destroying them first to last and last
to first, beside the same work on plain Python objects in a list. Then nodes
made with OzmNode.Create(manager, name), beside a loop that calls a trivial
wrapped method as often (the cost of a call into the module alone).

Per-object times should stay flat from 10,000 to 100,000 objects. Peak
memory is the growth of the process's peak resident size during a phase
(it only ever grows, so later phases may show 0).

Run with the module on the path: PYTHONPATH=build/dev/python python3 bench/object_bench.py
("nodes" as the argument runs the node phases alone).
"""

import resource
import sys
import time

import ozm


def peak_kib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


class Phase:
    def __init__(self, label, items):
        self.label = label
        self.items = items

    def __enter__(self):
        self.peak = peak_kib()
        self.start = time.perf_counter()
        return self

    def __exit__(self, *exc):
        elapsed = time.perf_counter() - self.start
        self.elapsed = elapsed
        grown = (peak_kib() - self.peak) * 1024
        print(f"  {self.label:<34} {elapsed * 1e9 / self.items:10.1f} ns/item "
              f"{grown / self.items:9.1f} peak bytes/item")
        return False


class Plain:
    __slots__ = ("name", "weight", "count", "members", "container")

    def __init__(self, name):
        self.name = name
        self.weight = 0.0
        self.count = 0
        self.members = []
        self.container = None


def run_objects(manager, count, last_first):
    container = ozm.OzmObject.Create(manager, "container")
    with Phase("create with 2 properties", count):
        objects = []
        for i in range(count):
            obj = ozm.OzmObject.Create(manager, "object")
            ozm.OzmProperty.Create(obj, ozm.OzmDoubleDT, "Weight").Set(float(i))
            ozm.OzmProperty.Create(obj, ozm.OzmIntDT, "Count").Set(float(i))
            objects.append(obj)
    with Phase("connect to a container", count):
        for obj in objects:
            container.ConnectSrcObject(obj)
    order = reversed(objects) if last_first else objects
    with Phase("destroy " + ("last to first" if last_first else "first to last"), count):
        for obj in order:
            obj.Destroy()
    container.Destroy()


def run_plain(count, last_first):
    container = Plain("container")
    with Phase("create", count):
        objects = []
        for i in range(count):
            plain = Plain("object")
            plain.weight = float(i)
            plain.count = i
            objects.append(plain)
    with Phase("connect to a container", count):
        for plain in objects:
            container.members.append(plain)
            plain.container = container
    with Phase("destroy " + ("last to first" if last_first else "first to last"), count):
        # Members leave from the end, or all at once from the front: the
        # cheapest a list allows for each order.
        if last_first:
            while objects:
                objects.pop().container = None
                container.members.pop()
        else:
            for plain in objects:
                plain.container = None
            container.members.clear()
            objects.clear()


def run_nodes(manager, count):
    # The class's defaults exist before the phases start.
    first = ozm.OzmNode.Create(manager, "first")
    create = ozm.OzmNode.Create
    names = [f"node{i}" for i in range(count)]
    with Phase("OzmNode.Create(manager, name)", count) as phase:
        nodes = [create(manager, name) for name in names]
    created = phase.elapsed
    get_id = first.GetUniqueID
    with Phase("trivial wrapped call (GetUniqueID)", count) as phase:
        ids = [get_id() for name in names]
    called = phase.elapsed
    print(f"  {'create / trivial call':<34} {created / called:10.2f}x")
    with Phase("destroy", count):
        for node in nodes:
            node.Destroy()
    first.Destroy()
    del ids


def main():
    manager = ozm.OzmManager.Create()
    for count in (10000, 100000):
        print(f"-- {count} nodes")
        run_nodes(manager, count)
    if sys.argv[1:] == ["nodes"]:
        manager.Destroy()
        return
    for count in (10000, 100000):
        for last_first in (False, True):
            order = "last to first" if last_first else "first to last"
            print(f"-- {count} objects, destroyed {order}")
            run_objects(manager, count, last_first)
            print("  plain objects:")
            run_plain(count, last_first)
    manager.Destroy()


if __name__ == "__main__":
    main()
