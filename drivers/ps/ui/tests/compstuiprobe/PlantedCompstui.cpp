// A module named compstui that is not the system's, planted beside the
// probe: whoever calls it gets its own answer, never a sheet.
extern "C" __attribute__((visibility("default"))) long CommonPropertySheetUIW(void*, void*, long, unsigned*)
{
    return 4242;
}
