// Settings of the sanitizer runtime for the shell tests that run the USB thread (unused in a build
// without sanitizers).

// The USB library's interface has no call that releases what its initialisation and bus search
// allocate; those blocks stay until the process ends.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:TLibUsb::LoadLibUsb\n"
           "leak:TLibUsb::FindDevice\n";
}

// The full unwinder finds the callers above the library, which the suppressions above need.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
