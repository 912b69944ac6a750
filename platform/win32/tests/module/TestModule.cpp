// A tiny shared module for the LoadLibrary tests.
extern "C" __attribute__((visibility("default"))) int QvTestModuleAnswer()
{
    return 42;
}
