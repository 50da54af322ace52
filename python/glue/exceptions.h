#pragma once
// Calls into the SDK are wrapped in catch (...), which SIP reports as an
// "unknown" exception. A failed allocation must reach Python as MemoryError,
// so the module routes that report through its own handler, which looks at
// the exception being handled.

// Replaces the runtime's handler of unknown exceptions; called once, while
// the module initialises.
void ozmInstallExceptionHandler();
