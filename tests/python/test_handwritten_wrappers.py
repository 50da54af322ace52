"""Hand-written wrapper code: a failed allocation inside it reaches Python as
MemoryError, and text it answers is converted while its source is alive.
Each case runs in a child interpreter: these faults ended the process."""

import pytest

from child_process import child_output

# A payload of SIZE bytes is made before the address space is limited: the
# copy the module makes of it then cannot be allocated, while a copy the
# interpreter makes on the way in (for a str) still can.
SIZE = 1 << 28

FAILED_COPIES = {
    # %MethodCode: the blob copies the bytes.
    "method-code": ("payload = b'x' * SIZE", SIZE // 2, "OzmBlob().Assign(payload, SIZE)"),
    # %ConvertToTypeCode: a str becomes bytes and then an OzmString.
    "convert-to-type": ("payload = 'x' * SIZE; text = OzmString('a')", SIZE + SIZE // 2, "text += payload"),
}


@pytest.mark.parametrize("make, headroom, call", FAILED_COPIES.values(), ids=FAILED_COPIES.keys())
def test_a_failed_allocation_in_hand_written_code_raises_memory_error(make, headroom, call):
    output = child_output(f"""
        SIZE = {SIZE}
        {make}
        limit_address_space({headroom})
        try:
            {call}
        except MemoryError:
            print("MemoryError")
        print(OzmString("still") + OzmString(" alive"))
    """)
    assert output.splitlines() == ["MemoryError", "still alive"]


LOCALIZE = {
    # Without a translation the answer is the default, or the id.
    "default": ("'id', TEXT", "TEXT"),
    "id": ("TEXT,", "TEXT"),
    "id-with-none": ("TEXT, None", "TEXT"),
    "none": ("None,", "None"),
}


@pytest.mark.parametrize("arguments, expected", LOCALIZE.values(), ids=LOCALIZE.keys())
def test_localize_answers_its_arguments_text_intact(arguments, expected):
    # The answer used to be read after the wrapper had freed its copy of the
    # argument: a long text came back as garbage or failed to decode.
    output = child_output(f"""
        obj = OzmObject.Create(manager, "o")
        TEXT = "".join(chr(0x41 + i % 26) for i in range(1024)) + "\\u00e9\\u4e2d"
        answers = [obj.Localize({arguments}) for _ in range(200)]
        print(all(answer == {expected} for answer in answers))
    """)
    assert output.splitlines() == ["True"]
