// SPDX-License-Identifier: MIT
// Preloaded into the sanitizer run only: dlclose leaves libraries mapped.
// Mesa unloads its driver when the display closes; memory reachable only
// from the driver's globals would then look leaked at exit, and frames in
// unloaded code could not be named in reports or matched by suppressions.
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
