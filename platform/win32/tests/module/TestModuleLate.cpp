// A static object of the test module made after those of TestModule.cpp.
bool g_lateObjectMade = false;

namespace {

struct Late {
    Late() { g_lateObjectMade = true; }
} g_late;

} // namespace
