/* A stand-in plug-in library for the loader's tests. Loading it for real
 * runs DllMain, which leaves a mark in the environment, so a test can tell
 * whether a host ran any of its code; its entry point answers 4242. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdint.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableA("AIFF_PROBE_RAN_" PROBE_NAME, "yes");
  return TRUE;
}

__declspec(dllexport) void ProbeMain(int16_t selector, void* params, intptr_t* dataSlot,
                                     int16_t* resultOut) {
  (void)selector;
  (void)params;
  (void)dataSlot;
  *resultOut = 4242;
}
