#pragma once
// Calls into the SDK are wrapped in catch (...), which SIP reports as an
// "unknown" exception. A failed allocation must reach Python as MemoryError,
// so the module routes that report through its own handler, which looks at
// the exception being handled.

// Replaces the runtime's handler of unknown exceptions; called once, while
// the module initialises.
void ozmInstallExceptionHandler();

// The catch of hand-written wrapper code, which SIP's own try blocks leave
// out (the generator wraps every such block in one): raises the Python
// exception of the C++ exception being handled, as the handler above does.
void ozmRaiseCaughtException();
