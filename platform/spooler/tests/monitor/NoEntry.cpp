// A module that exports no monitor entry point.
extern "C" __attribute__((visibility("default"))) int QvNotAMonitor()
{
    return 0;
}
