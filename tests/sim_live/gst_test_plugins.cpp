// The live source's tests run GStreamer on a plugin set of their own: the plugins that the
// station's pipelines and these tests name, linked into a folder of the build tree, with a
// registry of their own beside it (tests/CMakeLists.txt makes both). What else the machine has
// installed (gstreamer1.0-libav, -bad, -ugly, a GST_PLUGIN_PATH) is not seen, so the tests give
// the same result on every machine, run by CTest or by hand, and the station programs they start
// inherit the same environment. The machine's own registry cache is neither read nor rewritten.
//
// Under LeakSanitizer this is what keeps the verdict ours: GLib's quark table grows in blocks of
// 2048 entries and leaks the block it outgrows, by design (its lookups take no lock). Debian's
// base and good plugins with libav's bring a process to about 2030 quarks once the registry is
// loaded and a pipeline has run; a few more pass 2048 and LeakSanitizer reports the first block
// (16 KiB from g_malloc, made in GLib's constructor). With this set a process stays near 1030.
// A suppression could not name that block alone: the GLib functions that make it have no
// exported names, so it would hide every leak through g_malloc, ours among them.
#include <cstdio>
#include <cstdlib>

namespace {

// Before main, so before any test makes GStreamer ready (it reads these once per process).
const bool kOwnPlugins = [] {
    if (setenv("GST_PLUGIN_SYSTEM_PATH_1_0", VISTARO_GST_TEST_PLUGINS, 1) != 0 ||
        setenv("GST_REGISTRY_1_0", VISTARO_GST_TEST_REGISTRY, 1) != 0 ||
        unsetenv("GST_PLUGIN_PATH_1_0") != 0 || unsetenv("GST_PLUGIN_PATH") != 0) {
        std::perror("the tests' own GStreamer plugins could not be set");
        std::abort();
    }
    return true;
}();

}  // namespace
