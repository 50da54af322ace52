/*
 * Formats vector components in two passes, first measuring the text and then writing it into a
 * buffer of that size.
 */
#include "sipAPIozm.h"

#include "glue/vector_text.h"

#include <cstdio>
#include <cstring>

// Fixed-point text of huge components can outgrow any fixed buffer, so the
// buffer is sized to the text.
PyObject* ozmVectorText(const char* name, const double* components, int count)
{
    // The 2 stands for the parentheses. Name V with components 1 and 2 gives 4 + 1 + 2, then 8 and
    // 10, so 25 characters.
    size_t length = std::strlen("ozm.") + std::strlen(name) + 2;
    for (int i = 0; i < count; ++i) length += size_t(std::snprintf(nullptr, 0, "%f", components[i])) + (i ? 2 : 0);
    char small[256];
    // Up to 255 characters fit on the stack with their NUL; longer text goes to the heap.
    char* text = length < sizeof(small) ? small : static_cast<char*>(PyMem_Malloc(length + 1));
    if (text == nullptr) return PyErr_NoMemory();
    size_t at = size_t(std::snprintf(text, length + 1, "ozm.%s(", name));
    for (int i = 0; i < count; ++i)
        at += size_t(std::snprintf(text + at, length + 1 - at, i ? ", %f" : "%f", components[i]));
    std::snprintf(text + at, length + 1 - at, ")");
    PyObject* result = PyUnicode_FromStringAndSize(text, Py_ssize_t(length));
    if (text != small) PyMem_Free(text);
    return result;
}
