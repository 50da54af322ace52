/*
 * Moves cache samples between flat Python lists and the buffers that OzmCache reads and writes.
 * ozmCacheRead and ozmCacheWrite look up the channel's data type, return early for types not
 * served, and pick the int or double version of ReadInto or WriteFrom. Both size a Scratch buffer
 * as points times values per point.
 */
#include "sipAPIozm.h"

#include "glue/cache_wrap.h"

#include <climits>
#include <type_traits>

#include "base/alloc.h"
#include "geometry/cache.h"

namespace {
// A zeroed block from the hooks, freed on every way out.
template <class T>
class Scratch
{
public:
    // A zero count allocates nothing, and Get() then returns null.
    explicit Scratch(size_t count) : mData(static_cast<T*>(count ? OzmMemCalloc(count, sizeof(T)) : nullptr)) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { OzmMemFreeIfSet(mData); }
    T* Get() { return mData; }

private:
    T* mData;
};

size_t ValuesPerPoint(OzmCache::EVCDataType type)
{
    return type == OzmCache::eDoubleVectorArray ? 3 : 1;
}

bool Served(OzmCache::EVCDataType type)
{
    return type == OzmCache::eDoubleVectorArray || type == OzmCache::eInt32Array;
}

template <class T>
PyObject* ListOf(const T* values, size_t count)
{
    PyObject* list = PyList_New(Py_ssize_t(count));
    for (size_t i = 0; list && i < count; ++i)
    {
        PyObject* item =
            std::is_same_v<T, int> ? PyLong_FromLong(long(values[i])) : PyFloat_FromDouble(double(values[i]));
        if (!item)
        {
            // Dropping the list also releases the items already placed in it; the caller gets null
            // with the exception still set.
            Py_CLEAR(list);
            break;
        }
        // The list takes over the item's reference, so there is no release here.
        PyList_SET_ITEM(list, Py_ssize_t(i), item);
    }
    return list;
}

template <class T>
PyObject* ReadInto(const OzmCache& cache, int channel, const OzmTime& time, unsigned count, size_t perPoint)
{
    Scratch<T> buffer(size_t(count) * perPoint);
    // Goes in as the buffer's capacity in points and comes back as the points read; the clamp
    // below keeps ListOf inside the buffer.
    unsigned read = count;
    if (!cache.Read(channel, time, buffer.Get(), read)) return PyList_New(0);
    if (read > count) read = count;
    return ListOf(buffer.Get(), size_t(read) * perPoint);
}

// Python's own conversion of each item, checked before any is used.
bool Convert(PyObject* item, double& value)
{
    value = PyFloat_AsDouble(item);
    // -1.0 is both a valid value and the error marker, so only a pending exception tells them
    // apart.
    return !(value == -1.0 && PyErr_Occurred());
}

bool Convert(PyObject* item, int& value)
{
    int overflow = 0;
    const long long wide = PyLong_AsLongLongAndOverflow(item, &overflow);
    if (wide == -1 && PyErr_Occurred()) return false;
    // On overflow the call returns -1 without an exception, hence the separate flag. 2147483648
    // fits a long long but is one above INT_MAX, so it is refused here.
    if (overflow || wide < INT_MIN || wide > INT_MAX)
    {
        PyErr_SetString(PyExc_ValueError, "cache value out of the 32-bit integer range");
        return false;
    }
    value = int(wide);
    return true;
}

template <class T>
int WriteFrom(OzmCache& cache, int channel, const OzmTime& time, PyObject* data, unsigned count, size_t perPoint)
{
    // Four points of a double vector channel need 12 values: a list of 11 is refused, while one of
    // 13 has its last item ignored.
    const size_t needed = size_t(count) * perPoint;
    if (size_t(PyList_GET_SIZE(data)) < needed)
    {
        PyErr_Format(PyExc_ValueError, "Write needs %zu values, the list holds %zd", needed, PyList_GET_SIZE(data));
        return -1;
    }
    Scratch<T> buffer(needed);
    for (size_t i = 0; i < needed; ++i)
        if (!Convert(PyList_GET_ITEM(data, Py_ssize_t(i)), buffer.Get()[i])) return -1;
    // A zero count still hands the SDK a buffer.
    T none{};
    return cache.Write(channel, time, needed ? buffer.Get() : &none, count) ? 1 : 0;
}
}  // namespace

PyObject* ozmCacheRead(const OzmCache& cache, int channel, const OzmTime& time, unsigned count)
{
    OzmCache::EVCDataType type = OzmCache::eUnknownData;
    if (!cache.GetChannelDataType(channel, type) || !Served(type)) return PyList_New(0);
    // The buffer never holds more points than the channel has there.
    // Before the first and after the last sample the read gives the end
    // sample, so the count is asked for there.
    OzmTime asked = time, start, stop;
    // With samples from 0 to 10 s, a time of 15 s asks for the count at 10 s; the read itself
    // still gets 15 s. Without a range, the time is used as given.
    if (cache.GetAnimationRange(channel, start, stop)) asked = time < start ? start : time > stop ? stop : time;
    unsigned available = 0;
    if (!cache.GetChannelPointCount(channel, asked, available)) return PyList_New(0);
    // A request for 100 points where the channel has 8 sizes the buffer for 8.
    if (count > available) count = available;
    if (type == OzmCache::eInt32Array) return ReadInto<int>(cache, channel, time, count, 1);
    return ReadInto<double>(cache, channel, time, count, ValuesPerPoint(type));
}

int ozmCacheWrite(OzmCache& cache, int channel, const OzmTime& time, PyObject* data, unsigned count)
{
    OzmCache::EVCDataType type = OzmCache::eUnknownData;
    // A channel without a served type answers 0, with no exception set.
    if (!cache.GetChannelDataType(channel, type) || !Served(type)) return 0;
    if (type == OzmCache::eInt32Array) return WriteFrom<int>(cache, channel, time, data, count, 1);
    return WriteFrom<double>(cache, channel, time, data, count, ValuesPerPoint(type));
}
